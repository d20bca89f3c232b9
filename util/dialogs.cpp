/* Dialog and window helpers (first cut: centring and the Windows class). */
#include "internal.h"

TQLIB_API BOOL WINAPI CenterDialogFnV(HWND wnd, HWND parent)
{
    RECT rw, rp;
    GetWindowRect(wnd, &rw);
    if (parent) GetWindowRect(parent, &rp);
    else SystemParametersInfoA(SPI_GETWORKAREA, 0, &rp, 0);
    int w = rw.right - rw.left, h = rw.bottom - rw.top;
    POINT pt = {rp.left + ((rp.right - rp.left) - w) / 2, rp.top + ((rp.bottom - rp.top) - h) / 2};
    if (pt.x < 0) pt.x = 0;
    if (pt.y < 0) pt.y = 0;
    if (GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(wnd), &pt);
    return MoveWindow(wnd, pt.x, pt.y, w, h, TRUE);
}

TQLIB_API BYTE WINAPI GetSystemTypeFnUB(void)
{
    return 9;
}
