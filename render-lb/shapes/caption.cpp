// Captions of shapes: a short tagged text along a line or a box edge, with
// the character box turned by the slope, or around a circle or an ellipse,
// each character in a font turned to its place on the curve.
#include "shapeint.h"
#include "text/textint.h"
#include <math.h>
#include <string.h>

namespace {

const double kPi = 3.14159265358979323846;

// The caption as a text record, its tags parsed into the module text state
// and the stripped text in text; the state it replaced is kept to be put
// back.
class CaptionText {
public:
    CaptionText(const ShapeTextSt *c, const char *source, int escapement) : saved_(g_QvText)
    {
        memset(&item, 0, sizeof item);
        item.dwFlags = c->wFlags;
        memcpy(item.szFaceName, c->szFaceName, sizeof item.szFaceName);
        item.szFaceName[sizeof item.szFaceName - 1] = '\0';
        item.wSize = c->wSize;
        item.wDirection = c->wDirection;
        item.dwColor = c->dwColor;
        item.dwTextExtra = c->dwTextExtra;
        item.wWidthPercent = c->wWidthPercent;
        item.wHeightPercent = c->wHeightPercent;
        item.sCharPitch = c->sCharPitch;
        item.bPatternIndex = c->bPatternIndex;
        item.bCharset = c->bCharset;
        size_t n = 0;
        while (n < c->wLength && n < TEXT_WORK_BYTES - 1 && source[n]) n++;
        memcpy(text, source, n);
        text[n] = '\0';
        item.wLength = (uint16_t)n;
        // The parse first: when it cannot be had it throws with the module
        // text state untouched, and no destructor would put it back.
        DrwParseTextTagsFnV(text, g_QvText.awAttr, &item);
        g_QvText.bAngledCaption = TRUE;
        g_QvText.nCaptionEscapement = escapement;
        g_QvText.hCreatedFont = NULL;
        g_QvText.hDisplacedFont = NULL;
        bytes = (int)strlen(text);
        chars = btom((const BYTE *)text, (WORD)bytes, item.bCharset);
        CHARSETINFO info;
        codePage = TranslateCharsetInfo((DWORD *)(ULONG_PTR)item.bCharset, &info, TCI_SRCCHARSET) ? info.ciACP : 932;
    }
    ~CaptionText() { g_QvText = saved_; }

    // Bytes of the character at p.
    int CharBytes(int p) const { return (p + 1 < bytes && IsDBCSLeadByteEx(codePage, (BYTE)text[p])) ? 2 : 1; }
    WORD Attr(int p) const { return p < TEXT_ATTR_WORDS ? g_QvText.awAttr[p] : 0; }

