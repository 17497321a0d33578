/* The browser's operations: configuration, scan, grid, marking, command
 * building and list files, over the one browser_state. */
#ifndef CORE_BROWSER_H
#define CORE_BROWSER_H

#include "core/state.h"

/* Each program names its own configuration file and missing-file message. */
extern const char configname[];      /* "korvane.ini" / "tilmorsk.ini" */
extern const char configmissing[];   /* "\nERROR: Can't find KORVANE.INI\n" ... */

void loadconfig(void);

/* path = driveletter, ":\", the DOS current directory of curdrive, and a
 * final "\" unless that is the root. */
void startpath(void);
void scandir(void);
void enterdir(int i);

/* The pointer over the grid (pointer.cpp). */
int pointerentry(int x, int y);
void pointeroncursor(void);
void pointerconfine(void);
void tablefresh(void);

/* The resting colours current: a file's at rest, what a clear paints. */
void restingcolors(void);
void drawentry(int i);
void drawgrid(void);
void drawresting(void);
void drawcursor(void);
void movecursor(void);

void togglemark(void);
int picknext(void);

void runentry(int i);
/* The directory entry i's full name starts with: its list directory in
 * list mode, path otherwise. */
const char *runentrydir(int i);
/* How a built command leaves the browser: the launcher runs it, the batch
 * maker appends it to temp.bat. Each program links its own. span: the part
 * of line holding the directory and name. */
void deliver(const char *line, int spanoff, int spanlen);

void loadlist(void);
void savelist(void);
void deleteentry(void);

#endif
