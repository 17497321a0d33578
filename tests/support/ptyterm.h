/* A pseudo-terminal with a small model of the terminal on its far side:
 * what the host terminal writes, read back cell by cell, for the tests. */
#ifndef TESTS_PTYTERM_H
#define TESTS_PTYTERM_H

#include "machine/host/term.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/* One cell of the modelled terminal; colours -1 are the terminal's default. */
struct termcell {
    std::string ch = " ";
    int fg = -1, bg = -1;
    bool bold = false, blink = false, underline = false, reverse = false;
};

/* Enough of an xterm to follow what ncurses sends: cursor motion, erasing,
 * repeats, colours and attributes, the alternate screen, the window title
 * and its stack. */
struct termmodel {
    int rows, cols;
    std::vector<std::vector<termcell>> grid, saved;
    int r = 0, c = 0;
    int top = 0, bottom;                 /* the scrolling region */
    /* wrapnext is set once the last column is written: the cursor stays there, and the next
       character goes to the next row first. In 80 columns the 80th character leaves c at 79, and
       the 81st lands in column 0 one row down. */
    bool wrapnext = false, alternate = false;
    termcell pen;
    std::string last = " ";
    /* Row and column are 0-based, so -1 matches no cell and nothing is kept until a test sets
       them. */
    int watchrow = -1, watchcolumn = -1;             /* a cell whose colours are kept */
    std::vector<std::pair<int, int>> watched;         /* each change of them, in order */
    std::string title;
    std::vector<std::string> titles;     /* pushed by CSI 22 t, popped by CSI 23 t */

    termmodel(int rows_, int cols_) : rows(rows_), cols(cols_), bottom(rows_ - 1) { clear(); }

    void clear() { grid.assign(rows, std::vector<termcell>(cols)); }

    void resize(int rows_, int cols_)
    {
        rows = rows_;
        cols = cols_;
        top = 0;
        bottom = rows - 1;
        /* Rows are added or dropped at the bottom, and added ones come empty, so the loop after
           this has to give every row its width. */
        grid.resize(rows);
        for (auto &row : grid)
            row.resize(cols);
        r = std::min(r, rows - 1);
        c = std::min(c, cols - 1);
    }

    termcell blank() const
    {
        /* An erased cell takes the pen's background but none of its other attributes, as on
           terminals with background colour erase. */
        termcell b;
        b.bg = pen.bg;
        return b;
    }

    void clamp()
    {
        /* Moves from csi() may overshoot: CSI 999 C ends in the last column. The pending wrap is
           dropped as well, or the character after a move would jump to the next row. */
        r = std::max(0, std::min(r, rows - 1));
        c = std::max(0, std::min(c, cols - 1));
        wrapnext = false;
    }

    void linefeed()
    {
        if (r + 1 < rows) {
            r++;
            return;
        }
        grid.erase(grid.begin());
        grid.push_back(std::vector<termcell>(cols));
    }

    void print(const std::string &ch)
    {
        if (wrapnext) {
            c = 0;
            linefeed();
            wrapnext = false;
        }
        termcell k = pen;
        k.ch = ch;
        std::pair<int, int> colours(k.fg, k.bg);
        /* A colour pair is kept only when it differs from the last one kept, so redrawing the cell
           in the same colours adds nothing. Erasing the cell does not pass here and is not
           recorded. */
        if (r == watchrow && c == watchcolumn && (watched.empty() || watched.back() != colours))
            watched.push_back(colours);
        grid[r][c] = k;
        last = ch;
        if (c == cols - 1)
            wrapnext = true;
        else
            c++;
    }

