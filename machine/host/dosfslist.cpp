/* Directory listings: a host directory read once, named and sorted as DOS
 * returns it, indexed by extension, and kept while the directory is unchanged. */
#include "machine/host/dosfs.h"
#include "machine/seam.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <set>
#include <system_error>
#include <thread>

unsigned dosfsreads;

namespace {

enum {
    dosfsslots = 4,              /* listings kept: a scan's, and the path walked to it */
    dosfsperworker = 4096,       /* entries that make another stat thread worth it */
    dosfsworkersmax = 8,
    dosfsgroupsmax = 64,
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

/* The listing's order: by shown name, and by host name where two show the
 * same, so that the order depends on the names and not on readdir. */
bool dosfsorder(const dosfs_listing *l, const dosfs_entry &a, const dosfs_entry &b)
{
    if (dosfsbefore(a.shown, b.shown))
        return true;
    if (dosfsbefore(b.shown, a.shown))
        return false;
    return strcmp(dosfshostname(l, a), dosfshostname(l, b)) < 0;
}

/* Sorts the entries into the listing's order. */
void dosfssort(dosfs_listing *l)
{
    std::sort(l->entries.begin(), l->entries.end(),
              [l](const dosfs_entry &a, const dosfs_entry &b) { return dosfsorder(l, a, b); });
}

/* Whether some entry of the sorted listing shows name. */
int dosfstaken(const dosfs_listing *l, const char *name)
{
    auto at = std::partition_point(l->entries.begin(), l->entries.end(),
                                   [&](const dosfs_entry &e) { return dosfsbefore(e.shown, name); });
    return at != l->entries.end() && !strcmp(at->shown, name);
}

/* Runs of equal shown names in the sorted listing: [i, j) for each. */
template <typename F> void dosfsruns(dosfs_listing *l, F f)
{
    size_t n = l->entries.size();
    for (size_t i = 0, j; i < n; i = j) {
        for (j = i + 1; j < n && !strcmp(l->entries[i].shown, l->entries[j].shown); j++)
            ;
        if (j - i > 1)
            f(i, j);
    }
}

/* Names whose aliases came out the same take further rounds, in host-name
 * order, until each has an alias no other entry shows: unique in the
 * directory, and the same for the same set of names. The shared alias
 * itself goes to none of them. Returns whether any changed. */
int dosfsunique(dosfs_listing *l)
{
    std::vector<std::pair<size_t, std::string>> renamed;
    std::set<std::string> given;
    dosfsruns(l, [&](size_t i, size_t j) {
        for (size_t k = i; k < j; k++) {
            char alias[dosfsshownsize];
            for (uint32_t round = 1;; round++) {
                dosfsaliasround(dosfshostname(l, l->entries[k]), round, alias);
                if (!dosfstaken(l, alias) && given.insert(alias).second)
                    break;
            }
            renamed.push_back({k, alias});
        }
    });
    for (auto &r : renamed)
        strcpy(l->entries[r.first].shown, r.second.c_str());
    return !renamed.empty();
}

/* Shown names: a host name as itself when it may be, otherwise its alias;
 * upper-case twins all take aliases, found side by side once sorted. */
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
        e.attr = host[0] == '.' && e.shown[0] != '.' ? attrhidden : 0;
    }
    dosfssort(l);
    int twins = 0;
    dosfsruns(l, [&](size_t i, size_t j) {
        if (!dosfseligible(dosfshostname(l, l->entries[i])))
            return;
        for (size_t k = i; k < j; k++)
            dosfsalias(dosfshostname(l, l->entries[k]), l->entries[k].shown);
        twins = 1;
    });
    if (twins)
        dosfssort(l);
    if (dosfsunique(l))
        dosfssort(l);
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

/* One host name at the end of a listing being read. */
void dosfsadd(dosfs_listing *l, const char *name)
{
    size_t len = strlen(name);
    l->entries.push_back({(uint32_t)l->pool.size(), {}, 0, 0, 0});
    l->pool.insert(l->pool.end(), name, name + len + 1);
}

/* Reads a host directory into a slot; 0, or -1 when it cannot be read. */
int dosfsread(dosfs_listing *l, const std::string &dir)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    l->dir.clear();
    l->pool.clear();
    l->entries.clear();
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        /* a directory this process may not read still has its way back */
        if (errno != EACCES || stat(dir.c_str(), &st) != 0)
            return -1;
        dosfsadd(l, ".");
        dosfsadd(l, "..");
    } else {
        DIR *d = fstat(fd, &st) == 0 ? fdopendir(fd) : nullptr;
        if (!d) {
            close(fd);
            return -1;
        }
        while (dirent *de = readdir(d))
            dosfsadd(l, de->d_name);
        closedir(d);
    }
    dosfsreads++;
    dosfsname(l);
    dosfsindex(l);
    l->dir = dir;
    l->dev = st.st_dev;
    l->ino = st.st_ino;
    l->mtim = st.st_mtim;
    l->ctim = st.st_ctim;
    l->racy = dosfsns(st.st_mtim) > dosfsns(now) - dosfsracyns;
    l->statted = 0;
    l->generation = ++dosfsgeneration;
    return 0;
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

