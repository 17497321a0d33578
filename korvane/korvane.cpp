/* What makes the launcher the launcher: its configuration file, its screen
 * font, list editing, and commands run at once. */
#include "korvane/launcher.h"
#include "korvane/screenfont.h"

#include "core/browser.h"
#include "machine/seam.h"

const char configname[] = "korvane.ini";
const char configmissing[] = "\nERROR: Can't find KORVANE.INI\n";

const program_traits program = {
    .about = {"korvane", "A launcher: a grid of file names in which marked files are started,\n"
              "each by the command korvane.ini gives its extension.",
              configname},
    .font = screenfont,
    .editslists = 1,
    .makesbatch = 0,
};

/* The command runs through the command processor; the grid waits for it. */
void deliver(const char *line, int spanoff, int spanlen)
{
    dosrun(line, spanoff, spanlen);
}