    TextItemSt item;
    char text[TEXT_WORK_BYTES];
    int bytes = 0, chars = 0;
    UINT codePage = 932;   // of the caption's character set

private:
    QvTextStateSt saved_;
};

int CaptionHeight(const ShapeTextSt *c)
{
    return (int)(c->wSize * g_QvDrw.dDispRate * g_QvDrw.dHeadDpm * 0.0353);
}

// Background and text colour of a caption, put back at the end.
class CaptionColours {
public:
    CaptionColours(HDC dc, COLORREF colour) : dc_(dc)
    {
        mode_ = SetBkMode(dc, TRANSPARENT);
        colour_ = SetTextColor(dc, colour);
    }
    ~CaptionColours()
    {
        SetBkMode(dc_, mode_);
        SetTextColor(dc_, colour_);
    }

private:
    HDC dc_;
    int mode_;
    COLORREF colour_;
};

// The metrics of a caption's plain font at its size and at the size of
// raised and lowered characters, each found the first time a character
// asks for it: they do not change along the curve.
struct CaptionMetrics {
    bool known[2] = {false, false};
    TEXTMETRICA tm[2] = {};
};

// The font of one character of a caption around a curve: the caption's
// styles and the character's tags, the size from a first font's metrics
// and the percentages, turned by angle degrees.
HFONT CharacterFont(HDC dc, const TextItemSt &item, WORD attr, double angle, CaptionMetrics *metrics)
{
    TextItemSt t = item;
    if (attr & TA_BOLD) t.dwFlags |= TXF_BOLD;
    if (attr & TA_ITALIC) t.dwFlags |= TXF_ITALIC;
    if (attr & TA_UNDERLINE) t.dwFlags |= TXF_UNDERLINE;
    if (attr & (TA_RAISED | TA_LOWERED)) t.wSize = (WORD)(t.wSize * 3 / 4);
    LOGFONTA lf = {};
    lf.lfHeight = (int)floor(t.wSize * g_QvDrw.dDispRate * g_QvDrw.dHeadDpm * 0.0353 + 0.5);
    if (lf.lfHeight < 1) lf.lfHeight = 1;
    lf.lfCharSet = t.bCharset;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = 4;
    memcpy(lf.lfFaceName, t.szFaceName, sizeof lf.lfFaceName - 1);
    const int reduced = (attr & (TA_RAISED | TA_LOWERED)) ? 1 : 0;
    if (!metrics->known[reduced]) {
        if (!DrwFontMetricsFnBL(dc, lf, &metrics->tm[reduced], kGdiTextMeasure.pfnMetrics)) return NULL;
        metrics->known[reduced] = true;
    }
    const TEXTMETRICA &tm = metrics->tm[reduced];
    bool at = t.szFaceName[0] == '@';
    double hp = (at ? t.wWidthPercent : t.wHeightPercent) / 100.0;
    double wp = (at ? t.wHeightPercent : t.wWidthPercent) / 100.0;
    lf.lfHeight = (int)floor(hp * tm.tmHeight + 0.5);
    if (lf.lfHeight < 1) lf.lfHeight = 1;
    lf.lfWidth = (int)floor(wp * tm.tmAveCharWidth + 0.5);
    lf.lfEscapement = lf.lfOrientation = (int)((angle + 0.5) * 10);
    lf.lfWeight = (t.dwFlags & TXF_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (t.dwFlags & TXF_ITALIC) ? 1 : 0;
    lf.lfUnderline = (t.dwFlags & TXF_UNDERLINE) ? 1 : 0;
    return CreateFontIndirectA(&lf);
}

SIZE Extent(HDC dc, const char *text, int bytes)
{
    SIZE s = {0, 0};
    GetTextExtentPoint32A(dc, text, bytes, &s);
    return s;
}

// Around a curve: the radius at a mathematical angle (degrees) is given by
// radius(); meanRadius serves the angle a length of text takes.
template <class RadiusFn>
void CurveCaption(HDC dc, const ShapeTextSt *caption, const char *source, double cx, double cy, double meanRadius,
                  int a1, int a2, RadiusFn radius)
{
    if (meanRadius <= 0) return;
    CaptionText t(caption, source, 0);
    if (t.chars == 0) return;
    CaptionColours colours(dc, caption->dwColor);
    double base = ((t.item.szFaceName[0] == '@' ? (int)caption->wDirection - 1 : (int)caption->wDirection)) * 90.0;
    int lo = a1 < a2 ? a1 : a2, hi = a1 < a2 ? a2 : a1;
    double A1 = (37800 - lo) / 10, A2 = (37800 - hi) / 10;

    // Whole text, first and last character in the caption's plain font.
    LOGFONTA lf = {};
    lf.lfHeight = CaptionHeight(caption) ? CaptionHeight(caption) : 1;
    lf.lfCharSet = t.item.bCharset;
    lf.lfQuality = PROOF_QUALITY;
    memcpy(lf.lfFaceName, t.item.szFaceName, sizeof lf.lfFaceName - 1);
    HFONT plain = CreateFontIndirectA(&lf);
    if (!plain) return;
    HGDIOBJ old = SelectObject(dc, plain);
    SIZE T = Extent(dc, t.text, t.bytes);
    int lastStart = 0;
    for (int p = 0; p < t.bytes; p += t.CharBytes(p)) lastStart = p;
    SIZE F = Extent(dc, t.text, t.CharBytes(0)), G = Extent(dc, t.text + lastStart, t.CharBytes(lastStart));
    SelectObject(dc, old);
    DeleteObject(plain);

    double sign = A2 >= A1 ? 1 : -1;
    A1 += sign * ((F.cx / 2.0 * 180) / (kPi * meanRadius) + 0.5);
    A2 -= sign * ((G.cx / 2.0 * 180) / (kPi * meanRadius) + 0.5);
    double theta = T.cx * 180 / (kPi * meanRadius);
    double arc = fabs(A2 - A1);
    if (theta < arc) {
        switch (caption->wFlags & 0x1C) {
        case 0x04: A2 = A1 + sign * theta; break;
        case 0x08: A1 += sign * (arc - theta) / 2, A2 -= sign * (arc - theta) / 2; break;
        case 0x0C: A1 = A2 - sign * theta; break;
        default: break;
        }
    }
    CaptionMetrics metrics;
    int k = 0;
    for (int p = 0; p < t.bytes; k++) {
        int n = t.CharBytes(p);
        double angle = t.chars > 1 ? A1 + (A2 - A1) * k / (t.chars - 1) : (A1 + A2) / 2;
        HFONT font = CharacterFont(dc, t.item, t.Attr(p), angle + base - 90, &metrics);
        if (font) {
            HGDIOBJ was = SelectObject(dc, font);
            SIZE c = Extent(dc, t.text + p, n);
            double rad = angle * kPi / 180;
            double r = radius(rad) - c.cy / 2.0;
            if (t.Attr(p) & TA_LOWERED) r -= sqrt((double)c.cx * c.cx + (double)c.cy * c.cy) / 2;
            double px = cx + r * cos(rad), py = cy - r * sin(rad);
            double e = (angle + base - 90) * kPi / 180;
            // From the box centre back to its top-left corner, turned by e.
            double ox = px - (c.cx / 2.0) * cos(e) - (c.cy / 2.0) * sin(e);
            double oy = py + (c.cx / 2.0) * sin(e) - (c.cy / 2.0) * cos(e);
            TextOutA(dc, (int)lround(ox), (int)lround(oy), t.text + p, n);
            SelectObject(dc, was);
            DeleteObject(font);
        }
        p += n;
    }
}

}  // namespace

void DrwLineCaptionFnV(HDC dc, const ShapeTextSt *caption, const char *source, int x, int y, int w, int h)
{
    double a = atan2(-(double)h, (double)w);
    int escapement = (int)(((caption->wDirection & 3) * 90 + a * 180 / kPi + 0.5) * 10);
    CaptionText t(caption, source, escapement);
    if (t.chars == 0) return;
    CaptionColours colours(dc, caption->dwColor);
    if (DrwCreateGdiFontFnSW(dc, &t.item) != 0) return;
    // Deleted before the text state it was made in is put back, however
    // the drawing ends.
    UserFontScope font(dc, true);
    int T = 0, tcy = 0;
    DrwGetTextExtentFnDW(dc, t.text, t.bytes, &T, &tcy, &t.item);
    double L = sqrt((double)w * w + (double)h * h);
    int placement = caption->wFlags & 0x1C;
    bool spread = placement != 0x04 && placement != 0x08 && placement != 0x0C;
    double s = 0, step = L / t.chars;
    switch (placement) {
    case 0x04: s = 0; break;
    case 0x08: s = (int)(L - T + 0.5) / 2; break;
    case 0x0C: s = (int)L - T; break;
    default: s = (int)(L - T + 0.5) / t.chars / 2; break;
    }
    double ca = cos(a), sa = sin(a);
    int direction = caption->wDirection & 3;
    for (int p = 0; p < t.bytes;) {
        int n = t.CharBytes(p);
        int cx = 0, cy = 0;
        DrwGetTextExtentFnDW(dc, t.text + p, n, &cx, &cy, &t.item);
        double px = x + s * ca, py = y - s * sa;
        switch (direction) {
        case 0: px += -cy * sa, py += -cy * ca; break;
        case 2: px += cx * ca, py += -cx * sa; break;
        case 3: px += cx * ca - cy * sa, py += -cx * sa - cy * ca; break;
        default: break;
        }
        DrwOutputTaggedTextFnV(dc, (int)lround(px), (int)lround(py), cx, cy, t.text + p, p, n, &t.item);
        s += spread ? step : (direction == 0 || direction == 2) ? cx : cy;
        p += n;
    }
}

void DrwCircleCaptionFnV(HDC dc, const ShapeTextSt *caption, const char *text, int x, int y, int w, int,
                         int a1, int a2)
{
    double R = w / 2.0;
    CurveCaption(dc, caption, text, x + R, y + R, R, a1, a2, [R](double) { return R; });
}

void DrwEllipseCaptionFnV(HDC dc, const ShapeTextSt *caption, const char *text, int x, int y, int w, int h,
                          int a1, int a2)
{
    double a = w / 2.0, b = h / 2.0;
    CurveCaption(dc, caption, text, x + a, y + b, (a + b) / 2, a1, a2, [a, b](double t) {
        double c = cos(t), s = sin(t);
        double d = sqrt(b * b * c * c + a * a * s * s);
        return d > 0 ? a * b / d : 0.0;
    });
}