/* An entry's attributes, size and time from what stat said of it. */
void dosfsfill(dosfs_entry &e, const struct stat &st, int readonlyfs, const dosfs_who &who)
{
    if (S_ISDIR(st.st_mode))
        e.attr |= attrdirectory;
    else if (!S_ISREG(st.st_mode))
        e.attr |= attrsystem;
    if (readonlyfs || !dosfswritable(st, who))
        e.attr |= attrreadonly;
    e.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)st.st_size;
    e.mtime = st.st_mtim.tv_sec;
}

/* Attributes of entries [from, to): links followed; what is neither file
 * nor directory, or cannot be reached, is a system file. */
void dosfsstatrange(dosfs_listing *l, int fd, int readonlyfs, const dosfs_who *who,
                    size_t from, size_t to)
{
    for (size_t i = from; i < to; i++) {
        dosfs_entry &e = l->entries[i];
        struct stat st;
        if (fstatat(fd, dosfshostname(l, e), &st, 0) != 0)
            e.attr |= attrsystem;
        else
            dosfsfill(e, st, readonlyfs, *who);
    }
}

/* The entries of a directory that cannot be opened: "." and ".." with its
 * own record and its parent's, directories even where stat is refused;
 * anything else is out of reach, a system file. */
void dosfsunopened(dosfs_listing *l, const dosfs_who &who)
{
    size_t slash = l->dir.find_last_of('/');
    std::string parent = slash == 0 || slash == std::string::npos ? "/" : l->dir.substr(0, slash);
    for (dosfs_entry &e : l->entries) {
        const char *host = dosfshostname(l, e);
        if (strcmp(host, ".") && strcmp(host, "..")) {
            e.attr |= attrsystem;
            continue;
        }
        struct stat st;
        if (stat(host[1] ? parent.c_str() : l->dir.c_str(), &st) == 0)
            dosfsfill(e, st, 0, who);
        e.attr |= attrdirectory;
    }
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

/* The listing of dir as it was last read, changed since or not: the names
 * a search returned keep meaning the files they were returned for. */
dosfs_listing *dosfskept(const std::string &dir)
{
    for (dosfs_listing &s : dosfsslot) {
        if (s.dir == dir) {
            s.lastuse = ++dosfsuses;
            return &s;
        }
    }
    return nullptr;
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

/* Fills the attributes, sizes and times once per listing, only for searches
 * (paths need names alone). Large directories are statted by several
 * threads, with every signal kept for the main one. */
void dosfsattributes(dosfs_listing *l)
{
    if (l->statted)
        return;
    l->statted = 1;
    dosfs_who who = {geteuid(), getegid(), 0, {}};
    who.groupcount = std::max(0, getgroups(dosfsgroupsmax, who.groups));
    int fd = open(l->dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        dosfsunopened(l, who);
        return;
    }
    struct statvfs vfs;
    int readonlyfs = fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);

    size_t n = l->entries.size();
    size_t workers = std::min<size_t>({(size_t)std::max(1u, std::thread::hardware_concurrency()),
                                       (size_t)dosfsworkersmax, 1 + n / dosfsperworker});
    if (workers == 1) {
        dosfsstatrange(l, fd, readonlyfs, &who, 0, n);
    } else {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        std::vector<std::thread> threads;
        size_t spawned = 1;
        try {
            for (; spawned < workers; spawned++)
                threads.emplace_back(dosfsstatrange, l, fd, readonlyfs, &who,
                                     n * spawned / workers, n * (spawned + 1) / workers);
        } catch (const std::system_error &) {
            /* no thread to be had: this one does the rest */
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        dosfsstatrange(l, fd, readonlyfs, &who, 0, n / workers);
        dosfsstatrange(l, fd, readonlyfs, &who, n * spawned / workers, n);
        for (std::thread &t : threads)
            t.join();
    }
    close(fd);
}

/* Drops every listing: the drive map changed. */
void dosfsforget(void)
{
    for (dosfs_listing &s : dosfsslot) {
        s.dir.clear();
        s.lastuse = 0;
    }
}
