/* The launcher's start-up, event loop and run sequence, which the batch
 * maker shares; each program states its differences in one record. */
#ifndef KORVANE_LAUNCHER_H
#define KORVANE_LAUNCHER_H

#include <stdint.h>
#include "machine/seam.h"

struct program_traits {
    program_about about;         /* name, what it does, configuration file */
    const uint8_t *font;         /* the grid's own 2048-byte font, or none */
    uint8_t editslists;          /* Insert and Delete act on list files */
    uint8_t makesbatch;          /* temp.bat open from the first grid to Escape */
};

extern const program_traits program;

/* F1's command: this verb, then the configuration file's full name. */
inline constexpr char helpverb[] = "type ";
enum { helpverblength = sizeof helpverb - 1 };

void startup(void);
void eventloop(void);
void runmarked(void);
void shutdown(void);
/* Text mode 64 and, in the launcher, its font: the grid screen. */
void gridscreen(void);

#endif