    void sgr(const std::vector<int> &p)
    {
        if (p.empty()) {
            pen = termcell();
            return;
        }
        /* the attributes: the code that sets each and the one that clears it */
        static const struct {
            int on, off;
            bool termcell::*flag;
        } flags[] = {{1, 22, &termcell::bold}, {4, 24, &termcell::underline},
                     {5, 25, &termcell::blink}, {7, 27, &termcell::reverse}};
        for (size_t i = 0; i < p.size(); i++) {
            int n = p[i];
            bool isflag = false;
            for (const auto &f : flags)
                if (n == f.on || n == f.off) {
                    pen.*f.flag = n == f.on;
                    isflag = true;
                }
            if (isflag)
                continue;
            /* Colours become palette numbers: 31 gives 1, and the bright 91 gives 91 - 90 + 8 = 9. */
            if (n == 0)
                pen = termcell();
            else if (n >= 30 && n <= 37)
                pen.fg = n - 30;
            else if (n == 39)
                pen.fg = -1;
            else if (n >= 40 && n <= 47)
                pen.bg = n - 40;
            else if (n == 49)
                pen.bg = -1;
            else if (n >= 90 && n <= 97)
                pen.fg = n - 90 + 8;
            else if (n >= 100 && n <= 107)
                pen.bg = n - 100 + 8;
            else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (n == 38 ? pen.fg : pen.bg) = p[i + 2];
                /* The 5 and the colour number are used up here. Left in, 38;5;4 would go on to
                   turn on blinking and underline as well as colour 4. */
                i += 2;
            }
        }
    }

    /* Lines of the scrolling region up by n (down when n is negative). */
    void scroll(int n)
    {
        /* Erasing the top row first moves the rows under it up by one, so inserting at bottom puts
           the blank row in the region's last place, and the rows below the region end where they
           were. */
        for (; n > 0; n--) {
            grid.erase(grid.begin() + top);
            grid.insert(grid.begin() + bottom, std::vector<termcell>(cols, blank()));
        }
        for (; n < 0; n++) {
            grid.erase(grid.begin() + bottom);
            grid.insert(grid.begin() + top, std::vector<termcell>(cols, blank()));
        }
    }

    void erase(int row, int from, int to)
    {
        for (int k = from; k < to && k < cols; k++)
            grid[row][k] = blank();
    }

    void csi(const std::string &params, char final)
    {
        bool priv = !params.empty() && params[0] == '?';
        std::vector<int> p;
        std::string num;
        /* An empty place counts as 0, so that the others keep their position: ";5" gives 0 and 5,
           "5;" gives 5 and 0. An empty string gives no numbers at all. */
        for (char ch : priv ? params.substr(1) : params) {
            if (ch == ';') {
                p.push_back(num.empty() ? 0 : std::stoi(num));
                num.clear();
            } else {
                num += ch;
            }
        }
        if (!num.empty() || !p.empty())
            p.push_back(num.empty() ? 0 : std::stoi(num));
        /* For counts and places, missing and 0 both mean 1. The cases where 0 has a meaning of its
           own, J, K and m, read p instead. */
        int n = p.empty() || p[0] == 0 ? 1 : p[0];
        if (priv) {
            if ((final == 'h' || final == 'l') && !p.empty() && p[0] == 1049) {
                bool on = final == 'h';
                /* Turning the mode on twice must not save the alternate screen over the main one,
                   so only a change is acted on. */
                if (on != alternate) {
                    if (on) {
                        saved = grid;
                        clear();
                    } else {
                        grid = saved;
                    }
                    alternate = on;
                }
            }
            return;
        }
        switch (final) {
        case 'H': case 'f':
            r = (p.size() > 0 && p[0] ? p[0] : 1) - 1;
            c = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
            clamp();
            break;
        case 'A': r -= n; clamp(); break;
        case 'B': r += n; clamp(); break;
        case 'C': c += n; clamp(); break;
        case 'D': c -= n; clamp(); break;
        case 'G': case '`': c = n - 1; clamp(); break;
        case 'd': r = n - 1; clamp(); break;
        case 'J': {
            int mode = p.empty() ? 0 : p[0];
            if (mode == 2 || mode == 3) {
                for (int k = 0; k < rows; k++)
                    erase(k, 0, cols);
            } else if (mode == 0) {
                erase(r, c, cols);
                for (int k = r + 1; k < rows; k++)
                    erase(k, 0, cols);
            }
            break;
        }
        case 'K': {
            int mode = p.empty() ? 0 : p[0];
            erase(r, mode == 0 ? c : 0, mode == 1 ? c + 1 : cols);
            break;
        }
        case 'X': erase(r, c, c + n); break;
        case 'b': for (int k = 0; k < n; k++) print(last); break;
        case 'P':
            for (int k = 0; k < n; k++) {
                grid[r].erase(grid[r].begin() + c);
                grid[r].push_back(blank());
            }
            break;
        case '@':
            for (int k = 0; k < n; k++) {
                grid[r].insert(grid[r].begin() + c, blank());
                grid[r].pop_back();
            }
            break;
        case 'm': sgr(p); break;
        case 'r':
            /* CSI 5;20 r gives top 4 and bottom 19; without numbers the region is the whole
               screen. Setting it also sends the cursor home. */
            top = p.size() > 0 && p[0] ? p[0] - 1 : 0;
            bottom = p.size() > 1 && p[1] ? p[1] - 1 : rows - 1;
            r = c = 0;
            wrapnext = false;
            break;
        case 'S': scroll(n); break;
        case 't':
            if (!p.empty() && p[0] == 22) {
                titles.push_back(title);
            } else if (!p.empty() && p[0] == 23 && !titles.empty()) {
                title = titles.back();
                titles.pop_back();
            }
            break;
        case 'T': scroll(-n); break;
        default: break;          /* modes, scroll regions, reports */
        }
    }

    /* An operating system command: 0 and 2 set the window title. */
    void osc(const std::string &body)
    {
        size_t semi = body.find(';');
        std::string kind = body.substr(0, semi);
        if (semi != std::string::npos && (kind == "0" || kind == "2"))
            title = body.substr(semi + 1);
    }

    void feed(const std::string &s)
    {
        /* No unfinished sequence is carried over to the next call, so s should end on a whole one;
           output() passes everything up to its marker at once. */
        for (size_t i = 0; i < s.size();) {
            unsigned char b = s[i];
            if (b == 0x1b && i + 1 < s.size()) {
                char k = s[i + 1];
                if (k == '[') {
                    size_t j = i + 2;
                    while (j < s.size() && (unsigned char)s[j] >= 0x20 && (unsigned char)s[j] <= 0x3f)
                        j++;
                    if (j < s.size())
                        csi(s.substr(i + 2, j - i - 2), s[j]);
                    i = j + 1;
                } else if (k == ']') {
                    size_t j = s.find('\a', i);
                    osc(s.substr(i + 2, j == std::string::npos ? std::string::npos : j - i - 2));
                    i = j == std::string::npos ? s.size() : j + 1;
                } else if (k == '(' || k == ')') {
                    /* ESC ( and ESC ) choose a character set with one more byte, as in ESC ( B,
                       which would otherwise be printed as text. */
                    i += 3;
                } else if (k == 'M') {
                    if (r > 0)
                        r--;
                    i += 2;
                } else {
                    i += 2;
                }
            } else if (b == '\r') {
                c = 0;
                wrapnext = false;
                i++;
            } else if (b == '\n') {
                linefeed();
                wrapnext = false;
                i++;
            } else if (b == '\b') {
                c = std::max(0, c - 1);
                wrapnext = false;
                i++;
            } else if (b == '\t') {
                /* Tab stops are every 8 columns: from 3 to 8, from 8 to 16, and no further than
                   the last column. */
                c = std::min(cols - 1, (c / 8 + 1) * 8);
                i++;
            } else if (b < 0x20) {
                i++;
            } else {
                /* The first byte tells the length of a UTF-8 character: 0xE2 starts one of 3
                   bytes, which goes into a single cell. */
                size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                print(s.substr(i, len));
                i += len;
            }
        }
    }

    std::string text(int row) const
    {
        std::string t;
        for (const termcell &k : grid[row])
            t += k.ch;
        return t;
    }
};

