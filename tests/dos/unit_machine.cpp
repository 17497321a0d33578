/* The dos machine itself: text streams over DOS handles, rename over an
 * existing file, searches and commands run through COMSPEC. */
#include "tests/dos/unit.h"

#include <stddef.h>

#include "machine/text.h"
#include "machine/seam.h"
#include "machine/textfile.h"

// Streams write through the text layer and readfile brings back the raw bytes, so the translation
// shows. The steps share T.TXT: the first append needs what the step before it wrote, and the
// later ones start from a fresh writefile.
static void streamtests(void)
{
    group("text streams");
    textfile *f = textopen("T.TXT", "wt");
    check(f && textputs("a\nb", f) == 0 && textclose(f) == 0, "a stream written");
    char text[64];
    readfile("T.TXT", text, sizeof text);
    check(sametext(text, "a\r\nb"), "each newline as CR LF");
    f = textopen("T.TXT", "a+t");
    check(f && textputs("\nc\n", f) == 0 && textclose(f) == 0, "appended");
    readfile("T.TXT", text, sizeof text);
    check(sametext(text, "a\r\nb\r\nc\r\n"), "after what was there");
    // The file ends in 1Ah. The append has to start on that byte, since a reader would stop there
    // and never reach "b".
    writefile("T.TXT", "a\r\n\x1A");
    f = textopen("T.TXT", "a+t");
    check(f && textputs("b\n", f) == 0 && textclose(f) == 0, "appended after an end mark");
    readfile("T.TXT", text, sizeof text);
    check(sametext(text, "a\r\nb\r\n"), "the end mark dropped");

    // Three cases in one file: a plain CR LF, a line with two CRs before its LF, and text behind
    // 1Ah that must not be read.
    writefile("T.TXT", "x\r\ny\r\r\nz\x1Aw\r\n");
    f = textopen("T.TXT", "rt");
    char line[16] = "";
    check(textgets(line, sizeof line, f) && sametext(line, "x\n"), "CR dropped");
    check(textgets(line, sizeof line, f) && sametext(line, "y\n"), "every CR dropped");
    check(textgets(line, sizeof line, f) && sametext(line, "z"), "1Ah ends the file");
    check(!textgets(line, sizeof line, f) && sametext(line, "z"), "then nothing, the buffer kept");
    textclose(f);
    check(textopen("NONE.TXT", "rt") == nullptr, "a missing file does not open");

    writefile("T.TXT", "0123456789");
    f = textopen("T.TXT", "r+t");
    // "a\n" goes out as three bytes, so it covers "012" and leaves "3456789".
    check(f && textputs("a\n", f) == 0 && textclose(f) == 0, "written over");
    readfile("T.TXT", text, sizeof text);
    check(sametext(text, "a\r\n3456789"), "the rest kept");
    f = textopen("T.TXT", "r+t");
    // The file holds ten bytes here. The cut leaves "a\r\n34", and "b" lands at offset 5, so the
    // cut must also leave the file position there; six bytes result.
    check(f && dostruncate(f->handle, 5) == 0 && textputs("b", f) == 0 && textclose(f) == 0,
          "cut, then written at the cut");
    check(readfile("T.TXT", text, sizeof text) == 6 && sametext(text, "a\r\n34b"),
          "the file ends there");
    check(textopen("NONE.TXT", "r+t") == nullptr, "a missing file is not made");
    dosdelete("T.TXT");
}

// Each step starts from the files the one before left: OLD.LST holds "new", then "two". A negative
// readfile means the file is not there.
static void renametests(void)
{
    group("rename");
    char text[32];
    writefile("NEW.TMP", "new");
    writefile("OLD.LST", "old");
    check(dosrename("NEW.TMP", "OLD.LST") == 0, "over an existing file");
    check(readfile("OLD.LST", text, sizeof text) == 3 && sametext(text, "new"), "which now holds the new text");
    check(readfile("NEW.TMP", text, sizeof text) < 0, "and the old name is gone");
    check(readfile("OLD.~~~", text, sizeof text) < 0, "no backup left");
    check(dosrename("NEW.TMP", "OLD.LST") != 0, "a missing file is refused");
    check(readfile("OLD.LST", text, sizeof text) == 3 && sametext(text, "new"), "and the target kept");
    writefile("NEW.TMP", "two");
    // With OLD.~~~ taken by a file of the user's, the backup needs another name, and that file
    // must come through unchanged.
    writefile("OLD.~~~", "mine");
    check(dosrename("NEW.TMP", "OLD.LST") == 0, "over it again, the backup name taken");
    check(readfile("OLD.LST", text, sizeof text) == 3 && sametext(text, "two"), "the new text in");
    check(readfile("OLD.~~~", text, sizeof text) == 4 && sametext(text, "mine"),
          "a file of the backup's name kept");
    check(readfile("OLD.~~0", text, sizeof text) < 0, "and the next name's backup gone");
    dosdelete("OLD.~~~");
    check(dosrename("OLD.LST", "FREE.LST") == 0 && readfile("FREE.LST", text, sizeof text) == 3,
          "to a free name");
    dosdelete("FREE.LST");
}

