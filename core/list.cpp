/* List files: directory lines and the file names under them, read into the
 * entry table, thinned by Delete and written back whole by Insert. */
#include "core/browser.h"
#include "machine/console.h"
#include "machine/seam.h"
#include "machine/text.h"
#include "machine/textfile.h"

enum {
    listlinesize = 80,           /* a line read: 79 characters with its newline */
    listnamemax = namesize - 2,  /* 12 characters of a file-name line */
    listdirmax = listdirsize - 1,    /* 59 characters of a directory line */
    textend = 0x1A,              /* Ctrl-Z: a reader takes nothing after it */
    fillersize = 64,             /* bytes of room written at a time */
};

/* The last character of the scratch file's extension "$$?": each is tried
 * in turn until one names no file. */
static const char scratchtails[] = "$0123456789";
static const char unwrittenmessage[] = "\nERROR: Can't write ";

/* One line read: its text is in the work line, without its newline. */
struct list_line {
    int len;                     /* characters before the newline (or the end) */
    int hasnul;                  /* a NUL byte stands somewhere in the text */
};

/* The next line into the work line, a character at a time so that NUL bytes
 * and a last line without a newline are told apart from the line's end.
 * A line longer than the room is cut there and goes on as the next line.
 * 0 when nothing is left to read. */
static int listread(textfile *f, list_line *l)
{
    char c[2];
    int n = 0;
    int newline = 0;
    l->hasnul = 0;
    while (n < listlinesize - 1 && textgets(c, 2, f)) {
        if (c[0] == '\n') {
            newline = 1;
            break;
        }
        workline[n++] = c[0];
        if (c[0] == 0)
            l->hasnul = 1;
    }
    if (n == 0 && !newline)
        return 0;
    workline[n] = 0;
    l->len = n;
    return 1;
}

/* A directory line is told by its second character alone. */
static int listisdir(const list_line *l)
{
    return l->len > 1 && workline[1] == ':';
}

/* Takes the line read as a directory or a file name; 0 when it cannot be
 * taken whole, with a real directory for every name: a NUL byte, a
 * directory that its slot cannot hold or that comes after the tenth, a
 * name with no directory above it. A name too long for an entry ends the
 * program. */
static int listtake(const list_line *l)
{
    if (l->hasnul)
        return 0;
    if (listisdir(l)) {
        if (l->len > listdirmax || state.listdircount == maxlistdirs)
            return 0;
        textcopy(state.listdirs[state.listdircount], workline, listdirsize);
        state.listdircount++;
        return 1;
    }
    if (l->len > listnamemax)
        endprogram(statuslongname);
    if (state.listdircount == 0)
        return 0;
    char *name = state.name[state.count];
    for (int k = 0; k < namesize; k++)
        name[k] = 0;
    textcopy(name, workline, namesize);
    state.mark[state.count] = markfile;
    state.listdir[state.count] = (uint8_t)(state.listdircount - 1);
    state.count++;
    return 1;
}

/* The table from the list file named by listpath. Reading stops at a name
 * after the 300th or at the first line that cannot be taken whole; a list
 * that held more than was read is marked cut, so that it is never written
 * back without the rest. Directory lines after the 300th name are still
 * read: with no names under them a save loses nothing. A file that cannot
 * be opened changes nothing. */
void loadlist(void)
{
    textfile *f = textopen(state.listpath, "rt");
    if (!f)
        return;
    state.listmode = 1;
    state.listdircount = 0;
    state.count = 0;
    state.listcut = 0;
    list_line l;
    while (listread(f, &l)) {
        if ((state.count == maxentries && !listisdir(&l)) || !listtake(&l)) {
            state.listcut = 1;
            break;
        }
    }
    textclose(f);
    tablefresh();
}

/* One line of the list with its newline, its bytes as the text stream
 * writes them (CR LF for the newline) added to *size; with f null they are
 * only counted. 1 when all of it was accepted. */
static int listput(textfile *f, const char *s, int32_t *size)
{
    *size += textlength(s) + 2;
    if (!f)
        return 1;
    int a = textputs(s, f);
    int b = textputs("\n", f);
    return a == 0 && b == 0;
}

/* The first directory's line, then each entry, with its directory's line
 * before the first entry of each later directory; the bytes in *size. 1
 * when all went out. */
static int listwrite(textfile *f, int32_t *size)
{
    int ok = listput(f, state.listdirs[0], size);
    int d = 0;
    for (int i = 0; i < state.count; i++) {
        if (state.listdir[i] != d) {
            d = state.listdir[i];
            ok &= listput(f, state.listdirs[d], size);
        }
        ok &= listput(f, state.name[i], size);
    }
    return ok;
}

/* A scratch name beside the list: its base name with the extension "$$"
 * and tail. The list's own extension is at least as long, so it fits. */
static void listtempname(char *temp, char tail)
{
    textcopy(temp, state.listpath, listpathsize);
    int base = 0;
    for (int k = 0; temp[k]; k++)
        if (temp[k] == '\\' || temp[k] == ':')
            base = k + 1;
    int dot = base;
    while (temp[dot] && temp[dot] != '.')
        dot++;
    const char ext[] = {'.', '$', '$', tail, 0};
    temp[dot] = 0;
    textappend(temp, ext, listpathsize);
}

