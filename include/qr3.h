/* The 2-D code maker qr3.dll and its callers (QvDrw): the parameter blocks
 * of its three drawing calls and the six entry points, all stdcall with
 * undecorated names.
 *
 * Every call that draws takes one block and writes the symbol as a 1-bit
 * BMP file (colour 0 black, 1 white) to the block's path, already turned by
 * the rotation, and returns something other than QR3_FAILED; what it
 * cannot make (bad values, data the symbol cannot hold, a file it cannot
 * write, memory it cannot have, as for a picture too large for the
 * process) gives QR3_FAILED and leaves no file of its own making.
 *
 * Common fields:
 * - rotation: clockwise quarter turns 0-3 of the symbol;
 * - resolution: dots per inch, written into the BMP's header;
 * - cell / module: the size of one module in dots, at least 1;
 * - margin: white dots around the symbol, half of them (rounded down) on
 *   the left and the top, the rest on the right and the bottom, so that the
 *   BMP is exactly symbol + margin dots wide and high; a negative margin
 *   counts as 0;
 * - include mode: how the data is read. 0 text: Shift-JIS characters where
 *   the symbol has a mode for them, the most compact mix otherwise; 1
 *   binary: the whole data in one byte-oriented mode (QR byte mode, PDF417
 *   byte compaction, Data Matrix Base 256); 2 binary data in the most
 *   compact mix without Shift-JIS characters. The callers refuse more than
 *   QR3_BINARY_LIMIT bytes for modes 1 and 2: the most that QR Code takes
 *   in byte mode. Any other value names no include kind and reads as 0:
 *   data without an include keeps the format's byte there, which for
 *   PDF417 items converted from a printer's format is the row-height
 *   factor;
 * - data: at most QR3_MAX_DATA bytes, any byte values; the length says how
 *   many. */
#pragma once
#include <windows.h>
#include <stdint.h>
#include "recordcheck.h"

#define QR3_FAILED        (-1)
#define QR3_MAX_DATA      7366
#define QR3_BINARY_LIMIT  2953
#define QR3_PATH_SIZE     260

#define QR3_INCLUDE_TEXT    0
#define QR3_INCLUDE_BINARY  1
#define QR3_INCLUDE_MIXED   2

#pragma pack(push, 1)

/* denso_DrawQR. version: the smallest version 1-40 to use; the maker moves
 * up as the data needs (GetQRversionEx then gives the version used).
 * level: 0 L, 1 M, 2 Q, 3 H. option: 0 the best mask, 1-8 mask 0-7. */
typedef struct QrMakerBlock {
    int32_t  lVersion;                 /*    0 */
    int32_t  lRotation;                /*    4 */
    int32_t  lLevel;                   /*    8 */
    int32_t  lDataLength;              /*   12 */
    uint16_t wResolution;              /*   16 */
    uint16_t wReserved18;              /*   18 */
    uint16_t wCell;                    /*   20 */
    int16_t  sMargin;                  /*   22 */
    uint16_t wOption;                  /*   24 */
    uint8_t  bReserved26[4];           /*   26 */
    uint8_t  bIncludeMode;             /*   30 */
    uint8_t  bData[QR3_MAX_DATA];      /*   31 */
    char     szPath[QR3_PATH_SIZE];    /* 7397 */
} QrMakerBlock;

/* denso_DrawPDF. kind: 1 PDF417, 2 truncated PDF417, 3 PDF417 with the
 * security level raised to the recommended minimum for the data. level:
 * security level 0-8. columns: data columns 1-30, 0 chosen; rows: 3-90,
 * 0 or below chosen. rowHeight: rows this many modules high, 3-99 (less
 * counts as 3). compaction (text data): 1 automatic, 2 without numeric
 * compaction, 3 byte compaction only; another value counts as 1. The
 * margin is an unsigned byte. */
