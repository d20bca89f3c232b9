/* Device font files: the one open device font, kanji and roman glyphs, the
 * glyph decoding, and where the kanji font files are found. */
#pragma once
#include "api.h"
#include "../devfont.h"
#include "../itembody.h"

/* Opens the font the item's face names (a face beginning with a Shift-JIS
 * lead byte is a kanji font); 0 or -1. tolerant: roman names match in any
 * spelling of their size. */
TQDRW_API short WINAPI OpenDeviceFontFnSW(const TextItemSt *item, const WORD *printerType, BOOL tolerant);
TQDRW_API void WINAPI CloseDeviceFontFnV(void);
/* Decoded glyph of a JIS code of the open kanji font into buffer
 * (KJF_GLYPH_MAX bytes); 0 (also when there is no glyph) or -1. */
TQDRW_API INT32 WINAPI CalTQ3KKJFontAdrFnPUL(BYTE *buffer, WORD code, BYTE fontNumber, const TextItemSt *item,
                                             DWORD reserved);
/* Position of a code's glyph counted from offset 64 of the open kanji font;
 * 0 when the code has no glyph. */
TQDRW_API DWORD WINAPI CalExtKanjiAdrFnUL(WORD code, const TextItemSt *item);
/* 0, or 0xFFFF when capacity is below ceil(w/8) x ceil(h/8) x 8 bytes. */
TQDRW_API WORD WINAPI ExpandFontDataFnV(const KjGlyphHeaderSt *header, const BYTE *src, DWORD srcLength,
                                        BYTE *dst, DWORD capacity);
/* Glyph entry and bits of a code 0x20-0x7F of the open roman font; 0 or -1. */
TQDRW_API INT32 WINAPI CalTQ3KRMFontAdrFnPUL(RmGlyphEntrySt *entry, BYTE *bits, BYTE code);
TQDRW_API BOOL WINAPI IsKanjiFont(const char *name);
/* info[0]: machine (0-based) whose external fonts are searched; info[1] is
 * kept. */
TQDRW_API void WINAPI QvDrwSetTQFmtInfo(const INT32 *info);
/* Path of the file of a kanji device font; for external and encoded fonts a
 * decoded copy in the temporary folder, which the caller then owns. A null
 * path asks only whether the file exists. */
TQDRW_API BOOL WINAPI QvDrwGetTQFontFullPath(const char *name, char *path, DWORD size, WORD printerType);
/* (cell width << 8) | cell height of a kanji font's file; 24 for no kanji
 * name or a file that is not a font, 0 when no file is found. */
TQDRW_API WORD WINAPI GetKjDeviceFontSizeFnSW(const char *name, WORD printerType);
