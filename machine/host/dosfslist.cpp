/* Directory listings: a host directory read once, named and sorted as DOS
 * returns it, indexed by extension, and kept while the directory is unchanged. */
#include "machine/host/dosfscrew.h"
#include "machine/seam.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <deque>

unsigned dosfsreads;

namespace {

enum {
    dosfsslots = 4,              /* listings kept: a scan's, and the path walked to it */
    dosfsbatch = 1024,           /* entries read before they go to a stat thread */
};
/* File systems stamp times coarsely: a directory changed this close to its
 * reading may change again without its time moving, so it is read again. */
const int64_t dosfsracyns = 50000000;

dosfs_listing dosfsslot[dosfsslots];
uint32_t dosfsgeneration;
uint64_t dosfsuses;

/* A batch of a reading: it stays where it is while a thread works on it. */
struct dosfs_chunk {
    std::vector<char> names;
    std::vector<dosfs_entry> entries;
    std::vector<dosfs_sortkey> keys;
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

/* Whether two of the sorted keys show one name. */
int dosfssameshown(const std::vector<dosfs_sortkey> &keys)
{
    for (size_t i = 1; i < keys.size(); i++)
        if (keys[i].hi == keys[i - 1].hi && keys[i].lo >> 32 == keys[i - 1].lo >> 32)
            return 1;
    return 0;
}

/* The index of patterns like *.EXE: entries grouped by extension, each group
 * in listing order. The entries come in that order, so a stable counting
 * pass for each byte of the extension sorts them. */
void dosfsindex(dosfs_listing *l)
{
    size_t n = l->entries.size();
    std::vector<uint64_t> from(n), to(n);
    for (size_t i = 0; i < n; i++)
        from[i] = (uint64_t)dosfsshownext(l->entries[i].shown) << 32 | i;
    for (int shift = 32; shift < 56; shift += 8) {
        size_t at[257] = {};
        for (uint64_t x : from)
            at[(x >> shift & 0xFF) + 1]++;
        if (*std::max_element(at, at + 257) == n)
            continue;                    /* one byte for all: already in order */
        for (int k = 1; k < 257; k++)
            at[k] += at[k - 1];
        for (uint64_t x : from)
            to[at[x >> shift & 0xFF]++] = x;
        from.swap(to);
    }
    l->byext.swap(from);
}

/* The entries of a directory that cannot be opened: "." and ".." with its
 * own record and its parent's, directories even where stat is refused;
 * anything else is out of reach, a system file. */
void dosfsunopened(dosfs_listing *l)
{
    dosfs_statter s;
    dosfsstatterof(-1, &s);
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
            dosfsfill(e, st, 0, s.who);
        e.attr |= attrdirectory;
    }
    l->statted = 1;
}

/* One host name at the end of a chunk being read. */
void dosfsadd(dosfs_chunk *c, const char *name)
{
    size_t len = strlen(name);
    if (c->entries.empty())
        c->entries.reserve(dosfsbatch);  /* a chunk is seldom less: no growing by halves */
    c->entries.push_back({(uint32_t)c->names.size(), {}, 0, 0, 0});
    c->names.insert(c->names.end(), name, name + len + 1);
}

/* A chunk's run, its sort keys included, for the crew. */
dosfs_run dosfsrunof(dosfs_chunk *c, uint32_t first)
{
    c->keys.resize(c->entries.size());
    return {c->names.data(), c->entries.data(), c->entries.size(), &c->keys, first};
}

/* Reads the names of an open directory into chunks of dosfsbatch, each
 * named, keyed (and statted, with a statter) by the crew while the next is
 * read; the keys of all of them sorted. */
void dosfsreadnames(DIR *d, const dosfs_statter *statter, std::deque<dosfs_chunk> *chunks,
                    std::vector<dosfs_sortkey> *keys)
{
    dosfs_crew c;
    c.statter = statter;
    c.name = 1;
    chunks->emplace_back();
    uint32_t first = 0;
    while (dirent *de = readdir(d)) {
        dosfs_chunk &last = chunks->back();
        dosfsadd(&last, de->d_name);
        if (last.entries.size() < dosfsbatch)
            continue;
        if (chunks->size() == 1)
            dosfscrewstart(&c);
        dosfscrewgive(&c, dosfsrunof(&last, first));
        first += dosfsbatch;
        chunks->emplace_back();
    }
    dosfscrewgive(&c, dosfsrunof(&chunks->back(), first));
    dosfscrewfinish(&c);
    dosfscrewkeys(&c, keys);
}

/* The chunks of a reading as one sorted listing: the names end to end, the
 * entries in the order of their sorted keys. */
void dosfsgather(dosfs_listing *l, const std::deque<dosfs_chunk> &chunks,
                 const std::vector<dosfs_sortkey> &keys)
{
    std::vector<uint32_t> base;
    size_t names = 0;
    for (const dosfs_chunk &c : chunks)
        names += c.names.size();
    l->pool.reserve(names);
    for (const dosfs_chunk &c : chunks) {
        base.push_back((uint32_t)l->pool.size());
        l->pool.insert(l->pool.end(), c.names.begin(), c.names.end());
    }
    l->entries.reserve(keys.size());
    for (const dosfs_sortkey &k : keys) {
        uint32_t n = (uint32_t)k.lo;
        dosfs_entry e = chunks[n / dosfsbatch].entries[n % dosfsbatch];
        e.host += base[n / dosfsbatch];
        l->entries.push_back(e);
    }
}

/* Reads a host directory into a slot, with every entry's attributes when
 * asked; 0, or -1 when it cannot be read. */
int dosfsread(dosfs_listing *l, const std::string &dir, int attributes)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    l->dir.clear();
    l->pool.clear();
    l->entries.clear();
    std::deque<dosfs_chunk> chunks;
    std::vector<dosfs_sortkey> keys;
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    int unopened = fd < 0;
    if (unopened) {
        /* a directory this process may not read still has its way back */
        if (errno != EACCES || stat(dir.c_str(), &st) != 0)
            return -1;
        chunks.emplace_back();
        dosfsadd(&chunks.back(), ".");
        dosfsadd(&chunks.back(), "..");
        dosfs_crew namer;
        namer.name = 1;
        dosfswork(&namer, dosfsrunof(&chunks.back(), 0), -1);
        dosfscrewkeys(&namer, &keys);
    } else {
        DIR *d = fstat(fd, &st) == 0 ? fdopendir(fd) : nullptr;
        if (!d) {
            close(fd);
            return -1;
        }
        dosfs_statter statter;
        dosfsstatterof(fd, &statter);
        dosfsreadnames(d, attributes ? &statter : nullptr, &chunks, &keys);
        closedir(d);
    }
    dosfsreads++;
    dosfsgather(l, chunks, keys);
    l->dir = dir;
    l->statted = attributes && !unopened;
    if (attributes && unopened)
        dosfsunopened(l);
    if (dosfssameshown(keys))
        dosfssettle(l);
    dosfsindex(l);
    l->dev = st.st_dev;
    l->ino = st.st_ino;
    l->mtim = st.st_mtim;
    l->ctim = st.st_ctim;
    l->racy = dosfsns(st.st_mtim) > dosfsns(now) - dosfsracyns;
    l->generation = ++dosfsgeneration;
    return 0;
}

