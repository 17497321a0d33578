/* Text streams with DOS text-mode rules: CR LF written for every newline;
 * on reading every CR is dropped and a 1Ah byte ends the file. */
#include "machine/textfile.h"
#include "machine/seam.h"
#include "machine/text.h"

static textfile streams[textstreams];

static textfile *freestream(void)
{
    for (textfile &f : streams)
        if (!f.open)
            return &f;
    return nullptr;
}

/* 1 when mode is exactly the text m. */
static int ismode(const char *mode, const char *m)
{
    return textsamestart(mode, m, textlength(m) + 1);
}

textfile *textopen(const char *name, const char *mode)
{
    textfile *f = freestream();
    if (!f)
        return nullptr;
    int h = -1;
    int writing = 1;
    int appending = 0;
    if (ismode(mode, "rt")) {
        h = dosopen(name, openread);
        writing = 0;
    } else if (ismode(mode, "wt")) {
        h = doscreate(name);
    } else if (ismode(mode, "r+t")) {
        h = dosopen(name, openwrite);
    } else if (ismode(mode, "wtx")) {
        h = doscreatenew(name);
    } else if (ismode(mode, "a+t")) {
        /* A missing file is made empty, but never emptied should another
         * program make it in between. */
        h = dosopen(name, openappend);
        if (h < 0) {
            int made = doscreatenew(name);
            if (made >= 0)
                dosclose(made);
            h = dosopen(name, openappend);
        }
        appending = 1;
    }
    if (h < 0)
        return nullptr;
    f->open = 1;
    f->handle = (int16_t)h;
    f->writing = (uint8_t)writing;
    f->appending = (uint8_t)appending;
    f->failed = 0;
    f->ended = 0;
    f->pos = f->len = 0;
    return f;
}

/* The next byte of the file with CRs dropped, or -1 at its end. */
static int nextbyte(textfile *f)
{
    for (;;) {
        if (f->ended)
            return -1;
        if (f->pos == f->len) {
            int n = dosread(f->handle, f->buf, textbufsize);
            if (n <= 0) {
                f->ended = 1;
                return -1;
            }
            f->pos = 0;
            f->len = (uint16_t)n;
        }
        uint8_t c = (uint8_t)f->buf[f->pos++];
        if (c == 0x1A) {
            f->ended = 1;
            return -1;
        }
        if (c != '\r')
            return c;
    }
}

char *textgets(char *s, int n, textfile *f)
{
    if (!f || f->writing || n < 2)
        return nullptr;
    int i = 0;
    while (i < n - 1) {
        int c = nextbyte(f);
        if (c < 0)
            break;
        s[i++] = (char)c;
        if (c == '\n')
            break;
    }
    if (i == 0)
        return nullptr;
    s[i] = 0;
    return s;
}

/* The buffer out to the file; an appending stream goes to the end of the
 * file as it is now, which other programs may have made longer. */
int textflush(textfile *f)
{
    if (!f || !f->writing)
        return -1;
    if (f->len > 0) {
        if ((f->appending && dosseekend(f->handle) < 0) ||
            doswrite(f->handle, f->buf, f->len) != f->len)
            f->failed = 1;
        f->len = 0;
    }
    return f->failed ? -1 : 0;
}

/* Queues one byte, writing the buffer out when it is full; the bytes of a
 * failed write are dropped, never kept to overflow the buffer. */
static void putbyte(textfile *f, char c)
{
    if (f->len == textbufsize)
        textflush(f);
    f->buf[f->len++] = c;
}

int textputs(const char *s, textfile *f)
{
    if (!f || !f->writing)
        return -1;
    for (; *s; s++) {
        if (*s == '\n')
            putbyte(f, '\r');
        putbyte(f, *s);
    }
    return f->failed ? -1 : 0;
}

int textclose(textfile *f)
{
    if (!f || !f->open)
        return -1;
    int result = f->writing ? textflush(f) : 0;
    if (dosclose(f->handle) < 0)
        result = -1;
    f->open = 0;
    return result;
}

void endprogram(int status)
{
    for (textfile &f : streams)
        if (f.open)
            textclose(&f);
    dosexit(status);
}
