/* Private to QvDrw's 1-D barcodes: the element list an encoder leaves for
 * its painter, the encoders and painters of every symbology family, the
 * check arithmetic by the labeller's method numbers, the GS1-128
 * preparation, the human-readable text band, the GS1 DataBar pictures and
 * the symbology table that ties them to the symbology codes. */
#pragma once
#include "qvdrw_internal.h"
#include "itembody.h"
#include <string>

/* The element list: elements first, then up to three text bytes (the check
 * character as text, the data's own stop character or 0, the price or inner
 * check digit as text). */
#define BAR_ELEMENT_BYTES 500
/* The GS1-128 preparation works in a buffer of this many bytes. */
#define GS1_PREPARE_BYTES 300
/* How far the long bars of the EAN/UPC family reach into the text band, in
 * modules. */
#define EAN_LONG_BAR_MODULES 6

/* The text bytes behind n elements. */
struct BarTextBytesSt {
    char check;  /* the check character, 0 for none */
    char stop;   /* a stop character the data carried, 0 for none */
    char inner;  /* the price or inner check digit, 0 for none */
};
inline BarTextBytesSt *BarTextBytesOf(BYTE *elements, int n)
{
    return (BarTextBytesSt *)(elements + n);
}

/* ---- Check characters --------------------------------------------------- */

/* Method 1-4 (0 counts as 1) over count values; 0xFF for a method above 4. */
BYTE DrwCheckValue(BYTE method, int count, const BYTE *values);
/* Whether a method number is one this library knows (0-4). */
inline bool DrwCheckMethodKnown(BYTE method)
{
    return method <= CHKDGT_MOD10_W12;
}

/* ---- Encoders --------------------------------------------------------------
 * Each turns n data bytes into elements (BAR_ELEMENT_BYTES with the text
 * bytes), sets the item's sWidth to the bar-sequence length (quiet zones
 * included) and sHeight to the bar height in dots, and returns the element
 * count; 0 refuses. wNarrowWidth and wBarHeight are in dots; the encoders
 * of symbologies with wide elements write the wide width into wRatio. */
int DrwEncodeEan(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements);
int DrwEncodeTwoOfFive(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements);
int DrwEncodeCode39(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements);
int DrwEncodeNw7(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements);
/* Code 128 and GS1-128 (control: "" to take the escapes from the data);
 * *shown gets the text for under the bars. */
int DrwEncodeCode128(BarcodeItemSt *item, const BYTE *data, int n, const char *control, BYTE *elements,
                     std::string *shown);
int DrwEncodePostal(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements);

/* The GS1-128 preparation in place on zero-terminated data in a buffer of
 * GS1_PREPARE_BYTES; the new length, or -1 when it does not fit. */
int DrwPrepareGs1FnI(char *data);

/* ---- Painters --------------------------------------------------------------
 * Bars of the upright symbol, turned by the item's direction into a white
 * monochrome bitmap selected into dc. */
class DrwBarPainter {
public:
    /* symbolW x symbolH: the upright bitmap (along x across). */
    DrwBarPainter(HDC dc, int direction, int symbolW, int symbolH)
        : dc_(dc), dir_(direction & 3), w_(symbolW), h_(symbolH) {}
    /* A bar from along to along + width, across from across to across +
     * length, in the upright symbol. */
    void Bar(int along, int width, int across, int length) const;

private:
    HDC dc_;
    int dir_, w_, h_;
};

/* Paints the elements of the item's symbology (count in wDataLength);
 * longBars: the EAN/UPC family's guards reach EAN_LONG_BAR_MODULES into a
 * text band on the text side (textAbove). */
void DrwPaintEan(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p, bool longBars,
                 bool textAbove);
void DrwPaintTwoOfFive(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p);
void DrwPaintCode39(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p);
void DrwPaintNw7(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p);
void DrwPaintCode128(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p);
void DrwPaintPostal(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p);

/* ---- Text band and DataBar ---------------------------------------------- */

/* Draws the human-readable text (length bytes) of a barcode whose bars are
 * L dots long (the bar sequence, quiet zones included) at the item's anchor
 * (x, y in dots) in dc; returns G, the band's height plus 4 dots, or -1
 * when it cannot be drawn (the last error set). */
int DrwDrawHriFnUW(HDC dc, BarcodeItemSt *item, const char *text, int length, int L, int x, int y);

/* The GS1 DataBar picture of the zero-terminated data, turned by the
 * item's direction, its size in the item's sWidth and sHeight; NULL when the
 * maker failed or the picture cannot be loaded (a maker's -2 to -5 shown in
 * a message box). The temporary picture file is deleted on every path. */
HBITMAP DrwDataBarBitmapFnHB(BarcodeItemSt *item, const char *data);

/* ---- The symbology table -------------------------------------------------- */

/* One item's data on its way to the bars: n bytes at work (the caller's
 * data past trimmed blanks, or copy), the control string, and what the
 * encoder made of them. */
struct DrwBarJobSt {
    const BYTE *work;
    int n;
    const char *control;   /* Code 128's control string; "" to take the escapes from the data */
    std::string copy;      /* the data copied or prepared, where work points into it */
    BYTE elements[BAR_ELEMENT_BYTES];
    int count;             /* elements made; for a maker's picture the data's bytes */
    std::string shown;     /* the text an encoder gave for under the bars */
};

/* Readies job's data for the encoder; false refuses it. */
typedef bool (*DrwReadyBarDataFn)(DrwBarJobSt *job);
/* The elements of job's data (count returned, 0 refuses), as the encoders
 * above. */
typedef int (*DrwEncodeBarsFn)(BarcodeItemSt *item, DrwBarJobSt *job);
/* The elements painted, as the painters above. */
typedef void (*DrwPaintBarsFn)(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p, bool longBars,
                               bool textAbove);
/* The human-readable text of an encoded item. */
typedef std::string (*DrwBarTextFn)(const BarcodeItemSt *item, const DrwBarJobSt &job);

/* DrwSymbologySt.bFlags */
#define SYM_TERMINATED   0x01  /* the data holds no NUL within its length */
#define SYM_CHECK_METHOD 0x02  /* the check character follows the item's method */
#define SYM_ALWAYS_TRIM  0x04  /* blanks trimmed without BCF_TRIM */
#define SYM_TEXT_BAND    0x08  /* a text band where the item asks for one */
#define SYM_LONG_BARS    0x10  /* guards reaching EAN_LONG_BAR_MODULES into the band */
#define SYM_WRITE_BACK   0x20  /* the text with its check characters written back into the data */
/* DrwSymbologySt.bFallback: none */
#define SYM_NO_FALLBACK  0xFF

/* What DrawBarcodeFnSW knows of a symbology: its data readied, encoded and
 * painted, or made into a picture whole by a maker; its text; its ways. */
struct DrwSymbologySt {
    DrwReadyBarDataFn pReady;
    DrwEncodeBarsFn   pEncode;    /* NULL: pPicture makes the symbol */
    DrwPaintBarsFn    pPaint;
    HBITMAP (*pPicture)(BarcodeItemSt *item, const char *data);
    DrwBarTextFn      pText;
    BYTE              bFlags;     /* SYM_ */
    BYTE              bFallback;  /* the code tried when the encoder refuses the data */
};

/* The table's entry of a symbology code; NULL for a code without one. */
const DrwSymbologySt *DrwSymbologyOf(int type);
