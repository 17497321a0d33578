/* The command processor of the software PC: DOS lines become shell lines run
 * by a POSIX shell as jobs, and a plain "type" is shown by the host. */
#include "machine/host/command.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/host/cp437.h"
#include "machine/host/pc.h"
#include "machine/host/shellscan.h"
#include "machine/host/term.h"

const char commandrefusal[] = "Not run: the file's name cannot be quoted safely here";
const char commandgonemessage[] = "Not run: the file is no longer there";
const char commandnotfound[] = "File not found";

namespace {

enum {
    commandreadsize = 4096,      /* bytes of a shown file read at a time */
    commandeof = 0x1A,           /* DOS text ends here */
};

/* The shell line under construction; failed once anything did not fit,
 * refused once a name could not be quoted safely where it stands, gone
 * once the file of the span was not there. */
struct commandout {
    char *s;
    size_t size, len;
    int failed, refused, gone;
};

/* Adds a byte while there is room, keeping the line NUL-terminated. */
void commandput(commandout *o, char c)
{
    if (o->len + 1 >= o->size) {
        o->failed = 1;
        return;
    }
    o->s[o->len++] = c;
    o->s[o->len] = 0;
}

/* Adds text as it stands: the trusted words of the template. */
void commandputs(commandout *o, const char *s)
{
    for (; *s; s++)
        commandput(o, *s);
}

/* Adds a byte of a name's quoted word; inside backquotes the shell takes
 * one backslash off before a backslash, "`" and "$", so those get one more. */
void commandputword(commandout *o, const shell_scan *q, char c)
{
    if (q->backs && (c == '\\' || c == '`' || c == '$'))
        commandput(o, '\\');
    commandput(o, c);
}

/* A host path as one shell word whatever it holds: single-quoted, a quote
 * in it as quote, backslash quote, quote; an open quote of the template is
 * closed before it and opened again after. Where the scan cannot say that
 * this makes one word of exactly these bytes, the line is refused. */
void commandputquoted(commandout *o, shell_scan *q, const char *s)
{
    int slot = shellscanslot(q);
    if (slot == shellslotnone) {
        o->refused = 1;
        return;
    }
    if (slot != shellslotplain)
        commandputword(o, q, (char)slot);
    commandputword(o, q, '\'');
    for (; *s; s++) {
        if (*s == '\'') {
            for (const char *k = "'\\''"; *k; k++)
                commandputword(o, q, *k);
        } else {
            commandputword(o, q, *s);
        }
    }
    commandputword(o, q, '\'');
    if (slot != shellslotplain)
        commandputword(o, q, (char)slot);
    shellscanword(q);
}

/* Where DOS ends a word: a blank, or a redirection or pipe character. */
int commandbreak(char c)
{
    return c == ' ' || c == '\t' || c == '<' || c == '>' || c == '|';
}

/* DOS names and commands ignore case; the shell's do not. */
int commandlower(char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

/* The DOS name line[from, to) as a NUL-terminated string. */
void commandcopy(const char *line, int from, int to, char dos[commandlinemax + 1])
{
    memcpy(dos, line + from, (size_t)(to - from));
    dos[to - from] = 0;
}

/* Whether a word names a file on a mapped drive: "X:\" with a drive the
 * file services know. */
int commandmapped(const char *word)
{
    char letter = (char)commandlower(word[0]);
    if (letter < 'a' || letter > 'z' || word[1] != ':' || word[2] != '\\')
        return 0;
    char root[4] = {letter, ':', '\\', 0};
    char host[PATH_MAX];
    return dosfshostpath(root, host, sizeof host) == 0;
}

/* The file of the span as one quoted shell word: the host file the grid
 * showed, or nothing at all when it is gone, so that no other file and no
 * relative DOS text is ever run in its place. */
void commandputfile(commandout *o, shell_scan *q, const char *dos)
{
    char host[PATH_MAX];
    if (dosfshostpath(dos, host, sizeof host) != 0) {
        o->gone = 1;
        return;
    }
    commandputquoted(o, q, host);
}

/* A DOS name of the template as one quoted shell word: its host path (a
 * file it makes need not be there yet), or the DOS text itself when it
 * does not resolve, so that it still cannot split. */
void commandputname(commandout *o, shell_scan *q, const char *dos)
{
    char host[PATH_MAX];
    commandputquoted(o, q, dosfshostnewpath(dos, host, sizeof host) == 0 ? host : dos);
}

/* The end of a DOS name that starts at i in the template: a break, the
 * span, the line's end, or what closes the quote, substitution or ${ } it
 * is in (DOS names hold no double quote but may hold a single one). */
int commandnameend(const char *line, int i, int n, int spanoff, const shell_scan *q)
{
    int kind = shellscankind(q);
    for (; i < n && i != spanoff && !commandbreak(line[i]); i++) {
        char c = line[i];
        if (c == '"' || (c == '\'' && kind == shellsingle) || (c == '`' && q->backs) ||
            (c == ')' && kind == shellsubst) ||
            (c == '}' && (kind == shellbrace || kind == shellbraceother)))
            break;
    }
    return i;
}

/* The end of the word that starts at i: a break, the span or the line's end. */
int commandwordend(const char *line, int i, int n, int spanoff)
{
    while (i < n && i != spanoff && !commandbreak(line[i]))
        i++;
    return i;
}

/* The first offset from i that is not a blank, stopping at the span. */
int commandblanksto(const char *line, int i, int n, int spanoff)
{
    while (i < n && i != spanoff && (line[i] == ' ' || line[i] == '\t'))
        i++;
    return i;
}

/* The offset just past a leading "type" word of the template text (any
 * case), or -1 when the line does not start with that word. */
int commandtypeword(const char *line, int n, int spanoff)
{
    int i = commandblanksto(line, 0, n, spanoff);
    int e = commandwordend(line, i, n, spanoff);
    if (e - i != 4 || e == spanoff)
        return -1;
    for (int k = 0; k < 4; k++)
        if (commandlower(line[i + k]) != "type"[k])
            return -1;
    return e;
}

/* For "type" and exactly one file name after it (the span or one word,
 * blanks around allowed), the offsets of the name; 0 for any other line. */
int commandtypename(const char *line, int n, int spanoff, int spanend, int *from, int *to)
{
    int e = commandtypeword(line, n, spanoff);
    if (e < 0)
        return 0;
    int i = commandblanksto(line, e, n, spanoff);
    if (i == e || i == n)
        return 0;
    e = i == spanoff ? spanend : commandwordend(line, i, n, spanoff);
    if (e == i || commandblanksto(line, e, n, spanoff) != n)
        return 0;
    *from = i;
    *to = e;
    return 1;
}

/* What commandtranslate and commandscript share; show: "type" and one
 * file name is the host's own to show. */
int commandtranslateas(const char *line, int spanoff, int spanlen, char *out, size_t outsize,
                       int show)
{
    int n = (int)strnlen(line, commandlinemax + 1);
    if (n > commandlinemax || outsize == 0)
        return commandnothing;
    if (spanlen < 0 || spanoff < 0 || spanoff > n - spanlen)
        return commandnothing;
    int spanend = spanoff + spanlen;
    if (spanlen == 0)
        spanoff = spanend = -1;
    commandout o = {out, outsize, 0, 0, 0, 0};
    out[0] = 0;
    char dos[commandlinemax + 1];

    int from, to;
    if (show && commandtypename(line, n, spanoff, spanend, &from, &to)) {
        commandcopy(line, from, to, dos);
        if (dosfshostpath(dos, out, outsize) != 0)
            out[0] = 0;
        return commandshow;
    }

    int i = 0;
    int typeend = commandtypeword(line, n, spanoff);
    if (typeend >= 0) {
        commandputs(&o, "cat --");
        i = typeend;
    }
    /* Template text is copied as it stands while its quoting is followed,
     * so that each name goes in as one word of its own. A name may start
     * the line, follow a break or the span, or follow quotes that do. */
    shell_scan q;
    shellscanstart(&q);
    int namestart = 1;
    while (i < n) {
        if (i == spanoff) {
            commandcopy(line, spanoff, spanend, dos);
            commandputfile(&o, &q, dos);
            i = spanend;
            namestart = 1;
            continue;
        }
        if (namestart) {
            int e = commandnameend(line, i, n, spanoff, &q);
            commandcopy(line, i, e, dos);
            if (commandmapped(dos)) {
                commandputname(&o, &q, dos);
                i = e;
                namestart = 0;
                continue;
            }
        }
        int depth = q.depth;
        int used = shellscanstep(&q, line, i, spanoff > i ? spanoff : n);
        namestart = commandbreak(line[i]) || (namestart && q.depth > depth);
        for (int k = 0; k < used; k++)
            commandput(&o, line[i + k]);
        i += used;
    }
    /* a script's next line must not be read as the rest of this one */
    if (!show && !shellscanended(&q))
        o.refused = 1;
    return o.refused ? commandrefused : o.gone ? commandgone
                                      : o.failed ? commandnothing : commandshell;
}

} // namespace

int commandtranslate(const char *line, int spanoff, int spanlen, char *out, size_t outsize)
{
    return commandtranslateas(line, spanoff, spanlen, out, outsize, 1);
}

int commandscript(const char *line, int spanoff, int spanlen, char *out, size_t outsize)
{
    return commandtranslateas(line, spanoff, spanlen, out, outsize, 0);
}

const char *commandprocessor(void)
{
    const char *comspec = getenv("COMSPEC");
    struct stat st;
    if (comspec && comspec[0] == '/' && stat(comspec, &st) == 0 && S_ISREG(st.st_mode) &&
        access(comspec, X_OK) == 0)
        return comspec;
    return access("/bin/sh", X_OK) == 0 ? "/bin/sh" : nullptr;
}

namespace {

/* Writes all of buf to file descriptor 1, as far as it takes it. */
void commandwrite(const char *buf, size_t n)
{
    if (n > 0)
        pcmidline = buf[n - 1] != '\n';
    pcwrite(1, buf, n);
}

/* DOS text for a terminal: CR LF as the newline the terminal expects, the
 * console's control bytes (bell, backspace, tab, newline, return) acting,
 * every other byte as its glyph so a file can send no escape sequence.
 * cr carries a CR whose LF may come in the next block. Returns out's fill. */
size_t commandterminaltext(const uint8_t *in, size_t n, int *cr, char *out)
{
    size_t len = 0;
    for (size_t k = 0; k < n; k++) {
        uint8_t c = in[k];
        if (*cr && c != '\n')
            out[len++] = '\r';
        *cr = c == '\r';
        if (c == '\r')
            continue;
        if (c == 7 || c == 8 || c == 9 || c == '\n')
            out[len++] = (char)c;
        else
            len += (size_t)cp437utf8(c, out + len);
    }
    return len;
}

/* Text for the adapter's teletype, where LF only moves down: a CR goes
 * before every LF that no CR preceded, as host files mostly end lines with
 * LF alone. cr says whether the last byte seen was CR. Returns out's fill. */
size_t commandgridtext(const uint8_t *in, size_t n, int *cr, char *out)
{
    size_t len = 0;
    for (size_t k = 0; k < n; k++) {
        if (in[k] == '\n' && !*cr)
            out[len++] = '\r';
        out[len++] = (char)in[k];
        *cr = in[k] == '\r';
    }
    return len;
}

/* "type": the file up to its 1Ah, into the adapter by teletype while the
 * grid is shown, otherwise to the user's terminal, which it holds meanwhile.
 * Anything but a plain file that is there (a directory, a pipe, a device)
 * gets the command processor's own message instead; the open does not wait
 * for a pipe's writer, which could hold the program forever. */
void commandshowfile(const char *hostpath)
{
    int fd = open(hostpath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        commandtell(commandnotfound);
        return;
    }
    int grid = adaptergridshown();
    if (!grid) {
        termrelease();
        pcfreshline();
    }
    static uint8_t in[commandreadsize];
    static char text[commandreadsize * 3 + 1];
    int cr = 0, ended = 0;
    while (!ended) {
        ssize_t n = read(fd, in, sizeof in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const uint8_t *eof = (const uint8_t *)memchr(in, commandeof, (size_t)n);
        if (eof) {
            n = eof - in;
            ended = 1;
        }
        if (grid)
            adapterteletype(text, commandgridtext(in, (size_t)n, &cr, text));
        else
            commandwrite(text, commandterminaltext(in, (size_t)n, &cr, text));
    }
    if (!grid) {
        if (cr)
            commandwrite("\r", 1);
        termreclaim();
    }
    close(fd);
}

} // namespace

/* A line of our own where the output of commands goes: into the adapter
 * by teletype while the grid is shown, otherwise on the user's terminal. */
void commandtell(const char *text)
{
    if (adaptergridshown()) {
        adapterteletype(text, strlen(text));
        adapterteletype("\r\n", 2);
        return;
    }
    termrelease();
    pcfreshline();
    commandwrite(text, strlen(text));
    commandwrite("\n", 1);
    termreclaim();
}

int dosrun(const char *line, int spanoff, int spanlen)
{
    static char shellline[commandshellsize];
    int kind = commandtranslate(line, spanoff, spanlen, shellline, sizeof shellline);
    if (kind == commandrefused)
        commandtell(commandrefusal);
    if (kind == commandgone)
        commandtell(commandgonemessage);
    if (kind < commandshell)
        return -1;
    fflush(stdout);
    if (kind == commandshow) {
        commandshowfile(shellline);
        return 0;
    }
    const char *shell = commandprocessor();
    return shell ? jobspawn(shell, shellline) : -1;
}
