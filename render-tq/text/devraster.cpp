// The printers' kanji and roman rasterisers: a text item is split into lines
// inside its box, every character gets its attribute word from the control
// pairs, and glyphs, frames, lines and reversed runs are written into the
// page raster, whose item rectangle is then copied to the device context.
// One layout engine serves both; the glyphs come from the kanji font file,
// the outline emulation or the roman font.
#include "textint.h"
#include "tqdrw/devraster.h"
#include <string.h>
#include <vector>

namespace {

// Attribute word of a laid-out character.
enum : WORD {
    AT_BOLD = 0x0001,
    AT_REVERSED = 0x0002,
    AT_SINGLE = 0x0004,
    AT_FRAME = 0x0008,
    AT_UNDER = 0x0010,
    AT_MIDDLE = 0x0020,
    AT_DOUBLE = 0x0040,
    AT_HALF_F = 0x0080,
    AT_HALF_H = 0x0100,
    AT_FRAME_FIRST = 0x4000,
    AT_FRAME_LAST = 0x8000,
};

struct CharSt {
    int pos, bytes;   // in the text
    WORD code;        // Shift-JIS or single byte
    WORD attr;
    int adv;          // along the line, dots
};

struct LineSt {
    std::vector<CharSt> chars;
    int sum = 0;      // summed advance
};

// A rectangle in text space: along the line and across the lines.
struct TextRect {
    int u, a, lu, la;
};

struct Engine {
    HDC dc;
    TextItemSt *item;
    const BYTE *text;
    int len;
    bool roman, numeric, proportional, box, vertical;
    int font;              // kanji font number
    int dir, layoutDir, glyphDir;
    int halign, valign;
    int P, L;              // char and line pitch
    int cw, ch;            // unscaled cell
    int W, H, t;           // scaled cell across/along as laid out, line thickness
    int A, C;              // box along and across
    int devW, devH, rx, ry;
    bool reverseTag, itemReversed, reversedBox;
    WORD startState, pinned;
    std::vector<LineSt> lines;
};

const int kCells[10][2] = {{32, 32}, {32, 32}, {15, 15}, {18, 21}, {23, 23},
                           {35, 36}, {24, 24}, {27, 32}, {26, 54}, {53, 54}};

bool IsLead(BYTE b)
{
    return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}

// A text-space rectangle in raster dots, by the layout direction.
PlaceSt ToDevice(const Engine &e, TextRect r)
{
    PlaceSt p;
    switch (e.layoutDir) {
    case 0:
        p = {(short)(e.rx + r.u), (short)(e.ry + r.a), (short)r.lu, (short)r.la};
        break;
    case 1:  // reads upwards, the first line on the left
        p = {(short)(e.rx + r.a), (short)(e.ry + e.A - r.u - r.lu), (short)r.la, (short)r.lu};
        break;
    case 2:
        p = {(short)(e.rx + e.A - r.u - r.lu), (short)(e.ry + e.C - r.a - r.la), (short)r.lu, (short)r.la};
        break;
    default:  // reads downwards, the first line on the right
        p = {(short)(e.rx + e.C - r.a - r.la), (short)(e.ry + r.u), (short)r.la, (short)r.lu};
        break;
    }
    return p;
}

// Advance of a single-byte character of the roman font in proportional
// spacing: its own advance scaled by the width rate, not below the unscaled
// one.
int RomanAdvance(const Engine &e, BYTE c)
{
    if (!e.proportional) return e.W;
    WORD state = 0;
    int unscaled = LOWORD(GetTQ3KDevTextSizeFnDW(e.item, &c, 1, NULL, &state, TRUE));
    int scaled = unscaled * e.item->wWidthPercent / 100;
    return scaled < unscaled ? unscaled : scaled;
}

bool IsBlank(const Engine &e, const CharSt &c)
{
    if (c.bytes == 2) return !e.roman && c.code == 0x8140;
    return c.code == ' ' || (!e.roman && c.code < 0x20);
}

// Splits the text into lines and gives every character its attribute word.
// false: the first character is wider than the box.
bool Split(Engine &e)
{
    WORD state = e.startState;
    const char *toggles = e.roman ? "BKMUXD" : "BKMUXFHD";
    auto tagBit = [](char c) -> WORD {
        switch (c) {
        case 'B': return AT_BOLD;
        case 'X': return AT_REVERSED;
        case 'K': return AT_FRAME;
        case 'U': return AT_UNDER;
        case 'M': return AT_MIDDLE;
        case 'D': return AT_DOUBLE;
        case 'F': return AT_HALF_F;
        case 'H': return AT_HALF_H;
        }
        return 0;
    };
    e.lines.assign(1, LineSt());
    int room = e.A;
    bool first = true, lineStart = true;
    bool frameMarkNext = false;
    for (int i = 0; i < e.len;) {
        BYTE b = e.text[i];
        if (lineStart && e.halign != 0) {
            if (b == ' ') {
                i++;
                continue;
            }
            if (!e.roman && b == 0x81 && i + 1 < e.len && e.text[i + 1] == 0x40) {
                i += 2;
                continue;
            }
        }
        if (b == '^' && i + 1 < e.len) {
            char n = (char)e.text[i + 1];
            if (n == 'R') {
                e.lines.push_back(LineSt());
                room = e.A;
                lineStart = true;
                i += 2;
                continue;
            }
            if (n && strchr(toggles, n)) {
                WORD bit = tagBit(n);
                // A frame pinned on by the item has no run ends.
                if (bit == AT_FRAME && !(e.pinned & AT_FRAME)) {
                    if (!(state & AT_FRAME)) frameMarkNext = true;
                    else if (!e.lines.back().chars.empty()) e.lines.back().chars.back().attr |= AT_FRAME_LAST;
                }
                state ^= bit;
                i += 2;
                continue;
            }
        }
        CharSt c;
        c.pos = i;
        if (!e.roman && IsLead(b) && i + 1 < e.len && e.text[i + 1] >= 0x40) {
            c.bytes = 2;
            c.code = (WORD)((b << 8) | e.text[i + 1]);
        } else {
            c.bytes = 1;
            c.code = b;
        }
        c.attr = (WORD)(state | e.pinned);
        if (e.roman || c.bytes == 1) c.attr |= AT_SINGLE;
        if (frameMarkNext) {
            c.attr |= AT_FRAME_FIRST;
            frameMarkNext = false;
        }
        int adv;
        if (e.roman) adv = e.numeric ? e.W : RomanAdvance(e, (BYTE)c.code);
        else adv = (c.bytes == 2 || e.vertical) ? e.W : (e.W + 1) / 2;
        if (c.attr & AT_DOUBLE) adv *= 2;
        if (!e.roman && (c.attr & (AT_HALF_F | AT_HALF_H))) adv = (adv + 1) / 2;
        c.adv = adv;
        if (adv > room) {
            if (first) return false;
            if (!e.lines.back().chars.empty()) {
                e.lines.push_back(LineSt());
                room = e.A;
                // A blank that would start the new line is skipped as well.
                if (e.halign != 0 && (c.code == ' ' || (!e.roman && c.code == 0x8140))) {
                    i += c.bytes;
                    lineStart = true;
                    continue;
                }
            }
        }
        room -= adv + e.P;
        e.lines.back().chars.push_back(c);
        e.lines.back().sum += adv;
        first = false;
        lineStart = false;
        i += c.bytes;
    }
    for (LineSt &l : e.lines) {
        // A dropped blank gives back half a cell, a full-width blank a cell.
        while (!l.chars.empty() && IsBlank(e, l.chars.back())) {
            l.sum -= l.chars.back().bytes == 2 ? e.W : (e.W + 1) / 2;
            l.chars.pop_back();
        }
        if (!l.chars.empty()) l.chars.back().attr |= (l.chars.back().attr & AT_FRAME) ? AT_FRAME_LAST : 0;
    }
    return true;
}

// Byte rows (1 = ink) of w x h turned by dir into the glyph buffer with the
// given stride; the turned size comes back in tw x th.
bool ToGlyphBuffer(const BYTE *rows, int w, int h, int dir, WORD *bits, int stride, int &tw, int &th)
{
    static BYTE turned[GLYPH_BYTES_MAX * 2];
    if (RotateFontFnV((WORD)w, (WORD)h, (WORD)w, rows, GLYPH_BYTES_MAX, turned, sizeof turned, (BYTE)dir, 1) != 0)
        return false;
    tw = (dir & 1) ? h : w;
    th = (dir & 1) ? w : h;
    int line = (tw + 15) / 16 * 2;
    for (int y = 0; y < th; y++) {
        WORD *dst = bits + (size_t)y * stride;
        for (int k = 0; k < line / 2; k++)
            dst[k] = (WORD)((turned[y * line + 2 * k] << 8) | turned[y * line + 2 * k + 1]);
    }
    return true;
}

// A glyph made in the glyph buffer: its size in device dots and stride.
struct GlyphOut {
    int w, h, stride;
};

int StrideFor(int w)
{
    return (w + 15) / 16 + 1;
}

bool GlyphFitsBuffer(int w, int h)
{
    if (w <= 0 || h <= 0) return true;
    if (w > 0x7FFF || h > 0x7FFF) return false;
    return (INT64)StrideFor(w) * h * 2 <= GLYPH_BUFFER_BYTES;
}

// Fetches the glyph of a double-byte character into the glyph buffer at
// the device size dw x dh, turned and (fonts from files) enlarged, bold
// enlarged for a bold character. false: it does not fit.
bool KanjiGlyph(Engine &e, const CharSt &c, int dw, int dh, GlyphOut &out)
{
    WORD *bits = GlyphBuffer();
    static BYTE raw[KJF_GLYPH_MAX];
    int gw, gh;
    if (e.font <= 1) {
        // The outline emulation draws at the scaled size itself; a glyph it
        // does not render stays blank. (The font file's glyph fetch clears
        // the buffer itself.)
        memset(raw, 0, sizeof raw);
        gw = e.item->wWidthPercent * OUTLINE_CELL / 100;
        gh = e.item->wHeightPercent * OUTLINE_CELL / 100;
        if ((INT64)(gw + 7) / 8 * gh > KJF_GLYPH_MAX) return false;
        if (gw > 0 && gh > 0 && CalTQ3KOutLineFontFnPUL(e.dc, raw, c.code, (BYTE)e.font, e.item, 0) != 0)
            return false;
    } else {
        gw = g_DevFont.glyph.wCellWidth;
        gh = g_DevFont.glyph.wCellHeight;
        // A code without a glyph takes that of the full-width blank.
        WORD jis = SJisToJisFnUW(c.code);
        if (jis == 0xFFFF || CalExtKanjiAdrFnUL(jis, e.item) == 0) jis = 0x2121;
        if (CalTQ3KKJFontAdrFnPUL(raw, jis, (BYTE)e.font, e.item, 0) != 0) return false;
    }
    int need = dw;
    for (int v : {dh, gw, gh})
        if (v > need) need = v;
    if (!GlyphFitsBuffer(need, need)) return false;
    int stride = StrideFor(need);
    memset(bits, 0, (size_t)stride * 2 * (size_t)need);
    int tw = 0, th = 0;
    if (gw > 0 && gh > 0 && !ToGlyphBuffer(raw, gw, gh, e.glyphDir, bits, stride, tw, th)) return false;
    if (e.font >= 2) {
        bool ok = (c.attr & AT_BOLD) ? BoldEnlargeGlyph(tw, th, dw, dh, bits, stride)
                                     : EnlargeGlyph(tw, th, dw, dh, bits, stride);
        if (!ok) return false;
    }
    out = {dw, dh, stride};
    return true;
}

// The roman glyph of an entry and its bits in the glyph buffer, turned and
// enlarged to sw x sh (along x across the line).
bool RomanGlyph(Engine &e, const CharSt &c, const RmGlyphEntrySt &entry, const BYTE *raw, int sw, int sh,
                GlyphOut &out)
{
    WORD *bits = GlyphBuffer();
    int gw = entry.bWidth, gh = entry.bHeight;
    int need = gw > gh ? gw : gh;
    if (sw > need) need = sw;
    if (sh > need) need = sh;
    int stride = StrideFor(need);
    if (!GlyphFitsBuffer(need, need)) return false;
    memset(bits, 0, (size_t)stride * 2 * (size_t)need);
    int tw = 0, th = 0;
    if (gw > 0 && gh > 0 && !ToGlyphBuffer(raw, gw, gh, e.glyphDir, bits, stride, tw, th)) return false;
    int dw = (e.glyphDir & 1) ? sh : sw, dh = (e.glyphDir & 1) ? sw : sh;
    bool ok = (c.attr & AT_BOLD) ? BoldEnlargeGlyph(tw, th, dw, dh, bits, stride)
                                 : EnlargeGlyph(tw, th, dw, dh, bits, stride);
    if (!ok) return false;
    out = {dw > tw ? dw : tw, dh > th ? dh : th, stride};
    return true;
}

// Where the lines go across the box: the first drawn line, how many, and
// each line's across offset.
void PlaceLines(Engine &e, size_t &firstLine, std::vector<int> &across)
{
    int lines = (int)e.lines.size();
    int L = e.L;
    // A negative pitch that eats the whole line height lays out as pitch 0.
    if (e.H + L <= 0) L = 0;
    int k = (e.C + L) / (e.H + L);
    int n = lines < k ? lines : k;
    if (n < 0) n = 0;
    int offset = 0;
    firstLine = 0;
    int extraR = 0, extraD = 1;
    switch (e.valign) {
    case 1:
        offset = (e.C - (n - 1) * L - n * e.H) / 2;
        break;
    case 2:
        firstLine = (size_t)(lines - n);
        offset = e.C - (n - 1) * L - n * e.H;
        break;
    case 3:
        n = e.H > 0 ? e.C / e.H : 0;
        if (n > lines) n = lines;
        if (n < 0) n = 0;
        if (e.roman) {
            if (n <= 1) L = 0;
            else {
                L = (e.C - n * e.H) / (n - 1);
                extraR = (e.C - n * e.H) % (n - 1);
                extraD = n - 1;
            }
        } else {
            L = n > 0 ? (e.C - n * e.H) / n : 0;
            offset = L / 2;
        }
        break;
    default:
        break;
    }
    across.clear();
    for (int i = 0; i < n; i++) across.push_back(offset + i * (e.H + L) + extraR * i / extraD);
}

void DrawRect(const Engine &e, TextRect r, int op)
{
    if (r.lu <= 0 || r.la <= 0) return;
    PlaceSt p = ToDevice(e, r);
    if (op == 0) InkRect(p);
    else if (op == 1) PaperRect(p);
    else InvertRect(p);
}

// Every glyph of the drawn lines must fit the glyph buffer before anything
// is written.
bool LinesFitGlyphBuffer(const Engine &e, size_t first, size_t count)
{
    for (size_t li = 0; li < count; li++) {
        for (const CharSt &c : e.lines[first + li].chars) {
            int along = (e.item->dwFlags & TXF_DOUBLE_SIZE) ? c.adv * 2 : c.adv;
            int big = along > e.H ? along : e.H;
            if (!GlyphFitsBuffer(big, big)) return false;
        }
    }
    return true;
}

// Where each character of a line of s dots of characters starts along the
// box, by the item's alignment.
std::vector<int> PlaceChars(const Engine &e, const LineSt &line, int s)
{
    int c = (int)line.chars.size();
    int off = 0, pitch = e.P, extraR = 0, extraD = 1;
    switch (e.halign) {
    case 2: off = (e.A - (c - 1) * e.P - s) / 2; break;
    case 3: off = e.A - (c - 1) * e.P - s; break;
    case 4:
        if (e.roman) {
            pitch = c < 2 ? 0 : (e.A - s) / (c - 1);
            if (c >= 2) {
                extraR = (e.A - s) % (c - 1);
                extraD = c - 1;
            }
        } else {
            pitch = c > 0 ? (e.A - s) / c : 0;
            off = pitch / 2;
        }
        break;
    default: break;
    }
    std::vector<int> u(c);
    int run = off;
    for (int j = 0; j < c; j++) {
        u[j] = run + extraR * j / extraD;
        run += line.chars[j].adv + pitch;
    }
    return u;
}

// A glyph in the glyph buffer and where it stands in its cell: its size
// along and across the line and its offset in the cell.
struct CellGlyph {
    GlyphOut g = {0, 0, 1};
    int lu = 0, la = 0, du = 0, da = 0;
};

// A kanji character's glyph (blank for a single-byte space cell), halved
// for the half attributes.
bool KanjiCell(Engine &e, const CharSt &ch, bool doubled, CellGlyph &cell)
{
    // The cell as the glyph stands: width along a horizontal line, height
    // along a vertical one.
    int cwid = e.vertical ? e.H : e.W, chei = e.vertical ? e.W : e.H;
    if (ch.attr & AT_SINGLE) {
        if (e.vertical) chei = ch.adv;
        else cwid = ch.adv;
    } else {
        if (ch.attr & AT_DOUBLE) (e.vertical ? chei : cwid) *= 2;
        if (doubled) (e.vertical ? chei : cwid) *= 2;
    }
    GlyphOut &g = cell.g;
    cell.lu = e.vertical ? chei : cwid;
    cell.la = e.vertical ? cwid : chei;
    int dw = (e.glyphDir & 1) ? chei : cwid, dh = (e.glyphDir & 1) ? cwid : chei;
    if (ch.attr & AT_SINGLE) {
        g = {dw, dh, StrideFor(dw)};
        memset(GlyphBuffer(), 0, (size_t)g.stride * 2 * dh);
    } else if (!KanjiGlyph(e, ch, dw, dh, g)) {
        return false;
    }
    if (ch.attr & (AT_HALF_F | AT_HALF_H)) {
        if (!(ch.attr & AT_SINGLE)) g.stride = HalveGlyph(g.w, g.h, GlyphBuffer(), g.stride);
        else g.stride = StrideFor((g.w + 1) / 2);
        g.w = (g.w + 1) / 2;
        g.h = (g.h + 1) / 2;
        cell.lu = (cell.lu + 1) / 2;
        cell.la = (cell.la + 1) / 2;
        if (ch.attr & AT_HALF_F) cell.da = e.H - cell.la;
    }
    if (e.vertical && e.box && (ch.attr & AT_SINGLE)) cell.da += e.H / 4;
    return true;
}

// A roman character's glyph: the glyph's own metrics scaled, placed in its
// cell; a character without a glyph leaves the cell blank.
bool RomanCell(Engine &e, const CharSt &ch, bool doubled, CellGlyph &cell)
{
    GlyphOut &g = cell.g;
    BYTE code = (BYTE)ch.code;
    cell.lu = ch.adv;
    cell.la = e.H;
    bool draws = code >= 0x20 && code < 0x80 && (!e.numeric || IsNumericCharFnB(code));
    if (draws) {
        RmGlyphEntrySt entry = {};
        static BYTE raw[KJF_GLYPH_MAX];
        if (CalTQ3KRMFontAdrFnPUL(&entry, raw, code) != 0) draws = false;
        if (draws) {
            int gw = entry.bWidth, gh = entry.bHeight, bearing = entry.cLeft, top;
            if (e.numeric) {
                if (e.cw < gw + bearing) bearing = e.cw - gw;
                if (bearing < 0) {
                    bearing = 0;
                    gw = e.cw;
                }
                if (code == '.' || code == ',') top = e.dir <= 1 ? e.ch - gh : 0;
                else if (code == '-' || code == '+') top = (e.ch - gh) / 2;
                else top = 0;
            } else {
                top = e.ch - gh - entry.cVertical;
                if (code == 0x7F) top += gh / 5;
            }
            int wp = e.item->wWidthPercent, hp = e.item->wHeightPercent;
            int sw = gw * wp / 100, sh = gh * hp / 100;
            if (sw < gw) sw = gw;
            if (sh < gh) sh = gh;
            if (ch.attr & AT_DOUBLE) sw *= 2;
            if (doubled) sw *= 2;
            int sd = bearing * wp / 100, st = top * hp / 100;
            if (!RomanGlyph(e, ch, entry, raw, sw, sh, g)) return false;
            // A numeric glyph cut to its cell keeps only the cell's width.
            if (e.glyphDir & 1) g.h = g.h < sw ? g.h : sw;
            else g.w = g.w < sw ? g.w : sw;
            cell.du = e.proportional && !e.numeric ? sd : (ch.adv - sw) / 2;
            cell.da = st;
            cell.lu = sw;
            cell.la = sh;
        }
    }
    if (!draws) {
        // No glyph: the cell stays blank.
        int dw = (e.glyphDir & 1) ? cell.la : cell.lu, dh = (e.glyphDir & 1) ? cell.lu : cell.la;
        g = {dw, dh, StrideFor(dw)};
        if (!GlyphFitsBuffer(dw, dh)) return false;
        memset(GlyphBuffer(), 0, (size_t)g.stride * 2 * dh);
    }
    return true;
}

// The frames, middle lines, underlines and reversed runs of a line, by runs
// of equal attribute along it.
void DrawDecorations(const Engine &e, const LineSt &line, const std::vector<int> &u, int a0)
{
    int c = (int)line.chars.size();
    bool endX = c > 0 && (line.chars[c - 1].attr & AT_REVERSED);
    auto runs = [&](WORD bit, auto draw) {
        for (int j = 0; j < c;) {
            if (!(line.chars[j].attr & bit)) {
                j++;
                continue;
            }
            int k = j;
            while (k + 1 < c && (line.chars[k + 1].attr & bit) &&
                   !(bit == AT_FRAME && (line.chars[k].attr & AT_FRAME_LAST)))
                k++;
            draw(u[j], u[k] + line.chars[k].adv - u[j]);
            j = k + 1;
        }
    };
    int frameOp = e.reversedBox ? 1 : 0;
    runs(AT_FRAME, [&](int u0, int lu) {
        DrawRect(e, {u0, a0, lu, e.t}, frameOp);
        DrawRect(e, {u0, a0 + e.H - e.t, lu, e.t}, frameOp);
        DrawRect(e, {u0, a0, e.t, e.H}, frameOp);
        DrawRect(e, {u0 + lu - e.t, a0, e.t, e.H}, frameOp);
    });
    int middleOp = e.reversedBox != endX ? 1 : 0;
    runs(AT_MIDDLE, [&](int u0, int lu) { DrawRect(e, {u0, a0 + (e.H - e.t) / 2, lu, e.t}, middleOp); });
    runs(AT_UNDER, [&](int u0, int lu) { DrawRect(e, {u0, a0 + e.H - e.t, lu, e.t}, frameOp); });
    if (e.reverseTag) runs(AT_REVERSED, [&](int u0, int lu) { DrawRect(e, {u0, a0, lu, e.H}, 2); });
}

// One line at a0 across the box: its glyphs, then its decorations.
bool DrawLine(Engine &e, LineSt &line, int a0)
{
    int c = (int)line.chars.size();
    int s = line.sum;
    bool doubled = (e.item->dwFlags & TXF_DOUBLE_SIZE) && c > 0 && e.A - ((c - 1) * e.P + s) >= s;
    if (doubled) {
        for (CharSt &ch : line.chars) ch.adv *= 2;
        s *= 2;
    }
    std::vector<int> u = PlaceChars(e, line, s);

    for (int j = 0; j < c; j++) {
        const CharSt &ch = line.chars[j];
        bool reverse = e.reverseTag ? e.itemReversed : (ch.attr & AT_REVERSED) != 0;
        CellGlyph cell;
        if (!(e.roman ? RomanCell(e, ch, doubled, cell) : KanjiCell(e, ch, doubled, cell))) return false;
        GlyphOut &g = cell.g;
        if (e.reversedBox) InvertGlyph(g.w, g.h, GlyphBuffer(), g.stride);
        PlaceSt p = ToDevice(e, {u[j] + cell.du, a0 + cell.da, cell.lu, cell.la});
        p.w = (short)g.w;
        p.h = (short)g.h;
        BlitGlyph(p, reverse, GlyphBuffer(), g.stride);
    }
    DrawDecorations(e, line, u, a0);
    return true;
}

// Reads the item back from the page and copies it to the device context.
void CopyItemOut(const Engine &e, const PlaceSt &item)
{
    int rowBytes = (e.devW + 15) / 16 * 2;
    std::vector<BYTE> out((size_t)rowBytes * e.devH, 0);
    ReadBackRect(item, out.data(), rowBytes);
    GlyphPlaceSt place = {};
    place.sWidth = (int16_t)e.devW;
    place.sHeight = (int16_t)e.devH;
    DrawTQ5BitImageFnV(e.dc, place, (BYTE)(e.itemReversed && e.reverseTag), out.data());
}

short DrawLines(Engine &e)
{
    size_t first;
    std::vector<int> across;
    PlaceLines(e, first, across);
    if (!LinesFitGlyphBuffer(e, first, across.size())) return -1;

    PlaceSt item = {(short)e.rx, (short)e.ry, (short)e.devW, (short)e.devH};
    if (e.reversedBox) InkRect(item);
    else PaperRect(item);

    for (size_t li = 0; li < across.size(); li++)
        if (!DrawLine(e, e.lines[first + li], across[li])) return -1;

    CopyItemOut(e, item);
    return 0;
}

// Item geometry, attribute states and cell shared by both rasterisers.
bool SetUp(Engine &e, int w, int h)
{
    TextItemSt *it = e.item;
    e.box = (it->prt.wPrtOptions & TXP_BOX_MODE) != 0;
    DWORD flags = it->dwFlags;
    WORD opt = it->prt.wPrtOptions;
    e.dir = it->wDirection & 3;
    e.vertical = e.box && !e.roman && (flags & TXF_VERTICAL);
    e.halign = (int)((flags & TXF_ALIGN_MASK) >> TXF_ALIGN_SHIFT);
    if (e.halign > 4) e.halign = 0;
    e.valign = e.box ? (opt & TXP_VALIGN_MASK) >> TXP_VALIGN_SHIFT : 0;
    e.itemReversed = e.box && (flags & TXF_REVERSE);
    e.reversedBox = e.box && (opt & TXP_REVERSE_BOX);
    e.P = e.halign == 4 ? 0 : it->sCharPitch;
    e.L = e.valign == 3 ? 0 : it->sLinePitch;
    e.startState = 0;
    e.pinned = 0;
    if (e.roman) {
        if (flags & TXF_BOLD) e.pinned |= AT_BOLD;
        if (opt & TXP_CHAR_FRAME) e.pinned |= AT_FRAME;
        if (opt & TXP_CHAR_UNDERLINE) e.pinned |= AT_UNDER;
        if (opt & TXP_CHAR_MIDDLE) e.pinned |= AT_MIDDLE;
        if (e.itemReversed) e.startState |= AT_REVERSED;
    } else if (e.box) {
        if (flags & TXF_BOLD) e.startState |= AT_BOLD;
        if (flags & TXF_REVERSE) e.startState |= AT_REVERSED;
        if (opt & TXP_CHAR_FRAME) e.startState |= AT_FRAME;
        if (opt & TXP_CHAR_UNDERLINE) e.startState |= AT_UNDER;
        if (opt & TXP_CHAR_MIDDLE) e.startState |= AT_MIDDLE;
    }
    int W = e.cw * it->wWidthPercent / 100, H = e.ch * it->wHeightPercent / 100;
    if (W < e.cw) W = e.cw;
    if (H < e.ch) H = e.ch;
    if (e.vertical) {
        int s = W;
        W = H;
        H = s;
    }
    e.W = W;
    e.H = H;
    e.t = H / 20 > 0 ? H / 20 : 1;
    e.glyphDir = e.dir;
    // A vertical item stacks upright glyphs: its lines run a quarter turn
    // clockwise from the item's direction.
    e.layoutDir = e.vertical ? (e.dir + 3) % 4 : e.dir;
    // Along and across the lines; the device rectangle turns with them.
    bool odd = e.layoutDir & 1;
    e.A = w;
    e.C = h;
    if (e.dir & 1) {
        e.A = h;
        e.C = w;
    }
    if (e.vertical) {
        int s = e.A;
        e.A = e.C;
        e.C = s;
    }
    e.devW = odd ? e.C : e.A;
    e.devH = odd ? e.A : e.C;
    if (e.devW <= 0 || e.devH <= 0 || e.devW > PAGE_WIDTH || e.devH > PAGE_LINES) return false;
    e.rx = it->sX;
    e.ry = it->sY;
    if (e.rx < 0) e.rx = 0;
    if (e.ry < 0) e.ry = 0;
    if (e.rx + e.devW > PAGE_WIDTH) e.rx = PAGE_WIDTH - e.devW;
    if (e.ry + e.devH > PAGE_LINES) e.ry = PAGE_LINES - e.devH;
    return true;
}

// The text's length with trailing blanks dropped while two bytes remain.
int TrimmedLength(const BYTE *text, int len, bool roman)
{
    while (len >= 2) {
        if (text[len - 1] == ' ') len--;
        else if (!roman && text[len - 2] == 0x81 && text[len - 1] == 0x40) len -= 2;
        else break;
    }
    return len;
}

}  // namespace

