/* The DOS unit tests' own small framework: checks counted into a result
 * file, fixtures written through the program's own DOS services. */
#ifndef TESTS_DOS_UNIT_H
#define TESTS_DOS_UNIT_H

#include <stdint.h>

/* Counts one check; a failed one is reported with its group and text. */
void check(int ok, const char *what);
/* The group the following checks belong to, for the report. */
void group(const char *name);
/* A second line of detail under the last failure, when it was one. */
void detail(const char *text);

/* The browser state as at program load. */
void freshstate(void);
/* Writes a whole file as given (bytes, no translation); 0 on failure. */
int writefile(const char *name, const char *bytes);
/* The bytes of a file, NUL-terminated, into buf of size; -1 when missing. */
int readfile(const char *name, char *buf, int size);
int sametext(const char *a, const char *b);

/* What the last built command handed over, instead of running it. */
extern char delivered[160];
extern int deliveredoff, deliveredlen, deliveries;

void numbertests(void);
void configtests(void);
void scantests(void);
void runtests(void);
void listtests(void);
void machinetests(void);

#endif