typedef struct PdfMakerBlock {
    int32_t  lKind;                    /*    0 */
    int32_t  lRotation;                /*    4 */
    int32_t  lLevel;                   /*    8 */
    int32_t  lDataLength;              /*   12 */
    uint16_t wResolution;              /*   16 */
    uint16_t wReserved18;              /*   18 */
    uint16_t wModule;                  /*   20 */
    int16_t  sRows;                    /*   22 */
    uint16_t wColumns;                 /*   24 */
    uint16_t wMargin;                  /*   26 */
    uint16_t wCompaction;              /*   28 */
    uint16_t wRowHeight;               /*   30 */
    uint8_t  bIncludeMode;             /*   32 */
    uint8_t  bData[QR3_MAX_DATA];      /*   33 */
    char     szPath[QR3_PATH_SIZE];    /* 7399 */
} PdfMakerBlock;

/* denso_DrawDataMatrix. size: 0 the smallest square symbol for the data,
 * 1-24 the square sizes 10 x 10 to 144 x 144, 25-30 the rectangles 8 x 18,
 * 8 x 32, 12 x 26, 12 x 36, 16 x 36 and 16 x 48 (rows x columns); a size
 * the data does not fit fails. */
typedef struct DmMakerBlock {
    int32_t  lSize;                    /*    0 */
    int32_t  lRotation;                /*    4 */
    int32_t  lDataLength;              /*    8 */
    uint16_t wResolution;              /*   12 */
    uint16_t wReserved14;              /*   14 */
    uint16_t wCell;                    /*   16 */
    int16_t  sMargin;                  /*   18 */
    uint8_t  bIncludeMode;             /*   20 */
    uint8_t  bData[QR3_MAX_DATA];      /*   21 */
    char     szPath[QR3_PATH_SIZE];    /* 7387 */
} DmMakerBlock;

#pragma pack(pop)

RECORD_SIZE(QrMakerBlock, 7397 + QR3_PATH_SIZE);
RECORD_OFFSET(QrMakerBlock, wResolution, 16);
RECORD_OFFSET(QrMakerBlock, wCell, 20);
RECORD_OFFSET(QrMakerBlock, sMargin, 22);
RECORD_OFFSET(QrMakerBlock, wOption, 24);
RECORD_OFFSET(QrMakerBlock, bIncludeMode, 30);
RECORD_OFFSET(QrMakerBlock, bData, 31);
RECORD_OFFSET(QrMakerBlock, szPath, 7397);
RECORD_SIZE(PdfMakerBlock, 7399 + QR3_PATH_SIZE);
RECORD_OFFSET(PdfMakerBlock, wModule, 20);
RECORD_OFFSET(PdfMakerBlock, sRows, 22);
RECORD_OFFSET(PdfMakerBlock, wColumns, 24);
RECORD_OFFSET(PdfMakerBlock, wMargin, 26);
RECORD_OFFSET(PdfMakerBlock, wCompaction, 28);
RECORD_OFFSET(PdfMakerBlock, wRowHeight, 30);
RECORD_OFFSET(PdfMakerBlock, bIncludeMode, 32);
RECORD_OFFSET(PdfMakerBlock, bData, 33);
RECORD_OFFSET(PdfMakerBlock, szPath, 7399);
RECORD_SIZE(DmMakerBlock, 7387 + QR3_PATH_SIZE);
RECORD_OFFSET(DmMakerBlock, wResolution, 12);
RECORD_OFFSET(DmMakerBlock, wCell, 16);
RECORD_OFFSET(DmMakerBlock, sMargin, 18);
RECORD_OFFSET(DmMakerBlock, bIncludeMode, 20);
RECORD_OFFSET(DmMakerBlock, bData, 21);
RECORD_OFFSET(DmMakerBlock, szPath, 7387);

/* The entry points as the callers bind them by name. */
typedef void (WINAPI *Qr3CreateObjectFn)(void);
typedef void (WINAPI *Qr3DeleteObjectFn)(int reserved);
typedef int (WINAPI *Qr3DrawQrFn)(QrMakerBlock *block);
typedef int (WINAPI *Qr3DrawPdfFn)(PdfMakerBlock *block);
typedef int (WINAPI *Qr3DrawDataMatrixFn)(DmMakerBlock *block);
typedef int (WINAPI *Qr3GetVersionFn)(void);

#define QR3_DLL_NAME "qr3.dll"
