/* Reading and writing the printers' label format files (TqFmtFile) in their
 * three forms: the file as it lies on disk, kept in memory as an image of
 * prefix, header, item index and item data area. The format conversions
 * fill an image item by item and write it, or read an image and turn its
 * items back into designer items; the records themselves are in tqfmt.h.
 *
 * Every routine returns 0 on success and 0xFFFF (-1) on failure and leaves
 * the reason in the last error (QvGetLastError): 20072 no working memory,
 * 20075 items or data beyond what the form or the buffers hold, 20077 short
 * read or an index entry or body out of bounds, 20078 short write, 20079 a
 * header that is not of the form, 20081 the file cannot be opened, or the
 * system's error code when a file cannot be created. */
#pragma once
#include <windows.h>
#include "tqfmt.h"

/* Forms of TqFmtFile. The TQ7K form is the TQ3K form; they differ only in
 * header byte 2 and the prefix model, which the caller fills. */
#define TQFORM_TQ3K          1
#define TQFORM_TQ5           2
#define TQFORM_TQC2          3

/* Reader modes. */
#define TQFMT_READ_PREAMBLE  0           /* a 32-byte preamble, then the header */
#define TQFMT_READ_PREFIX    1           /* an optional TqfPrefixSt, then the header */
#define TQFMT_READ_BARE      2           /* the header at offset 0 */
#define TQFMT_READ_MODE_MASK 0x3
#define TQFMT_QUIET          0x80000000u /* added to a mode: no message boxes */

#define TQFMT_MAX_ITEMS      500         /* entries of the working index */
#define TQFMT_MAX_DATA       0xFFFF      /* data sizes and body offsets are 16-bit */
#define TQFMT_DATA_ROOM      0x20000     /* bytes of the working data area */
#define TQFMT_INDEX_ROOM     (TQFMT_MAX_ITEMS * sizeof(TqFmtItemSt))

typedef struct TqFmtImageSt {
    int      nForm;            /* TQFORM_ */
    WORD     wItemCount;       /* entries of the index in use */
    DWORD    dwDataSize;       /* bytes of the data area in use */
    BOOL     bPrefix;          /* read: the file had a prefix; write: put one in front */
    TqfPrefixSt prefix;        /* the model byte is the caller's; the writer fills the rest */
    BOOL     bPreamble;        /* read: the file had a 32-byte preamble */
    BYTE     abPreamble[TQ_PREAMBLE_SIZE];
    BOOL     bBlock;           /* TQ5: a TqpBlockSt follows the index (only behind a prefix) */
    TqpBlockSt block;          /* its data bytes 8-15; the writer fills the head */
    union {
        TqFmtHeaderSt   tq3k;
        Tq5FmtHeaderSt  tq5;
        TqC2FmtHeaderSt tqc2;
        BYTE            abRaw[TQ3K_HEADER_SIZE];
    } header;                  /* item count and data size are filled by the writer */
    TqFmtItemSt  *pItems;      /* TQ3K and TQC2 index, TQFMT_MAX_ITEMS entries */
    Tq5FmtItemSt *pItems5;     /* TQ5 index */
    BYTE    *pData;            /* TQFMT_DATA_ROOM bytes, zero beyond dwDataSize */
    void    *pWork;            /* the working block that holds index and data */
    DWORD    dwOpenItem;       /* writer: 1 + the entry begun and not yet ended, else 0 */
    DWORD    dwDirtyEnd;       /* writer: end of the last room handed out (beyond it all is 0) */
} TqFmtImageSt;

/* One index entry, whatever the form. */
typedef struct TqFmtEntrySt {
    BYTE  bKind;
    WORD  wSource;
    WORD  wValueLength;
    DWORD dwBodySize;
    DWORD dwBodyOffset;
} TqFmtEntrySt;

/* Takes the zeroed working block and prepares an empty image of the form:
 * the header's fixed fields are set, the end-marker index is -1 and the
 * prefix model is the form's usual one (TQ3K 8, TQ5 and TQC2 0). Mode may
 * hold TQFMT_QUIET; without it a lack of memory shows message 20072. */
short InitTqFmtImageFnSW(TqFmtImageSt *img, int form, DWORD mode);
void FreeTqFmtImageFnV(TqFmtImageSt *img);

/* Reads a file into an image made by InitTqFmtImageFnSW (its previous
 * content is dropped). The header, every index entry and the fixed part of
 * every body of a known kind are checked against the file before the call
 * returns: a file that fails is refused, with its message unless quiet. */
short ReadTqFmtImageFnSW(const char *path, TqFmtImageSt *img, DWORD mode);

/* Writes the image: [prefix] header, data area, index [TqpBlockSt]. A short
 * write shows message 20078 with the path; the partly written file stays. */
short WriteTqFmtImageFnSW(const char *path, TqFmtImageSt *img);

/* Building an image item by item. BeginTqFmtItemFnPUB clears the next index
 * entry, places its body at the end of the data area and returns the zeroed
 * room there (*room bytes may be written); NULL with message 20075 when the
 * index is full. EndTqFmtItemFnSW completes that entry: the body size is
 * the bytes used made up to a multiple of 4 with zero bytes. Content that
 * the form's fields cannot hold (a TQ5 body beyond 252 bytes or a value
 * length or source beyond a byte, a data area beyond 16 bits) is refused
 * with message 20075 and leaves the entry out. */
BYTE *BeginTqFmtItemFnPUB(TqFmtImageSt *img, DWORD *room);
/* The same with a room of at most need bytes, for a writer that knows how
 * large its body can grow: only that much is cleared. */
BYTE *BeginTqFmtItemWithinFnPUB(TqFmtImageSt *img, DWORD need, DWORD *room);
short EndTqFmtItemFnSW(TqFmtImageSt *img, BYTE kind, WORD source, WORD valueLength, DWORD used);

/* Index entry i and its body (NULL for an entry out of range). The bytes of
 * a body lie within the data area; the data area is followed by zero bytes
 * to the end of the working block, so reading a body record of a kind
 * through its structure stays within memory even for a short body. */
BOOL GetTqFmtEntryFnBL(const TqFmtImageSt *img, int i, TqFmtEntrySt *entry);
const BYTE *GetTqFmtBodyFnPUB(const TqFmtImageSt *img, int i, DWORD *size);

/* Checks a GS1 value structure of at most room bytes: its length covers
 * the head and fits the room, and every present part's string begins after
 * the head and ends (NUL) within the structure. */
BOOL CheckTqGsStructFnBL(const BYTE *gs, DWORD room);
