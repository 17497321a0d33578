/* What the fuzz targets share: fresh browser state per input, a scratch
 * drive C: for the files they read, and a catch for the program's exits. */
#ifndef TESTS_FUZZ_SUPPORT_FUZZ_H
#define TESTS_FUZZ_SUPPORT_FUZZ_H

#include <stddef.h>
#include <stdint.h>
#include <string>

/* Puts the browser state back to its load values, drive C: current. */
void fuzzreset(void);

/* Writes one file of the scratch drive C:, whose root is the working
 * directory, with exactly these bytes. */
void fuzzwrite(const char *name, const uint8_t *data, size_t size);

/* Runs f with the exit service caught: the status it ended with, or -1
 * when it returned. */
int fuzzrun(void (*f)(void));

/* The last command delivered, and how many were, since the reset. */
struct fuzz_delivery {
    std::string line;
    int spanoff, spanlen;
    int drive;                   /* DOS drive current while it was handed on */
};
extern fuzz_delivery fuzzlast;
extern int fuzzdeliveries;

/* A finding: the message, then abort, which libFuzzer reports with the input. */
[[noreturn]] void fuzzfail(const char *why);

#endif
