// The whole label of the benchmarks and its plain GDI peer.
#include "wholelabel.h"
#include <math.h>
#include <string.h>

namespace {

// Returns a text record that starts zeroed, so every field not set here is zero. strncpy copies at
// most sizeof szFaceName - 1 bytes, and the last byte keeps the zero from the initialiser, so the
// face name is always terminated even when a face is too long. Every text gets 100 percent width
// and height and the Shift-JIS charset.
TextItemSt Text(const char *face, DWORD flags, int x, int y, WORD size, WORD direction)
{
    TextItemSt t = {};
    strncpy(t.szFaceName, face, sizeof t.szFaceName - 1);
    t.dwFlags = flags;
    t.sX = (short)x;
    t.sY = (short)y;
    t.wSize = size;
    t.wDirection = direction;
    t.wWidthPercent = t.wHeightPercent = 100;
    t.bCharset = SHIFTJIS_CHARSET;
    return t;
}

// Returns a zeroed shape record with position, size and line width filled in. Coordinates are
// narrowed to short. Callers set the pattern, angles and point count on the result afterwards.
ShapeItemSt Shape(DWORD flags, int x, int y, int w, int h, int line)
{
    ShapeItemSt s = {};
    s.dwFlags = flags;
    s.sX = (short)x, s.sY = (short)y, s.sWidth = (short)w, s.sHeight = (short)h;
    s.wLineWidth = (WORD)line;
    return s;
}

// A 24-bit picture of a colour wash, 300 x 200.
std::string PictureBmp()
{
    // Each BMP row is rounded up to a multiple of four bytes: 300 pixels x 3 bytes is 900, already
    // a multiple of four. The file is then 54 + 900 x 200 = 180054 bytes.
    const int w = 300, h = 200, row = (w * 3 + 3) / 4 * 4;
    std::string f(54 + (size_t)row * h, '\0');
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfSize = (DWORD)f.size();
    fh.bfOffBits = 54;
    BITMAPINFOHEADER ih = {};
    ih.biSize = 40;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    // Exactly 14 and 40 bytes are copied, the file sizes of the two headers, so the pixels start
    // at offset 54 as bfOffBits says.
    memcpy(&f[0], &fh, 14);
    memcpy(&f[14], &ih, 40);
    // The pixel bytes are blue, green, red. Blue rises with x, green with y, and red is x + y
    // wrapping at 256. For example, x = 150, y = 100 gives 127, 127, 250.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            char *p = &f[54 + (size_t)y * row + x * 3];
            p[0] = (char)(x * 255 / w), p[1] = (char)(y * 255 / h), p[2] = (char)((x + y) % 256);
        }
    return f;
}

}  // namespace