/* Fills the attributes, sizes and times of a listing read for its names
 * alone, once, by a crew over slices of it. */
void dosfsattributes(dosfs_listing *l)
{
    if (l->statted)
        return;
    int fd = open(l->dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        dosfsunopened(l);
        return;
    }
    l->statted = 1;
    dosfs_statter statter;
    dosfsstatterof(fd, &statter);
    dosfs_crew c;
    c.statter = &statter;
    size_t n = l->entries.size();
    if (n > dosfsbatch)
        dosfscrewstart(&c);
    for (size_t i = 0; i < n; i += dosfsbatch)
        dosfscrewgive(&c, {l->pool.data(), l->entries.data() + i,
                           std::min<size_t>(dosfsbatch, n - i), nullptr, 0});
    dosfscrewfinish(&c);
    close(fd);
}

} // namespace

/* A listing of dir that stands for it now, read again only when the
 * directory changed, with every entry's attributes when asked (searches
 * want them, paths need names alone); null when it cannot be read. The
 * listing the last search showed is never read over nor given to another
 * directory: its names mean what the user saw until the next search. */
dosfs_listing *dosfslist(const std::string &dir, int attributes)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    dosfs_listing *l = nullptr;
    for (dosfs_listing &s : dosfsslot)
        if (s.dir == dir && (!l || l->shown))
            l = &s;
    if (l && dosfsfresh(*l, st)) {
        l->lastuse = ++dosfsuses;
        if (attributes)
            dosfsattributes(l);
        return l;
    }
    if (!l || l->shown) {
        l = nullptr;
        for (dosfs_listing &s : dosfsslot)
            if (!s.shown && (!l || s.lastuse < l->lastuse))
                l = &s;
    }
    l->lastuse = ++dosfsuses;
    return dosfsread(l, dir, attributes) == 0 ? l : nullptr;
}

/* The listing of dir as the last search showed it, or as it was last read,
 * changed since or not: the names a search returned keep meaning the files
 * they were returned for. */
dosfs_listing *dosfskept(const std::string &dir)
{
    dosfs_listing *l = nullptr;
    for (dosfs_listing &s : dosfsslot)
        if (s.dir == dir && (!l || s.shown))
            l = &s;
    if (l)
        l->lastuse = ++dosfsuses;
    return l;
}

/* A search begins in l: it is now the listing shown, and one shown of the
 * same directory before it, older, is dropped. */
void dosfsshowing(dosfs_listing *l)
{
    for (dosfs_listing &s : dosfsslot) {
        if (&s != l && s.shown && s.dir == l->dir)
            s.dir.clear();
        s.shown = &s == l;
    }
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

/* Drops every listing: the drive map changed. */
void dosfsforget(void)
{
    for (dosfs_listing &s : dosfsslot) {
        s.dir.clear();
        s.lastuse = 0;
        s.shown = 0;
    }
}
