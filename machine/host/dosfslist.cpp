/* Directory listings: a host directory read once, named and sorted as DOS
 * returns it, indexed by extension, and kept while the directory is unchanged. */
#include "machine/host/dosfs.h"
#include "machine/seam.h"

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>

unsigned dosfsreads;

namespace {

enum {
    dosfsslots = 4,              /* listings kept: a scan's, and the path walked to it */
    dosfsgroupsmax = 64,
    dosfsunknown = 0xFF,         /* kind the directory record does not tell */
};
/* File systems stamp times coarsely: a directory changed this close to its
 * reading may change again without its time moving, so it is read again. */
const int64_t dosfsracyns = 50000000;

dosfs_listing dosfsslot[dosfsslots];
uint32_t dosfsgeneration;
uint64_t dosfsuses;

/* Who asks: the read-only attribute is about this process's rights. */
struct dosfs_who {
    uid_t uid;
    gid_t gid;
    int groupcount;
    gid_t groups[dosfsgroupsmax];
};
dosfs_who dosfsasker;                    /* taken again at every read */

/* A time in nanoseconds, to compare and subtract in one step. */
int64_t dosfsns(const timespec &t)
{
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

/* Whether a kept listing still stands for the directory stat describes. */
int dosfsfresh(const dosfs_listing &l, const struct stat &st)
{
    return !l.racy && l.dev == st.st_dev && l.ino == st.st_ino &&
           dosfsns(l.mtim) == dosfsns(st.st_mtim) && dosfsns(l.ctim) == dosfsns(st.st_ctim);
}

/* Shown names: a host name as itself when it may be, otherwise its alias;
 * upper-case twins both take aliases, found side by side once sorted. */
void dosfsname(dosfs_listing *l)
{
    for (dosfs_entry &e : l->entries) {
        const char *host = dosfshostname(l, e);
        if (!strcmp(host, ".") || !strcmp(host, ".."))
            strcpy(e.shown, host);
        else if (dosfseligible(host))
            dosfsupper(host, strlen(host), e.shown);
        else
            dosfsalias(host, e.shown);
        if (host[0] == '.' && e.shown[0] != '.')
            e.attr |= attrhidden;
    }
    auto order = [](const dosfs_entry &a, const dosfs_entry &b) {
        return dosfsbefore(a.shown, b.shown);
    };
    std::sort(l->entries.begin(), l->entries.end(), order);
    int twins = 0;
    size_t n = l->entries.size();
    for (size_t i = 0, j; i < n; i = j) {
        for (j = i + 1; j < n && !strcmp(l->entries[i].shown, l->entries[j].shown); j++)
            ;
        if (j - i < 2 || !dosfseligible(dosfshostname(l, l->entries[i])))
            continue;
        for (size_t k = i; k < j; k++)
            dosfsalias(dosfshostname(l, l->entries[k]), l->entries[k].shown);
        twins = 1;
    }
    if (twins)
        std::sort(l->entries.begin(), l->entries.end(), order);
}

/* The index of patterns like *.EXE: entries grouped by extension, each group
 * in listing order. */
void dosfsindex(dosfs_listing *l)
{
    l->byext.resize(l->entries.size());
    char fcb[dosfsfcbsize];
    for (size_t i = 0; i < l->entries.size(); i++) {
        dosfsfcb(l->entries[i].shown, fcb);
        l->byext[i] = (uint64_t)dosfsextkey(fcb) << 32 | i;
    }
    std::sort(l->byext.begin(), l->byext.end());
}

/* Whether the mode bits let this process write: root may write whatever has
 * a write bit at all, so a file nobody may write still shows read-only. */
int dosfswritable(const struct stat &st, const dosfs_who &who)
{
    if (who.uid == 0)
        return (st.st_mode & 0222) != 0;
    if (st.st_uid == who.uid)
        return (st.st_mode & S_IWUSR) != 0;
    int member = st.st_gid == who.gid;
    for (int i = 0; i < who.groupcount && !member; i++)
        member = st.st_gid == who.groups[i];
    return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

/* An entry's read-only bit, size and time from what stat said of it. */
void dosfsdetailsfrom(const dosfs_listing *l, dosfs_entry *e, const struct stat &st)
{
    if (l->readonlyfs || !dosfswritable(st, dosfsasker))
        e->attr |= attrreadonly;
    e->size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)st.st_size;
    e->mtime = st.st_mtim.tv_sec;
    e->detailed = 1;
}

/* The kind a directory record tells without a stat: a directory, a file, or
 * a system file for pipes, sockets and devices. A link is to be followed and
 * some file systems say nothing, so those two are left to stat. */
uint8_t dosfskind(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return attrdirectory;
    case DT_REG:
        return 0;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
        return attrsystem;
    default:
        return dosfsunknown;
    }
}

/* The kind of an entry the record did not tell, by stat through links; what
 * cannot be reached (a dangling link) is a system file. The stat gives its
 * details too, so they are kept. */
void dosfskindbystat(dosfs_listing *l, dosfs_entry *e)
{
    struct stat st;
    if (fstatat(l->fd, dosfshostname(l, *e), &st, 0) != 0) {
        e->attr = attrsystem;
        e->detailed = 1;
        return;
    }
    e->attr = S_ISDIR(st.st_mode) ? attrdirectory : S_ISREG(st.st_mode) ? 0 : attrsystem;
    dosfsdetailsfrom(l, e, st);
}

/* Forgets what a slot held, its open directory included. */
void dosfsclear(dosfs_listing *l)
{
    l->dir.clear();
    if (l->fd >= 0)
        close(l->fd);
    l->fd = -1;
}

/* Reads a host directory into a slot: names and kinds, stat only where the
 * record cannot tell the kind; 0, or -1 when it cannot be read. */
int dosfsread(dosfs_listing *l, const std::string &dir)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    dosfsclear(l);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    int readfd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *d = readfd >= 0 ? fdopendir(readfd) : nullptr;
    if (!d) {
        if (readfd >= 0)
            close(readfd);
        close(fd);
        return -1;
    }
    l->fd = fd;
    struct statvfs vfs;
    l->readonlyfs = fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    dosfsasker = {geteuid(), getegid(), 0, {}};
    dosfsasker.groupcount = std::max(0, getgroups(dosfsgroupsmax, dosfsasker.groups));
    l->pool.clear();
    l->entries.clear();
    while (dirent *de = readdir(d)) {
        size_t len = strlen(de->d_name);
        l->entries.push_back({(uint32_t)l->pool.size(), {}, dosfskind(de->d_type), 0, 0, 0});
        l->pool.insert(l->pool.end(), de->d_name, de->d_name + len + 1);
    }
    closedir(d);
    for (dosfs_entry &e : l->entries)
        if (e.attr == dosfsunknown)
            dosfskindbystat(l, &e);
    dosfsreads++;
    dosfsname(l);
    dosfsindex(l);
    l->dir = dir;
    l->dev = st.st_dev;
    l->ino = st.st_ino;
    l->mtim = st.st_mtim;
    l->ctim = st.st_ctim;
    l->racy = dosfsns(st.st_mtim) > dosfsns(now) - dosfsracyns;
    l->generation = ++dosfsgeneration;
    return 0;
}

} // namespace

