/* Test fixtures over the real host machine: nothing here stands in for a
 * part of the system except the program-specific deliver(). */
#include "tests/support/support.h"
#include "tests/support/loadstate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "core/browser.h"
#include "machine/host/pc.h"

const char configname[] = "korvane.ini";
const char configmissing[] = "\nERROR: Can't find KORVANE.INI\n";

std::vector<delivery> deliveries;

void deliver(const char *line, int spanoff, int spanlen)
{
    // The drive is read now, as it may be another one by the time a test looks; the line is
    // copied, so the caller may reuse its buffer.
    deliveries.push_back({line, spanoff, spanlen, dosgetdrive()});
}

void resetstate()
{
    loadstate();
    deliveries.clear();
}

scratchdir::scratchdir()
{
    char tmpl[] = "/tmp/korvane-test-XXXXXX";
    path = mkdtemp(tmpl);
}

scratchdir::~scratchdir()
{
    std::error_code ec;
    // A test may have taken rights from the directory, which would stop the removal. Errors go
    // into ec, since a destructor must not throw.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

std::string scratchdir::host(const std::string &rel) const
{
    return rel.empty() ? path : path + "/" + rel;
}

void scratchdir::write(const std::string &rel, const std::string &content) const
{
    std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
    std::ofstream(host(rel), std::ios::binary) << content;
}

void scratchdir::mkdir(const std::string &rel) const
{
    std::filesystem::create_directories(host(rel));
}

std::string scratchdir::read(const std::string &rel) const
{
    std::ifstream in(host(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void mapdrives(const std::string &dosdrives, const std::string &cwd)
{
    if (dosdrives.empty())
        unsetenv("DOSDRIVES");
    else
        setenv("DOSDRIVES", dosdrives.c_str(), 1);
    // The variable and the directory hold for the whole process and must be in place before
    // dosfsstart().
    if (chdir(cwd.c_str()) != 0)
        abort();
    dosfsstart();
}

/* Output still buffered here is flushed before the fork: else the child
 * would write its copy too when it ends through the exit service. */
std::string readall(int fd)
{
    std::string got;
    char buf[512];
    // An error ends the loop just as the end does, so an empty non-blocking descriptor gives what
    // came so far instead of waiting.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        got.append(buf, (size_t)n);
    return got;
}

int exitstatusof(void (*f)(), std::string *out)
{
    // A file rather than a pipe, so that a child with much output does not block while waitpid()
    // waits for it. Its name is removed at once; the open descriptor keeps the file.
    char name[] = "/tmp/korvane-out-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        abort();
    unlink(name);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        f();
        // _exit() keeps the child from running the exit handlers it inherited from the test
        // program.
        _exit(0);
    }
    int status = 0;
    pid_t ended = waitpid(pid, &status, 0);
    if (out) {
        out->clear();
        char buf[512];
        ssize_t n;
        // pread() starts from 0 by its own count, because the child shares the file's offset and
        // left it after its last byte.
        for (off_t at = 0; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
            out->append(buf, (size_t)n);
    }
    close(fd);
    if (ended != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
