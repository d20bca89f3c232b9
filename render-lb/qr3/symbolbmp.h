// Private to qr3: a symbol as a grid of modules and the BMP file written
// from it.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <vector>

struct SymbolGrid {
    int columns = 0, rows = 0;       // modules
    std::vector<uint8_t> dark;       // rows x columns from the top row, 1 dark
    bool Dark(int x, int y) const { return dark[(size_t)y * columns + x] != 0; }
};

// Writes the grid as a 1-bit BMP file: each module moduleWidth x
// moduleHeight dots, turned by rotation clockwise quarter turns, margin
// white dots around (half of them, rounded down, left and top), the
// resolution in dots per inch in the header. FALSE when a size is out of
// range or the file cannot be written (nothing is left behind).
BOOL WriteSymbolBmp(const SymbolGrid &grid, int moduleWidth, int moduleHeight, int rotation, int margin,
                    int resolution, const char *path);
