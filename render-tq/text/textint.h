/* Private to the device-font text code of TQDrw: the page raster and glyph
 * buffer of the rasterisers, the library's tag record, the tag parser, and
 * the pieces that the text item drawer shares with the line drawer and the
 * Windows-font code. */
#pragma once
#include "tqdrw_internal.h"
#include "fonts/fontint.h"
#include "tqdrw/devraster.h"
#include <vector>

/* ---- Page raster and glyph buffer ------------------------------------- */

#define PAGE_WIDTH          8000
#define PAGE_LINES          12800
#define PAGE_LINE_WORDS     501      /* 8016 dots a line; 1 = paper */
#define GLYPH_BUFFER_BYTES  8388608  /* one glyph at a time; 1 = ink */

/* A rectangle in raster dots. */
struct PlaceSt {
    short x, y, w, h;
};

/* The page raster, cleared to ink at the first call of the process. */
WORD *PageRaster(void);
/* The glyph buffer (GLYPH_BUFFER_BYTES / 2 words). */
WORD *GlyphBuffer(void);

/* Raster operations; each clips the rectangle to the page, and a dot keeps
 * its offset from the rectangle's own top left (a rectangle partly above or
 * left of the page draws the visible part at its true place). */
void BlitGlyph(PlaceSt p, BOOL reverse, const WORD *glyph, int stride);
void ReadBackRect(PlaceSt p, BYTE *out, int rowBytes);
void PaperRect(PlaceSt p);
void InkRect(PlaceSt p);
void InvertRect(PlaceSt p);
PlaceSt RectByDirection(int dir, int baseX, int baseY, int along, int across, PlaceSt p);

/* Glyph-buffer operations, in place (widths and heights in dots, stride in
 * 16-bit words). The enlargements return FALSE, before writing anything,
 * when the result would not fit the stride or the glyph buffer. */
void InvertGlyph(int width, int lines, WORD *bits, int stride);
BOOL EnlargeGlyph(int w, int h, int newW, int newH, WORD *bits, int stride);
/* Returns the stride of the halved glyph. */
int HalveGlyph(int w, int h, WORD *bits, int stride);
void ThickenGlyphH(int w, int h, WORD *bits, int stride);
void ThickenGlyphV(int w, int h, WORD *bits, int stride);
BOOL BoldEnlargeGlyph(int w, int h, int newW, int newH, WORD *bits, int stride);

/* ---- Tagged strings ---------------------------------------------------- */

/* The library's tag record, filled by the parser for the items it draws. */
extern StrInfoSt g_StrInfo;
/* The attribute word of byte index of a record; 0 past the words kept. */
inline WORD StrTagWord(const StrInfoSt *info, DWORD index)
{
    return (info && index < STRINFO_MAX_WORDS) ? info->awTags[index] : 0;
}
BOOL HasStrTagsFnB(const char *text, BYTE charset);
/* Strips the tags from text in place into info's words and writes the
 * stripped length into the item's length. Throws std::bad_alloc, with the
 * text, info and the item as they were, when its working buffer cannot be
 * had. */
void ParseStrTagsFnV(char *text, StrInfoSt *info, TextItemSt *item);

/* ---- Text items -------------------------------------------------------- */

/* The font slot: the result of the last CreateUserFontFnSW (0 opened), or
 * the font that CreateWindowFontFnSW replaced in its device context.
 * DeleteUserFontFnV closes the device font only while it holds 0, so an
 * outline face drawn through a Windows font keeps its device font open. */
extern INT_PTR g_UserFontResult;
BOOL IsNumericCharFnB(BYTE c);
/* Leading and trailing blanks of an item's text of n bytes (full-width
 * blanks when wide): the leading ones stay only for the alignments that
 * keep them. Returns the new length; the text is terminated there. */
int TrimTextBlanks(TextItemSt *item, char *text, int n, BOOL wide);
/* The route of a drawing to a raster printer: the memory bitmap becomes a
 * two-colour DIB, which is set into a bitmap compatible with the printer
 * (filled black first for reversed items); out holds that bitmap. */
struct DibRouteSt {
    HDC out = NULL;
    HBITMAP bmp = NULL;
    HGDIOBJ oldBmp = NULL;
    HPALETTE palette = NULL;
    HGLOBAL dib = NULL;
    void *dibBlock = NULL;
    ~DibRouteSt();
};
/* drawing must not be selected into a DC. FALSE after a logged failure. */
BOOL CopyThroughMonoDib(HDC target, HBITMAP drawing, int w, int h, BOOL reversed, DibRouteSt &route);
/* A memory DC compatible with like (NULL: the display), in a fresh DC's
 * state; display-compatible ones come from a pool and go back to it with
 * GiveMemoryDc, which restores that state (or deletes the DC). Objects
 * selected into it are deselected by the user before it goes back. */
HDC TakeMemoryDc(HDC like);
void GiveMemoryDc(HDC dc);
/* The glyphs of one line put on one device context: a memory DC compatible
 * with it and the glyph bitmaps made so far, one a size, released when
 * the line is done. */
struct GlyphSurfaceSt {
    struct Bitmap {
        int width, height;
        HBITMAP bmp;
    };
    HDC mem = NULL;
    HGDIOBJ oldBmp = NULL;
    std::vector<Bitmap> bitmaps;
    /* Glyphs at their own size on a plain two-colour bitmap of the device
     * context may be copied into a copy of its bits, written back when the
     * line is done: the same bits as copying each through a memory DC.
     * Allowed by the line drawer when nothing else draws between glyphs. */
    BOOL allowDirect = FALSE;
    int direct = -1;          /* -1 not decided yet, 0 no, 1 yes */
    HBITMAP target = NULL;
    int width = 0, height = 0, stride = 0;
    std::vector<BYTE> rows;
    ~GlyphSurfaceSt();
};
/* OutputDevTextFnV on a surface that the line's glyphs share; dc must stay
 * the same for every glyph of a surface. */
short OutputDevGlyph(HDC dc, short x, short y, DWORD code, TextItemSt *item, StrInfoSt *info,
                     GlyphSurfaceSt &surface);
/* The bodies of the text exports that other drawings call in turn
 * (DrawLineStringExFnSW, DrawKanjiStrFnSW, DrawRomanStrFnSW): what they
 * cannot do for want of memory ends the drawing that the host called. */
short DrawLineString(HDC dc, TextItemSt *item, char *text, StrInfoSt *info);
short DrawKanjiStr(HDC dc, TextItemSt *item, char *text, BOOL reverseTag);
short DrawRomanStr(HDC dc, TextItemSt *item, char *text, BOOL numeric, BOOL reverseTag);
/* Vertical lines draw the full-width minus as the full-width bar. */
void VerticalBars(char *text, BYTE charset);