// The picture file is written first so that the picture item names a file that exists. If it
// cannot be created, the item still names the path. Twenty items follow in drawing order: nine
// texts, three barcodes, three 2-D codes, a picture, two boxes, a circle and a polygon.
WholeLabel::WholeLabel(const std::string &folder)
{
    picture_ = folder + "\\wash.bmp";
    HANDLE f = CreateFileA(picture_.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f != INVALID_HANDLE_VALUE) {
        std::string bmp = PictureBmp();
        DWORD put;
        WriteFile(f, bmp.data(), (DWORD)bmp.size(), &put, NULL);
        CloseHandle(f);
    }
    // Items are allocated on the heap and owned by items_ until the destructor. The order of the
    // calls to add is the order in which Draw, DrawPeer and PreparePeer visit the items.
    auto add = [this](WholeLabelKind kind) {
        WholeLabelItem *it = new WholeLabelItem;
        it->kind = kind;
        items_.push_back(it);
        return it;
    };
    // Nine texts: tagged TrueType, vertical, at-sign, device font, wrapped.
    struct {
        const char *face;
        DWORD flags;
        int x, y;
        WORD size, direction, perLine;
        const char *text;
    } texts[] = {
        {"IPAGothic", 0x2000, 40, 40, 100, 0, 16,
         "^B\x8F\xA4\x95\x69\x96\xBC^B \x83\x8A\x83\x93\x83\x53 ^U\x92\xB7\x96\xEC\x8C\xA7\x8E\x59^U"},
        {"IPAGothic", 0, 520, 40, 140, 0, 0, "\x89\xBF\x8A\x69^R^H\x90\xC5\x8D\x9E^H 298\x89\x7E"},
        {"IPAMincho", 0x40, 40, 260, 90, 0, 0, "\x8F\xDC\x96\xA1\x8A\xFA\x8C\xC0 2026.12.31"},
        {"@IPAGothic", 0x40 | 0x80, 200, 700, 90, 1, 0, "\x93\xE0\x97\x65\x97\xCA 500g"},
        {"#Sans-Narrow-Bold 10", 0, 40, 760, 100, 0, 0, "LOT 2026-1215-A"},
        {"#Sans-Narrow-Bold 10", 0, 640, 820, 100, 2, 0, "NET 500 G"},
        {"IPAGothic", 0x08, 300, 260, 80, 0, 24, "Keep refrigerated below 10 degrees (store dry)"},
        {"IPAGothic", 0x80, 40, 880, 120, 0, 0, "\x93\xE0\x97\x65\x97\xCA 500g"},
        {"IPAMincho", 0x100, 520, 880, 100, 0, 0, "\x8F\xDC\x96\xA1\x8A\xFA\x8C\xC0 2026.12.31"},
    };
    // wLength is the byte length of the string, so a double-byte character counts two.
    for (const auto &t : texts) {
        WholeLabelItem *it = add(KIND_TEXT);
        it->text = Text(t.face, t.flags, t.x, t.y, t.size, t.direction);
        it->text.wCharsPerLine = t.perLine;
        it->data = t.text;
        it->text.wLength = (WORD)it->data.size();
    }
    // Three barcodes.
    struct {
        BYTE type;
        DWORD flags;
        int x, y;
        const char *data;
    } bars[] = {
        {3, 0x01 | 0x02, 40, 980, "490123456789"},
        {8, 0x02, 520, 980, "ABC-12345"},
        {12, 0x02, 40, 1130, "(01)04912345678904(10)ABC123"},
    };
    // All three barcodes share the same ratio, narrow width and bar height. Only type, flags,
    // place and data differ.
    for (const auto &b : bars) {
        WholeLabelItem *it = add(KIND_BARCODE);
        it->bar.dwFlags = b.flags;
        it->bar.sX = (short)b.x, it->bar.sY = (short)b.y;
        it->bar.bBarcodeType = b.type;
        it->bar.wRatio = 25;
        it->bar.wNarrowWidth = 330;
        it->bar.wBarHeight = 100;
        it->data = b.data;
        it->bar.wDataLength = (WORD)it->data.size();
    }
    // Three 2-D codes.
    struct {
        WholeLabelKind kind;
        int x, y;
        WORD cell;
        const char *data;
    } codes[] = {
        {KIND_QR, 40, 1300, 250, "HTTP://127.0.0.1/ITEM/123456 LOT 2026-1215-A"},
        {KIND_DM, 330, 1300, 400, "LOT2026-1215-A 490123456789"},
        {KIND_PDF, 560, 1300, 250, "PDF417 on a labeller label, 2026-12-15"},
    };
    // The 2-D codes differ only in kind, place, cell width and data, and each has a zero margin.
    for (const auto &c : codes) {
        WholeLabelItem *it = add(c.kind);
        it->code.sX = (short)c.x, it->code.sY = (short)c.y;
        it->code.wCellWidth = c.cell;
        it->code.bErrorLevel = c.kind == KIND_QR ? 2 : 2;
        it->code.lbl.cMargin = 0;
        it->data = c.data;
        it->code.wDataLength = (WORD)it->data.size();
    }
    // A picture in a box, kept in proportion.
    WholeLabelItem *pic = add(KIND_PICTURE);
    pic->image.dwFlags = 0x04 | 0x40;
    pic->image.sX = 720, pic->image.sY = 260;
    pic->image.sBoxWidth = 250, pic->image.sBoxHeight = 180;
    pic->data = picture_;
    // Boxes: the label's frame and a rounded box filled with a pattern.
    WholeLabelItem *frame = add(KIND_BOX);
    // In the peer's dots (tenths times 12 / 10), the frame spans 12 to 1188 across and 12 to 1788
    // down, inside the 1200 x 1800 canvas.
    frame->shape = Shape(0x01, 10, 10, 980, 1480, 5);
    WholeLabelItem *filled = add(KIND_BOX);
    filled->shape = Shape(0x03, 720, 500, 250, 150, 3);
    filled->shape.bPattern = 3;
    filled->shape.wParam1 = 30;
    // A circle with a caption around it.
    WholeLabelItem *circle = add(KIND_CIRCLE);
    circle->shape = Shape(0x01 | 0x04 | 0x10, 740, 700, 200, 200, 3);
    circle->shape.wEndAngle = 1800;
    circle->caption.wSize = 90;
    circle->caption.bCaptionOn = 0x80;
    strcpy(circle->caption.szFaceName, "IPAGothic");
    circle->caption.wWidthPercent = circle->caption.wHeightPercent = 100;
    circle->caption.bCharset = SHIFTJIS_CHARSET;
    circle->data = "FRESH FRUIT";
    circle->caption.wLength = (WORD)circle->data.size();
    // A star of ten points.
    WholeLabelItem *star = add(KIND_POLYGON);
    star->shape = Shape(0x02, 0, 0, 0, 0, 2);
    star->shape.bPattern = 0;
    // Even k use radius 120 and odd k radius 50, at k x 36 degrees, so outer and inner points
    // alternate. k = 0 gives (850, 1030); k = 1 gives about (879.4, 1109.5), truncated to (879,
    // 1109). wParam1 then carries the count, 10.
    for (int k = 0; k < 10; k++) {
        double r = k % 2 ? 50 : 120, t = 3.14159265358979 * k / 5;
        star->points.push_back({(short)(850 + r * sin(t)), (short)(1150 - r * cos(t))});
    }
    star->shape.wParam1 = (WORD)star->points.size();
}

