/* What sets the three forms of TqFmtFile apart, for the common reader and
 * writer in tqfmtfile.cpp. */
#pragma once
#include "tqfmtfile.h"

struct TqFormSt {
    DWORD dwHeaderSize;
    DWORD dwEntrySize;
    DWORD dwMaxBody;                 /* largest body size an entry can hold */
    /* Fixed fields of an empty header. */
    void (*InitHeader)(TqFmtImageSt *img);
    /* 0 when the header is one of the form, else the message number. */
    UINT (*CheckHeader)(const TqFmtImageSt *img);
    void (*GetCounts)(const TqFmtImageSt *img, DWORD *count, DWORD *dataSize);
    /* Item count, data size and the marks of the form, before writing. */
    void (*PrepareHeader)(TqFmtImageSt *img);
    /* TRUE when a body of this entry can be read as its kind lays it out. */
    BOOL (*CheckBody)(const TqFmtEntrySt *entry, const BYTE *body);
};

extern const TqFormSt g_Tq3KForm;
extern const TqFormSt g_Tq5Form;
extern const TqFormSt g_TqC2Form;

/* Bytes up to the end of a field: the least body size that holds it. */
#define TQ_END_OF(st, field) ((DWORD)(offsetof(st, field) + sizeof(((st *)0)->field)))

/* TRUE when a NUL ends the text at offset off within the body. */
static inline BOOL TqTextEndsInBody(const BYTE *body, DWORD size, DWORD off)
{
    for (DWORD i = off; i < size; i++)
        if (body[i] == 0) return TRUE;
    return FALSE;
}

/* Checks that the human-readable text of a Code 128 body, when it has one,
 * lies within the body. */
static inline BOOL TqHriInBody(DWORD size, DWORD hriOffset, DWORD hriLength)
{
    return hriOffset == 0 || hriOffset + hriLength <= size;
}

/* Checks a barcode body of the layout the TQ3K and TQC2 forms share: a GS1
 * symbol carries a valid value structure, a Code 128 text lies in the body. */
BOOL TqBarcodeBodyFits(const BYTE *body, DWORD size);
