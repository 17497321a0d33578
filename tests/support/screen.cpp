/* Test helpers over the emulated adapter: what a person would see. */
#include "tests/support/screen.h"

#include "core/state.h"
#include "machine/console.h"
#include "machine/host/pc.h"
#include "tests/support/support.h"

uint16_t &cell(int column, int row)
{
    // Rows lie one after another in video memory: column 3 of row 2 is index vgacolumns + 2.
    return vga.cells[(row - 1) * vgacolumns + (column - 1)];
}

std::string text(int column, int row, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (char)(cell(column + i, row) & 0xFF);
    return s;
}

void gridsetup()
{
    // This comes first because it zeroes the state and would wipe the colours set below.
    resetstate();
    adapterpoweron();
    conmode(gridmode);
    const int16_t colours[6] = {1, 2, 3, 4, 5, 6};
    for (int k = 0; k < 6; k++)
        state.colors[k] = colours[k];
    concolor(2);
    conbackground(1);
}