// Frees every item it owns and removes the picture file written by the constructor.
WholeLabel::~WholeLabel()
{
    for (WholeLabelItem *it : items_) delete it;
    DeleteFileA(picture_.c_str());
}

// The head dots per mm and display rate are set before any item, as the engine sets its context
// first. DrawItem is evaluated before "&& ok", so every item is drawn even after one fails. The
// result is false if any item returned nonzero.
bool WholeLabel::Draw(HDC dc) const
{
    SetHeadDpmFnV(120);
    SetDispRateFnV(1.0);
    bool ok = true;
    for (size_t k = 0; k < items_.size(); k++) ok = DrawItem(dc, (int)k) && ok;
    return ok;
}

// The data is copied with eight zero bytes appended, so the drawing call finds a terminator and
// zeros past the data. Each record is copied to a local, so every call gets a fresh record and the
// stored item never changes. Success means a return code of 0. This method does not set the
// context; Draw and the bench loops do that before calling it.
bool WholeLabel::DrawItem(HDC dc, int k) const
{
    const WholeLabelItem *it = items_[(size_t)k];
    std::vector<char> data(it->data.begin(), it->data.end());
    data.resize(data.size() + 8, '\0');
    short rc = 0;
    switch (it->kind) {
    case KIND_TEXT: {
        TextItemSt t = it->text;
        rc = DrawStringFnSW(dc, &t, data.data(), it->sizeFromText, it->entryFlags);
        break;
    }
    case KIND_BARCODE: {
        BarcodeItemSt b = it->bar;
        std::string control = it->data;
        rc = DrawBarcodeFnSW(dc, &b, data.data(), it->dataAsControl ? control.c_str() : NULL);
        break;
    }
    case KIND_QR:
    case KIND_DM:
    case KIND_PDF: {
        Code2DItemSt c = it->code;
        const BYTE *d = (const BYTE *)data.data();
        rc = it->kind == KIND_QR ? DrawQrCodeFnSW(dc, &c, d)
           : it->kind == KIND_DM ? DrawDataMatrixFnSW(dc, &c, d, 0)
                                 : DrawPdfCodeFnSW(dc, &c, d);
        break;
    }
    case KIND_PICTURE: {
        ImageItemSt i = it->image;
        rc = DrawImageFnSW(dc, &i, (const BYTE *)data.data(), 0);
        break;
    }
    case KIND_BOX: {
        ShapeItemSt s = it->shape;
        rc = DrawLineBoxFnSW(dc, &s, NULL, NULL, 1, 0, 0x80);
        break;
    }
    case KIND_CIRCLE: {
        ShapeItemSt s = it->shape;
        ShapeTextSt c = it->caption;
        rc = DrawCircleFnSW(dc, &s, &c, data.data(), 1, 0, 0x80);
        break;
    }
    case KIND_POLYGON: {
        ShapeItemSt s = it->shape;
        rc = DrawPolygonFnSW(dc, &s, it->points.data(), 1, 0, 0x80);
        break;
    }
    }
    return rc == 0;
}

