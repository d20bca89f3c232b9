// Blank trimming and the final copy of the 2-D code items.
#include "code2dcommon.h"
#include "itembody.h"

int TrimCode2DData(const Code2DItemSt *item, const BYTE **data)
{
    const BYTE *p = *data;
    int n = item->wDataLength;
    if (!(item->dwFlags & C2F_TRIM)) return n;
    int start = 0;
    for (;;) {
        // Leading half-width blanks (0x20) and two-byte blanks (0x81 0x40) are skipped in any mix.
        if (start < n && p[start] == 0x20) start++;
        else if (start + 1 < n && p[start] == 0x81 && p[start + 1] == 0x40) start += 2;
        else break;
    }
    // Walk forward character by character so that the trail byte of a
    // double-byte character is never taken for a blank.
    int end = start;
    for (int i = start; i < n;) {
        // A lead byte in the last place has no trail byte, so it counts as one byte.
        int size = (iskanji(p[i]) && i + 1 < n) ? 2 : 1;
        bool blank = (size == 1 && p[i] == 0x20) || (size == 2 && p[i] == 0x81 && p[i + 1] == 0x40);
        i += size;
        // end stays just past the last non-blank character; all-blank data leaves end at start, so
        // 0 is returned.
        if (!blank) end = i;
    }
    *data = p + start;
    return end - start;
}

BOOL PlaceCode2DBitmap(HDC dc, Code2DItemSt *item, HBITMAP bitmap, int bw, int bh,
                       short x, short y, int w, int h)
{
    // The direction picks the anchor corner: 1 moves the top up by h, 2 moves left and up, and 3
    // moves left.
    int dir = item->wDirection & 3;
    int left = x, top = y;
    if (dir == 1) top -= h;
    else if (dir == 2) left -= w, top -= h;
    else if (dir == 3) left -= w;

    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return FALSE;
    HGDIOBJ old = SelectObject(mem, bitmap);
    BOOL ok;
    // At display rate 1, a bitmap of the drawn size is copied straight; otherwise StretchBlt
    // scales, and the rate also scales the destination. For example, at rate 0.5, left 100 and
    // width 40 become 50 and 20.
    if (g_Drw.dDispRate == 1.0) {
        if (bw == w && bh == h) ok = BitBlt(dc, left, top, w, h, mem, 0, 0, SRCCOPY);
        else ok = StretchBlt(dc, left, top, w, h, mem, 0, 0, bw, bh, SRCCOPY);
    } else {
        double r = g_Drw.dDispRate;
        ok = StretchBlt(dc, (int)(left * r), (int)(top * r), (int)(w * r), (int)(h * r),
                        mem, 0, 0, bw, bh, SRCCOPY);
    }
    // The old object is selected back before the DC is deleted; the caller still owns and deletes
    // the bitmap.
    SelectObject(mem, old);
    DeleteDC(mem);

    item->sX = x;
    item->sY = y;
    // The stored extent is signed by direction; for example, direction 2 with w = 40 stores -40.
    item->sWidth = (short)(dir == 2 || dir == 3 ? -w : w);
    item->sHeight = (short)(dir == 1 || dir == 2 ? -h : h);
    return ok;
}