/* output() writes this after the terminal's own bytes to find where they end. It has no newline,
   which the pseudo-terminal could turn into a carriage return and newline, so it comes out as it
   was written. */
const char marker[] = "\x01<end of output>\x01";

/* A pseudo-terminal with a model of the terminal on its far side; the
 * terminal under test is attached to its near side. The far side is read
 * all the time, as a terminal does, so that a frame larger than the
 * pseudo-terminal's buffer never blocks the writer. */
struct ptyterm {
    int master = -1, near = -1;
    termmodel screen;
    std::string all;                     /* every byte written to the terminal */
    /* Guards unread, the one string that both the reader and the test's thread change. */
    std::mutex lock;
    std::condition_variable arrived;
    std::string unread;                  /* read from the far side, not yet asked for */
    std::atomic<bool> stopping{false};
    std::thread reader;

    ptyterm(int rows, int cols, const char *term) : screen(rows, cols)
    {
        setenv("TERM", term, 1);
        /* ncurses lets LINES and COLUMNS override the size the terminal reports, so they would
           hide the one set in ws. */
        unsetenv("LINES");
        unsetenv("COLUMNS");
        winsize ws = {(unsigned short)rows, (unsigned short)cols, 0, 0};
        int slave;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        near = dup(slave);
        termattach(slave);
        reader = std::thread([this] { readfar(); });
    }

