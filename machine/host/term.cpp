/* The terminal under the software PC: the grid screen on /dev/tty, raw
 * input into the key queue and the mouse driver, waiting, and every way out. */
#include "machine/host/pc.h"
#include "machine/host/term.h"

#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termcap.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

enum {
    termheldwait = 50,           /* ms between looks while a button is down */
    termanswerwait = 200,        /* ms a terminal gets to answer its status */
    termquietwait = 10,          /* ms of reports still on their way, without answers */
    termleavesize = 128,         /* this terminal's strings for leaving the grid */
};

/* Reporting on: any motion, in SGR form. Off: every mode a program may have
 * left. A status request's answer comes after every report sent before it. */
const char reportingon[] = "\033[?1003h\033[?1006h";
const char reportingoff[] = "\033[?1003l\033[?1006l\033[?1000l\033[?1002l";
const char statusrequest[] = "\033[5n";
const char statusanswer[] = "\033[0n";

/* Whether the terminal answers status requests: asked once when the grid
 * is first shown, known when an answer came or none came in time. */
enum term_answers { answersunknown, answersgiven, answersnone };

int ttyfd = -1;                  /* the terminal, -1 when there is none */
termios original;                /* the user's settings, put back at every way out */
termios rawmode;                 /* ours while the grid is shown */
SCREEN *cursesscreen;            /* ncurses, made the first time the grid is shown */
int cursesup;                    /* ncurses is between a refresh and endwin */
volatile sig_atomic_t gridup;    /* raw, alternate screen, reports on */
int reportson;                   /* pointer reports go to the driver */
int released;                    /* a command holds the terminal */
uint32_t seenmodesets;           /* the adapter's mode sets already acted on */
uint32_t rungbells;              /* the adapter's bells already rung */
uint32_t usergeneration;         /* the adapter as last shown on the main screen */
int stdoutshown;                 /* standard output is this terminal */
int wakepipe[2] = {-1, -1};      /* signal handlers wake a wait through it */
volatile sig_atomic_t resized, resumed;
char leavetext[termleavesize];   /* attributes off, cursor shown, main screen */
size_t leavelen;
keys_decoder decoder;
int ended;                       /* input is at its end: every key is Escape */
volatile sig_atomic_t answering = answersunknown;
volatile sig_atomic_t asked;     /* status requests sent to this terminal */
long firstasked;                 /* when the first was sent, on termnow's clock */

/* A fixed text to the terminal, as a signal handler may write it. */
void termwrite(const char *s, size_t n)
{
    pcwrite(ttyfd, s, n);
}

/* Milliseconds on a clock no one can set, for waits that must end. */
long termnow(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

/* What is known of the terminal's answers now: one seen means it answers;
 * none by the time the first request's wait has run out means it never
 * will, and then no leaving waits for one. */
void termlearn(void)
{
    if (decoder.answers > 0)
        answering = answersgiven;
    else if (answering == answersunknown && asked > 0 &&
             termnow() - firstasked >= termanswerwait)
        answering = answersnone;
}

/* Asks for the terminal's status, unless it is known not to answer. */
void termask(void)
{
    if (answering == answersnone)
        return;
    if (asked == 0)
        firstasked = termnow();
    asked = asked + 1;
    termwrite(statusrequest, sizeof statusrequest - 1);
}

/* Until when to read the terminal at leaving: for the answers asked for
 * (every report sent before them comes first), or only for the reports
 * on their way from a terminal that never answers. */
long termdeadline(void)
{
    if (answering == answersnone)
        return termnow() + termquietwait;
    if (answering == answersunknown)
        return firstasked + termanswerwait;
    return termnow() + termanswerwait;
}

/* Reads the terminal until the status answers still owed have come, or
 * the wait runs out; what came is thrown away. For signal handlers: only
 * poll, read and the clock. */
void termdrainraw(void)
{
    char buf[keysinputsize];
    size_t matched = 0, want = sizeof statusanswer - 1;
    long owed = answering == answersnone ? 0 : asked - (long)decoder.answers;
    long until = termdeadline();
    for (long left = until - termnow(); left > 0; left = until - termnow()) {
        pollfd p = {ttyfd, POLLIN, 0};
        if (poll(&p, 1, (int)left) <= 0)
            return;
        ssize_t n = read(ttyfd, buf, sizeof buf);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; i++) {
            /* a mismatch starts over, on this byte when it is an ESC */
            matched = buf[i] == statusanswer[matched] ? matched + 1 : buf[i] == '\033';
            if (matched < want)
                continue;
            matched = 0;
            if (--owed <= 0 && answering != answersnone)
                return;
        }
    }
}

