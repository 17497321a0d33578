/* Find first and find next over the kept listings: DOS attribute masks and
 * wildcards, with the search's own state in the record as DOS keeps it. */
#include "machine/host/dosfs.h"
#include "machine/seam.h"

#include <string.h>
#include <time.h>
#include <algorithm>

namespace {

enum {
    dosfssearches = 16,          /* directories searched at once */
    dosfsmaskable = attrhidden | attrsystem | attrdirectory,
};
const uint32_t dosfsfinished = 0xFFFFFFFF;

/* A directory being searched: the record can only hold its number. */
struct dosfs_search {
    std::string dir;                     /* host path; "" while free */
    int root;                            /* a drive's root: no "." or ".." */
};
dosfs_search dosfssearch[dosfssearches];
int dosfsnextsearch;

/* What a search keeps in the record's 21 reserved bytes. */
struct dosfs_state {
    uint8_t search;                      /* index into dosfssearch */
    uint8_t mask;                        /* attribute mask asked for */
    uint32_t generation;                 /* of the listing it walks */
    uint32_t pos;                        /* next position; dosfsfinished at the end */
    char tmpl[dosfsfcbsize];             /* the pattern, blank-padded */
};
static_assert(1 + 1 + 4 + 4 + dosfsfcbsize == sizeof findrec().reserved);

/* The state into the record and back, byte by byte: the record has no
 * alignment to lean on. */
void dosfssave(findrec *r, const dosfs_state &s)
{
    uint8_t *p = r->reserved;
    p[0] = s.search;
    p[1] = s.mask;
    memcpy(p + 2, &s.generation, 4);
    memcpy(p + 6, &s.pos, 4);
    memcpy(p + 10, s.tmpl, dosfsfcbsize);
}

void dosfsload(const findrec *r, dosfs_state *s)
{
    const uint8_t *p = r->reserved;
    s->search = p[0];
    s->mask = p[1];
    memcpy(&s->generation, p + 2, 4);
    memcpy(&s->pos, p + 6, 4);
    memcpy(s->tmpl, p + 10, dosfsfcbsize);
}

/* Patterns like *.EXE walk only their extension's group of the listing. */
int dosfsindexed(const char *tmpl)
{
    for (int i = 0; i < dosfsfcbsize; i++)
        if ((tmpl[i] == '?') != (i < 8))
            return 0;
    return 1;
}

/* The positions a search walks: its extension's group, or the whole listing. */
void dosfsrange(const dosfs_listing *l, const char *tmpl, size_t *lo, size_t *hi)
{
    if (!dosfsindexed(tmpl)) {
        *lo = 0;
        *hi = l->entries.size();
        return;
    }
    uint64_t key = (uint64_t)dosfsextkey(tmpl) << 32;
    *lo = std::lower_bound(l->byext.begin(), l->byext.end(), key) - l->byext.begin();
    *hi = std::lower_bound(l->byext.begin(), l->byext.end(), key + (1ull << 32)) -
          l->byext.begin();
}

/* The entry at a position of the walk dosfsrange gives. */
const dosfs_entry &dosfsat(const dosfs_listing *l, const char *tmpl, size_t pos)
{
    return l->entries[dosfsindexed(tmpl) ? (uint32_t)l->byext[pos] : pos];
}

/* Whether every name of a search's walk matches its pattern: "*.*", or an
 * extension whose group alone is walked. */
int dosfsmatchesall(const char *tmpl)
{
    return dosfsindexed(tmpl) || strspn(tmpl, "?") == dosfsfcbsize;
}

/* DOS's rules: hidden, system and directory entries only when the mask asks
 * for them; "." and ".." never in a drive's root. */
int dosfswanted(const dosfs_entry &e, const dosfs_state &s, int root, int matchesall)
{
    if ((root && e.shown[0] == '.') || (e.attr & dosfsmaskable & ~s.mask))
        return 0;
    if (matchesall)
        return 1;
    char fcb[dosfsfcbsize];
    dosfsfcb(e.shown, fcb);
    return dosfsmatch(s.tmpl, fcb);
}

/* Local times of whole minutes converted before: the files of a folder
 * share their minutes often, and a conversion costs more than the rest of
 * a search step. */
struct dosfs_minute {
    int64_t minute;                      /* seconds since 1970 / 60; -1 empty */
    int ok;                              /* localtime had an answer */
    struct tm tm;
};
enum { dosfsminutes = 64 };
dosfs_minute dosfsminute[dosfsminutes];
int dosfsminutesready;

/* localtime_r through the cache: a second within a converted minute adds
 * to that minute's seconds, unless it crosses into the next local minute
 * (a zone offset with seconds, a leap second), which is converted anew. */
int dosfslocal(int64_t t, struct tm *tm)
{
    if (!dosfsminutesready) {
        for (dosfs_minute &m : dosfsminute)
            m.minute = -1;
        dosfsminutesready = 1;
    }
    int64_t minute = t >= 0 ? t / 60 : -1;
    dosfs_minute &m = dosfsminute[(uint64_t)minute % dosfsminutes];
    if (minute >= 0 && m.minute != minute) {
        time_t start = (time_t)(minute * 60);
        m.ok = localtime_r(&start, &m.tm) != nullptr;
        m.minute = minute;
    }
    int sec = (int)(t - minute * 60);
    if (minute < 0 || !m.ok || m.tm.tm_sec + sec > 59) {
        time_t exact = (time_t)t;
        return localtime_r(&exact, tm) != nullptr;
    }
    *tm = m.tm;
    tm->tm_sec += sec;
    return 1;
}

/* The DOS date and time of a host time, in local time, held to what a DOS
 * stamp can say: 1980-01-01 00:00:00 to 2107-12-31 23:59:58. */
void dosfsstamp(int64_t mtime, findrec *r)
{
    struct tm tm;
    if (!dosfslocal(mtime, &tm) || tm.tm_year < 80) {
        r->time = 0;
        r->date = 1 << 5 | 1;
        return;
    }
    if (tm.tm_year > 80 + 127) {
        r->time = 23 << 11 | 59 << 5 | 29;
        r->date = 127 << 9 | 12 << 5 | 31;
        return;
    }
    r->time = (uint16_t)(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    r->date = (uint16_t)((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

/* Fills the record with the next wanted entry from s.pos on; 0, or -1 at
 * the end (the record's entry fields then stay as they were). */
int dosfsadvance(findrec *r, const dosfs_listing *l, dosfs_state *s, int root)
{
    size_t lo, hi;
    dosfsrange(l, s->tmpl, &lo, &hi);
    int all = dosfsmatchesall(s->tmpl);
    for (size_t p = std::max<size_t>(s->pos, lo); p < hi; p++) {
        const dosfs_entry &e = dosfsat(l, s->tmpl, p);
        if (!dosfswanted(e, *s, root, all))
            continue;
        r->attr = e.attr;
        r->size = e.size;
        dosfsstamp(e.mtime, r);
        strcpy(r->name, e.shown);
        s->pos = (uint32_t)(p + 1);
        dosfssave(r, *s);
        return 0;
    }
    s->pos = dosfsfinished;
    dosfssave(r, *s);
    return -1;
}

/* Where a search goes on in a listing read again: after the name it
 * returned last, since positions in the old listing mean nothing now. */
uint32_t dosfsresume(const dosfs_listing *l, const dosfs_state &s, const char *name)
{
    char last[dosfsshownsize];
    memcpy(last, name, dosfsshownsize - 1);
    last[dosfsshownsize - 1] = 0;
    size_t lo, hi;
    dosfsrange(l, s.tmpl, &lo, &hi);
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (dosfsbefore(last, dosfsat(l, s.tmpl, mid).shown))
            hi = mid;
        else
            lo = mid + 1;
    }
    return (uint32_t)lo;
}

/* The search slot of a directory: its old one, or the next in turn. */
uint8_t dosfssearchof(const std::string &dir, int root)
{
    for (int i = 0; i < dosfssearches; i++)
        if (dosfssearch[i].dir == dir && dosfssearch[i].root == root)
            return (uint8_t)i;
    int i = dosfsnextsearch;
    dosfsnextsearch = (dosfsnextsearch + 1) % dosfssearches;
    dosfssearch[i] = {dir, root};
    return (uint8_t)i;
}

} // namespace

/* The pattern's directory part is resolved like any path, its last part is
 * the wildcard; a failed search leaves a record find next ends at once. */
int dosfindfirst(const char *pattern, findrec *r, int attrmask)
{
    dosfs_state s = {};
    s.pos = dosfsfinished;
    dosfssave(r, s);
    size_t n = strlen(pattern), cut = n;
    while (cut > 0 && pattern[cut - 1] != '\\' && pattern[cut - 1] != '/' &&
           pattern[cut - 1] != ':')
        cut--;
    dosfs_place p;
    if (cut == n || dosfsresolve(pattern, cut, 0, &p) != 0)
        return -1;
    std::string dir = dosfsjoin(p);
    dosfs_listing *l = dosfslist(dir, 1);
    if (!l)
        return -1;
    dosfsshowing(l);
    s.search = dosfssearchof(dir, p.parts.empty());
    s.mask = (uint8_t)attrmask;
    s.generation = l->generation;
    s.pos = 0;
    dosfstemplate(pattern + cut, n - cut, s.tmpl);
    return dosfsadvance(r, l, &s, p.parts.empty());
}

/* Goes on in the listing the search began in while it is kept, else in the
 * directory read afresh. */
int dosfindnext(findrec *r)
{
    dosfs_state s;
    dosfsload(r, &s);
    if (s.pos == dosfsfinished || s.search >= dosfssearches || dosfssearch[s.search].dir.empty())
        return -1;
    const dosfs_search &where = dosfssearch[s.search];
    const dosfs_listing *l = dosfscached(where.dir, s.generation);
    if (!l) {
        dosfs_listing *fresh = dosfslist(where.dir, 1);
        if (!fresh)
            return -1;
        s.generation = fresh->generation;
        s.pos = dosfsresume(fresh, s, r->name);
        l = fresh;
    }
    return dosfsadvance(r, l, &s, where.root);
}

/* Forgets every search: the drive map changed under them. */
void dosfsforgetsearches(void)
{
    for (dosfs_search &s : dosfssearch)
        s = {};
    dosfsnextsearch = 0;
}
