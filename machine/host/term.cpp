/* The terminal under the software PC: the grid screen on /dev/tty, raw
 * input into the key queue and the mouse driver, waiting, and every way out. */
#include "machine/host/term.h"

#include "machine/host/command.h"
#include "machine/host/keys.h"
#include "machine/host/pc.h"
#include "machine/host/render.h"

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

/* What the terminal shows of ours: nothing, since there is none; the
 * user's own screen; the grid; or the user's screen while a command holds
 * the terminal. */
enum term_mode { termnone, termuser, termgrid, termreleased };

/* Everything known of the terminal attached; detaching forgets it whole.
 * The signal path reads fd, original, leavetext, stdoutshown and the
 * decoder's answers; it sets mode, answering and asked, which are of a
 * type a handler may change, and firstasked when it asks the first time. */
struct term_tty {
    int fd = -1;                 /* the terminal, -1 when there is none */
    volatile sig_atomic_t mode = termnone;   /* a term_mode */
    termios original;            /* the user's settings, put back at every way out */
    termios rawmode;             /* ours while the grid is shown */
    SCREEN *screen;              /* ncurses, made the first time the grid is shown */
    int cursesup;                /* ncurses is between a refresh and endwin */
    int reportson;               /* pointer reports go to the driver */
    uint32_t seenmodesets;       /* the adapter's mode sets already acted on */
    uint32_t rungbells;          /* the adapter's bells already rung */
    uint32_t usergeneration;     /* the adapter as last shown on the main screen */
    int stdoutshown;             /* standard output is this terminal */
    char leavetext[termleavesize];   /* attributes off, cursor shown, main screen */
    size_t leavelen;
    keys_decoder decoder;
    int ended;                   /* input is at its end: every key is Escape */
    volatile sig_atomic_t answering = answersunknown;
    volatile sig_atomic_t asked; /* status requests sent to this terminal */
    long firstasked;             /* when the first was sent, on termnow's clock */
};
term_tty tty;

/* What the signal handlers set, for the waits to act on; the pipe they
 * wake a wait through outlives any one terminal. */
int wakepipe[2] = {-1, -1};
volatile sig_atomic_t resized, resumed;

/* A fixed text to the terminal, as a signal handler may write it. */
void termwrite(const char *s, size_t n)
{
    pcwrite(tty.fd, s, n);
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
    if (tty.decoder.answers > 0)
        tty.answering = answersgiven;
    else if (tty.answering == answersunknown && tty.asked > 0 &&
             termnow() - tty.firstasked >= termanswerwait)
        tty.answering = answersnone;
}

/* Asks for the terminal's status, unless it is known not to answer. */
void termask(void)
{
    if (tty.answering == answersnone)
        return;
    if (tty.asked == 0)
        tty.firstasked = termnow();
    tty.asked = tty.asked + 1;
    termwrite(statusrequest, sizeof statusrequest - 1);
}

/* Until when to read the terminal at leaving: for the answers asked for
 * (every report sent before them comes first), or only for the reports
 * on their way from a terminal that never answers. */
long termdeadline(void)
{
    if (tty.answering == answersnone)
        return termnow() + termquietwait;
    if (tty.answering == answersunknown)
        return tty.firstasked + termanswerwait;
    return termnow() + termanswerwait;
}

/* Reads the terminal until the status answers still owed have come, or
 * the wait runs out; what came is thrown away. For signal handlers: only
 * poll, read and the clock. */
void termdrainraw(void)
{
    char buf[keysinputsize];
    size_t matched = 0, want = sizeof statusanswer - 1;
    long owed = tty.answering == answersnone ? 0 : tty.asked - (long)tty.decoder.answers;
    long until = termdeadline();
    for (long left = until - termnow(); left > 0; left = until - termnow()) {
        pollfd p = {tty.fd, POLLIN, 0};
        if (poll(&p, 1, (int)left) <= 0)
            return;
        ssize_t n = read(tty.fd, buf, sizeof buf);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; i++) {
            /* a mismatch starts over, on this byte when it is an ESC */
            matched = buf[i] == statusanswer[matched] ? matched + 1 : buf[i] == '\033';
            if (matched < want)
                continue;
            matched = 0;
            if (--owed <= 0 && tty.answering != answersnone)
                return;
        }
    }
}

