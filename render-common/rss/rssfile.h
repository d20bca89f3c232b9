// Writing a symbol's rows as the picture file.
#pragma once
#include <windows.h>
#include "rsssymbol.h"

namespace rss {

// The dots of a row: a row of bars (more than one module high) grows to
// rowHeight when that is more than its least height.
int RowDots(const Row &row, int module, int rowHeight);
// The picture's size in dots; RSS_BAD_SIZE when it would not fit a BMP of
// 16-bit sizes.
int PictureSize(const std::vector<Row> &rows, int module, int rowHeight, int *width, int *height);
// Writes the picture over path; RSS_OK, RSS_BAD_SIZE or RSS_NOT_WRITTEN.
int WritePicture(const char *path, const std::vector<Row> &rows, int module, int rowHeight);

}  // namespace rss
