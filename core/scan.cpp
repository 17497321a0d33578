/* Filling the entry table from one directory, subdirectories first, then
 * the files of each pattern; and walking down and up by the text of path. */
#include "core/browser.h"
#include "machine/console.h"
#include "machine/seam.h"
#include "machine/text.h"

enum {
    searchsize = pathsize + patternsize,     /* path + a wildcard + NUL */
    cwdsize = 64,                            /* what DOS gives for a directory */
    dirmask = attrreadonly | attrdirectory,  /* 11h: directories and files */
    filemask = attrreadonly,                 /* 01h: files */
};

static const char waiting[] = "Waiting for Directory   (CD-ROM is not so fast!)";
static const char allnames[] = "*.*";

/* path followed by a wildcard, the text DOS searches. */
static void scanpattern(char *search, const char *wildcard)
{
    textcopy(search, state.path, searchsize);
    textappend(search, wildcard, searchsize);
}

/* DOS returns "." like any other name and it is never listed: the search
 * steps over it once and goes on with what that step left in the record,
 * found or not, since ".." follows "." in every directory. */
static void scanskipdot(findrec *r)
{
    if (r->name[0] == '.' && r->name[1] == 0)
        dosfindnext(r);
}

/* One entry at the end of the table. */
static void scanappend(const findrec *r, int mark)
{
    textcopy(state.name[state.count], r->name, namesize);
    state.mark[state.count] = (int16_t)mark;
    state.count++;
}

/* The one place path is built from a drive: at start-up and on a drive change. */
void startpath(void)
{
    char dir[cwdsize];
    if (dosgetcwd(state.curdrive, dir) < 0)
        dir[0] = 0;
    state.path[0] = state.driveletter;
    state.path[1] = ':';
    state.path[2] = '\\';
    state.path[3] = 0;
    textappend(state.path, dir, pathsize);
    if (state.path[3])
        textappend(state.path, "\\", pathsize);
}

/* Makes drive d (1-based) current and starts path at its DOS current
 * directory; 0 when DOS refuses the drive, which changes nothing. */
static int scandrive(int d)
{
    dossetdrive(d - 1);
    if (dosgetdrive() != d - 1)
        return 0;
    state.curdrive = (uint16_t)d;
    startpath();
    return 1;
}

/* The subdirectories, in the order DOS returns them, up to maxdirs. */
static void scandirectories(void)
{
    char search[searchsize];
    findrec r;
    scanpattern(search, allnames);
    int found = dosfindfirst(search, &r, dirmask);
    while (found == 0 && state.count < maxdirs) {
        scanskipdot(&r);
        if (r.attr & attrdirectory)
            scanappend(&r, markdirectory);
        found = dosfindnext(&r);
    }
}

/* 1 when an earlier pattern has the same three extension characters, so
 * that its files are already listed. */
static int scanrepeated(int i)
{
    for (int j = i - 1; j >= 0; j--)
        if (textsamestart(state.pattern[i] + extoffset, state.pattern[j] + extoffset, extsize))
            return 1;
    return 0;
}

/* The files of each pattern in table order, list files first, up to
 * maxentries in all. */
static void scanfiles(void)
{
    char search[searchsize];
    findrec r;
    for (int i = 0; i < state.patterncount && state.count < maxentries; i++) {
        if (scanrepeated(i))
            continue;
        scanpattern(search, state.pattern[i]);
        int found = dosfindfirst(search, &r, filemask);
        while (found == 0 && state.count < maxentries) {
            scanskipdot(&r);
            if (!(r.attr & attrdirectory))
                scanappend(&r, markfile);
            found = dosfindnext(&r);
        }
    }
}

/* The entry table from driveletter's drive and path, cursor at the first
 * entry. The callers redraw. */
void scandir(void)
{
    conclear();
    stdprint(waiting);
    int d = state.driveletter - 'a' + 1;
    if (d != state.curdrive && !scandrive(d))
        return;
    state.count = 0;
    scandirectories();
    scanfiles();
    tablefresh();
}

/* Running a directory entry: down into it, or up for "..", then a scan of
 * the new path on the same drive. A name that would carry path past its
 * 80 characters is not entered at all. */
void enterdir(int i)
{
    const char *name = state.name[i];
    if (name[0] == '.' && name[1] == '.') {
        int k = textlength(state.path) - 2;
        while (k > 2 && state.path[k] != '\\')
            k--;
        if (k >= 2)
            state.path[k + 1] = 0;
    } else {
        if (textlength(state.path) + textlength(name) + 1 >= pathsize)
            return;
        textappend(state.path, name, pathsize);
        textappend(state.path, "\\", pathsize);
    }
    state.driveletter = (char)('a' + dosgetdrive());
    scandir();
}
