/* The one record of everything the browser knows, and its limits. Every
 * core room reads and writes its fields directly. */
#ifndef CORE_STATE_H
#define CORE_STATE_H

#include <stdint.h>

struct textfile;

enum {
    maxentries = 300,            /* entries in the table */
    maxdirs = 220,               /* directories one scan lists */
    maxpatterns = 100,           /* patterns, the built-in one included */
    maxsections = 20,            /* command templates, numbered 1..20 */
    maxlistdirs = 10,            /* directory lines of a list file */
    gridrows = 50,               /* rows of one grid column */
    namesize = 14,               /* 12 characters of name, NUL, one spare */
    pathsize = 81,               /* 80 characters of path + NUL */
    helpsize = 80,
    patternsize = 10,
    templatesize = 81,
    listdirsize = 60,
    listpathsize = 60,
    worksize = 160,              /* the work line */
    extoffset = 2,               /* a pattern's extension starts after "*." */
    extsize = 3,                 /* characters of an extension that count */
};

/* What an entry's mark says. */
enum { markdirectory = -1, markfile = 0, markmarked = 1 };

/* The slots of the six configured colours, in the file's order. */
enum {
    colorrestback, colorrestfore,        /* a file at rest */
    colormarkedback, colormarkedfore,    /* a marked file, and the cursor */
    colordirback, colordirfore,          /* a directory */
    colorslots,
};
typedef int16_t color_set[colorslots];

/* How the programs end, besides 0 after Escape. */
enum {
    statusnoconfig = 1,          /* no configuration file */
    statusnobatch = 2,           /* temp.bat cannot be opened or written */
    statusunwritable = 3,        /* a list cannot be written */
    statuslongname = 5,          /* a list holds a name longer than 12 */
};

struct browser_state {
    /* the entry table: parallel fields of each entry */
    int16_t count;
    char name[maxentries][namesize];
    int16_t mark[maxentries];            /* markdirectory, markfile, markmarked */
    uint8_t listdir[maxentries];         /* list mode: index into listdirs */

    /* the grid position */
    int16_t column, row;
    int16_t prevcolumn, prevrow;
    int16_t mouseentry;
    int16_t lastmousex, lastmousey;

    /* drives and paths */
    uint16_t startdrive;                 /* 0-based */
    uint16_t curdrive;                   /* 1-based */
    char driveletter;                    /* lower case */
    char path[pathsize];                 /* "c:\DIR\" always ends in "\" */
    char helpcommand[helpsize];
    uint16_t videomode;

    /* configuration and run choice: the colours and the assoc_table */
    color_set colors;
    int16_t patterncount;
    char pattern[maxpatterns][patternsize];
    int16_t patternsection[maxpatterns];
    char templates[maxsections + 1][templatesize];   /* 1..20, newline kept */
    int16_t choice;

    /* list mode */
    uint16_t listmode;
    char listdirs[maxlistdirs][listdirsize];
    int16_t listdircount;
    char listpath[listpathsize];
    uint16_t listcut;                    /* 1: the file held more than was read */

    textfile *batchfile;                 /* the batch maker's temp.bat */
};

extern browser_state state;
/* The load values that are not zero: colours, one pattern, first choice. */
void stateload(void);
extern char workline[worksize];

/* The cursor to entry i: column i / 50, row i mod 50. */
inline void setcursor(int i)
{
    state.column = (int16_t)(i / gridrows);
    state.row = (int16_t)(i - state.column * gridrows);
}

/* The index of the cursor's entry. */
inline int cursorentry(void)
{
    return state.column * gridrows + state.row;
}

#endif