// Draws each barcode and 2-D code alone on a white canvas with the engine, reads the canvas back,
// and stores its dark areas as rectangles in the item's bars. DrawPeerItem later fills those
// rectangles with PatBlt, so this must run before DrawPeer. It returns false if any draw failed or
// a read-back came up short, and it leaves the canvas white.
bool WholeLabel::PreparePeer(HDC dc)
{
    // The rows as GetBitmapBits gives them, of whole 16-bit words, whatever
    // kind of bitmap the context holds.
    HBITMAP canvas = (HBITMAP)GetCurrentObject(dc, OBJ_BITMAP);
    // For 1200 dots, (1200 + 15) / 16 x 2 = 150 bytes a row, so 1800 rows take 270000 bytes.
    const int stride = (kWidth + 15) / 16 * 2;
    std::vector<BYTE> rows((size_t)stride * kHeight);
    const BYTE *bits = rows.data();
    SetHeadDpmFnV(120);
    SetDispRateFnV(1.0);
    bool ok = true;
    for (WholeLabelItem *it : items_) {
        if (it->kind != KIND_BARCODE && it->kind != KIND_QR && it->kind != KIND_DM && it->kind != KIND_PDF) continue;
        PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
        std::vector<char> data(it->data.begin(), it->data.end());
        data.resize(data.size() + 8, '\0');
        RECT r = {};
        short rc;
        if (it->kind == KIND_BARCODE) {
            BarcodeItemSt b = it->bar;
            rc = DrawBarcodeFnSW(dc, &b, data.data(), NULL);
            // The bounds are read from the local copy after the call, so they are the width and
            // height the drawing call leaves in it.
            r = {b.sX, b.sY, b.sX + b.sWidth, b.sY + b.sHeight};
        } else {
            Code2DItemSt c = it->code;
            const BYTE *d = (const BYTE *)data.data();
            rc = it->kind == KIND_QR ? DrawQrCodeFnSW(dc, &c, d)
               : it->kind == KIND_DM ? DrawDataMatrixFnSW(dc, &c, d, 0)
                                     : DrawPdfCodeFnSW(dc, &c, d);
            r = {c.sX, c.sY, c.sX + c.sWidth, c.sY + c.sHeight};
        }
        GdiFlush();
        ok = rc == 0 && GetBitmapBits(canvas, (LONG)rows.size(), rows.data()) == (LONG)rows.size() && ok;
        // The rectangle is put in order and clipped to the canvas so the scan below never indexes
        // outside the rows.
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        r.left = r.left < 0 ? 0 : r.left, r.top = r.top < 0 ? 0 : r.top;
        r.right = r.right > kWidth ? kWidth : r.right, r.bottom = r.bottom > kHeight ? kHeight : r.bottom;
        // Black runs of each row; rows alike make one rectangle.
        std::vector<std::pair<int, int>> previous;
        std::vector<int> opened;
        auto close = [&](int y) {
            for (size_t k = 0; k < previous.size(); k++)
                it->bars.push_back({previous[k].first, opened[k], previous[k].second, y});
        };
        // The loop runs one row past the bottom with no runs, so any rectangles still open are
        // closed at r.bottom.
        for (int y = r.top; y <= r.bottom; y++) {
            std::vector<std::pair<int, int>> runs;
            if (y < r.bottom) {
                const BYTE *row = bits + (size_t)y * stride;
                for (int x = r.left; x < r.right;) {
                    // A set bit is skipped, and runs are made of clear bits. Bit x sits in byte x
                    // >> 3 at shift 7 - (x & 7), most significant first; for example, x = 10 is
                    // byte 1, shift 5.
                    if ((row[x >> 3] >> (7 - (x & 7))) & 1) {
                        x++;
                        continue;
                    }
                    int s = x;
                    while (x < r.right && !((row[x >> 3] >> (7 - (x & 7))) & 1)) x++;
                    runs.push_back({s, x});
                }
            }
            // When a row's runs differ from the previous row's, every previous run becomes a
            // rectangle from the row where it opened to this row, and all current runs reopen
            // here. Identical rows only extend the open rectangles, so a bar whose rows all match
            // becomes one rectangle of full height.
            if (runs != previous) {
                close(y);
                previous = runs;
                opened.assign(runs.size(), y);
            }
        }
    }
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    return ok;
}

void WholeLabel::DrawPeer(HDC dc) const
{
    // Draws every item in order without setting the engine context and without reporting failures.
    for (size_t k = 0; k < items_.size(); k++) DrawPeerItem(dc, (int)k);
}

