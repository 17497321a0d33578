/* The batch maker's second file on the host: temp.sh beside temp.bat, each
 * batch line as the shell command the launcher would run for it. */
#include "machine/host/command.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "machine/host/pc.h"

namespace {

const char scriptname[] = "temp.sh";
const char scriptstart[] = "#!/bin/sh\n";
const char scriptrefusal[] = "Not in temp.sh: the file's name cannot be quoted safely here";
const char scriptfailure[] = "Not in temp.sh: it cannot be written";
const char scriptgone[] = "Not in temp.sh: the file is no longer there";

/* temp.sh open for appending: every write lands at the end of the file as
 * it is then, whoever else writes to it. A new file starts as a script
 * that may be run by its name. -1 when it cannot be had. */
int scriptopen(void)
{
    int fd = open(scriptname, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
    if (fd >= 0) {
        if (pcwrite(fd, scriptstart, sizeof scriptstart - 1) == 0)
            return fd;
        close(fd);
        return -1;
    }
    return errno == EEXIST ? open(scriptname, O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
}

} // namespace

/* The start directory is the working directory, where temp.bat went too.
 * A line the launcher would refuse, or whose file is gone, goes to temp.bat
 * alone, and the user is told, as when temp.sh cannot be written; one it
 * would not run at all (too long) goes to temp.bat alone. */
void dosbatchline(const char *line, int spanoff, int spanlen)
{
    static char shellline[commandshellsize];
    int kind = commandscript(line, spanoff, spanlen, shellline, sizeof shellline - 1);
    if (kind == commandrefused)
        commandtell(scriptrefusal);
    if (kind == commandgone)
        commandtell(scriptgone);
    if (kind != commandshell)
        return;
    size_t n = strlen(shellline);
    shellline[n++] = '\n';
    int fd = scriptopen();
    int written = fd >= 0 && pcwrite(fd, shellline, n) == 0;
    if (fd >= 0 && close(fd) != 0)
        written = 0;
    if (!written)
        commandtell(scriptfailure);
}
