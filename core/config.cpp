/* The configuration file: six colours, a title line, then sections of one
 * command template and its pattern lines, read once into the state. */
#include "core/browser.h"
#include "machine/console.h"
#include "machine/number.h"
#include "machine/text.h"
#include "machine/textfile.h"

enum {
    configlinesize = 80,         /* 79 characters, newline included, + NUL */
    titlelinesize = 150,         /* line 7: 149 characters + NUL */
};

/* Pattern 0 is built in: list files, which belong to no section. */
static const char listpattern[] = "*.-O-";

/* The next line of the file into the work line; 0 when the file has ended,
 * which leaves the work line as it was. */
static int configline(textfile *f, int size)
{
    return textgets(workline, size, f) != nullptr;
}

/* Lines 1 to 6 as the colours; 0 when the file ends before all six, so
 * that the colours not read keep their defaults. */
static int configcolors(textfile *f)
{
    for (int i = 0; i < colorslots; i++) {
        if (!configline(f, configlinesize))
            return 0;
        state.colors[i] = decimal(workline);
    }
    return 1;
}

/* Stores the pattern line held in the work line as a pattern of section n. A line longer
 * than its slot is cut to the 9 characters the slot holds rather than
 * dropped: the scan and command building only look at the three
 * characters after "*.", which a cut line keeps, as DOS itself reads no
 * more than three characters of an extension. */
static void configpattern(int n)
{
    int last = textlength(workline) - 1;
    if (last >= 0 && workline[last] == '\n')
        workline[last] = 0;
    textcopy(state.pattern[state.patterncount], workline, patternsize);
    state.patternsection[state.patterncount] = (int16_t)n;
    state.patterncount++;
}

/* Line 8 on: each section's template, then its pattern lines, until a line
 * beginning with "-", a 21st section, a full pattern table or the end of
 * the file. Whatever was read before any of these stays usable. */
static void configsections(textfile *f)
{
    if (!configline(f, configlinesize))
        return;
    for (int n = 1; n <= maxsections; n++) {
        textcopy(state.templates[n], workline, templatesize);
        for (;;) {
            if (state.patterncount >= maxpatterns)
                return;
            if (!configline(f, configlinesize))
                return;
            if (workline[0] != '*')
                break;
            configpattern(n);
        }
        if (workline[0] == '-')
            return;
    }
}

/* Read once at start-up; without the file the program cannot run anything,
 * so it ends before the screen is touched. */
void loadconfig(void)
{
    textfile *f = textopen(configname, "rt");
    if (!f) {
        stdprint(configmissing);
        endprogram(statusnoconfig);
    }
    textcopy(state.pattern[0], listpattern, patternsize);
    if (configcolors(f) && configline(f, titlelinesize))
        configsections(f);
    restingcolors();
    textclose(f);
}