void WholeLabel::DrawPeerItem(HDC dc, int k) const
{
    // dots turns tenths of a millimetre into dots at 12 per mm, truncating: 250 becomes 300.
    SetBkMode(dc, TRANSPARENT);
    const double dpm = 12;
    auto dots = [dpm](int tenths) { return (int)(tenths * dpm / 10); };
    const WholeLabelItem *it = items_[(size_t)k];
    switch (it->kind) {
    case KIND_TEXT: {
        const TextItemSt &t = it->text;
        // The height is wSize x 12 x 0.0353, rounded: 100 gives 42.36, which becomes 42. Faces
        // starting with '#' are drawn with a TrueType face. The escapement is (wDirection & 3) x
        // 900 tenths of a degree. The weight is bold when 0x80 is set.
        int height = (int)(t.wSize * dpm * 0.0353 + 0.5);
        const char *face = t.szFaceName[0] == '#' ? "IPAGothic" : t.szFaceName;
        HFONT font = CreateFontA(height, 0, (t.wDirection & 3) * 900, 0, (t.dwFlags & 0x80) ? 700 : 400, 0, 0, 0,
                                 SHIFTJIS_CHARSET, 0, 0, PROOF_QUALITY, 4, face);
        HGDIOBJ old = SelectObject(dc, font);
        int x = dots(t.sX), y = dots(t.sY);
        bool vertical = (t.dwFlags & 0x40) != 0;
        // Each character is measured and drawn by itself. A unit is two bytes only when the lead
        // byte test passes and a trail byte exists. With 0x40 set the pen moves down, otherwise
        // right.
        for (size_t p = 0; p < it->data.size();) {
            int unit = IsDBCSLeadByteEx(932, (BYTE)it->data[p]) && p + 1 < it->data.size() ? 2 : 1;
            SIZE size;
            GetTextExtentPoint32A(dc, it->data.data() + p, unit, &size);
            TextOutA(dc, x, y, it->data.data() + p, unit);
            if (vertical) y += size.cy;
            else x += size.cx;
            p += (size_t)unit;
        }
        SelectObject(dc, old);
        DeleteObject(font);
        break;
    }
    case KIND_BARCODE:
    case KIND_QR:
    case KIND_DM:
    case KIND_PDF:
        for (const RECT &r : it->bars) PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, BLACKNESS);
        break;
    case KIND_PICTURE: {
        // The file is loaded again on every call, and the item is skipped if loading fails. The
        // width is the box width in dots and the height keeps the picture's proportion: 300 dots
        // wide gives 300 x 200 / 300 = 200 high. SRCAND leaves the canvas unchanged under white
        // pixels.
        HBITMAP bmp = (HBITMAP)LoadImageA(NULL, it->data.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        if (!bmp) break;
        BITMAP info = {};
        GetObject(bmp, sizeof info, &info);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bmp);
        int bw = dots(it->image.sBoxWidth), bh = dots(it->image.sBoxHeight);
        StretchBlt(dc, dots(it->image.sX), dots(it->image.sY), bw, bw * info.bmHeight / info.bmWidth, mem, 0, 0,
                   info.bmWidth, info.bmHeight, SRCAND);
        (void)bh;
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bmp);
        break;
    }
    case KIND_BOX: {
        const ShapeItemSt &s = it->shape;
        // The gray stock brush fills the box only when both low flag bits are set; otherwise it is
        // hollow. The outline uses whatever pen the context holds.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject((s.dwFlags & 3) == 3 ? GRAY_BRUSH : NULL_BRUSH));
        Rectangle(dc, dots(s.sX), dots(s.sY), dots(s.sX + s.sWidth), dots(s.sY + s.sHeight));
        SelectObject(dc, oldBrush);
        break;
    }
    case KIND_CIRCLE: {
        const ShapeItemSt &s = it->shape;
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, dots(s.sX), dots(s.sY), dots(s.sX + s.sWidth), dots(s.sY + s.sWidth));
        SelectObject(dc, oldBrush);
        // The caption: a font a character, turned to its place.
        int n = (int)it->data.size();
        double cx = dots(s.sX) + dots(s.sWidth) / 2.0, cy = dots(s.sY) + dots(s.sWidth) / 2.0;
        double R = dots(s.sWidth) / 2.0;
        for (int k = 0; k < n; k++) {
            double a = 170 - 160.0 * k / (n > 1 ? n - 1 : 1);
            HFONT font = CreateFontA((int)(it->caption.wSize * dpm * 0.0353), 0, (int)((a - 90) * 10),
                                     (int)((a - 90) * 10), 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, PROOF_QUALITY, 4,
                                     "IPAGothic");
            HGDIOBJ old = SelectObject(dc, font);
            double t = a * 3.14159265358979 / 180;
            TextOutA(dc, (int)(cx + R * cos(t)), (int)(cy - R * sin(t)), it->data.data() + k, 1);
            SelectObject(dc, old);
            DeleteObject(font);
        }
        break;
    }
    case KIND_POLYGON: {
        std::vector<POINT> p;
        // The points are converted to dots and filled with the black stock brush.
        for (const PolygonPointSt &q : it->points) p.push_back({dots(q.sX), dots(q.sY)});
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Polygon(dc, p.data(), (int)p.size());
        SelectObject(dc, oldBrush);
        break;
    }
    }
}
