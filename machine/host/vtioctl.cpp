/* The one door to the Linux console's own calls (font and mode): kept in a
 * file of its own so that a test can put a console model in its place. */
#include "machine/host/term.h"

#include <sys/ioctl.h>

/* Plain ioctl, which a signal handler may call. */
int vtioctl(int fd, unsigned long request, void *arg)
{
    return ioctl(fd, request, arg);
}
