/* What the grid's cursor stands on, as the host names it: the real name of
 * the entry and the host directory, which an alias on the grid may hide. */
#include "core/browser.h"
#include "machine/host/pc.h"
#include "machine/host/term.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

namespace {

/* The host form of a DOS path, or the DOS path itself when it names
 * nothing on a mapped drive. */
void wherehost(const char *dospath, char *out, size_t n)
{
    if (dosfshostpath(dospath, out, n) != 0)
        snprintf(out, n, "%s", dospath);
}

/* The host name of an entry: the last part of its resolved path; "." and
 * ".." stay as they are, since their resolved path names another place. */
void wherename(const char *dospath, const char *shown, char *out, size_t n)
{
    if (strcmp(shown, ".") == 0 || strcmp(shown, "..") == 0) {
        snprintf(out, n, "%s", shown);
        return;
    }
    char host[PATH_MAX];
    wherehost(dospath, host, sizeof host);
    const char *slash = strrchr(host, '/');
    snprintf(out, n, "%s", slash && slash[1] ? slash + 1 : host);
}

/* A host name may hold control bytes; on the title or the screen they
 * would be taken as the terminal's own commands. */
void wherescrub(char *s)
{
    for (; *s; s++)
        if ((unsigned char)*s < 0x20 || *s == 0x7F)
            *s = '?';
}

} // namespace

/* "name (directory) - program", or "directory - program" on an empty grid.
 * Resolved afresh each time: the listing a resolution reads is kept while
 * its directory has not changed, and a file renamed meanwhile is named
 * as it is now. */
void whereis(char *out, size_t n)
{
    int i = cursorentry();
    int onentry = i >= 0 && i < state.count;
    const char *dir = onentry ? runentrydir(i) : state.path;
    char hostdir[PATH_MAX];
    wherehost(dir, hostdir, sizeof hostdir);
    if (onentry) {
        char dos[pathsize + namesize], name[PATH_MAX];
        snprintf(dos, sizeof dos, "%s%s", dir, state.name[i]);
        wherename(dos, state.name[i], name, sizeof name);
        snprintf(out, n, "%s (%s) - %s", name, hostdir, program_invocation_short_name);
    } else {
        snprintf(out, n, "%s - %s", hostdir, program_invocation_short_name);
    }
    wherescrub(out);
}
