// Live meters from a small skin file.
#pragma once

#include <functional>
#include <string>

#include "tools/host/plugin.h"

struct SkinOptions {
    std::string path;
    double intervalSeconds = 5;
    int rounds = 0;  // 0: until stopped
    std::string cacheFolder;  // listed after the first round
};

// Calls every meter of the skin once per interval and prints the answers.
int RunSkin(Plugin& plugin, const SkinOptions& options, const std::function<void(const std::string&)>& print);
