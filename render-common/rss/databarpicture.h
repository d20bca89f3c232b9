// The steps that make a GS1 DataBar item's picture, as both renderers take
// them: the item's sizes from hundredths of a millimetre to dots, a maker
// of Rss.dll writing the symbol into a temporary BMP file, the file loaded
// as the item's monochrome bitmap turned by its direction, and the file
// deleted. The renderers number the DataBar forms apart, convert to dots by
// their own head density, load pictures and report failures their own way:
// what differs comes in DataBarSideSt.
#pragma once
#include <windows.h>
#include "itembody.h"

typedef short(WINAPI *DataBarMakerFn)(BarcodeItemSt *item, const char *path, short kind, const char *data);

struct DataBarSideSt {
    // A length in hundredths of a millimetre to dots.
    short (*toDots)(short hundredths);
    // A fresh temporary file name in path (MAX_PATH); null when none.
    char *(WINAPI *tempPath)(char *path);
    // The picture file as a monochrome bitmap turned by direction, or NULL
    // (or an exception, after which the file is deleted all the same).
    HBITMAP (*load)(const char *path, WORD direction);
    // Told that no temporary file could be named (may be null).
    void (*noTempFile)(void);
    // Told the maker's negative result (may be null).
    void (*makerFailed)(short result);
};

// The picture of item (its DataBar sizes turned into dots on the way) made
// by maker from data; *w and *h its size in dots (0 without a picture).
HBITMAP MakeDataBarBitmap(DataBarMakerFn maker, BarcodeItemSt *item, const char *data, const DataBarSideSt &side,
                           int *w, int *h);
