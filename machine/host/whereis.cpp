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

/* The DOS full name last resolved, and what it gave: resolving reads the
 * directory, which each frame need not do again. */
char lastdos[pathsize + namesize];
char lastname[PATH_MAX], lastdir[PATH_MAX];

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

/* "name (directory) - program", or "directory - program" on an empty grid. */
void whereis(char *out, size_t n)
{
    int i = cursorentry();
    int onentry = i >= 0 && i < state.count;
    const char *dir = onentry ? runentrydir(i) : state.path;
    char dos[sizeof lastdos];
    snprintf(dos, sizeof dos, "%s%s", dir, onentry ? state.name[i] : "");
    if (strcmp(dos, lastdos) != 0) {
        strcpy(lastdos, dos);
        wherehost(dir, lastdir, sizeof lastdir);
        lastname[0] = 0;
        if (onentry)
            wherename(dos, state.name[i], lastname, sizeof lastname);
    }
    if (lastname[0])
        snprintf(out, n, "%s (%s) - %s", lastname, lastdir, program_invocation_short_name);
    else
        snprintf(out, n, "%s - %s", lastdir, program_invocation_short_name);
    wherescrub(out);
}
