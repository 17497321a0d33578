/* What the kernel itself says to the console question on the descriptors
 * a test machine has: none of them is a virtual console, so the font is
 * never asked for there. */
#include "machine/host/term.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

TEST(vtconsole, nodescriptorbutavirtualconsoleisone)
{
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int null = open("/dev/null", O_RDWR);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    for (int fd : {slave, master, null, pipefd[0], -1}) {
        SCOPED_TRACE("descriptor " + std::to_string(fd));
        EXPECT_EQ(vtconsole(fd), 0);
    }
    for (int fd : {slave, master, null, pipefd[0], pipefd[1]})
        close(fd);
}

} // namespace
