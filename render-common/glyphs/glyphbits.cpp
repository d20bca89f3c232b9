// Quarter turns of glyph bitmaps and the flag trees of packed kanji glyphs.
#include "glyphbits.h"
#include <string.h>

short TurnGlyphBits(WORD outWidth, WORD rows, WORD width, WORD span, const BYTE *src, INT32 srcSize, BYTE *out,
                    INT32 outCapacity, BYTE turn, BOOL setBits)
{
    if (outWidth >= 0x8000 || rows >= 0x8000 || width >= 0x8000 || span >= 0x8000 || !src || !out) return -1;
    int srcLine = (width + 7) / 8;
    if (srcSize < 0 || srcSize < rows * srcLine) return -1;
    BOOL across = turn == 1 || turn == 3;
    int outLine = across ? (rows + 15) / 16 * 2 : (outWidth + 15) / 16 * 2;
    int outLines = across ? outWidth : rows;
    if (outCapacity < 0 || (INT64)outLine * outLines > outCapacity) return -1;
    memset(out, setBits ? 0x00 : 0xFF, (size_t)outLine * outLines);
    if (turn == 0) {
        // Lines copied byte by byte: the dots past the width left out, and
        // the bytes past the output line.
        int bytes = srcLine < outLine ? srcLine : outLine;
        BYTE lastMask = (width & 7) ? (BYTE)(0xFF << (8 - (width & 7))) : 0xFF;
        for (int y = 0; y < rows; y++) {
            const BYTE *line = src + (size_t)y * srcLine;
            BYTE *dst = out + (size_t)y * outLine;
            for (int k = 0; k < bytes; k++) {
                BYTE b = k == srcLine - 1 ? (BYTE)(line[k] & lastMask) : line[k];
                if (setBits) dst[k] |= b;
                else dst[k] &= (BYTE)~b;
            }
        }
        return 0;
    }

    for (int y = 0; y < rows; y++) {
        const BYTE *line = src + (size_t)y * srcLine;
        for (int x = 0; x < width; x++) {
            if (!(line[x >> 3] & (0x80 >> (x & 7)))) continue;
            int i, j;  // output line and dot
            switch (turn) {
            case 1: i = span - 1 - x; j = y; break;
            case 2: i = rows - 1 - y; j = span - 1 - x; break;
            case 3: i = x; j = rows - 1 - y; break;
            default: return 0;
            }
            if (i < 0 || i >= outLines || j < 0 || j >= outLine * 8) continue;
            BYTE &b = out[(size_t)i * outLine + (j >> 3)];
            BYTE m = (BYTE)(0x80 >> (j & 7));
            if (setBits) b |= m;
            else b &= (BYTE)~m;
        }
    }
    return 0;
}

namespace {

// Expands one subtree of the flag tree: at level 1 each bit stands for one
// output byte, above that for a subtree of 8^(level-1) bytes.
struct FlagReader {
    const BYTE *src;
    DWORD srcLen, pos;
    BYTE *dst;
    DWORD cap;
};

void ExpandLevel(FlagReader &r, int level, DWORD out)
{
    if (r.pos >= r.srcLen) return;
    BYTE flags = r.src[r.pos++];
    DWORD child = 1;
    for (int i = 1; i < level; i++) child *= 8;
    for (int bit = 0; bit < 8; bit++, out += child) {
        if (!(flags & (0x80 >> bit))) continue;
        if (level == 1) {
            if (r.pos >= r.srcLen) return;
            BYTE b = r.src[r.pos++];
            if (out < r.cap) r.dst[out] = b;
        } else {
            ExpandLevel(r, level - 1, out);
        }
    }
}

} // namespace

void UnpackGlyphFlagTree(int method, DWORD count, const BYTE *src, DWORD srcLen, BYTE *dst, DWORD capacity)
{
    if (method < 1 || method > 4 || !src || !dst) return;
    FlagReader r = {src, srcLen, 0, dst, capacity};
    DWORD top = 1;
    for (int i = 0; i < method; i++) top *= 8;
    for (DWORD i = 0; i < count && r.pos < srcLen; i++) ExpandLevel(r, method, i * top);
}
