/* Bit work on device-font glyphs shared by the printer-family renderer and
 * the labeller-side renderer: quarter turns of 1-bit glyphs and the flag
 * trees of packed kanji glyphs. Plain code over buffers: no module state of
 * either library and no utility library, so both compile it. */
#pragma once
#include <windows.h>

/* Turns a glyph of rows lines of ceil(width / 8) bytes (1 = black) by turn
 * quarter turns counter-clockwise into out: a bitmap outWidth dots wide
 * before the turn, lines padded to 16 bits. The turned coordinates count
 * from span dots across (the glyph's width, or the bitmap's). setBits: 1 =
 * black with the rest 0; otherwise 0 = black with the rest 1. A turn other
 * than 0-3 leaves only the fill. 0, or -1 (nothing written) when a size
 * reaches 0x8000 or a buffer is too small. */
short TurnGlyphBits(WORD outWidth, WORD rows, WORD width, WORD span, const BYTE *src, INT32 srcSize, BYTE *out,
                    INT32 outCapacity, BYTE turn, BOOL setBits);

/* Rebuilds the bytes of a glyph packed by method 1 to 4 into dst (cleared
 * by the caller): count top-level flag bytes, each bit standing for 8^(method
 * - 1) bytes; at the lowest level a set bit takes the next data byte. Reads
 * no more than srcLen bytes and writes none at or past capacity. */
void UnpackGlyphFlagTree(int method, DWORD count, const BYTE *src, DWORD srcLen, BYTE *dst, DWORD capacity);
