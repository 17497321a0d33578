/* DOS file handles over host file descriptors, standard output into the
 * adapter while the grid is shown, and rename and delete. */
#include "machine/host/dosfs.h"
#include "machine/host/pc.h"
#include "machine/host/term.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum {
    dosfshandles = 20,           /* a DOS process's handle table */
    dosfsfirstfree = 5,          /* 3 and 4 are AUX and PRN: nothing behind them here */
    dosfslinksmax = 40,          /* symbolic links followed before giving up */
};

int dosfsfd[dosfshandles] = {0, 1, 2, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

/* A free handle for fd, or -1 (and fd closed) when the table is full. */
int dosfsgive(int fd)
{
    if (fd < 0)
        return -1;
    for (int h = dosfsfirstfree; h < dosfshandles; h++) {
        if (dosfsfd[h] < 0) {
            dosfsfd[h] = fd;
            return h;
        }
    }
    close(fd);
    return -1;
}

/* The descriptor behind a handle; -1 for a handle not open. */
int dosfshostfd(int handle)
{
    return handle >= 0 && handle < dosfshandles ? dosfsfd[handle] : -1;
}

/* Where a path ends up once its symbolic links are followed, whether or not
 * the last one points at something that exists. */
std::string dosfslinktarget(std::string path)
{
    char target[PATH_MAX];
    for (int i = 0; i < dosfslinksmax; i++) {
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0)
            break;
        target[n] = 0;
        if (target[0] == '/')
            path = target;
        else
            path = path.substr(0, path.rfind('/') + 1) + target;
    }
    return path;
}

} // namespace

/* Opens an existing file; no mode truncates. An appending descriptor puts
 * each write at the end in one step, so two programs appending to one file
 * never write over each other's lines. Descriptors never pass to the
 * commands the program runs. A missing configuration file is read from the
 * user's folder. */
int dosopen(const char *name, int mode)
{
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR | O_APPEND};
    std::string host;
    if (mode < openread || mode > openappend || dosfsfile(name, 0, &host) != 0)
        return -1;
    return dosfsgive(open(host.c_str(), flags[mode] | O_CLOEXEC));
}

/* A file made for reading and writing, 0666 less the umask, with the open
 * flags of the kind of creation asked for. */
static int dosfsmake(const char *name, int flags)
{
    std::string host;
    if (dosfsfile(name, 1, &host) != 0)
        return -1;
    return dosfsgive(open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | flags, 0666));
}

/* Creates or empties a file. */
int doscreate(const char *name)
{
    return dosfsmake(name, O_TRUNC);
}

/* Creates a file that must be new: any name already there, a symbolic
 * link included, is refused and left untouched. */
int doscreatenew(const char *name)
{
    return dosfsmake(name, O_EXCL | O_NOFOLLOW);
}

/* One read: what is there up to n bytes, 0 at the end. */
int dosread(int handle, void *buf, uint16_t n)
{
    int fd = dosfshostfd(handle);
    if (fd < 0)
        return -1;
    ssize_t got;
    do
        got = read(fd, buf, n);
    while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : (int)got;
}

/* Writes all n bytes; standard output goes by teletype into the adapter
 * while the grid screen is shown, and otherwise to the user's own screen,
 * which the terminal is made to show first (after a mode set it still
 * shows the grid until the next wait). */
int doswrite(int handle, const void *buf, uint16_t n)
{
    if (handle == 1 && adaptergridshown()) {
        adapterteletype((const char *)buf, n);
        return n;
    }
    int fd = dosfshostfd(handle);
    if (fd < 0)
        return -1;
    if (fd == 1)
        termdraw();
    if (fd == 1 && n > 0)
        pcmidline = ((const char *)buf)[n - 1] != '\n';
    return pcwrite(fd, buf, n) == 0 ? n : -1;
}

/* To the end, for appending; -1 past what the 32-bit offset holds. */
int32_t dosseekend(int handle)
{
    int fd = dosfshostfd(handle);
    off_t end = fd < 0 ? -1 : lseek(fd, 0, SEEK_END);
    return end < 0 || end > INT32_MAX ? -1 : (int32_t)end;
}

/* Cuts the file as a write of no bytes at that offset does on DOS. */
int dostruncate(int handle, int32_t length)
{
    int fd = dosfshostfd(handle);
    if (fd < 0 || length < 0 || ftruncate(fd, length) != 0)
        return -1;
    return lseek(fd, length, SEEK_SET) == length ? 0 : -1;
}

/* The standard handles stay open: the host's own streams stand behind them. */
int dosclose(int handle)
{
    int fd = dosfshostfd(handle);
    if (fd < 0)
        return -1;
    if (handle < dosfsfirstfree)
        return 0;
    dosfsfd[handle] = -1;
    return close(fd) == 0 ? 0 : -1;
}

/* Replaces to by from in one step: an existing to keeps its permission bits
 * (given to from first), and a symbolic link to stays, its target replaced.
 * A to that is not a plain file, has other names, or has an owner or group
 * the new file would not have is refused, as rename itself refuses one on
 * another file system: only a write in place keeps those. */
int dosrename(const char *from, const char *to)
{
    std::string source, dest;
    if (dosfsfile(from, 0, &source) != 0 || dosfsfile(to, 1, &dest) != 0)
        return -1;
    dest = dosfslinktarget(dest);
    struct stat st, made;
    if (stat(dest.c_str(), &st) == 0) {
        if (lstat(source.c_str(), &made) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            st.st_uid != made.st_uid || st.st_gid != made.st_gid)
            return -1;
        if (chmod(source.c_str(), st.st_mode & 07777) != 0)
            return -1;
    }
    return rename(source.c_str(), dest.c_str()) == 0 ? 0 : -1;
}

/* Unlinks a file; a directory is refused, as DOS refuses it. */
int dosdelete(const char *name)
{
    std::string host;
    if (dosfsfile(name, 0, &host) != 0)
        return -1;
    return unlink(host.c_str()) == 0 ? 0 : -1;
}
