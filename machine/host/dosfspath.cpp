/* DOS paths to host paths: drive letter, current directory, "." and "..",
 * and each name matched against the host names of its directory. */
#include "machine/host/dosfs.h"
#include "machine/host/pc.h"

#include <string.h>
#include <sys/stat.h>
#include <algorithm>

namespace {

/* DOS takes either slash between names. */
int dosfssep(char c)
{
    return c == '\\' || c == '/';
}

/* Whether a host name is there, a link to nothing included. */
int dosfsexists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

/* Whether n bytes of a equal the host name b, ignoring ASCII case. */
int dosfssamecase(const char *a, size_t n, const char *b)
{
    for (size_t i = 0; i < n; i++)
        if (!b[i] || dosfsupperchar(a[i]) != dosfsupperchar(b[i]))
            return 0;
    return b[n] == 0;
}

/* The one host name equal to name ignoring case; -1 for none or two. */
int dosfsanycase(const dosfs_listing *l, const char *name, size_t n)
{
    int found = -1;
    for (size_t i = 0; i < l->entries.size(); i++) {
        if (l->entries[i].shown[0] == '.' ||
            !dosfssamecase(name, n, dosfshostname(l, l->entries[i])))
            continue;
        if (found >= 0)
            return -1;
        found = (int)i;
    }
    return found;
}

/* The entry shown under name (ignoring case) when exactly one is; -1 else. */
int dosfsshownas(const dosfs_listing *l, const char *name, size_t n)
{
    if (n >= dosfsshownsize)
        return -1;
    char up[dosfsshownsize];
    dosfsupper(name, n, up);
    auto first = std::partition_point(l->entries.begin(), l->entries.end(),
                                      [&](const dosfs_entry &e) { return dosfsbefore(e.shown, up); });
    auto end = l->entries.end();
    if (first == end || strcmp(first->shown, up) || (first + 1 != end && !strcmp(first[1].shown, up)))
        return -1;
    return (int)(first - l->entries.begin());
}

/* What dosfspart found: the host name, nothing, a name whose file is gone
 * since its listing showed it, or a directory that cannot be listed. */
enum { dosfsfound = 0, dosfsnone = -1, dosfsgone = -2, dosfsunlisted = -3 };

/* The host name a DOS name means in dir. A name the kept listing showed
 * means the host file it was shown for, whatever was made since (a file
 * named like an alias, or an upper-case twin); when that file is gone the
 * name means nothing. Other names are looked up in dir as it is now. */
int dosfspart(const std::string &dir, const char *name, size_t n, std::string *host)
{
    std::string part(name, n);
    const dosfs_listing *kept = dosfskept(dir);
    if (kept) {
        int i = dosfsshownas(kept, name, n);
        if (i >= 0) {
            *host = dosfshostname(kept, kept->entries[i]);
            return dosfsexists(dosfsunder(dir, {*host})) ? dosfsfound : dosfsgone;
        }
    } else if (part.find('~') == std::string::npos && dosfsexists(dosfsunder(dir, {part}))) {
        /* nothing shown from dir yet: a host name needs no reading of it */
        *host = part;
        return dosfsfound;
    }
    const dosfs_listing *l = dosfslist(dir, 0);
    int i = l ? dosfsshownas(l, name, n) : -1;
    if (i < 0 && dosfsexists(dosfsunder(dir, {part}))) {
        *host = part;
        return dosfsfound;
    }
    if (!l)
        return dosfsunlisted;
    if (i < 0)
        i = dosfsanycase(l, name, n);
    if (i < 0)
        return dosfsnone;
    *host = dosfshostname(l, l->entries[i]);
    return dosfsexists(dosfsunder(dir, {*host})) ? dosfsfound : dosfsgone;
}

} // namespace

/* The host path of a drive's root and the host names below it. */
std::string dosfsunder(const std::string &root, const std::vector<std::string> &parts)
{
    std::string s = root;
    for (const std::string &p : parts) {
        if (s.empty() || s.back() != '/')
            s += '/';
        s += p;
    }
    return s;
}