/* The bells the adapter was asked for since the last look ring the
 * terminal's, on whichever screen it shows; BEL moves nothing there. */
void termbell(void)
{
    if (vga.bells == rungbells)
        return;
    rungbells = vga.bells;
    termwrite("\a", 1);
}

/* Before a command writes to the user's screen: what the adapter shows in
 * the user's mode, when it changed since last shown there (the mode set's
 * clear and the run's name line), so the command's output follows it as
 * on a PC. The command then starts where the adapter's cursor stands. */
void termusershow(void)
{
    if (adaptergridshown() || vga.generation == usergeneration)
        return;
    usergeneration = vga.generation;
    winsize ws;
    if (ioctl(ttyfd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
        ws.ws_row = 24;          /* a terminal that tells no size: the usual one */
        ws.ws_col = 80;
    }
    renderuserscreen(ttyfd, ws.ws_row, ws.ws_col);
    pcmidline = 0;
}

/* Pointer reports go to the driver at the place of the screen the
 * terminal's cell shows; reports that come while the grid is not shown
 * (drained at leaving) are dropped. */
void termforward(void)
{
    keys_event e;
    while (keysevent(&decoder, &e))
        if (reportson)
            mousedriverevent(e.column + renderwindow.left, e.row + renderwindow.top, e.buttons);
}

/* Decodes what has been read, handing reports on as the queue fills. */
void termdecode(void)
{
    for (;;) {
        keysdecode(&decoder);
        if (decoder.eventlen == 0)
            return;
        termforward();
    }
}

/* Keys come from the terminal, or from standard input when there is none. */
int terminputfd(void)
{
    return ttyfd >= 0 ? ttyfd : 0;
}

/* Whether the terminal has been hung up (closed), not merely given an
 * end-of-line Ctrl-D in its cooked mode. */
int termhungup(void)
{
    pollfd p = {ttyfd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

/* One read of what the input has; its end (a closed terminal, the end of
 * piped keys) makes every later key Escape, so the program can leave. */
void termread(void)
{
    uint8_t buf[keysinputsize];
    size_t room = keysinputsize - decoder.inputlen;
    if (room == 0)
        return;
    ssize_t n = read(terminputfd(), buf, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n == 0 && ttyfd >= 0 && !gridup && !termhungup())
        return;
    if (n <= 0) {
        ended = 1;
        return;
    }
    keysput(&decoder, buf, (size_t)n);
    termdecode();
}

/* Empties the wake pipe: the flags the handlers set are about to be
 * acted on, so their wakes must not end a later wait for nothing. */
void termwoken(void)
{
    char drop[16];
    while (wakepipe[0] >= 0 && read(wakepipe[0], drop, sizeof drop) > 0)
        ;
}

/* An unfinished sequence gets the short wait that tells a lone Escape
 * from the start of a key's sequence. */
void termsettle(void)
{
    while (decoder.incomplete && !ended) {
        pollfd q = {terminputfd(), POLLIN, 0};
        int r = poll(&q, 1, keysescapewait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            keysexpire(&decoder);
            break;
        }
        termread();
    }
}

/* Bytes an earlier read left behind a full key queue are decoded before
 * any wait, as the queue has room again: input already read never waits
 * for more to come. Returns whether a key is waiting. */
int termbuffered(void)
{
    if (decoder.inputlen > 0) {
        termdecode();
        termsettle();
    }
    return keyswaiting(&decoder);
}

/* Waits up to timeout ms (-1 without end) for input or a signal and
 * decodes what came. The input is left out of the wait only while it is
 * full, and then the key queue holds keys for the program to take. */
void terminput(int timeout)
{
    termbuffered();
    pollfd p[2] = {{terminputfd(), POLLIN, 0}, {wakepipe[0], POLLIN, 0}};
    if (decoder.inputlen == keysinputsize || ended)
        p[0].fd = -1;
    if (poll(p, wakepipe[0] >= 0 ? 2 : 1, timeout) <= 0)
        return;
    if (p[1].revents & POLLIN)
        termwoken();
    if (p[0].revents)
        termread();
    termsettle();
}

/* From a signal handler: the wait returns, and the flag set is acted on.
 * A full pipe already holds a wake, so a failed write loses nothing. */
void termwake(void)
{
    int saved = errno;
    if (wakepipe[1] >= 0) {
        ssize_t ignored = write(wakepipe[1], "", 1);
        (void)ignored;
    }
    errno = saved;
}

/* Copies a terminfo string for the signal path, without its padding. */
void termkeepstring(const char *name)
{
    const char *s = tigetstr(name);
    if (!s || s == (const char *)-1)
        return;
    for (; *s; s++) {
        if (s[0] == '$' && s[1] == '<') {
            const char *close = strchr(s, '>');
            if (close) {
                s = close;
                continue;
            }
        }
        if (leavelen < sizeof leavetext)
            leavetext[leavelen++] = *s;
    }
}

/* ncurses on the terminal the first time the grid is shown, our raw mode
 * on top of ncurses' own: bytes as typed, Ctrl-C and Ctrl-\ as keys,
 * Ctrl-Z still stopping the program. */
int termcurses(void)
{
    if (cursesscreen)
        return 1;
    termrequirefit(ttyfd);
    FILE *out = fdopen(fcntl(ttyfd, F_DUPFD_CLOEXEC, 0), "w");   /* no command inherits them */
    FILE *in = fdopen(fcntl(ttyfd, F_DUPFD_CLOEXEC, 0), "r");
    if (out && in)
        cursesscreen = newterm(nullptr, out, in);
    if (!cursesscreen) {         /* a terminal ncurses does not know: none at all */
        if (out)
            fclose(out);
        if (in)
            fclose(in);
        close(ttyfd);
        ttyfd = -1;
        mousedriverattach(0);
        return 0;
    }
    set_term(cursesscreen);
    typeahead(-1);               /* pending input must not hold a frame back */
    cursesup = 1;
    renderstart();
    leavelen = 0;
    termkeepstring("sgr0");
    termkeepstring("cnorm");
    termkeepstring("rmcup");
    tcgetattr(ttyfd, &rawmode);
    rawmode.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    rawmode.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
    rawmode.c_cc[VMIN] = 1;
    rawmode.c_cc[VTIME] = 0;
    rawmode.c_cc[VINTR] = _POSIX_VDISABLE;
    rawmode.c_cc[VQUIT] = _POSIX_VDISABLE;
    return 1;
}

/* The terminal's size as the kernel has it now, told to ncurses; a new
 * size may have left anything on the terminal, so the next frame draws all. */
void termsize(void)
{
    winsize ws;
    if (ioctl(ttyfd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS)) {
        resizeterm(ws.ws_row, ws.ws_col);
        renderinvalidate();
    }
}

/* Whether descriptor fd writes to the same terminal as the program's own;
 * /dev/tty stands for the controlling terminal, whatever its device. */
int termsame(int fd)
{
    struct stat a, b;
    if (!isatty(fd) || fstat(fd, &a) != 0 || fstat(ttyfd, &b) != 0)
        return 0;
    if (b.st_rdev == makedev(5, 0))
        return tcgetsid(fd) == getsid(0);
    return a.st_rdev == b.st_rdev;
}

/* Text of ours standard output left on the user's screen, on a line of its
 * own (the scan's waiting message at start-up), is wiped as the grid
 * comes: no trace of the program stays there. */
void termwipe(void)
{
    if (!stdoutshown)
        return;
    if (pcmidline)
        termwrite("\r\033[K", 4);
    pcmidline = 0;
}

/* Shows the grid screen: raw mode, the alternate screen (ncurses enters it
 * at its first refresh after endwin), pointer reports on. */
void termenter(void)
{
    if (cursesup && cursesscreen) {
        endwin();                /* a stop put the terminal back behind ncurses */
        cursesup = 0;
    }
    termwipe();
    if (!termcurses())
        return;
    gridup = 1;                  /* from here on a signal must take it all down */
    tcsetattr(ttyfd, TCSANOW, &rawmode);
    def_prog_mode();
    vtfontload(ttyfd);           /* before the size: the console's rows follow the font */
    termsize();
    termwrite(reportingon, sizeof reportingon - 1);
    if (asked == 0)
        termask();               /* learnt while the grid is shown */
    mousedriverreporting(1);
    reportson = 1;
    renderinvalidate();
    titlestart(ttyfd);
    cursesup = 1;
}

/* The user's terminal as it was, in the reverse order of setting up:
 * reports off, the reports still on their way read while raw (keys among
 * them kept), then the line settings and the main screen. */
void termleave(void)
{
    if (!gridup)
        return;
    titlestop(ttyfd);
    vtfontrestore(ttyfd);
    termwrite(reportingoff, sizeof reportingoff - 1);
    mousedriverreporting(0);
    reportson = 0;
    termlearn();
    termask();
    long until = termdeadline();
    for (long left = until - termnow();
         left > 0 && !ended && (answering == answersnone || (long)decoder.answers < asked);
         left = until - termnow()) {
        pollfd p = {ttyfd, POLLIN, 0};
        int r = poll(&p, 1, (int)left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        termread();
    }
    termlearn();
    decoder.held = 0;
    endwin();
    cursesup = 0;
    tcsetattr(ttyfd, TCSANOW, &original);
    gridup = 0;
    if (stdoutshown)
        pcmidline = 0;           /* what went out meanwhile went with the grid's screen */
}

/* Puts the terminal back, then lets the signal do what it does by default;
 * a running command is told first. */
void termfatal(int sig)
{
    jobpasson(sig);
    termrestore();
    signal(sig, SIG_DFL);
    raise(sig);
}

/* Ctrl-Z: the user's terminal back before stopping; after SIGCONT the
 * next wait sets the grid up again and redraws. */
void termstop(int)
{
    int saved = errno;
    termrestore();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    struct sigaction act = {};
    act.sa_handler = termstop;
    sigemptyset(&act.sa_mask);
    sigaction(SIGTSTP, &act, nullptr);
    resumed = 1;
    termwake();
    errno = saved;
}

/* SIGWINCH: the next draw takes the new size and draws everything. */
void termresized(int)
{
    resized = 1;
    termwake();
}

/* SIGCONT, also after a stop the program did not see coming (SIGSTOP). */
void termcontinued(int)
{
    resumed = 1;
    termwake();
}

/* One handler, with nothing blocked beyond its own signal. */
void termhandle(int sig, void (*handler)(int), int flags)
{
    struct sigaction act = {};
    act.sa_handler = handler;
    act.sa_flags = flags;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
}

/* Every ending a signal brings gives the terminal back first; a crash
 * too. Ctrl-Z, resizes and continuing are acted on in the waits. */
void termsignals(void)
{
    static const int fatal[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
    for (int sig : fatal)
        termhandle(sig, termfatal, SA_RESETHAND);
    termhandle(SIGTSTP, termstop, 0);
    termhandle(SIGWINCH, termresized, SA_RESTART);
    termhandle(SIGCONT, termcontinued, SA_RESTART);
}

/* The character set ncursesw needs to draw UTF-8: the user's when it is
 * UTF-8, C.UTF-8's otherwise. Only LC_CTYPE: nothing here formats numbers,
 * times or messages, and loading the other categories costs start-up time. */
void termlocale(void)
{
    setlocale(LC_CTYPE, "");
    if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace

/* A terminal to draw on and read from; anything else means there is none
 * and keys come from standard input. */
void termattach(int fd)
{
    if (fd < 0)
        return;
    if (!isatty(fd)) {
        close(fd);
        return;
    }
    ttyfd = fd;
    fcntl(ttyfd, F_SETFD, FD_CLOEXEC);   /* the terminal is the program's, not its commands' */
    tcgetattr(ttyfd, &original);
    termlocale();
    if (wakepipe[0] < 0 && pipe2(wakepipe, O_CLOEXEC | O_NONBLOCK) < 0)
        wakepipe[0] = wakepipe[1] = -1;
    static int once;
    if (!once++) {
        termsignals();
        atexit(termrestore);
    }
    seenmodesets = vga.modesets;
    rungbells = vga.bells;
    usergeneration = vga.generation;
    stdoutshown = termsame(1);
    mousedriverattach(1);
}

void termdetach(void)
{
    if (ttyfd >= 0) {
        termleave();
        if (cursesscreen)
            delscreen(cursesscreen);
        cursesscreen = nullptr;
        cursesup = 0;
        released = 0;
        close(ttyfd);
        ttyfd = -1;
        mousedriverattach(0);
    }
    keysreset(&decoder);
    ended = 0;
    answering = answersunknown;
    asked = 0;
}

/* /dev/tty, so that standard output may go anywhere. */
void termstart(void)
{
    int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 && isatty(fd))
        termknown(fd);
    termattach(fd);
}

/* The grid taken down with nothing but write, poll, read and tcsetattr,
 * so that signal handlers and the exit service can call it. */
void termrestore(void)
{
    if (ttyfd < 0 || !gridup)
        return;
    int saved = errno;
    titlestop(ttyfd);
    vtfontrestore(ttyfd);
    termwrite(reportingoff, sizeof reportingoff - 1);
    termlearn();
    termask();
    termdrainraw();
    termwrite(leavetext, leavelen);
    tcsetattr(ttyfd, TCSANOW, &original);
    gridup = 0;
    if (stdoutshown)
        pcmidline = 0;
    errno = saved;
}

void termrelease(void)
{
    if (ttyfd < 0)
        return;
    released = 1;
    termbell();
    termleave();
    termusershow();
}

void termreclaim(void)
{
    released = 0;
}

/* At each wait: the screen the adapter asks for (the grid, or the user's
 * own after a mode set or with 25 rows), then what changed on it. */
void termdraw(void)
{
    termwoken();
    if (ttyfd < 0)
        return;
    termbell();
    if (resumed) {               /* whatever the terminal was left as, set it up anew */
        resumed = 0;
        gridup = 0;
        reportson = 0;
        mousedriverreporting(0);
    }
    /* A button held as the grid is to go (the left click that starts a
     * run): the last frame stays, and reports with it, until the release
     * has come, so that a wait for the release can end. */
    if (gridup && reportson && mousedriverbuttons() &&
        (vga.modesets != seenmodesets || !adaptergridshown()))
        return;
    /* A mode set clears the screen: a line of ours still on the user's
     * screen goes with it, even when the grid never came up in between. */
    if (vga.modesets != seenmodesets) {
        seenmodesets = vga.modesets;
        termleave();
        termwipe();
    }
    if (released)
        return;
    if (!adaptergridshown()) {
        termleave();
        return;
    }
    if (!gridup)
        termenter();
    else if (resized)
        termsize();
    resized = 0;
    if (gridup) {
        renderframe();
        titleframe(ttyfd);
    }
}

/* The event loop asks this on every pass: it blocks until something comes
 * (briefly while a button is held, so the held button repeats). Without a
 * terminal there is no pointer, and the wait is for piped keys alone. */
int doskeywaiting(void)
{
    termdraw();
    if (termbuffered() || ended)
        return 1;
    int timeout = ttyfd < 0                ? -1
                  : mousedriverunread()    ? 0
                  : mousedriverplaced(0)   ? 0
                  : mousedriverbuttons()   ? termheldwait
                                           : -1;
    terminput(timeout);
    if (keyswaiting(&decoder) || ended)
        return 1;
    mousedriverplaced(1);        /* this pass without a key looks at the pointer */
    return 0;
}

/* The waits for released buttons spin on the driver's status: while a
 * button is held, each status read also looks, briefly, at the terminal,
 * so the release can arrive and the spin does not burn the processor. */
void termpump(void)
{
    termdraw();
    terminput(ttyfd < 0 ? 0 : termheldwait);
}

/* Blocks until a key; at the end of input every key is Escape. */
int doskeyread(void)
{
    termdraw();
    while (!termbuffered() && !ended) {
        terminput(-1);
        termdraw();
    }
    return keyswaiting(&decoder) ? keysread(&decoder) : 27;
}

/* Sleeps while keys and pointer reports keep being collected. */
void doswait(unsigned ms)
{
    termdraw();
    if (ttyfd < 0) {
        timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
        while (nanosleep(&t, &t) < 0 && errno == EINTR)
            ;
        return;
    }
    long until = termnow() + ms;
    for (long left = ms; left > 0; left = until - termnow())
        terminput((int)left);
}
