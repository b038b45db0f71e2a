// What the file double in memory (files_memory.cpp) offers beside the file
// service: programs linked with it, the fuzz targets, reset their files
// without touching a disk.
#pragma once

#include <string>

namespace fake {

// Removes every file; the folders stay.
void RemoveAllFiles();

// The contents of the file at `path` (either separator), or nullptr when
// there is none.
const std::string* MemoryFile(const std::string& path);

}  // namespace fake
