// The command's process as the POSIX services prepare it.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace {

TEST(PrepareCommandProcess, TheProcessIsNotDumpable) {
    // A core file or a debugger of the user's would show the proxy password
    // while a fetch holds it.
    ASSERT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    platform::PrepareCommandProcess();
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

}  // namespace
