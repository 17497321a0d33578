/* The core on DOS: the random sequence and decimals, the configuration
 * file, the scan order, command building and list files. */
#include "tests/dos/unit.h"

#include "core/browser.h"
#include "machine/text.h"
#include "machine/number.h"
#include "machine/seam.h"

/* First, before anything seeds: the generator starts at state 1. */
void numbertests(void)
{
    // This draw must come before any randomseed call in the program, or it no longer shows the
    // starting state.
    group("random");
    check(randomnext() == 346, "the first draw unseeded is that of seed 1");
    // Seed 0 draws 0 and then 346 and 130, the first two draws of seed 1: its sequence runs one
    // step behind.
    static const struct { uint16_t seed; int16_t draws[3]; } seeds[] = {
        {0, {0, 346, 130}},
        {1, {346, 130, 10982}},
        {12345, {15301, 24996, 10921}},
        {65535, {19674, 22826, 13739}},
    };
    for (const auto &c : seeds) {
        randomseed(c.seed);
        // The results are gathered with &=, so all three draws are taken even after a mismatch and
        // each seed counts as one check.
        int same = 1;
        for (int16_t d : c.draws)
            same &= randomnext() == d;
        check(same, "three draws after a seed");
    }

    group("decimal");
    // Leading blanks and a sign are accepted and reading stops at the first non-digit. A leading
    // zero doesn't mean octal, and values wrap to 16 bits: 70000 - 65536 = 4464.
    static const struct { const char *text; int16_t value; } numbers[] = {
        {"15\n", 15}, {"  -7", -7}, {"+3x", 3}, {"abc", 0}, {"70000", 4464}, {"\t 012", 12},
    };
    for (const auto &c : numbers) {
        check(decimal(c.text) == c.value, c.text);
    }
}

void configtests(void)
{
    group("config");
    freshstate();
    // After six colours and a title line come the sections, each a command template followed by
    // its patterns. A lone - ends the list, so *.EXE is not taken.
    writefile("korvane.ini", "1\r\n7\r\n4\r\n14\r\n2\r\n15\r\ntitle\r\ncall %\r\n*.COM\r\n"
              "*.BAT\r\ntype % | more\r\n*.TXT\r\n-\r\n*.EXE\r\n");
    loadconfig();
    static const int16_t colors[6] = {1, 7, 4, 14, 2, 15};
    int same = 1;
    for (int k = 0; k < 6; k++)
        same &= state.colors[k] == colors[k];
    check(same, "six colour lines");
    // Pattern 0 is built in and not read from the file, so three patterns read give a count of 4.
    check(state.patterncount == 4, "the list pattern and three of the file, none after -");
    check(sametext(state.pattern[0], "*.-O-"), "pattern 0 is the list files'");
    check(sametext(state.pattern[1], "*.COM") && state.patternsection[1] == 1, "*.COM in section 1");
    check(sametext(state.pattern[2], "*.BAT") && state.patternsection[2] == 1, "*.BAT in section 1");
    check(sametext(state.pattern[3], "*.TXT") && state.patternsection[3] == 2, "*.TXT in section 2");
    check(sametext(state.templates[1], "call %\n"), "the template keeps its newline, CR dropped");
    check(sametext(state.templates[2], "type % | more\n"), "the second template");

    // The colours expected from the third on equal those of the first file, but freshstate has
    // wiped that load, so they can only be the program's own defaults.
    freshstate();
    writefile("korvane.ini", "3\r\n5\r\n");
    loadconfig();
    check(state.colors[0] == 3 && state.colors[1] == 5 && state.colors[2] == 4 &&
          state.colors[5] == 15, "a short file keeps the other colours");
    check(state.patterncount == 1, "a short file gives no patterns");
    dosdelete("korvane.ini");
}

/* The index of name in the table, or -1. */
static int entryof(const char *name)
{
    for (int i = 0; i < state.count; i++)
        if (sametext(state.name[i], name))
            return i;
    return -1;
}

/* The SCAN tree: directories DIRA and DIRB, files X.COM, Y.TXT, Z.TXT,
 * W.BAT and L.-O-; patterns *.TXT then *.COM. */
void scantests(void)
{
    group("scan");
    freshstate();
    // DOS numbers drives from 0 here, while curdrive counts from 1. On drive C startdrive is 2,
    // the letter is 'a' + 2 = 'c' and curdrive is 3.
    state.startdrive = (uint16_t)dosgetdrive();
    state.driveletter = (char)('a' + state.startdrive);
    state.curdrive = (uint16_t)(state.startdrive + 1);
    startpath();
    check(sametext(state.path, "c:\\WORK\\"), "the start path from drive and directory");
    detail(state.path);
    // A path keeps its closing backslash, since names are appended to it directly.
    textappend(state.path, "SCAN\\", pathsize);
    textcopy(state.pattern[0], "*.-O-", patternsize);
    textcopy(state.pattern[1], "*.TXT", patternsize);
    textcopy(state.pattern[2], "*.COM", patternsize);
    state.patterncount = 3;
    scandir();
    // W.BAT matches none of the three patterns and is left out, as is the entry for the directory
    // itself.
    check(state.count == 7, "seven entries: .., two directories, four files");
    check(sametext(state.name[0], "..") && state.mark[0] == -1, ".. first, as a directory");
    // Order inside a group is not fixed by the test, so either place is accepted. A missing name
    // gives -1, and the range tests stand before the mark lookups so that -1 is never used as an
    // index.
    int a = entryof("DIRA"), b = entryof("DIRB");
    check(a >= 1 && a <= 2 && b >= 1 && b <= 2 && state.mark[a] == -1 && state.mark[b] == -1,
          "the directories next");
    check(entryof("L.-O-") == 3 && state.mark[3] == 0, "then the list files");
    int y = entryof("Y.TXT"), z = entryof("Z.TXT");
    check(y >= 4 && y <= 5 && z >= 4 && z <= 5, "then the files of the first pattern");
    check(entryof("X.COM") == 6, "then those of the second");
    check(entryof("W.BAT") < 0 && entryof(".") < 0, "no file of no pattern, never .");
    check(state.column == 0 && state.row == 0, "the cursor on the first entry");

    enterdir(entryof("DIRA"));
    check(sametext(state.path, "c:\\WORK\\SCAN\\DIRA\\"), "a directory entered");
    enterdir(0);
    check(sametext(state.path, "c:\\WORK\\SCAN\\"), "and left by ..");
}