static void commandtests(void)
{
    group("commands");
    char text[200];
    check(dosrun("echo made> RUN.OUT", 0, 0) == 0, "a command runs");
    check(readfile("RUN.OUT", text, sizeof text) > 0 && sametext(text, "made\r\n"), "and leaves its file");
    detail(text);
    dosdelete("RUN.OUT");
    char line[130];
    for (int k = 0; k < 124; k++)
        line[k] = 'x';
    line[124] = 0;
    textcopy(line, "echo y> RUN.OUT ", sizeof line);
    // The command takes 16 characters; blanks in 16 to 123 bring the line to exactly 124 without
    // changing what it does.
    for (int k = textlength(line); k < 124; k++)
        line[k] = ' ';
    line[124] = 0;
    check(dosrun(line, 0, 0) == -1, "a command over 123 characters does not run");
    check(readfile("RUN.OUT", text, sizeof text) < 0, "and leaves nothing");
    // Dropping one trailing blank gives the same command at 123 characters, the longest that runs.
    line[123] = 0;
    check(dosrun(line, 0, 0) == 0 && readfile("RUN.OUT", text, sizeof text) > 0,
          "one of 123 characters does");
    dosdelete("RUN.OUT");
}

// Needs a SCAN directory already filled and WORK as the current directory; nothing here makes
// them.
static void searchtests(void)
{
    group("search");
    findrec r;
    check(dosfindfirst("SCAN\\*.*", &r, attrdirectory) == 0, "a find in a subdirectory");
    int dirs = 0, files = 0;
    // dosfindfirst has already filled r, so the loop counts that record before asking for the
    // next.
    for (int found = 0; found == 0; found = dosfindnext(&r)) {
        if (r.attr & attrdirectory)
            dirs++;
        else
            files++;
    }
    check(dirs == 4 && files == 5, "., .., two directories and five files");
    check(dosfindfirst("SCAN\\*.XYZ", &r, 0) == -1, "no match gives -1");
    char cwd[64];
    check(dosgetcwd(0, cwd) == 0 && sametext(cwd, "WORK"), "the current directory without drive");
    uint32_t t = dostime();
    check(t > 1577836800u, "the time is after 2020");
}

extern "C" void *memmove(void *, const void *, size_t);
extern "C" int memcmp(const void *, const void *, size_t);

/* The library functions g++ calls, with sizes it cannot see through. */
static void memorytests(void)
{
    group("memory");
    // Being volatile, the size is read at run time, so the compiler cannot replace the calls with
    // inline moves of a known length.
    static volatile size_t three = 3;
    char up[8] = "abcdef", down[8] = "abcdef";
    // The target lies one byte above the source. Copying upwards would reread bytes just written
    // and give "aaaaef".
    memmove(up + 1, up, three);
    check(sametext(up, "aabcef"), "memmove onto its own end");
    // The mirror case: copying downwards would give "ddddef".
    memmove(down, down + 1, three);
    check(sametext(down, "bcddef"), "memmove onto its own start");
    check(memcmp("abc", "abd", three) < 0 && memcmp("abd", "abc", three) > 0 &&
          memcmp("abc", "abc", three) == 0, "memcmp orders by the first differing byte");
    // As a signed char 80h is -128 and would sort below 1.
    check(memcmp("\x80", "\x01", 1) > 0, "memcmp compares bytes unsigned");
}

/* The handlers are raised as DOS raises them. */
static void handlertests(void)
{
    group("handlers");
    // Keys left waiting would be taken for the one the handler gives.
    while (doskeywaiting())
        doskeyread();
    regpack p = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    intr(0x23, &p);
    check(doskeywaiting() && doskeyread() == 27, "Ctrl-C gives Escape to the event loop");
    check(!doskeywaiting(), "and only one");
    // AH holds the answers DOS permits: 08h allows fail and 20h allows ignore, while 38h allows
    // fail, retry and ignore. The answer goes back in AL, 3 for fail and 0 for ignore.
    static const struct { uint16_t ax; uint8_t answer; const char *what; } errors[] = {
        {0x0800, 3, "a critical error fails the call when that is allowed"},
        {0x3800, 3, "fail before ignore"},
        {0x2000, 0, "else it is ignored"},
    };
    for (const auto &c : errors) {
        regpack e = {c.ax, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        intr(0x24, &e);
        check((e.ax & 0xFF) == c.answer, c.what);
    }
}

// The one entry point of these groups. The file groups delete what they write, so none depends on
// another's files.
void machinetests(void)
{
    memorytests();
    handlertests();
    streamtests();
    renametests();
    commandtests();
    searchtests();
}
