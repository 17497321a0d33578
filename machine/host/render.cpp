/* The renderer: the adapter's video memory drawn with ncursesw, only the
 * cells that changed, in a window that follows the cursor on small terminals;
 * and the user's mode, drawn once on the main screen before a command. */
#include "machine/host/cp437.h"
#include "machine/host/pc.h"
#include "machine/host/render.h"
#include "machine/host/term.h"

#include <curses.h>
#include <stdio.h>

#include <string>

render_window renderwindow;

namespace {

/* How the terminal shows sixteen colours: its own bright eight, bold for
 * the bright foregrounds over eight colours, or no colour at all. */
enum render_palette { palettesixteen, paletteeight, palettemono };

enum {
    dosblink = 0x80,             /* attribute bit 7 */
    sixteenpairs = 16 * 8,       /* every foreground over every background */
    eightpairs = 8 * 8,
    rendernamereach = 12,        /* an 8.3 name: the cursor stands just after it */
};

/* DOS colour numbers (black, blue, green, cyan, red, magenta, brown, light
 * grey) in the terminal's numbering of the same colours. */
const short dostocurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                              COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

render_palette palette;
uint16_t shown[vgamaxrows][vgacolumns];  /* the cell each terminal cell shows */
int full = 1;                            /* shown[] means nothing: draw all */
uint32_t drawngeneration;                /* the adapter's generation last drawn */

/* Terminal colour of DOS colour c (0..15) on a sixteen-colour terminal. */
short rendercolour(int c)
{
    return (short)(dostocurses[c & 7] + (c & 8));
}

/* The pair of a foreground over a background. Over eight colours 64 pairs
 * are all there are, pair 0 among them: light grey on black takes it, the
 * bright foregrounds share their dark colour's pair. */
short renderpair(int fg, int bg)
{
    if (palette == palettesixteen)
        return (short)(1 + bg * 16 + fg);
    return (short)(bg * 8 + ((fg & 7) ^ 7));
}

/* The glyph and look of one cell of video memory. */
void rendercell(int row, int column, uint16_t cell)
{
    int attr = cell >> 8, fg = attr & 15, bg = attr >> 4 & 7;
    attr_t look = attr & dosblink ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (palette == palettemono) {
        int mono = rendermonolook(attr);
        look |= (mono & monoreverse ? A_REVERSE : 0) | (mono & monobold ? A_BOLD : 0);
    } else {
        pair = renderpair(fg, bg);
    }
    if (palette == paletteeight && (fg & 8))
        look |= A_BOLD;
    wchar_t text[2] = {(wchar_t)vtglyph((uint8_t)cell), 0};
    cchar_t cc;
    setcchar(&cc, text, look, pair, nullptr);
    mvadd_wch(row, column, &cc);
}

/* The window along one axis: moved only as far as keeps the cursor in it,
 * and the reach cells before it as far as the size allows. */
int renderfollow(int start, int size, int total, int cursor, int reach)
{
    if (cursor >= total)
        cursor = total - 1;
    int first = cursor - reach < 0 ? 0 : cursor - reach;
    if (first < start)
        start = first;
    if (cursor >= start + size)
        start = cursor - size + 1;
    if (start > total - size)
        start = total - size;
    return start < 0 ? 0 : start;
}

/* The terminal's cursor where the adapter's is, when it is shown and in
 * the window (bit 5 of the start line hides it, as on a VGA). */
void rendercursor(void)
{
    int row = vga.currow - renderwindow.top, column = vga.curcol - renderwindow.left;
    int visible = !(vga.cursorstart & 0x20) && row >= 0 && row < renderwindow.rows &&
                  column >= 0 && column < renderwindow.columns;
    curs_set(visible);
    if (visible)
        move(row, column);
}

} // namespace

void renderstart(void)
{
    palette = palettemono;
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS > sixteenpairs) {
            palette = palettesixteen;
            for (int bg = 0; bg < 8; bg++)
                for (int fg = 0; fg < 16; fg++)
                    init_pair(renderpair(fg, bg), rendercolour(fg), rendercolour(bg));
        } else if (COLOR_PAIRS >= eightpairs) {
            palette = paletteeight;
            for (int bg = 0; bg < 8; bg++)
                for (int fg = 0; fg < 8; fg++)
                    if (renderpair(fg, bg) != 0)
                        init_pair(renderpair(fg, bg), dostocurses[fg], dostocurses[bg]);
        }
    }
    renderinvalidate();
}

void renderinvalidate(void)
{
    full = 1;
}

void renderframe(void)
{
    render_window was = renderwindow;
    renderwindow.rows = LINES < vga.rows ? LINES : vga.rows;
    renderwindow.columns = COLS < vgacolumns ? COLS : vgacolumns;
    renderwindow.top = renderfollow(was.top, renderwindow.rows, vga.rows, vga.currow, 0);
    renderwindow.left = renderfollow(was.left, renderwindow.columns, vgacolumns, vga.curcol,
                                     rendernamereach);
    if (was.rows != renderwindow.rows || was.columns != renderwindow.columns)
        full = 1;                /* a new size: cells beyond the old one were never drawn */
    int moved = was.top != renderwindow.top || was.left != renderwindow.left;
    if (!full && !moved && drawngeneration == vga.generation)
        return;
    if (full) {
        clearok(curscr, TRUE);
        erase();
    }
    for (int r = 0; r < renderwindow.rows; r++) {
        const uint16_t *row = &vga.cells[(renderwindow.top + r) * vgacolumns + renderwindow.left];
        for (int c = 0; c < renderwindow.columns; c++) {
            if (!full && shown[r][c] == row[c])
                continue;
            rendercell(r, c, row[c]);
            shown[r][c] = row[c];
        }
    }
    rendercursor();
    refresh();
    full = 0;
    drawngeneration = vga.generation;
}

void renderuserscreen(int fd, int rows, int columns)
{
    std::string out = "\033[m\033[H\033[2J";
    if (rows > vga.rows)
        rows = vga.rows;
    if (columns > vgacolumns)
        columns = vgacolumns;
    /* A terminal shorter than the screen shows the rows that end at the
     * cursor's, as a scrolled screen would, so the text just written (the
     * run's name) stays in sight above what follows. */
    int top = vga.currow >= rows ? vga.currow - rows + 1 : 0;
    char move[24];
    for (int r = 0; r < rows; r++) {
        const uint16_t *row = &vga.cells[(top + r) * vgacolumns];
        int end = columns;
        while (end > 0 && cp437unicode((uint8_t)row[end - 1]) == ' ')
            end--;
        if (end == 0)
            continue;
        snprintf(move, sizeof move, "\033[%d;1H", r + 1);
        out += move;
        for (int c = 0; c < end; c++) {
            char glyph[4];
            out.append(glyph, (size_t)cp437utf8((uint8_t)row[c], glyph));
        }
    }
    snprintf(move, sizeof move, "\033[%d;%dH", vga.currow - top + 1, vga.curcol + 1);
    out += move;
    pcwrite(fd, out.data(), out.size());
}
