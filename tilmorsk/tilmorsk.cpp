/* What makes the batch maker: its own configuration file, no font, no list
 * editing, and every command appended to temp.bat instead of run. */
#include "korvane/launcher.h"

#include "core/browser.h"
#include "machine/seam.h"
#include "machine/textfile.h"

const char configname[] = "tilmorsk.ini";
const char configmissing[] = "\nERROR: Can't find tilmorsk.ini\n";

const program_traits program = {
    .about = {"tilmorsk", "A batch-file maker: a grid of file names in which each marked file's\n"
              "command, from tilmorsk.ini, is added to temp.bat in the start directory.",
              configname},
    .font = nullptr,
    .editslists = 0,
    .makesbatch = 1,
};

/* One line a command, CR LF by text mode. A line temp.bat did not take
 * ends the program at once, through the shutdown that says so; one it took
 * the machine may keep in a form of its own too. */
void deliver(const char *line, int spanoff, int spanlen)
{
    if (textputs(line, state.batchfile) < 0 || textputs("\n", state.batchfile) < 0)
        shutdown();
    else
        dosbatchline(line, spanoff, spanlen);
}
