/* UNITTEST.COM: the core's and the dos machine's unit tests on DOS itself.
 * It runs in C:\WORK with the SCAN tree beside it, and writes RESULT.TXT:
 * one line a failure, then "N passed, N failed". */
#include "tests/dos/unit.h"

#include "core/browser.h"
#include "machine/text.h"
#include "machine/seam.h"
#include "machine/textfile.h"

const char configname[] = "korvane.ini";
const char configmissing[] = "\nERROR: Can't find KORVANE.INI\n";

char delivered[160];
int deliveredoff, deliveredlen, deliveries;

/* The launcher would run the line; the tests keep it to compare. */
void deliver(const char *line, int spanoff, int spanlen)
{
    textcopy(delivered, line, sizeof delivered);
    deliveredoff = spanoff;
    deliveredlen = spanlen;
    deliveries++;
}

static int passed, failed, lastfailed;
static const char *groupname = "";
static textfile *report;

void group(const char *name)
{
    groupname = name;
}

void check(int ok, const char *what)
{
    lastfailed = !ok;
    if (ok) {
        passed++;
        return;
    }
    failed++;
    textputs("FAIL ", report);
    textputs(groupname, report);
    textputs(": ", report);
    textputs(what, report);
    textputs("\n", report);
}

void detail(const char *text)
{
    if (!lastfailed)
        return;
    textputs("  got: ", report);
    textputs(text, report);
    textputs("\n", report);
}

void freshstate(void)
{
    __builtin_memset(&state, 0, sizeof state);
    stateload();
    __builtin_memset(workline, 0, sizeof workline);
}

int writefile(const char *name, const char *bytes)
{
    int h = doscreate(name);
    if (h < 0)
        return 0;
    int n = textlength(bytes);
    int ok = doswrite(h, bytes, (uint16_t)n) == n;
    return dosclose(h) == 0 && ok;
}

int readfile(const char *name, char *buf, int size)
{
    int h = dosopen(name, openread);
    if (h < 0)
        return -1;
    int n = dosread(h, buf, (uint16_t)(size - 1));
    dosclose(h);
    if (n < 0)
        return -1;
    buf[n] = 0;
    return n;
}

int sametext(const char *a, const char *b)
{
    return textlength(a) == textlength(b) && textsamestart(a, b, textlength(a));
}

/* Non-negative numbers only: the counts of the last line. */
static void putcount(int n, const char *after)
{
    char digits[8];
    int k = sizeof digits - 1;
    digits[k] = 0;
    do {
        digits[--k] = (char)('0' + n % 10);
        n /= 10;
    } while (n);
    textputs(digits + k, report);
    textputs(after, report);
}

int main(int argc, char **argv)
{
    machinestart(argc, argv, nullptr);
    report = textopen("RESULT.TXT", "wt");
    if (!report)
        return 2;
    numbertests();
    machinetests();
    configtests();
    scantests();
    runtests();
    listtests();
    putcount(passed, " passed, ");
    putcount(failed, " failed\n");
    textclose(report);
    return failed ? 1 : 0;
}
