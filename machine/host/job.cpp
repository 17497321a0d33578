/* Commands run as jobs of the software PC: a process group of their own that
 * holds the terminal, stops with the program, and hears its ending signals. */
#include "machine/host/command.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "machine/host/pc.h"
#include "machine/host/term.h"

extern char **environ;

namespace {

volatile sig_atomic_t jobgroup;          /* the running command's process group, 0: none */
volatile sig_atomic_t jobtty = -1;       /* the terminal handed to it, -1: none */

enum {
    jobendwait = 1000,           /* ms a command gets to end after a signal */
    jobendlook = 20,             /* ms between looks */
};

/* The terminal's foreground group to group, as a job-control shell gives
 * it: the caller may be in the background then, so SIGTTOU is held off. */
void jobforeground(int tty, pid_t group)
{
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(tty, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

/* Waits for the command to end. Stopped from the terminal (Ctrl-Z goes to
 * its group alone), the program takes the terminal back and stops too, so
 * the user's shell sees a stopped job and takes the terminal; continued in
 * the foreground, it hands the terminal back to the command, and in the
 * background it leaves it to the shell; either way the command goes on. */
void jobwait(pid_t pid, int tty)
{
    int status;
    for (;;) {
        if (waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!WIFSTOPPED(status))
            return;
        if (jobtty >= 0)
            jobforeground(tty, getpgrp());
        jobtty = -1;
        raise(SIGTSTP);
        if (tty >= 0 && tcgetpgrp(tty) == getpgrp()) {
            jobforeground(tty, pid);
            jobtty = tty;
        }
        kill(-pid, SIGCONT);
    }
}

/* A signal to a process group; a stopped one could not act on it. */
void jobsignal(pid_t group, int sig)
{
    kill(-group, sig);
    kill(-group, SIGCONT);
}

} // namespace

/* From the handler of a signal that ends the program: the running command
 * gets it too, and a moment to end; then the terminal it was handed is the
 * program's group's again. A group of the command's own that holds that
 * terminal (a job of a shell it started) is told as well; a terminal the
 * user's shell took while the program was stopped is not the command's,
 * and is left alone. Only kill, waitpid, poll, sigprocmask, tcgetpgrp and
 * tcsetpgrp. */
void jobpasson(int sig)
{
    pid_t group = jobgroup;
    if (group <= 0 || (sig != SIGTERM && sig != SIGHUP))
        return;
    int saved = errno;
    pid_t holder = jobtty >= 0 ? tcgetpgrp(jobtty) : -1;
    if (holder == getpgrp() || holder == group)
        holder = -1;
    jobsignal(group, sig);
    if (holder > 0)
        jobsignal(holder, sig);
    for (int waited = 0; waited < jobendwait; waited += jobendlook) {
        waitpid(group, nullptr, WNOHANG);   /* an ended shell counts no more */
        if (kill(-group, 0) < 0 && (holder <= 0 || kill(-holder, 0) < 0))
            break;
        poll(nullptr, 0, jobendlook);
    }
    if (jobtty >= 0)
        jobforeground(jobtty, getpgrp());
    errno = saved;
}

/* Runs the shell line as system() does: the parent ignores SIGINT and
 * SIGQUIT until the command ends, the command starts with every signal at
 * its default and none blocked, on the program's own standard handles. It
 * runs in a process group of its own, so that a signal that ends the
 * program can be passed on to all it started; when the program holds the
 * terminal, that group holds it while the command runs, as a shell's job. */
int jobspawn(const char *shell, const char *shellline)
{
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        return -1;
    }
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0 && tcgetpgrp(tty) != getpgrp()) {
        close(tty);
        tty = -1;
    }
    if (tty >= 0)
        posix_spawn_file_actions_addtcsetpgrp_np(&actions, tty);

    struct sigaction ignore = {}, oldint, oldquit;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    termrelease();
    pcfreshline();
    sigaction(SIGINT, &ignore, &oldint);
    sigaction(SIGQUIT, &ignore, &oldquit);

    char *argv[] = {(char *)shell, (char *)"-c", (char *)shellline, nullptr};
    pid_t pid;
    int result = -1;
    jobtty = tty;
    /* an ending signal that comes before the group is known waits for it */
    sigset_t ending, old;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, &old);
    int spawned = posix_spawn(&pid, shell, &actions, &attr, argv, environ) == 0;
    if (spawned)
        jobgroup = pid;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (spawned) {
        jobwait(pid, tty);
        jobgroup = 0;
        result = 0;
    }
    int handed = jobtty >= 0;
    jobtty = -1;
    if (tty >= 0) {
        if (handed)
            jobforeground(tty, getpgrp());
        close(tty);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGQUIT, &oldquit, nullptr);
    termreclaim();
    return result;
}