/* The host path of a place. */
std::string dosfsjoin(const dosfs_place &p)
{
    return dosfsunder(dosfsdrive[p.drive].root, p.parts);
}

/* Resolves the first n bytes of a DOS path to a place: every name must be
 * found, except that the last may be new when lastmaymiss is set (kept as
 * written). ".." never climbs above the drive's root. 0, or -1. */
int dosfsresolve(const char *dospath, size_t n, int lastmaymiss, dosfs_place *p)
{
    size_t i = 0;
    int drive = dosfscurrent;
    if (n >= 2 && dospath[1] == ':') {
        char c = dospath[0];
        drive = c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? c - 'A' : -1;
        i = 2;
    }
    if (drive < 0 || dosfsdrive[drive].root.empty())
        return -1;
    p->drive = drive;
    p->parts.clear();
    if (i == n || !dosfssep(dospath[i]))
        p->parts = dosfsdrive[drive].cwd;
    while (i < n) {
        while (i < n && dosfssep(dospath[i]))
            i++;
        size_t start = i;
        while (i < n && !dosfssep(dospath[i]))
            i++;
        size_t len = i - start;
        const char *name = dospath + start;
        if (len == 0 || (len == 1 && name[0] == '.'))
            continue;
        if (len == 2 && name[0] == '.' && name[1] == '.') {
            if (p->parts.empty())
                return -1;
            p->parts.pop_back();
            continue;
        }
        size_t rest = i;
        while (rest < n && dosfssep(dospath[rest]))
            rest++;
        std::string host;
        int matched = dosfspart(dosfsjoin(*p), name, len, &host);
        if (matched == dosfsfound)
            p->parts.push_back(host);
        else if ((matched == dosfsnone || matched == dosfsgone) && rest == n && lastmaymiss)
            p->parts.push_back(std::string(name, len));
        else
            return -1;
    }
    return 0;
}

/* The name dir's listing shows for one of its host names; 0, or -1. */
int dosfsshownof(const std::string &dir, const std::string &host, char *shown)
{
    const dosfs_listing *l = dosfslist(dir, 0);
    if (!l)
        return -1;
    for (const dosfs_entry &e : l->entries) {
        if (host == dosfshostname(l, e)) {
            strcpy(shown, e.shown);
            return 0;
        }
    }
    return -1;
}

/* The host path of a DOS file name; its last part may be new when the
 * file is to be made. The start directory's configuration, when it is not
 * there, is the one read from the user's folder, so that F1 shows and
 * reading opens the file that was found. */
int dosfsfile(const char *name, int maybenew, std::string *host)
{
    size_t n = strlen(name);
    dosfs_place p;
    if (dosfsresolve(name, n, maybenew, &p) == 0) {
        *host = dosfsjoin(p);
        return 0;
    }
    if (maybenew || dosfsresolve(name, n, 1, &p) != 0)
        return -1;
    std::string asked = dosfsjoin(p);
    std::string read = startconfigread(asked.c_str());
    if (read == asked)
        return -1;
    *host = read;
    return 0;
}

/* A DOS path as a host path in out, its last name new where lastmaymiss
 * allows it. */
static int dosfshostof(const char *dospath, int lastmaymiss, char *out, size_t outsize)
{
    std::string host;
    if (dosfsfile(dospath, lastmaymiss, &host) != 0 || host.size() >= outsize)
        return -1;
    memcpy(out, host.c_str(), host.size() + 1);
    return 0;
}

/* For the command processor: a DOS path as the host path to quote, only
 * when every name in it stands for a host file that is there. */
int dosfshostpath(const char *dospath, char *out, size_t outsize)
{
    return dosfshostof(dospath, 0, out, outsize);
}

/* The same for a name the command may make: its directory must be there,
 * its last name need not be. */
int dosfshostnewpath(const char *dospath, char *out, size_t outsize)
{
    return dosfshostof(dospath, 1, out, outsize);
}
