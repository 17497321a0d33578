/* Host names as a DOS sees a long-name volume: which show as themselves, the
 * short alias of every other, unique in its directory, and wildcard matching. */
#include "machine/host/dosfs.h"
#include "machine/seam.h"

#include <string.h>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

enum {
    dosfsbasemax = 8,            /* characters before the dot */
    dosfsextmax = 3,             /* characters after it */
    dosfsaliasprefix = 2,        /* letters of the host name an alias keeps */
    dosfsaliashash = 6,          /* prefix and hash digits before the "~" */
};

const char dosfsdigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

/* Characters a name shown as itself may hold: DOS-legal, and nothing a shell,
 * a batch file or our aliases give a meaning to. */
int dosfsplain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
}

/* The characters an alias takes from a host name. */
int dosfsalnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

/* The characters an alias keeps of an extension: all that DOS allows in a
 * name, so that extensions such as "-O-" still match their patterns. */
int dosfsdoschar(char c)
{
    return dosfsalnum(c) || (c && strchr("-_$~!#%&'()@^{}`", c));
}

/* FNV-1a over the whole host name: the alias must change with any byte. */
uint32_t dosfshash(const char *s)
{
    uint32_t h = 2166136261u;
    for (; *s; s++)
        h = (h ^ (uint8_t)*s) * 16777619u;
    return h;
}

/* Length of a run of plain characters, stopping at the first other one. */
size_t dosfsplainrun(const char *s)
{
    size_t n = 0;
    while (dosfsplain(s[n]))
        n++;
    return n;
}

/* The rank that puts "." before ".." before every other name. */
int dosfsrank(const char *s)
{
    if (s[0] != '.')
        return 2;
    return s[1] == '.' ? 1 : 0;
}

} // namespace

/* Whether a host name may be shown as itself: a valid 8.3 name of plain
 * characters (its upper-case twins are the listing's business). */
int dosfseligible(const char *host)
{
    size_t base = dosfsplainrun(host);
    if (base == 0 || base > dosfsbasemax)
        return 0;
    if (host[base] == 0)
        return 1;
    if (host[base] != '.')
        return 0;
    size_t ext = dosfsplainrun(host + base + 1);
    return ext > 0 && ext <= dosfsextmax && host[base + 1 + ext] == 0;
}

/* The short name of a host name that cannot show as itself: two letters of
 * it, a hash of the whole name around a "~", and up to three characters of its
 * extension. Every alias holds "~", which no name shown as itself does.
 * Round 0 depends on the host name alone; a listing takes later rounds only
 * for names whose aliases would otherwise be the same. */
void dosfsaliasround(const char *host, uint32_t round, char *shown)
{
    const char *base = host;
    while (*base == '.')
        base++;
    const char *dot = strrchr(base, '.');
    uint32_t h = dosfshash(host);
    if (round) {
        h = (h ^ round * 0x9E3779B9u) * 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
    }
    int n = 0;
    for (const char *s = base; *s && s != dot && n < dosfsaliasprefix; s++)
        if (dosfsalnum(*s))
            shown[n++] = dosfsupperchar(*s);
    while (n < dosfsaliashash) {
        shown[n++] = dosfsdigits[h % 36];
        h /= 36;
    }
    shown[n++] = '~';
    shown[n++] = dosfsdigits[h % 36];
    if (dot) {
        int ext = 0;
        for (const char *s = dot + 1; *s && ext < dosfsextmax; s++) {
            if (!dosfsdoschar(*s))
                continue;
            if (ext++ == 0)
                shown[n++] = '.';
            shown[n++] = dosfsupperchar(*s);
        }
    }
    shown[n] = 0;
}

/* The alias a host name has while no sibling's alias is the same. */
void dosfsalias(const char *host, char *shown)
{
    dosfsaliasround(host, 0, shown);
}