/* The bells the adapter was asked for since the last look ring the
 * terminal's, on whichever screen it shows; BEL moves nothing there. */
void termbell(void)
{
    if (vga.bells == tty.rungbells)
        return;
    tty.rungbells = vga.bells;
    termwrite("\a", 1);
}

/* Before a command writes to the user's screen: what the adapter shows in
 * the user's mode, when it changed since last shown there (the mode set's
 * clear and the run's name line), so the command's output follows it as
 * on a PC. The command then starts where the adapter's cursor stands. */
void termusershow(void)
{
    if (adaptergridshown() || vga.generation == tty.usergeneration)
        return;
    tty.usergeneration = vga.generation;
    winsize ws;
    if (ioctl(tty.fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
        ws.ws_row = 24;          /* a terminal that tells no size: the usual one */
        ws.ws_col = 80;
    }
    renderuserscreen(tty.fd, ws.ws_row, ws.ws_col);
    pcmidline = 0;
}

/* Pointer reports go to the driver at the place of the screen the
 * terminal's cell shows; reports that come while the grid is not shown
 * (drained at leaving) are dropped. */
void termforward(void)
{
    keys_event e;
    while (keysevent(&tty.decoder, &e))
        if (tty.reportson)
            mousedriverevent(e.column + renderwindow.left, e.row + renderwindow.top, e.buttons);
}

/* Decodes what has been read, handing reports on as the queue fills. */
void termdecode(void)
{
    for (;;) {
        keysdecode(&tty.decoder);
        if (tty.decoder.eventlen == 0)
            return;
        termforward();
    }
}

/* Keys come from the terminal, or from standard input when there is none. */
int terminputfd(void)
{
    return tty.fd >= 0 ? tty.fd : 0;
}

/* Whether the terminal has been hung up (closed), not merely given an
 * end-of-line Ctrl-D in its cooked mode. */
int termhungup(void)
{
    pollfd p = {tty.fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

/* One read of what the input has; its end (a closed terminal, the end of
 * piped keys) makes every later key Escape, so the program can leave. */
void termread(void)
{
    uint8_t buf[keysinputsize];
    size_t room = keysinputsize - tty.decoder.inputlen;
    if (room == 0)
        return;
    ssize_t n = read(terminputfd(), buf, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n == 0 && tty.fd >= 0 && tty.mode != termgrid && !termhungup())
        return;
    if (n <= 0) {
        tty.ended = 1;
        return;
    }
    keysput(&tty.decoder, buf, (size_t)n);
    termdecode();
}

/* Empties the wake pipe: the flags the handlers set are about to be
 * acted on, so their wakes must not end a later wait for nothing. */
void termdrainwake(void)
{
    char drop[16];
    while (wakepipe[0] >= 0 && read(wakepipe[0], drop, sizeof drop) > 0)
        ;
}

/* An unfinished sequence gets the short wait that tells a lone Escape
 * from the start of a key's sequence. */
void termsettle(void)
{
    while (tty.decoder.incomplete && !tty.ended) {
        pollfd q = {terminputfd(), POLLIN, 0};
        int r = poll(&q, 1, keysescapewait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            keysexpire(&tty.decoder);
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
    if (tty.decoder.inputlen > 0) {
        termdecode();
        termsettle();
    }
    return keyswaiting(&tty.decoder);
}

/* Waits up to timeout ms (-1 without end) for input or a signal and
 * decodes what came. The input is left out of the wait only while it is
 * full, and then the key queue holds keys for the program to take. */
void terminput(int timeout)
{
    termbuffered();
    pollfd p[2] = {{terminputfd(), POLLIN, 0}, {wakepipe[0], POLLIN, 0}};
    if (tty.decoder.inputlen == keysinputsize || tty.ended)
        p[0].fd = -1;
    if (poll(p, wakepipe[0] >= 0 ? 2 : 1, timeout) <= 0)
        return;
    if (p[1].revents & POLLIN)
        termdrainwake();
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
        if (tty.leavelen < sizeof tty.leavetext)
            tty.leavetext[tty.leavelen++] = *s;
    }
}

/* ncurses on the terminal the first time the grid is shown, our raw mode
 * on top of ncurses' own: bytes as typed, Ctrl-C and Ctrl-\ as keys,
 * Ctrl-Z still stopping the program. */
int termcurses(void)
{
    if (tty.screen)
        return 1;
    termrequirefit(tty.fd);
    FILE *out = fdopen(fcntl(tty.fd, F_DUPFD_CLOEXEC, 0), "w");   /* no command inherits them */
    FILE *in = fdopen(fcntl(tty.fd, F_DUPFD_CLOEXEC, 0), "r");
    if (out && in)
        tty.screen = newterm(nullptr, out, in);
    if (!tty.screen) {           /* a terminal ncurses does not know: none at all */
        if (out)
            fclose(out);
        if (in)
            fclose(in);
        close(tty.fd);
        tty.fd = -1;
        tty.mode = termnone;
        mousedriverattach(0);
        return 0;
    }
    set_term(tty.screen);
    typeahead(-1);               /* pending input must not hold a frame back */
    tty.cursesup = 1;
    renderstart();
    tty.leavelen = 0;
    termkeepstring("sgr0");
    termkeepstring("cnorm");
    termkeepstring("rmcup");
    tcgetattr(tty.fd, &tty.rawmode);
    tty.rawmode.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    tty.rawmode.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
    tty.rawmode.c_cc[VMIN] = 1;
    tty.rawmode.c_cc[VTIME] = 0;
    tty.rawmode.c_cc[VINTR] = _POSIX_VDISABLE;
    tty.rawmode.c_cc[VQUIT] = _POSIX_VDISABLE;
    return 1;
}

/* The terminal's size as the kernel has it now, told to ncurses; a new
 * size may have left anything on the terminal, so the next frame draws all. */
void termsize(void)
{
    winsize ws;
    if (ioctl(tty.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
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
    if (!isatty(fd) || fstat(fd, &a) != 0 || fstat(tty.fd, &b) != 0)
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
    if (!tty.stdoutshown)
        return;
    if (pcmidline)
        termwrite("\r\033[K", 4);
    pcmidline = 0;
}

/* Shows the grid screen: raw mode, the alternate screen (ncurses enters it
 * at its first refresh after endwin), pointer reports on. */
void termenter(void)
{
    if (tty.cursesup && tty.screen) {
        endwin();                /* a stop put the terminal back behind ncurses */
        tty.cursesup = 0;
    }
    termwipe();
    if (!termcurses())
        return;
    tty.mode = termgrid;         /* from here on a signal must take it all down */
    tcsetattr(tty.fd, TCSANOW, &tty.rawmode);
    def_prog_mode();
    vtfontload(tty.fd);           /* before the size: the console's rows follow the font */
    termsize();
    termwrite(reportingon, sizeof reportingon - 1);
    if (tty.asked == 0)
        termask();               /* learnt while the grid is shown */
    mousedriverreporting(1);
    tty.reportson = 1;
    renderinvalidate();
    titlestart(tty.fd);
    tty.cursesup = 1;
}

/* The user's terminal as it was, in the reverse order of setting up:
 * reports off, the reports still on their way read while raw (keys among
 * them kept), then the line settings and the main screen. */
void termleave(void)
{
    if (tty.mode != termgrid)
        return;
    titlestop(tty.fd);
    vtfontrestore(tty.fd);
    termwrite(reportingoff, sizeof reportingoff - 1);
    mousedriverreporting(0);
    tty.reportson = 0;
    termlearn();
    termask();
    long until = termdeadline();
    for (long left = until - termnow();
         left > 0 && !tty.ended &&
         (tty.answering == answersnone || (long)tty.decoder.answers < tty.asked);
         left = until - termnow()) {
        pollfd p = {tty.fd, POLLIN, 0};
        int r = poll(&p, 1, (int)left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        termread();
    }
    termlearn();
    tty.decoder.held = 0;
    endwin();
    tty.cursesup = 0;
    tcsetattr(tty.fd, TCSANOW, &tty.original);
    tty.mode = termuser;
    if (tty.stdoutshown)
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
    tty.fd = fd;
    tty.mode = termuser;
    fcntl(tty.fd, F_SETFD, FD_CLOEXEC);   /* the terminal is the program's, not its commands' */
    tcgetattr(tty.fd, &tty.original);
    termlocale();
    if (wakepipe[0] < 0 && pipe2(wakepipe, O_CLOEXEC | O_NONBLOCK) < 0)
        wakepipe[0] = wakepipe[1] = -1;
    static int once;
    if (!once++) {
        termsignals();
        atexit(termrestore);
    }
    tty.seenmodesets = vga.modesets;
    tty.rungbells = vga.bells;
    tty.usergeneration = vga.generation;
    tty.stdoutshown = termsame(1);
    mousedriverattach(1);
}

/* The terminal given back, and all that was known of it forgotten. */
void termdetach(void)
{
    if (tty.fd >= 0) {
        termleave();
        if (tty.screen)
            delscreen(tty.screen);
        close(tty.fd);
        mousedriverattach(0);
    }
    tty = term_tty{};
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
    if (tty.fd < 0 || tty.mode != termgrid)
        return;
    int saved = errno;
    titlestop(tty.fd);
    vtfontrestore(tty.fd);
    termwrite(reportingoff, sizeof reportingoff - 1);
    termlearn();
    termask();
    termdrainraw();
    termwrite(tty.leavetext, tty.leavelen);
    tcsetattr(tty.fd, TCSANOW, &tty.original);
    tty.mode = termuser;
    if (tty.stdoutshown)
        pcmidline = 0;
    errno = saved;
}

void termrelease(void)
{
    if (tty.fd < 0)
        return;
    termbell();
    termleave();
    tty.mode = termreleased;
    termusershow();
}

void termreclaim(void)
{
    if (tty.mode == termreleased)
        tty.mode = termuser;
}

/* At each wait: the screen the adapter asks for (the grid, or the user's
 * own after a mode set or with 25 rows), then what changed on it. */
void termdraw(void)
{
    termdrainwake();
    if (tty.fd < 0)
        return;
    termbell();
    if (resumed) {               /* whatever the terminal was left as, set it up anew */
        resumed = 0;
        if (tty.mode == termgrid)
            tty.mode = termuser;
        tty.reportson = 0;
        mousedriverreporting(0);
    }
    /* A button held as the grid is to go (the left click that starts a
     * run): the last frame stays, and reports with it, until the release
     * has come, so that a wait for the release can end. */
    if (tty.mode == termgrid && tty.reportson && mousedriverbuttons() &&
        (vga.modesets != tty.seenmodesets || !adaptergridshown()))
        return;
    /* A mode set clears the screen: a line of ours still on the user's
     * screen goes with it, even when the grid never came up in between. */
    if (vga.modesets != tty.seenmodesets) {
        tty.seenmodesets = vga.modesets;
        termleave();
        termwipe();
    }
    if (tty.mode == termreleased)
        return;
    if (!adaptergridshown()) {
        termleave();
        return;
    }
    if (tty.mode != termgrid)
        termenter();
    else if (resized)
        termsize();
    resized = 0;
    if (tty.mode == termgrid) {
        renderframe();
        titleframe(tty.fd);
    }
}

/* The event loop asks this on every pass: it blocks until something comes
 * (briefly while a button is held, so the held button repeats). Without a
 * terminal there is no pointer, and the wait is for piped keys alone. */
int doskeywaiting(void)
{
    termdraw();
    if (termbuffered() || tty.ended)
        return 1;
    int timeout = tty.fd < 0                ? -1
                  : mousedriverunread()    ? 0
                  : mousedriverplaced(0)   ? 0
                  : mousedriverbuttons()   ? termheldwait
                                           : -1;
    terminput(timeout);
    if (keyswaiting(&tty.decoder) || tty.ended)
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
    terminput(tty.fd < 0 ? 0 : termheldwait);
}

/* Blocks until a key; at the end of input every key is Escape. */
int doskeyread(void)
{
    termdraw();
    while (!termbuffered() && !tty.ended) {
        terminput(-1);
        termdraw();
    }
    return keyswaiting(&tty.decoder) ? keysread(&tty.decoder) : 27;
}

/* Sleeps while keys and pointer reports keep being collected. */
void doswait(unsigned ms)
{
    termdraw();
    if (tty.fd < 0) {
        timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
        while (nanosleep(&t, &t) < 0 && errno == EINTR)
            ;
        return;
    }
    long until = termnow() + ms;
    for (long left = ms; left > 0; left = until - termnow())
        terminput((int)left);
}
