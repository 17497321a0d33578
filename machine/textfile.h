/* Buffered text streams over DOS handles, with DOS text-mode rules, and the
 * end of the process that flushes them. The same on both machines. */
#ifndef MACHINE_TEXTFILE_H
#define MACHINE_TEXTFILE_H

#include <stdint.h>

enum { textbufsize = 512, textstreams = 3 };

struct textfile {
    uint8_t open;                /* 1 while the slot holds a stream */
    int16_t handle;              /* its DOS handle */
    uint8_t writing;             /* 1 for all but "rt" */
    uint8_t appending;           /* 1 for "a+t": each write goes to the end */
    uint8_t failed;              /* a write was lost: later writes and close say so */
    uint8_t ended;               /* a read met the end or a 1Ah */
    uint16_t pos, len;           /* read position and fill of buf */
    char buf[textbufsize];
};

/* mode "rt" (read), "wt" (create or empty), "r+t" (write over an existing
 * file from its start, nothing emptied), "wtx" (create a file that is not
 * there yet), "a+t" (create, write at end). Null when the file cannot
 * be opened (for "wtx": also when the name exists) or no stream is free. */
textfile *textopen(const char *name, const char *mode);
/* A line of at most n - 1 characters, newline kept, NUL added; null when
 * nothing is left to read (s untouched). CR is dropped, 1Ah ends the file. */
char *textgets(char *s, int n, textfile *f);
/* Writes s with each "\n" as CR LF; 0, or -1 once any write of the stream
 * has failed. textflush and textclose report such a failure the same way. */
int textputs(const char *s, textfile *f);
int textflush(textfile *f);
int textclose(textfile *f);
/* Flushes and closes every open stream, then ends with status. */
[[noreturn]] void endprogram(int status);

#endif
