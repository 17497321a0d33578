/* Fuzzes command building: a choice, a path length, a configuration and a
 * list file from the input, every entry of the list run; each command must
 * hold the entry's own directory and name at its span and fit the work line. */
#include <string.h>

#include <string>

#include "core/browser.h"
#include "machine/seam.h"
#include "tests/fuzz/support/fuzz.h"

enum {
    startdrive = 2,
    browseddrive = 3,
    header = 2,                  /* the choice byte and the path byte */
};

static const uint8_t separator = 0xFF;

/* Runs entry i and checks the command it delivered, if any. */
static void runone(int i)
{
    std::string full = std::string(state.listmode ? state.listdirs[state.listdir[i]] : state.path) +
                       state.name[i];
    int before = fuzzdeliveries;
    runentry(i);
    if (dosgetdrive() != browseddrive - 1)
        fuzzfail("the browsed drive is not current after a run");
    if (fuzzdeliveries == before)
        return;
    if (fuzzlast.drive != startdrive)
        fuzzfail("a command handed on without the start drive current");
    if (fuzzlast.line.compare(fuzzlast.spanoff, fuzzlast.spanlen, full) != 0)
        fuzzfail("the span does not hold the entry's full name");
}

/* The entry the next runat() runs: fuzzrun takes no arguments. */
static int runindex;

static void runat(void)
{
    runone(runindex);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < header)
        return 0;
    fuzzreset();
    const uint8_t *config = data + header;
    const uint8_t *end = data + size;
    const uint8_t *cut = (const uint8_t *)memchr(config, separator, (size_t)(end - config));
    size_t configsize = (size_t)((cut ? cut : end) - config);
    fuzzwrite("korvane.ini", config, configsize);
    const uint8_t *list = config + configsize + (cut ? 1 : 0);
    fuzzwrite("L.-O-", list, size - (size_t)(list - data));
    if (fuzzrun(loadconfig) != -1)
        fuzzfail("the reader ended the program although its file is there");
    state.choice = (int16_t)(1 + data[0] % 9);
    state.startdrive = startdrive;
    state.curdrive = browseddrive;
    state.driveletter = 'c';
    strcpy(state.path, "c:\\");
    strcpy(state.name[0], "L.-O-");
    state.count = 1;
    dossetdrive(browseddrive - 1);
    runindex = 0;
    if (fuzzrun(runat) == 5 || !state.listmode)
        return 0;
    /* Each entry as a list entry, then the same names in a browsed
     * directory whose length the second byte gives, up to a full path; a
     * list entry may open another list, which ends the walk. */
    std::string path = "c:\\" + std::string(data[1] % (pathsize - 4), 'P') + "\\";
    for (int mode = 1; mode >= 0; mode--) {
        if (mode == 0)
            strcpy(state.path, path.c_str());
        state.listmode = (uint16_t)mode;
        for (runindex = 0; runindex < state.count && state.listmode == (uint16_t)mode;
             runindex++)
            if (fuzzrun(runat) == 5)
                return 0;
    }
    return 0;
}
