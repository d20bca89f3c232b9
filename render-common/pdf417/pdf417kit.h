// The PDF417 encoder kit inside TQDrw: two calls, a setup of ten values and
// an encoding that returns the symbol as a 1-bit BMP file image in movable
// memory, already turned by the direction.
//
// What the setup values mean:
//   moduleDots   width of a module in dots (0 is taken as 1)
//   columns      data columns 1-30, 0 chooses them (the item's PDF417 value)
//   level        error-correction level 0-8; above 8 is refused
//   rows         rows 3-90, 0 chooses them (the first PDF417 byte)
//   reserved     the second PDF417 byte: kept, no effect
//   ratio        "n:1": rows n modules high (n 1-99, 0 as 3); ":" 3 modules
//   truncated    option bit 2: truncated symbol (no right row indicator,
//                a one-module stop)
//   raiseLevel   option bit 3: a level below the recommended minimum for
//                the number of data codewords is raised to it
//   compaction   option bits 0-1: 0 and 3 automatic (text, numeric and byte
//                compaction as the data suits), 1 no numeric compaction,
//                2 byte compaction only
//   direction    0-3 quarter turns counter-clockwise; above 3 is refused
// Columns and rows chosen by the kit make the symbol about as high as wide;
// a symbol never exceeds 90 rows, 30 columns or 928 codewords.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <vector>

enum {
    PDFKIT_OK = 0,
    PDFKIT_ERR_ARGUMENT = -1,    // a setup value out of its range, no data
    PDFKIT_ERR_TOO_LARGE = -2,   // the data does not fit the symbol's limits
    PDFKIT_ERR_MEMORY = -3,
};

void PdfKitSetup(int moduleDots, int columns, int level, int rows, int reserved, const char *ratio,
                 int truncated, int raiseLevel, int compaction, int direction);

// Returns a negative PDFKIT_ERR_ or the size of the image now held by *image
// (movable memory the caller frees with GlobalFree).
long PdfKitEncode(int length, const BYTE *data, HGLOBAL *image);

// The same symbol as a grid of modules, for a maker that draws the modules
// itself: *rows rows of *columns modules (start pattern to stop pattern,
// each symbol row one module high), row by row from the top, 1 for a bar.
// The setup's module width, row height and direction take no part.
// PDFKIT_OK or a negative PDFKIT_ERR_.
int PdfKitEncodeGrid(int length, const BYTE *data, std::vector<uint8_t> *dark, int *columns, int *rows);