    ~ptyterm()
    {
        /* The answer is sent first so that it is waiting when termdetach() runs. The reader still
           drains the far side during that call, and it is joined before the descriptors close, so
           it never polls a closed one. */
        answer();
        termdetach();
        stopping = true;
        reader.join();
        close(near);
        close(master);
    }

    /* The reading side: signals stay with the test's own thread. */
    void readfar()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        char buf[4096];
        while (!stopping) {
            /* The wait ends after about 20 ms, so that stopping is noticed even when nothing
               arrives. */
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            ssize_t n = read(master, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            /* Taken only after the read, so that output() is not kept out while the reader waits
               for bytes. */
            std::lock_guard<std::mutex> hold(lock);
            unread.append(buf, (size_t)n);
            arrived.notify_all();
        }
    }

    /* What the terminal wrote since last asked, fed to the model. */
    std::string output()
    {
        /* Bytes come out of the pseudo-terminal in the order they went in, so once the marker
           arrives, everything written before it has too. */
        EXPECT_EQ(write(near, marker, sizeof marker - 1), (ssize_t)(sizeof marker - 1));
        std::unique_lock<std::mutex> hold(lock);
        if (!arrived.wait_for(hold, std::chrono::seconds(5),
                              [this] { return unread.find(marker) != std::string::npos; }))
            ADD_FAILURE() << "the terminal's output never ended";
        /* With abc, the marker and de in unread, got is abc and de stays for the next call. After
           a timeout end is npos, and all that came is taken. */
        size_t end = unread.find(marker);
        std::string got = unread.substr(0, end);
        unread.erase(0, end == std::string::npos ? end : end + sizeof marker - 1);
        screen.feed(got);
        all += got;
        return got;
    }

    /* Bytes as the terminal sends them: keys, reports, answers. */
    void type(const std::string &s)
    {
        EXPECT_EQ(write(master, s.data(), s.size()), (ssize_t)s.size());
    }

    /* The terminal's answer to the status request made when the grid goes. */
    void answer() { type("\x1b[0n"); }

    termios settings()
    {
        termios t;
        /* Settings belong to the terminal, not to one descriptor, so near shows what was changed
           through slave. */
        tcgetattr(near, &t);
        return t;
    }
};

#endif
