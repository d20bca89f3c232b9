/* Private to QvDrw's text code: the module text state (attribute table,
 * tag flags, line base, fonts, angled-caption switch, line lengths), the
 * measuring seam under the layout, and the layout steps the text item
 * drawer, the barcode text band and the shape captions share. One copy per
 * process, no lock: the host calls the library from one thread. */
#pragma once
#include "fonts/qvfont_internal.h"

/* ---- Limits ------------------------------------------------------------ */

#define TEXT_WORK_BYTES   4032   /* a text with its tags: at most 4031 bytes */
#define TEXT_ATTR_WORDS   1000   /* a stripped text: at most 999 bytes */
#define TEXT_MAX_LINES    1000
#define TEXT_MODE_MASK    TXF_ALIGN_MASK  /* in-line placement */
#define TEXT_MODE_CENTRE  0x08
#define TEXT_MODE_END     0x0C
#define TEXT_MODE_SPREAD  0x10
#define TEXT_BLOCK_CENTRE     0x2000
#define TEXT_BLOCK_END        0x4000
#define TEXT_BLOCK_DISTRIBUTE 0x6000

/* ---- Attribute words of TextAttrTable ---------------------------------- */

#define TA_BOLD              0x0001  /* ^B */
#define TA_ITALIC            0x0002  /* ^I */
#define TA_UNDERLINE         0x0004  /* ^U */
#define TA_RAISED            0x0008  /* ^H */
#define TA_LOWERED           0x0010  /* ^F */
#define TA_BREAK             0x0020  /* ^R: a line break before this byte */
#define TA_BREAK_COUNT       0x0F00  /* further empty lines after the break */
#define TA_BREAK_COUNT_SHIFT 8
/* What a word hands on to the next byte: the styles, not the break. */
#define TA_CARRY_MASK        0xF0DF

inline int TaBreakCount(WORD attr)
{
    return (attr & TA_BREAK_COUNT) >> TA_BREAK_COUNT_SHIFT;
}

/* ---- Module text state ------------------------------------------------- */

struct QvTextStateSt {
    WORD    awAttr[TEXT_ATTR_WORDS];         /* TextAttrTable */
    BOOL    bTagsPresent;                    /* any of ^B ^F ^H ^I ^R ^U */
    BOOL    bBoldItalicTagsPresent;          /* ^B or ^I */
    WORD    wLineBase;                       /* stripped index where the drawn line starts */
    HFONT   hCreatedFont;                    /* made by CreateUserFontFnSW */
    HGDIOBJ hDisplacedFont;                  /* selected back by DeleteUserFontFnV */
    BOOL    bAngledCaption;                  /* shape captions only */
    int     nCaptionEscapement;              /* tenths of a degree */
    WORD    awLineLength[TEXT_MAX_LINES];    /* LineLengthTable; 0 = an empty line */
};
extern QvTextStateSt g_QvText;

/* ---- The measuring seam ------------------------------------------------ */

/* Every extent and font metric the layout reads, and every TrueType unit it
 * outputs, comes through here, so that splitting, wrapping and placement
 * also run on fixed metrics and can be followed unit by unit. */
struct TextMeasureSt {
    /* Extent of bytes of text in the font selected into dc. */
    BOOL (*pfnExtent)(HDC dc, const char *text, int bytes, SIZE *out);
    /* Text metrics of the font selected into dc. */
    BOOL (*pfnMetrics)(HDC dc, TEXTMETRICA *out);
    /* (height << 16) | width of bytes in the open device font, before the
     * display rate. */
    DWORD (*pfnDevSize)(const BYTE *text, WORD bytes);
    /* Outputs bytes of text at (x, y) in the font selected into dc. */
    BOOL (*pfnOutput)(HDC dc, int x, int y, const char *text, int bytes);
};
/* The seam in use; the library's own measures GDI and the device font. */
extern const TextMeasureSt *g_pTextMeasure;
extern const TextMeasureSt kGdiTextMeasure;

/* The metrics of the font lf as metrics reads them on dc (a metric font made,
 * selected and let go, dc as it was); on contexts whose metrics depend on
 * the font alone, read through the library's own measure, what an earlier
 * call gave. FALSE when the font cannot be made or measured. */
BOOL DrwFontMetricsFnBL(HDC dc, const LOGFONTA &lf, TEXTMETRICA *tm, BOOL (*metrics)(HDC, TEXTMETRICA *));

/* ---- Text helpers ------------------------------------------------------ */

inline BOOL IsDeviceFace(const TextItemSt *item)
{
    return item->szFaceName[0] == '#';
}
inline BOOL IsAtSignFace(const TextItemSt *item)
{
    return item->szFaceName[0] == '@';
}
inline BOOL IsFullWidthSpace(const char *p, UINT charset)
{
    WORD blank = QvGetConstWCharEx(0, 0, charset);
    return (BYTE)p[0] == (blank & 0xFF) && (BYTE)p[1] == (blank >> 8);
}
/* Length of the first n bytes of text without the trailing half-width
 * blanks and full-width spaces. */
int TextLengthWithoutTrailingBlanks(const char *text, int n, UINT charset);

/* ---- Layout operations --------------------------------------------------- */

