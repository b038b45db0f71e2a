// Test doubles of the platform services, with the knobs the tests turn.
//
// The registry is in memory and matches value and key names without regard
// to letter case, as Windows does (Danish letters included). Files are real
// files; a backslash in a path stands for the folder separator. Every double
// can be made to fail its Nth operation, once or from then on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/http.h"

namespace fake {

// Back to a clean state: empty registry, clock at 2024-10-18 (a Friday)
// 12:00:00.000, no scripted HTTP answers, no failures armed, counters 0.
void Reset();

// Registry.
bool RegistryHas(const std::string& keyPath, const std::string& name);
std::string RegistryValue(const std::string& keyPath, const std::string& name);
void RegistrySet(const std::string& keyPath, const std::string& name, const std::string& data);
void RegistryDelete(const std::string& keyPath, const std::string& name);
int RegistryValueCount(const std::string& keyPath);
int RegistryReads();
int RegistryWrites();
// The Nth write from now (1 = the next) fails; with `fromThenOn` every later
// one fails too.
void FailRegistryWrite(int nth, bool fromThenOn = false);

// Clock.
void SetNow(const platform::LocalTime& now);
// Sets the time of day, keeping the date.
void SetTimeOfDay(int hour, int minute, int second, int millisecond = 0);
int ClockReads();

// Host process.
void SetHostExecutablePath(const std::string& path);

// HTTP: each GET is recorded and answered by the responder (empty text when
// none is set).
void SetHttpResponder(std::function<std::string(const platform::HttpGet&)> responder);
const std::vector<platform::HttpGet>& HttpRequests();
void ForgetHttpRequests();

// Files: the Nth replace or append from now fails.
void FailFileWrite(int nth, bool fromThenOn = false);
int FileReads();

// A fresh, empty temporary folder for one test, in the native form (with
// '/'); the folder is removed by the next Reset.
std::string MakeTempFolder();

}  // namespace fake
