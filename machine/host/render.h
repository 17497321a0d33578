/* The renderer of the adapter's video memory on the terminal through
 * ncurses (render.cpp), and the look of cells without colour (monolook.cpp). */
#ifndef MACHINE_HOST_RENDER_H
#define MACHINE_HOST_RENDER_H

/* The part of the adapter's screen the terminal shows, 0-based. */
struct render_window {
    int top, left;
    int rows, columns;
};
extern render_window renderwindow;

/* Colour pairs for the terminal ncurses has just set up. */
void renderstart(void);
/* What the terminal shows is unknown: the next frame draws every cell. */
void renderinvalidate(void);
/* Draws the cells that changed since the last frame, with one refresh. */
void renderframe(void);
/* The adapter's text on the terminal's main screen, as a PC shows it in the
 * user's own mode: the screen cleared, the text of each row up to the
 * terminal's size in its own colours (on a shorter terminal, the rows that
 * end at the cursor's), the cursor where the adapter has it. */
void renderuserscreen(int fd, int rows, int columns);
/* The look of a cell's attribute on a terminal without colour: any of
 * these bits. */
enum { monoreverse = 1, monobold = 2 };
int rendermonolook(int attr);

#endif
