// The console service: the UTF-8 bytes as they are, on descriptors 1 and 2.
#include "platform/console.h"

#include <unistd.h>

#include <cstdio>

#include "platform/posix/file_ops.h"

namespace platform {

// Written past the C library's buffers (flushed first, so that nothing
// printed through them comes out of order), whole even when the descriptor
// takes less at a time; output that cannot be written is dropped.
void WriteStandardOutput(std::string_view utf8) {
    std::fflush(stdout);
    posix::WriteAll(STDOUT_FILENO, utf8);
}

void WriteStandardError(std::string_view utf8) {
    std::fflush(stderr);
    posix::WriteAll(STDERR_FILENO, utf8);
}

}  // namespace platform
