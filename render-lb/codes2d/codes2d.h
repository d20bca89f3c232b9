// Private to QvDrw's 2-D code items: the maker's binding, the data
// preparation and the resolution rule, reached by the tests through
// QvDrwCore.
#pragma once
#include "qvdrw_internal.h"
#include "qr3.h"
#include <stdio.h>
#include <string>

struct QrMakerBindingSt {
    HMODULE             hLibrary;
    Qr3CreateObjectFn   pCreateObject;
    Qr3DeleteObjectFn   pDeleteObject;       // may be missing
    Qr3DrawQrFn         pDrawQr;
    Qr3DrawPdfFn        pDrawPdf;
    Qr3GetVersionFn     pGetQrVersion;
    Qr3DrawDataMatrixFn pDrawDataMatrix;     // may be missing
};
extern QrMakerBindingSt g_QrMaker;

// The item's data made ready for the maker: blanks trimmed (C2F_TRIM), file
// includes ^T, ^U and ^V read in (the item's bIncludeMode set to the kind
// used), cut to QR3_MAX_DATA bytes. FALSE when the preparation fails (an
// include of a second kind or without its closing pair, a file that cannot
// be read, after the 40047 box for a missing one); an empty result is TRUE
// with no bytes.
BOOL DrwPrepare2DData(Code2DItemSt *item, const BYTE *data, std::string *out);

// Whether an include path may be opened: a local path of a local drive, no
// share, device or stream name; the path is not touched on the file system
// when it is refused by its form.
BOOL DrwIncludePathAllowed(const char *path);

// Dots per inch of the head density: 299 at 11.8 dots/mm, 598 at 23.5,
// otherwise trunc(dots per 10 mm x 2.54).
WORD DrwDpiFromDensityFnUW(void);

// The file a maker draws a symbol into: a temporary name is reserved in the
// utility library's temporary folder, and the symbol goes to that name with
// "~" added, which no temporary file is given. A maker that fails part way
// deletes what it began; a second delete here can then take no other
// writer's file. When the holder ends, the symbol is deleted, and then the
// reserved name, once.
class SymbolFile {
public:
    SymbolFile() { reserved_[0] = path_[0] = '\0'; }
    ~SymbolFile()
    {
        if (path_[0]) DeleteFileA(path_);
        if (reserved_[0]) DeleteFileA(reserved_);
    }
    // FALSE when no name can be had.
    BOOL Reserve()
    {
        if (!GetTempFileNameA(GetTempPathFnPUB(), "BMP", 0, reserved_)) {
            reserved_[0] = '\0';
            return FALSE;
        }
        int n = snprintf(path_, sizeof path_, "%s~", reserved_);
        if (n > 0 && (size_t)n < sizeof path_) return TRUE;
        path_[0] = '\0';
        return FALSE;
    }
    // Where the symbol is drawn; it fits a maker's block.
    const char *Path() const { return path_; }
    SymbolFile(const SymbolFile &) = delete;
    SymbolFile &operator=(const SymbolFile &) = delete;

private:
    char reserved_[MAX_PATH], path_[QR3_PATH_SIZE < MAX_PATH ? QR3_PATH_SIZE : MAX_PATH];
};
