/* The fuzz targets' own machine room: the scratch drive, the state reset,
 * the exit catch and the program-specific names the core asks for. */
#include "tests/fuzz/support/fuzz.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/browser.h"
#include "machine/host/pc.h"
#include "tests/support/loadstate.h"

const char configname[] = "korvane.ini";
const char configmissing[] = "\nERROR: Can't find KORVANE.INI\n";

fuzz_delivery fuzzlast;
int fuzzdeliveries;

/* Commands are recorded, never run; a line the work line could not hold
 * or a span outside it is a finding at once. */
void deliver(const char *line, int spanoff, int spanlen)
{
    size_t n = strlen(line);
    if (n >= worksize)
        fuzzfail("a delivered command longer than the work line");
    if (spanoff < 0 || spanlen < 0 || (size_t)spanoff + (size_t)spanlen > n)
        fuzzfail("a span outside the delivered command");
    fuzzlast = {line, spanoff, spanlen, dosgetdrive()};
    fuzzdeliveries++;
}

void fuzzfail(const char *why)
{
    fprintf(stderr, "finding: %s\n", why);
    abort();
}

/* The scratch drive is made once per process: a temporary directory as
 * drive C: and the working directory. */
static void fuzzdrive(void)
{
    static int done;
    if (done)
        return;
    done = 1;
    char tmpl[] = "/tmp/korvane-fuzz-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        fuzzfail("no scratch directory");
    setenv("DOSDRIVES", (std::string("c=") + tmpl).c_str(), 1);
    dosfsstart();
}

void fuzzreset(void)
{
    fuzzdrive();
    loadstate();
    dossetdrive(2);
    fuzzlast = {};
    fuzzdeliveries = 0;
}

void fuzzwrite(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        fuzzfail("cannot write the input file");
}

int fuzzrun(void (*f)(void))
{
    jmp_buf catcher;
    pcexitjump = &catcher;
    if (setjmp(catcher)) {
        pcexitjump = nullptr;
        return pcexitstatus;
    }
    f();
    pcexitjump = nullptr;
    return -1;
}
