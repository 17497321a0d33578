/* The program's entry: state from the DOS current drive and directory,
 * mouse, configuration, first scan and grid, then the loop and shutdown. */
#include "korvane/launcher.h"

#include "core/browser.h"
#include "machine/console.h"
#include "machine/mouse.h"
#include "machine/number.h"
#include "machine/seam.h"
#include "machine/text.h"
#include "machine/textfile.h"
#include "machine/video.h"

static const char batchname[] = "temp.bat";
static const char batchmissing[] = "\nERROR: Can't open temp.bat\n";
static const char batchunwritten[] = "\nERROR: Can't write temp.bat\n";

/* A batch maker that cannot keep the user's choices says so over the
 * user's screen and ends. */
[[noreturn]] static void batchend(const char *message)
{
    stdprint(message);
    endprogram(statusnobatch);
}

/* F1 shows the configuration file of the start directory. When the full
 * name would not fit, the relative name serves: commands run in the start
 * directory, which the program never leaves. */
static void starthelp(void)
{
    char *help = state.helpcommand;
    textcopy(help, helpverb, helpsize);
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
    state.videomode = (uint16_t)getvideomode();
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
            batchend(batchmissing);
        }
    }
}

/* Puts drive, screen and mouse back as the program found them. A temp.bat
 * that lost a line then ends the program with its message: this is also
 * how a write that failed during the run ends it. */
void shutdown(void)
{
    dossetdrive(state.startdrive);
    int lost = state.batchfile && textclose(state.batchfile) < 0;
    state.batchfile = nullptr;
    concursor(1);
    conmode(state.videomode);
    mousedone();
    if (lost)
        batchend(batchunwritten);
}

int main(int argc, char **argv)
{
    machinestart(argc, argv, &program.about);
    startup();
    eventloop();
    shutdown();
    endprogram(0);
}
