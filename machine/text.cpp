/* String helpers of the portable code: every write is bounded by the size
 * of the buffer it goes into, and the result is always NUL-terminated. */
#include "machine/text.h"

/* The one place that counts a string, so that no caller walks it by hand. */
int textlength(const char *s)
{
    int n = 0;
    while (s[n])
        n++;
    return n;
}

/* Copying is appending to an empty string; both stop one byte short of size. */
void textcopy(char *dst, const char *src, int size)
{
    if (size <= 0)
        return;
    dst[0] = 0;
    textappend(dst, src, size);
}

/* Appends what fits; a dst already filling size is left as it is. */
void textappend(char *dst, const char *src, int size)
{
    int n = 0;
    while (n < size && dst[n])
        n++;
    while (n + 1 < size && *src)
        dst[n++] = *src++;
    if (n < size)
        dst[n] = 0;
}


/* Extensions are compared this way: three characters, or fewer up to a NUL. */
int textsamestart(const char *a, const char *b, int n)
{
    for (int k = 0; k < n; k++) {
        if (a[k] != b[k])
            return 0;
        if (a[k] == 0)
            return 1;
    }
    return 1;
}
