/* The start-up splash: the picture "SOCKET_INFO" with the library's version
 * in its lower right part, in front of everything for three seconds. */
#include "ui/shell.h"
#include "mainids.h"
#include "tqlib.h"
#include <string.h>

#define SPLASH_SHOW_MS     3000
#define SPLASH_TEXT_RIGHT  424    /* the version text ends here (plus its margin) */
#define SPLASH_TEXT_TOP    150
#define SPLASH_FONT_HEIGHT 15

static HBITMAP s_hBitmap;
static HWND s_hOwner;         /* invisible: keeps the splash off the taskbar */
static HWND s_hSplash;

// Sizes the window to the bitmap and centres it, for example a 1920-wide desktop and a 480-wide
// bitmap give x = 720. Without a bitmap the window keeps its zero size.
static void CentreOnDesktop(HWND wnd)
{
    BITMAP bm;
    if (!s_hBitmap || !GetObjectA(s_hBitmap, sizeof bm, &bm)) return;
    RECT desk;
    GetWindowRect(GetDesktopWindow(), &desk);
    int x = desk.left + (desk.right - desk.left - bm.bmWidth) / 2;
    int y = desk.top + (desk.bottom - desk.top - bm.bmHeight) / 2;
    MoveWindow(wnd, x, y, bm.bmWidth, bm.bmHeight, FALSE);
}

// Draws the bitmap at the origin, then the version text on an opaque white box. The box starts cx
// pixels left of SPLASH_TEXT_RIGHT and ends 16 past it. The text starts 8 pixels into the box, so
// a 100-pixel text spans x 332 to 432 inside a box from 324 to 440.
static void Paint(HWND wnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    if (!dc) return;
    if (s_hBitmap) {
        BITMAP bm;
        GetObjectA(s_hBitmap, sizeof bm, &bm);
        HDC mem = CreateCompatibleDC(dc);
        if (mem) {
            HGDIOBJ old = SelectObject(mem, s_hBitmap);
            BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
    }
    const char *version = GetVersionStringFnPUB(5);
    int len = (int)strlen(version);
    HFONT font = CreateFontA(SPLASH_FONT_HEIGHT, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, "Arial");
    // When CreateFontA fails, the text is measured and drawn in the device context's current font.
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : NULL;
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, version, len, &size);
    RECT box = {SPLASH_TEXT_RIGHT - size.cx, SPLASH_TEXT_TOP, SPLASH_TEXT_RIGHT + 16,
                SPLASH_TEXT_TOP + 2 + size.cy};
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    ExtTextOutA(dc, SPLASH_TEXT_RIGHT - size.cx + 8, SPLASH_TEXT_TOP + 1, ETO_OPAQUE | ETO_CLIPPED, &box,
                version, (UINT)len, NULL);
    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    EndPaint(wnd, &ps);
}

// Callable from the timer and from the shut-down alike: clearing every handle makes a second call
// do nothing. The timer is killed before its window goes.
void CloseInfoWindow(void)
{
    if (s_hSplash) KillTimer(s_hSplash, IDT_SPLASH);
    /* Destroying the owner destroys the splash it owns. */
    if (s_hOwner) DestroyWindow(s_hOwner);
    else if (s_hSplash) DestroyWindow(s_hSplash);
    s_hOwner = s_hSplash = NULL;
    if (s_hBitmap) DeleteObject(s_hBitmap);
    s_hBitmap = NULL;
}

// Serves both the invisible owner and the visible splash, so both are centred on creation; only
// the splash's timer closes everything.
LRESULT CALLBACK InfoWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        CentreOnDesktop(wnd);
        return 0;
    case WM_PAINT:
        Paint(wnd);
        return 0;
    case WM_TIMER:
        if (wp == IDT_SPLASH) {
            CloseInfoWindow();
            return 0;
        }
        break;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

void ShowInfoWindowFnV(void)
{
    DWORD flags = 0;
    GetSystemFlagFnV(NULL, &flags);
    // The splash is skipped entirely when the flag is set in [System Data] SysFlag.
    if (flags & SYSFLAG_NO_SPLASH) return;

    HINSTANCE self = GetModuleHandleA(NULL);
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = InfoWindowProc;
    wc.hInstance = self;
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = SHELL_SPLASH_CLASS;
    // If the class cannot be registered (for instance it already exists), no splash is shown.
    if (!RegisterClassA(&wc)) return;

    s_hBitmap = (HBITMAP)LoadImageA(Shell.info.hResource, "SOCKET_INFO", IMAGE_BITMAP, 0, 0, 0);
    // The owner is created first and never made visible; the splash is then created as its owned
    // window, so destroying the owner takes the splash with it.
    s_hOwner = CreateWindowExA(WS_EX_TOPMOST, SHELL_SPLASH_CLASS, "", WS_POPUP, 0, 0, 0, 0, NULL, NULL,
                               self, NULL);
    if (!s_hOwner) {
        CloseInfoWindow();
        return;
    }
    s_hSplash = CreateWindowExA(WS_EX_TOPMOST, SHELL_SPLASH_CLASS, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0,
                                s_hOwner, NULL, self, NULL);
    // Without its timer the splash would never close, so a failure here tears everything down.
    if (!s_hSplash || !SetTimer(s_hSplash, IDT_SPLASH, SPLASH_SHOW_MS, NULL)) {
        CloseInfoWindow();
        return;
    }
    // Paints at once, before any message loop dispatches WM_PAINT.
    UpdateWindow(s_hSplash);
}