/* One entry EDIT.COM (or its case's name) in c:\DOS\, sections as given. */
void runtests(void)
{
    group("command");
    // The choice counts the sections whose patterns match the name, not all sections. EDIT.COM
    // matches in 1 and 3, so choice 2 gives template three, and choice 5, past the end, gives the
    // last match. Only the first % is replaced, the template's newline is dropped, and a template
    // without % or a name without a pattern delivers nothing.
    static const struct {
        const char *name;
        const char *templates[3];
        int choice;
        const char *line;        /* null: nothing handed on */
    } cases[] = {
        {"EDIT.COM", {"call %\n", "", ""}, 1, "call c:\\DOS\\EDIT.COM"},
        {"EDIT.COM", {"type % | more\n", "", ""}, 1, "type c:\\DOS\\EDIT.COM | more"},
        {"EDIT.COM", {"a % b %\n", "", ""}, 1, "a c:\\DOS\\EDIT.COM b %"},
        {"EDIT.COM", {"dir\n", "", ""}, 1, nullptr},
        {"EDIT.EXE", {"call %\n", "", ""}, 1, nullptr},
        {"EDIT.COM", {"one %\n", "two %\n", "three %\n"}, 2, "three c:\\DOS\\EDIT.COM"},
        {"EDIT.COM", {"one %\n", "two %\n", "three %\n"}, 5, "three c:\\DOS\\EDIT.COM"},
    };
    for (const auto &c : cases) {
        freshstate();
        state.startdrive = (uint16_t)dosgetdrive();
        state.curdrive = (uint16_t)(state.startdrive + 1);
        textcopy(state.path, "c:\\DOS\\", pathsize);
        textcopy(state.name[0], c.name, namesize);
        state.count = 1;
        // Sections count from 1, so the case's template s goes to slot s + 1.
        for (int s = 0; s < 3; s++)
            textcopy(state.templates[s + 1], c.templates[s], templatesize);
        /* *.COM in sections 1 and 3 */
        textcopy(state.pattern[1], "*.COM", patternsize);
        state.patternsection[1] = 1;
        textcopy(state.pattern[2], "*.COM", patternsize);
        state.patternsection[2] = 3;
        state.patterncount = 3;
        state.choice = (int16_t)c.choice;
        // The count lives outside the browser state and freshstate doesn't clear it.
        deliveries = 0;
        runentry(0);
        // The buffer still holds an earlier case's line at this point, so only the count can show
        // that nothing was handed on.
        if (!c.line) {
            check(deliveries == 0, c.templates[0]);
            continue;
        }
        check(deliveries == 1 && sametext(delivered, c.line), c.line);
        detail(delivered);
        // In "call c:\DOS\EDIT.COM" the span starts at 5 and is 7 + 8 = 15 long. The length is
        // compared as well because a shorter span would match the start of the text too.
        check(textsamestart(delivered + deliveredoff, "c:\\DOS\\EDIT.COM", deliveredlen) &&
              deliveredlen == 15, "the span holds directory and name");
    }
}

/* A list read, an entry deleted and the list written back over itself. */
void listtests(void)
{
    group("list");
    freshstate();
    // A directory line applies to the names after it until the next one, so ONE.TXT gets directory
    // 0 and the other two get directory 1.
    writefile("L1.-O-", "c:\\A\\\r\nONE.TXT\r\nc:\\B\\\r\nTWO.TXT\r\nTHREE.TXT\r\n");
    textcopy(state.listpath, "L1.-O-", listpathsize);
    loadlist();
    check(state.listmode == 1 && state.count == 3 && state.listdircount == 2, "three names, two directories");
    check(sametext(state.name[0], "ONE.TXT") && state.listdir[0] == 0, "a name under the first directory");
    check(sametext(state.name[2], "THREE.TXT") && state.listdir[2] == 1, "a name under the second");
    check(sametext(state.listdirs[1], "c:\\B\\"), "the directory line without CR or newline");

    // deleteentry takes no index and works on the cursor's entry, so the cursor is placed first.
    // The later names move up by one.
    setcursor(0);
    deleteentry();
    check(state.count == 2 && sametext(state.name[0], "TWO.TXT"), "delete takes the cursor's entry");
    savelist();
    char text[128];
    readfile("L1.-O-", text, sizeof text);
    check(sametext(text, "c:\\A\\\r\nc:\\B\\\r\nTWO.TXT\r\nTHREE.TXT\r\n"), "the list written back whole");
    detail(text);
    findrec r;
    int others = 0;
    // The search covers names that share the base L1, so it finds leftovers that differ from the
    // list only in their extension.
    for (int found = dosfindfirst("L1.*", &r, 0); found == 0; found = dosfindnext(&r))
        others += !sametext(r.name, "L1.-O-");
    check(others == 0, "no scratch or backup file left beside it");
    dosdelete("L1.-O-");
}