/* A listing of dir that stands for it now, read again only when the
 * directory changed; null when it cannot be read. */
dosfs_listing *dosfslist(const std::string &dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    dosfs_listing *l = nullptr;
    for (dosfs_listing &s : dosfsslot)
        if (s.dir == dir)
            l = &s;
    if (l && dosfsfresh(*l, st)) {
        l->lastuse = ++dosfsuses;
        return l;
    }
    if (!l) {
        l = &dosfsslot[0];
        for (dosfs_listing &s : dosfsslot)
            if (s.lastuse < l->lastuse)
                l = &s;
    }
    l->lastuse = ++dosfsuses;
    return dosfsread(l, dir) == 0 ? l : nullptr;
}

/* The listing a search began on, if it is still kept: a search goes on in
 * the listing it started in without asking the host again. */
dosfs_listing *dosfscached(const std::string &dir, uint32_t generation)
{
    for (dosfs_listing &s : dosfsslot) {
        if (s.dir == dir && s.generation == generation) {
            s.lastuse = ++dosfsuses;
            return &s;
        }
    }
    return nullptr;
}

/* Fills an entry's read-only bit, size and time the first time a search
 * returns it, so that a search for a few files of a large directory stats
 * only those and paths, which need names alone, stat nothing. An entry gone
 * since the listing was read keeps its kind, with no size and the earliest
 * time. */
void dosfsdetails(dosfs_listing *l, dosfs_entry *e)
{
    if (e->detailed)
        return;
    struct stat st;
    if (fstatat(l->fd, dosfshostname(l, *e), &st, 0) == 0)
        dosfsdetailsfrom(l, e, st);
    e->detailed = 1;
}

/* Drops every listing: the drive map changed. */
void dosfsforget(void)
{
    for (dosfs_listing &s : dosfsslot) {
        dosfsclear(&s);
        s.lastuse = 0;
    }
}