/* A new file beside the list to write the list into, its name in temp. It
 * is made only under a name that no file has, so no file of the user's is
 * ever emptied or written through; null when no such name can be made. */
static textfile *listscratch(char *temp)
{
    for (const char *tail = scratchtails; *tail; tail++) {
        listtempname(temp, *tail);
        textfile *f = textopen(temp, "wtx");
        if (f)
            return f;
    }
    return nullptr;
}

/* The list cannot be written: the user's screen back, the message, and
 * the end of the program, with the old list as it was wherever it could
 * be kept. The message names the list; its name comes partly from a list
 * file, so a control byte in it shows as "?" and never steers the
 * terminal. */
[[noreturn]] static void listfailed(void)
{
    concursor(1);
    conmode(state.videomode);
    textcopy(workline, unwrittenmessage, worksize);
    int n = textlength(workline);
    textappend(workline, state.listpath, worksize);
    for (; workline[n]; n++)
        if ((uint8_t)workline[n] < ' ' || workline[n] == 0x7F)
            workline[n] = '?';
    textappend(workline, "\n", worksize);
    stdprint(workline);
    endprogram(statusunwritable);
}

/* A list that is there but refuses writing (a read-only file) cannot be
 * saved, though a rename could still put a new file in its place. */
static void listcheckwritable(void)
{
    int h = dosopen(state.listpath, openwrite);
    if (h >= 0) {
        dosclose(h);
        return;
    }
    h = dosopen(state.listpath, openread);
    if (h >= 0) {
        dosclose(h);
        listfailed();
    }
}

/* The list written whole to f, which is then closed; 1 when all of it
 * went out. */
static int listwritten(textfile *f)
{
    int32_t size = 0;
    int ok = listwrite(f, &size);
    return textclose(f) == 0 && ok;
}

/* Room in the list's own file for the new text of size bytes and one byte
 * more, made before a byte of the old text is touched: the file is first
 * made that long with Ctrl-Z bytes, which end it for every reader, so it
 * still reads as the old list. A write that goes through at the end shows
 * that every byte below it can be written (a file-size limit refuses only
 * beyond it), and writing over bytes a file has takes nothing more of the
 * disk. Where the disk cannot take them the file is cut back as it was.
 * A list that is gone is made anew, never over a file made meanwhile.
 * 0 when the room is not there. */
static int listroom(int32_t size)
{
    int h = dosopen(state.listpath, openwrite);
    if (h < 0)
        h = doscreatenew(state.listpath);
    if (h < 0)
        return 0;
    int32_t old = dosseekend(h);
    int32_t end = (size > old ? size : old) + 1;
    char filler[fillersize];
    for (char &c : filler)
        c = textend;
    int ok = old >= 0;
    for (int32_t at = old; ok && at < end;) {
        uint16_t n = (uint16_t)(end - at < fillersize ? end - at : fillersize);
        ok = doswrite(h, filler, n) == n;
        at += n;
    }
    if (!ok && old >= 0)
        dostruncate(h, old);
    return dosclose(h) == 0 && ok;
}

/* The list written over its own file, which keeps its owner, mode and
 * names. The file is never emptied first: once the room is there the new
 * text goes over the old, a Ctrl-Z after it so that it reads as the new
 * list from then on, and the file is cut after the new text. 1 when all of
 * it went out. */
static int listinplace(void)
{
    int32_t size = 0;
    listwrite(nullptr, &size);
    if (!listroom(size))
        return 0;
    textfile *f = textopen(state.listpath, "r+t");
    if (!f)
        return 0;
    int32_t written = 0;
    const char end[] = {textend, 0};
    int ok = listwrite(f, &written) && textputs(end, f) == 0 && textflush(f) == 0 &&
             dostruncate(f->handle, size) == 0;
    return textclose(f) == 0 && ok;
}

/* Insert: the list written back to listpath. The new text goes to a
 * scratch file that replaces the list only once all of it is written, so
 * a full disk leaves the old list whole. Where no scratch file can be
 * made or written (a directory closed to writing, a disk with no room
 * left) or it cannot take the list's place (a list with other names,
 * another owner, or behind a link to another file system), the list is
 * written in place, which keeps its owner, mode and names, and keeps the
 * old list whole where the new one does not fit. */
void savelist(void)
{
    if (state.listmode == 0 || state.listcut || state.listdircount == 0)
        return;
    listcheckwritable();
    char temp[listpathsize];
    textfile *f = listscratch(temp);
    if (f) {
        if (listwritten(f) && dosrename(temp, state.listpath) == 0)
            return;
        dosdelete(temp);
    }
    if (!listinplace())
        listfailed();
}

/* Delete: the cursor's entry leaves the list; the last one never does. */
void deleteentry(void)
{
    int i = cursorentry();
    if (state.count < 2 || state.listmode == 0)
        return;
    if (i >= state.count) {
        i = state.count - 1;
        setcursor(i);
    }
    for (int j = i; j < state.count - 1; j++) {
        textcopy(state.name[j], state.name[j + 1], namesize);
        state.listdir[j] = state.listdir[j + 1];
        state.mark[j] = state.mark[j + 1];
    }
    if (i == state.count - 1)
        setcursor(state.count - 2);
    state.count--;
}