short DrawKanjiStr(HDC dc, TextItemSt *item, char *text, BOOL reverseTag)
{
    PageRaster();
    if (!item || !text) return 0;
    char face[sizeof item->szFaceName + 1];
    memcpy(face, item->szFaceName, sizeof item->szFaceName);
    face[sizeof item->szFaceName] = '\0';
    const WORD type8 = 8;
    bool outline = strcmp(face, "ＭＳ ゴシック") == 0 || strcmp(face, "ＭＳ 明朝") == 0;
    if (!outline && !QvDrwGetTQFontFullPath(face, NULL, 0, type8)) return 0;
    // The glyphs come from the open font; a face that cannot be opened has
    // nothing to draw. The caller has mostly opened it already.
    if ((outline ? OpenDeviceFontFnSW(item, &type8, FALSE) : ReopenKanjiFont(item, type8)) != 0) return 0;
    BYTE number = 0;
    INT32 isKanji = 0;
    if (outline) number = strcmp(face, "ＭＳ ゴシック") == 0 ? 0 : 1;
    else if (!TransToTQFontFnB(face, &number, &isKanji, type8)) number = 10;
    if (number > 17) return -1;

    Engine e = {};
    e.dc = dc;
    e.item = item;
    e.text = (const BYTE *)text;
    e.roman = false;
    e.font = number;
    e.reverseTag = reverseTag != 0;
    if (number <= 9) {
        e.cw = kCells[number][0];
        e.ch = kCells[number][1];
    } else {
        e.cw = g_DevFont.glyph.wCellWidth;
        e.ch = g_DevFont.glyph.wCellHeight;
    }
    int w = item->sWidth, h = item->sHeight;
    if (w <= 0 && h <= 0) {
        w = g_DevFont.glyph.wCellWidth;
        h = g_DevFont.glyph.wCellHeight;
    }
    if (item->wLength == 0 || (short)item->wLength < 0) return 0;
    e.len = TrimmedLength(e.text, (int)strnlen(text, item->wLength), false);
    if (!SetUp(e, w, h)) return 0;
    if (!Split(e)) return 0;
    return DrawLines(e);
}