/* ASCII upper case: DOS compares names this way. */
char dosfsupperchar(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

/* ASCII upper case of n bytes, NUL added. */
void dosfsupper(const char *from, size_t n, char *to)
{
    for (size_t i = 0; i < n; i++)
        to[i] = dosfsupperchar(from[i]);
    to[n] = 0;
}

/* A search pattern as DOS keeps it: name and extension blank-padded, "*"
 * turned into "?" up to the end of its field, extra characters dropped. */
void dosfstemplate(const char *pattern, size_t n, char *fcb)
{
    memset(fcb, ' ', dosfsfcbsize);
    size_t i = 0, field = 0, end = dosfsbasemax;
    for (size_t k = 0; k < n; k++) {
        char c = pattern[k];
        if (c == '.') {
            if (field++)
                break;
            i = dosfsbasemax;
            end = dosfsfcbsize;
        } else if (c == '*') {
            while (i < end)
                fcb[i++] = '?';
        } else if (i < end) {
            fcb[i++] = dosfsupperchar(c);
        }
    }
}

/* A shown name in the same blank-padded form; "." and ".." keep their dots
 * in the name field, as DOS holds them. */
void dosfsfcb(const char *shown, char *fcb)
{
    if (dosfsrank(shown) < 2) {
        memset(fcb, ' ', dosfsfcbsize);
        memcpy(fcb, shown, strlen(shown));
        return;
    }
    dosfstemplate(shown, strlen(shown), fcb);
}

/* DOS wildcard matching: a "?" takes any character, blank padding included,
 * so "A?" finds "A" and "*.*" finds names without an extension. */
int dosfsmatch(const char *tmpl, const char *fcb)
{
    for (int i = 0; i < dosfsfcbsize; i++)
        if (tmpl[i] != '?' && tmpl[i] != fcb[i])
            return 0;
    return 1;
}

/* The extension of a blank-padded name as one number, to index by. */
uint32_t dosfsextkey(const char *fcb)
{
    return (uint32_t)(uint8_t)fcb[8] << 16 | (uint32_t)(uint8_t)fcb[9] << 8 |
           (uint8_t)fcb[10];
}

/* The extension of a shown name as dosfsextkey gives it for the name's
 * blank-padded form ("." and ".." have none). */
uint32_t dosfsshownext(const char *shown)
{
    uint8_t ext[dosfsextmax] = {' ', ' ', ' '};
    const char *dot = dosfsrank(shown) < 2 ? nullptr : strchr(shown, '.');
    for (int i = 0; dot && i < dosfsextmax && dot[1 + i]; i++)
        ext[i] = (uint8_t)dot[1 + i];
    return (uint32_t)ext[0] << 16 | (uint32_t)ext[1] << 8 | ext[2];
}

/* The order of a listing: ".", "..", then byte order of the shown names. */
int dosfsbefore(const char *a, const char *b)
{
    int ra = dosfsrank(a), rb = dosfsrank(b);
    if (ra != rb)
        return ra < rb;
    return strcmp(a, b) < 0;
}

/* Shown names are ASCII, 7 bits a character: the rank and the first eight
 * characters fill hi, the last four the top of lo. */
dosfs_sortkey dosfskey(const char *shown, uint32_t low)
{
    uint8_t c[dosfsshownsize - 1] = {};
    for (int i = 0; i < dosfsshownsize - 1 && shown[i]; i++)
        c[i] = (uint8_t)(shown[i] & 0x7F);
    uint64_t hi = (uint64_t)dosfsrank(shown), lo = 0;
    for (int i = 0; i < dosfsbasemax; i++)
        hi = hi << 7 | c[i];
    for (int i = dosfsbasemax; i < dosfsshownsize - 1; i++)
        lo = lo << 7 | c[i];
    return {hi, lo << 32 | low};
}

/* The name an entry shows on its own: the host name as itself when it may
 * be, otherwise its alias; and hidden for a host name beginning with ".". */
void dosfsshow(dosfs_entry &e, const char *host)
{
    if (!strcmp(host, ".") || !strcmp(host, ".."))
        strcpy(e.shown, host);
    else if (dosfseligible(host))
        dosfsupper(host, strlen(host), e.shown);
    else
        dosfsalias(host, e.shown);
    e.attr = host[0] == '.' && e.shown[0] != '.' ? attrhidden : 0;
}

namespace {

/* Puts the entries at the positions given (which took new names) back in
 * order: the others still are, so the few are taken out, sorted and merged
 * back in, at the cost of one pass and not of a whole sort. */
void dosfsreorder(dosfs_listing *l, const std::vector<size_t> &changed)
{
    if (changed.empty())
        return;
    auto before = [](const dosfs_entry &a, const dosfs_entry &b) {
        return dosfsbefore(a.shown, b.shown);
    };
    std::vector<dosfs_entry> moved, kept;
    kept.reserve(l->entries.size());
    for (size_t i = 0, c = 0; i < l->entries.size(); i++) {
        int taken = c < changed.size() && changed[c] == i;
        c += taken;
        (taken ? moved : kept).push_back(l->entries[i]);
    }
    std::sort(moved.begin(), moved.end(), before);
    std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), l->entries.begin(), before);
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
 * directory, and the same for the same set of names, whatever order the
 * host returned them in. The shared alias itself goes to none of them.
 * Returns the positions renamed, in order. */
std::vector<size_t> dosfsunique(dosfs_listing *l)
{
    std::vector<std::pair<size_t, std::string>> renamed;
    std::set<std::string> given;
    dosfsruns(l, [&](size_t i, size_t j) {
        std::sort(l->entries.begin() + i, l->entries.begin() + j,
                  [l](const dosfs_entry &a, const dosfs_entry &b) {
                      return strcmp(dosfshostname(l, a), dosfshostname(l, b)) < 0;
                  });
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
    std::vector<size_t> changed;
    for (auto &r : renamed) {
        strcpy(l->entries[r.first].shown, r.second.c_str());
        changed.push_back(r.first);
    }
    return changed;
}

} // namespace

/* The names that depend on siblings, in a sorted listing where some show
 * one name: upper-case twins all take aliases (found side by side), then
 * aliases that meet are made unique. */
void dosfssettle(dosfs_listing *l)
{
    std::vector<size_t> twins;
    dosfsruns(l, [&](size_t i, size_t j) {
        if (!dosfseligible(dosfshostname(l, l->entries[i])))
            return;
        for (size_t k = i; k < j; k++) {
            dosfsalias(dosfshostname(l, l->entries[k]), l->entries[k].shown);
            twins.push_back(k);
        }
    });
    dosfsreorder(l, twins);
    dosfsreorder(l, dosfsunique(l));
}
