/* TQ3K and TQ7K printer formats back to designer label formats (FmtFile
 * version '4'): the reader that rebuilds the designer header, item table
 * and bodies from a printer file, its retry over the two file layouts, and
 * the reverse text-option mappings. */
#pragma once
#include <windows.h>
#include "fmtfile.h"
#include "itembody.h"
#include "tqfmt.h"

/* Reader modes: bits 0-1 the layout, bit 31 no message boxes. */
#define TQ3K_READ_PREAMBLE  0x00000000u  /* a 32-byte preamble, then the header */
#define TQ3K_READ_PREFIX    0x00000001u  /* an optional TqfPrefixSt, then the header */
#define TQ3K_READ_BARE      0x00000002u  /* the header at offset 0 */
#define TQ3K_READ_QUIET     0x80000000u

/* Room of the designer data area that the reader fills. */
#define TQ3K_READ_DATA_ROOM FMT_MAX_DATA_SIZE

/* Reads the printer file into the caller's header (in/out), item table
 * (FMT_SERVER_MAX_ITEMS entries) and data area (TQ3K_READ_DATA_ROOM bytes).
 * 0, or 0xFFFF with the reason in the last error; on failure the outputs
 * are partly filled. */
short ReadTq3KFmtFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode);
short ReadTq7KFmtFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, DWORD mode);
/* A quiet read of the prefix layout, then, after a failure, a read of the
 * preamble layout with messages. */
short ReadTq3KFmtRetryFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data);
short ReadTq7KFmtRetryFnSW(const char *printerPath, FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data);

/* The option fields of a designer text body from a printer text head:
 * roman kinds (designerKind names the kind's option byte; gives 1 when the
 * head has the roman font's second cell size, else 0) and kanji kinds
 * (pitches at density dots per 10 mm). Both store printer type 8 in the
 * body; the TQ7K reader puts 9 there afterwards. */
int RmTextOptsFromTq3KFnI(const TqTextHeadSt *head, TextItemSt *text, int designerKind);
void KjTextOptsFromTq3KFnV(const TqTextHeadSt *head, TextItemSt *text, WORD density);