short DrawRomanStr(HDC dc, TextItemSt *item, char *text, BOOL numeric, BOOL reverseTag)
{
    PageRaster();
    if (!item || !text) return 0;
    if (!DevFontIsOpen() || g_DevFont.bKanji) return 0;
    Engine e = {};
    e.dc = dc;
    e.item = item;
    e.text = (const BYTE *)text;
    e.roman = true;
    e.numeric = numeric != 0;
    e.reverseTag = reverseTag != 0;
    e.proportional = (item->prt.wPrtOptions & TXP_BOX_MODE) && (item->prt.wPrtOptions & TXP_PROPORTIONAL) &&
                     !e.numeric;
    WORD state = e.numeric ? 0 : 2;
    const BYTE *probe = (const BYTE *)(e.numeric ? "8" : "W");
    DWORD cell = GetTQ3KDevTextSizeFnDW(item, probe, 1, NULL, &state, FALSE);
    e.cw = LOWORD(cell);
    e.ch = HIWORD(cell);
    int w = item->sWidth, h = item->sHeight;
    if (item->wLength == 0 || (short)item->wLength < 0) return 0;
    e.len = TrimmedLength(e.text, (int)strnlen(text, item->wLength), true);
    if (!SetUp(e, w, h)) return 0;
    if (!Split(e)) return 0;
    return DrawLines(e);
}

TQDRW_API short WINAPI DrawKanjiStrFnSW(HDC dc, TextItemSt *item, char *text, short *printerType, BOOL reverseTag)
try {
    (void)printerType;
    return DrawKanjiStr(dc, item, text, reverseTag);
} catch (...) {
    return ExportFailed<short>(-1);
}

TQDRW_API short WINAPI DrawRomanStrFnSW(HDC dc, TextItemSt *item, char *text, BOOL numeric, short *printerType,
                                        BOOL reverseTag)
try {
    (void)printerType;
    return DrawRomanStr(dc, item, text, numeric, reverseTag);
} catch (...) {
    return ExportFailed<short>(-1);
}
