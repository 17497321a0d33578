/* Small string helpers for the portable code, which has no C library:
 * lengths, bounded copies and appends, comparison. */
#ifndef MACHINE_TEXT_H
#define MACHINE_TEXT_H

/* Characters before the terminating NUL. */
int textlength(const char *s);
/* dst = src, cut so that dst with its NUL fits in size bytes. */
void textcopy(char *dst, const char *src, int size);
/* dst += src, cut so that dst with its NUL fits in size bytes. */
void textappend(char *dst, const char *src, int size);
/* 1 when the first n characters of a and b are the same; a string that
 * ends sooner must end at the same place in the other. */
int textsamestart(const char *a, const char *b, int n);

#endif
