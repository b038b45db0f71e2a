// The answers of the host protocol entries; every text stays valid while the
// library is loaded.
#pragma once

namespace shell {

const char* InitText();
const char* ParamText(const char* functionName);
const char* InfoText(int infoNumber);

// Adds 1 to the 16-bit start-up counter (wrapping from 32767 to -32768) and
// returns it.
int CountStartup();

}  // namespace shell
