/* Fuzzes the configuration reader: any bytes as korvane.ini must leave
 * colours, patterns and templates that the rest of the browser can use. */
#include <string.h>

#include "core/browser.h"
#include "tests/fuzz/support/fuzz.h"

/* 1 when s ends with a NUL within its size bytes. */
static int fuzzterminated(const char *s, size_t size)
{
    return memchr(s, 0, size) != nullptr;
}

/* What the scan and command building take from the table must be sound. */
static void configcheck(void)
{
    if (state.patterncount < 1 || state.patterncount > maxpatterns)
        fuzzfail("pattern count out of range");
    if (strcmp(state.pattern[0], "*.-O-") != 0)
        fuzzfail("the built-in pattern is gone");
    for (int k = 0; k < state.patterncount; k++) {
        if (!fuzzterminated(state.pattern[k], patternsize))
            fuzzfail("a pattern without its NUL");
        if (k > 0 && (state.patternsection[k] < 1 || state.patternsection[k] > maxsections))
            fuzzfail("a pattern in no section");
        if (k > 0 && state.pattern[k][0] != '*')
            fuzzfail("a pattern that does not begin with *");
    }
    for (int n = 0; n <= maxsections; n++)
        if (!fuzzterminated(state.templates[n], templatesize))
            fuzzfail("a template without its NUL");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzreset();
    fuzzwrite("korvane.ini", data, size);
    if (fuzzrun(loadconfig) != -1)
        fuzzfail("the reader ended the program although its file is there");
    configcheck();
    return 0;
}
