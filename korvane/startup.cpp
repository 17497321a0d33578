/* The program's entry: state from the DOS current drive and directory,
 * mouse, configuration, first scan and grid, then the loop and shutdown. */
#include "korvane/launcher.h"

#include "core/browser.h"
#include "core/text.h"
#include "machine/console.h"
#include "machine/mouse.h"
#include "machine/number.h"
#include "machine/seam.h"
#include "machine/textfile.h"
#include "machine/video.h"

static const char batchname[] = "temp.bat";
static const char batchmissing[] = "\nERROR: Can't open temp.bat\n";

/* F1 shows the configuration file of the start directory. When the full
 * name would not fit, the relative name serves: commands run in the start
 * directory, which the program never leaves. */
static void starthelp(void)
{
    char *help = state.helpcommand;
    textcopy(help, "type ", helpsize);
    if (textlength(help) + textlength(state.path) + textlength(configname) < helpsize)
        textappend(help, state.path, helpsize);
    textappend(help, configname, helpsize);
}

void gridscreen(void)
{
    conmode(gridmode);
    if (program.font)
        loadfont(farof(program.font));
}

/* Start-up in its fixed order. Console output needs no switch to the video
 * BIOS here: the console library writes every character through it. */
void startup(void)
{
    randomseed((uint16_t)dostime());
    state.startdrive = (uint16_t)dosgetdrive();
    state.driveletter = (char)('a' + state.startdrive);
    state.curdrive = (uint16_t)(state.driveletter - 'a' + 1);
    startpath();
    starthelp();
    mouseinit();
    getvideomode();
    loadconfig();
    scandir();
    gridscreen();
    drawgrid();
    while (mouse.buttons)
        mousestatus();
    if (program.makesbatch) {
        state.batchfile = textopen(batchname, "a+t");
        if (!state.batchfile) {
            /* Nothing may be written through a stream that failed to open,
             * and a batch maker that keeps nothing would only waste the
             * user's choices: put the screen back and say why. */
            shutdown();
            stdprint(batchmissing);
            endprogram(2);
        }
    }
}

/* Puts drive, screen and mouse back as the program found them. */
void shutdown(void)
{
    dossetdrive(state.startdrive);
    if (state.batchfile) {
        textclose(state.batchfile);
        state.batchfile = nullptr;
    }
    concursor(1);
    conmode(state.videomode);
    mousedone();
}

int main(int argc, char **argv)
{
    machinestart(argc, argv, &program.about);
    startup();
    eventloop();
    shutdown();
    endprogram(0);
}