/* Strips the tags of text in place into table (TEXT_ATTR_WORDS words) and
 * sets the tag flags; the rebuilt text is cut on a character boundary below
 * TEXT_ATTR_WORDS bytes, a lead byte without its trail byte is dropped.
 * Reads at most item->wLength bytes. Throws std::bad_alloc, with the text,
 * the table and the state as they were, when its working buffer cannot be
 * had. */
void DrwParseTextTagsFnV(char *text, WORD *table, const TextItemSt *item);
/* GetStringSizeFnDW and DrawLineStringFnSW as the library's own drawers
 * call them: a failed allocation throws std::bad_alloc through to the
 * drawer's export, which fails, instead of measuring 0 or drawing nothing. */
DWORD DrwStringSizeFnDW(HDC dc, TextItemSt *item, const char *text, int useMeasureFont, int rows);
short DrwDrawLineFnSW(HDC dc, TextItemSt *item, const char *text);
/* Extent of bytes of text in the font of dc, widened for bold, italic and
 * the style tags. */
DWORD DrwGetTextExtentFnDW(HDC dc, const char *text, int bytes, int *cx, int *cy, const TextItemSt *item);
/* Lines by the characters-per-line count, ^R marks and the no-break rules
 * into table; raises the count by the last overhang and sets the length to
 * count x rows (count 0: the longest line when there are several).
 * Returns the number of lines. */
WORD DrwSplitLinesFnUW(TextItemSt *item, const char *text, WORD *table);
/* Lines of single-byte text by the width of the box (w, h of the item), with
 * word wrap and hyphenation; the text and its attribute words are rebuilt
 * when hyphens were added. The number of lines, or 0xFFFF (table and text
 * as they were) when not even one character fits. */
WORD DrwWrapWordsFnUW(HDC dc, TextItemSt *item, char *text, WORD *table);
/* One line of the wrap from s: *end and 1 (the word was split), 2 (the line
 * ends at a word boundary), 3 (the text ends or a break mark follows). */
short DrwWrapOneLineFnSW(HDC dc, const char *text, int n, const TextItemSt *item, int s, int *end, int width);
/* Bytes of the longest prefix of the word at text that fits width (at
 * least 1), moved back after its last lower-case vowel when longer than 2. */
WORD DrwHyphenateWordFnUW(HDC dc, const char *text, int bytes, const TextItemSt *item, int width);
/* The next word boundary after p (the byte at p belongs to the word):
 * *code 1 a byte that is no ASCII letter or digit, 2 a byte with a break
 * mark, 3 the end n. */
WORD DrwNextWordBreakFnUW(const char *text, int p, int n, int *code);

/* ---- Directions ----------------------------------------------------------- */

/* Unit vectors of a text item in device coordinates: u along a line, v
 * across to the next line. */
struct TextDirSt {
    int ux, uy, vx, vy;
    BOOL alongIsWidth;  /* the along extent of a box is its w (else its h) */
};
TextDirSt TextDirOf(const TextItemSt *item);
inline int AlongOf(const TextDirSt &d, int w, int h)
{
    return d.alongIsWidth ? w : h;
}
inline int AcrossOf(const TextDirSt &d, int w, int h)
{
    return d.alongIsWidth ? h : w;
}

/* ---- Fonts and output ------------------------------------------------------ */

/* The TrueType font of the record, selected into dc and kept in the module
 * state; -1 when it cannot be made (dc then holds what it held). */
short DrwCreateGdiFontFnSW(HDC dc, const TextItemSt *item);
/* The font CreateUserFontFnSW made for a drawing (made: it did), deleted
 * with DeleteUserFontFnV by Delete or, when a failed allocation ends the
 * drawing first, as the scope is left. */
class UserFontScope {
public:
    UserFontScope(HDC dc, bool made) : dc_(dc), made_(made) {}
    ~UserFontScope() { Delete(); }
    void Delete()
    {
        if (made_) DeleteUserFontFnV(dc_);
        made_ = false;
    }
    UserFontScope(const UserFontScope &) = delete;
    UserFontScope &operator=(const UserFontScope &) = delete;

private:
    HDC dc_;
    bool made_;
};
/* The item's font made again from the record as it is now. */
short DrwRemakeFont(HDC dc, TextItemSt *item);
/* The font of the styles of stripped byte index (from the line base)
 * selected into dc; returns the item's font to select back with
 * DrwReleaseTagFont, or NULL when no tag font was made. */
HFONT DrwSelectTagFontFnH(HDC dc, int index, TextItemSt item);
void DrwReleaseTagFont(HDC dc, HFONT previous);
/* Adds to the character pitch what makes the real font's line as long as
 * its nominal extent along. */
void DrwAdjustPitchToNominalFnV(HDC dc, TextItemSt *item, const char *line, int nominal);
/* A line with the shadow and pattern effects. FALSE when the pattern's
 * bitmaps cannot be made (the last error is set, nothing drawn). */
BOOL DrwOutputLineEffectsFnV(HDC dc, TextItemSt *item, const char *line);
/* A line unit by unit from the item's box corner. */
void DrwOutputLineFnV(HDC dc, TextItemSt *item, const char *line);
/* One unit of a TrueType line at (x, y) with its tag font and position. */
void DrwOutputTaggedTextFnV(HDC dc, int x, int y, int cx, int cy, const char *text, int index, int bytes,
                            TextItemSt *item);
