// Private to QvDrw's 2-D code items: the maker's binding, the data
// preparation and the resolution rule, reached by the tests through
// QvDrwCore.
#pragma once
#include "qvdrw_internal.h"
#include "qr3.h"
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
