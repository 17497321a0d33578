/* The host's command processor: a DOS command line turned into a POSIX shell
 * line in which every file name is a quoted host path, or shown by "type". */
#ifndef MACHINE_HOST_COMMAND_H
#define MACHINE_HOST_COMMAND_H

#include <stddef.h>

enum {
    commandlinemax = 123,        /* longest DOS command line that runs */
    commandshellsize = 32768,    /* a shell line: every host path quoted */
};

/* What commandtranslate made of a line. */
enum { commandgone = -3, commandrefused = -2, commandnothing = -1, commandshell = 0,
       commandshow = 1 };

/* What the user's screen says when a line is refused, when the file the
 * grid showed is no longer there, and when "type" names no file. */
extern const char commandrefusal[];
extern const char commandgonemessage[];
extern const char commandnotfound[];

/* Translates a DOS line whose part [spanoff, spanoff + spanlen) holds the
 * full name runentry put in (spanlen 0: none). commandshell: out holds the
 * shell line. commandshow: the line is "type" and one file name, and out
 * holds its host path (empty when it does not resolve). commandnothing: the
 * line is too long, the span lies outside it, or out is too small.
 * commandrefused: a file name stands where the shell's reading of it cannot
 * be known for sure to be one word of exactly its bytes. commandgone: the
 * span names no host file that is there (the one the grid showed is gone). */
int commandtranslate(const char *line, int spanoff, int spanlen, char *out, size_t outsize);

/* The same line as a shell command for a script: as commandtranslate,
 * but a "type" line too becomes the shell's, never commandshow, and a line
 * that would leave the shell inside it (an open quote, substitution or
 * here-document, a continued line) is commandrefused. */
int commandscript(const char *line, int spanoff, int spanlen, char *out, size_t outsize);

/* One line of our own where the output of commands goes: the grid while it
 * is shown, otherwise the user's terminal. */
void commandtell(const char *text);

/* Runs the shell line with shell (job.cpp): 0 once it has ended, -1 when
 * it could not be started. */
int jobspawn(const char *shell, const char *shellline);
/* A SIGTERM or SIGHUP that ends the program goes on to the running
 * command's process group, which gets a moment to end (job.cpp). Safe in
 * a signal handler. */
void jobpasson(int sig);

/* The shell that runs commands: COMSPEC when it is the absolute path of an
 * executable file, otherwise /bin/sh; null when neither can run. */
const char *commandprocessor(void);

#endif
