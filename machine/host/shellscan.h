/* A reader of shell text as both dash and bash read it: which quoting and
 * substitution a point of a command line stands in, so a name goes in safely. */
#ifndef MACHINE_HOST_SHELLSCAN_H
#define MACHINE_HOST_SHELLSCAN_H

#include <stdint.h>

/* What a level of the text is. */
enum {
    shellcode,                   /* commands: the line itself */
    shellsubst,                  /* commands inside $( ) */
    shellback,                   /* commands inside backquotes */
    shellsingle,                 /* '...' */
    shelldouble,                 /* "..." (and $"...") */
    shellansi,                   /* $'...': escapes to bash, a $ and a quote to dash */
    shellbrace,                  /* the word of ${name-word} or ${name+word} */
    shellbraceother,             /* the word of = ? # % (an assigned value loses its quotes) */
    shellarith,                  /* $(( )) */
    shellcomment,                /* from # to the line's end */
};

enum { shelldepthmax = 32 };     /* levels followed; deeper is unsure */

struct shell_level {
    uint8_t kind;
    uint8_t wordstart;           /* commands: the next byte starts a word */
    int16_t parens;              /* commands: open ( of subshells; $(( )): open ( */
};

/* How the shell reads the text scanned so far, innermost level last. */
struct shell_scan {
    shell_level levels[shelldepthmax];
    int depth;
    int backs;                   /* backquote levels open */
    uint8_t dollar;              /* the last byte was a $ that would join what follows */
    uint8_t delimiter;           /* 1: a here-document's word is next, 2: inside it */
    uint8_t heredoc;             /* a here-document's text starts at the next newline */
    uint8_t unsure;              /* the shells may read what follows differently */
};

/* How a single-quoted word can go in where the scan stands. */
enum {
    shellslotnone = -1,          /* not at all: nothing may run */
    shellslotplain = 0,          /* as it is */
};                               /* otherwise: close this quote before, open it after */

void shellscanstart(shell_scan *s);
/* Follows the text from line[i], never looking at limit or beyond (where
 * a name will go in); returns the bytes it took, one or more. */
int shellscanstep(shell_scan *s, const char *line, int i, int limit);
/* Where the scan stands: shellslotnone, shellslotplain or the quote. */
int shellscanslot(const shell_scan *s);
/* A word was put in: what follows is part of it. */
void shellscanword(shell_scan *s);
/* Whether a line of a script that ends where the scan stands leaves the
 * shell at a new command: no quote, substitution, here-document or
 * continued line open, so the next line is read as a line of its own. */
int shellscanended(const shell_scan *s);
/* The innermost level's kind. */
int shellscankind(const shell_scan *s);

#endif
