/* Dialog and window helpers: numbers in dialog items, centring, combo boxes,
 * menu items, window titles, the Windows class, the message pump and the
 * single-instance check. The display-option and password dialogs live in
 * optiondlg.cpp and passworddlg.cpp. */
#include "internal.h"
#include <float.h>
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

/* ---- numbers in dialog items ---- */

/* Number texts are formatted under the user's numeric conventions; the
 * runtime is switched to them for the whole process. Only the numeric
 * category is switched: the character-type category decides how the runtime
 * classifies Shift-JIS bytes on every thread and must stay as it is. */
static void UseUserNumberLocale(void)
{
    if (!setlocale(LC_NUMERIC, "")) MessageBoxA(NULL, "Locale not specified.", "ERROR", MB_OK);
}

/* Reads the item's text, at most max characters. */
static void ItemText(HWND dlg, WORD item, char *buf, int max)
{
    buf[0] = '\0';
    GetDlgItemTextA(dlg, item, buf, max + 1);
    buf[max] = '\0';
}

/* The decimal number at the start of text: leading blanks, an optional
 * sign, digits with an optional decimal point and exponent; the rest is
 * ignored and a text without a number gives 0. Hexadecimal forms and the
 * words for infinity and not-a-number are not numbers here. */
static double ParseDecimal(const char *text)
{
    const char point = localeconv()->decimal_point[0] ? localeconv()->decimal_point[0] : '.';
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') p++;
    const char *start = p;
    if (*p == '+' || *p == '-') p++;
    size_t digits = 0;
    while (*p >= '0' && *p <= '9') p++, digits++;
    if (*p == point) {
        p++;
        while (*p >= '0' && *p <= '9') p++, digits++;
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char *e = p + 1;
        if (*e == '+' || *e == '-') e++;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') e++;
            p = e;
        }
    }
    char number[64];
    size_t n = (size_t)(p - start);
    if (n >= sizeof number) n = sizeof number - 1; /* item texts are shorter than this */
    memcpy(number, start, n);
    number[n] = '\0';
    return strtod(number, NULL);
}

TQLIB_API void WINAPI SetDlgItemDoubleFnV(HWND dlg, WORD item, double v)
try {
    char text[400];
    snprintf(text, sizeof text, "%.6f", v);
    const char decimal = localeconv()->decimal_point[0] ? localeconv()->decimal_point[0] : '.';
    char *point = strchr(text, decimal);
    if (point) {
        char *end = text + strlen(text);
        while (end > point + 1 && end[-1] == '0') *--end = '\0';
        if (end == point + 1) *point = '\0';
    }
    SetDlgItemTextA(dlg, item, text);
} catch (...) {
    ExportFailed();
}

TQLIB_API double WINAPI GetDlgItemDoubleFnDB(HWND dlg, WORD item)
try {
    char text[20];
    ItemText(dlg, item, text, 19);
    double v = ParseDecimal(text);
    if (!(fabs(v) < DBL_MAX)) return 0.0; /* out of range, or not a number */
    return v;
} catch (...) {
    return ExportFailed<double>(0.0);
}

TQLIB_API void WINAPI SetDlgItemFloatFnV(HWND dlg, WORD item, const char *format, double v)
try {
    char fmt[8];
    if (!format) {
        /* The fewest decimals (at most 6) that show v to within 0.01 of a unit
         * of the last decimal. */
        int d = 0;
        double scaled = v;
        while (d < 6 && !(fabs(scaled - trunc(scaled)) < 0.01)) {
            d++;
            scaled = v * pow(10.0, d);
        }
        snprintf(fmt, sizeof fmt, "%%.%df", d);
        format = fmt;
    }
    UseUserNumberLocale();
    char text[24];
    snprintf(text, sizeof text, format, v);
    SetDlgItemTextA(dlg, item, text);
} catch (...) {
    ExportFailed();
}

TQLIB_API float WINAPI GetDlgItemFloatFnFL(HWND dlg, WORD item)
try {
    char text[20];
    ItemText(dlg, item, text, 19);
    double v = ParseDecimal(text);
    if (!(fabs(v) < FLT_MAX)) return 0.0f;
    return (float)v;
} catch (...) {
    return ExportFailed<float>(0.0f);
}

TQLIB_API void WINAPI SetDlgItemLongFnV(HWND dlg, WORD item, INT32 v)
try {
    char text[16];
    snprintf(text, sizeof text, "%ld", (long)v);
    SetDlgItemTextA(dlg, item, text);
} catch (...) {
    ExportFailed();
}

TQLIB_API INT32 WINAPI GetDlgItemLongFnSL(HWND dlg, WORD item)
try {
    char text[14];
    ItemText(dlg, item, text, 13);
    return (INT32)strtol(text, NULL, 10);
} catch (...) {
    return ExportFailed<INT32>(0);
}

TQLIB_API void WINAPI SetDlgItemMmExFnV(HWND dlg, WORD item, short v, BYTE precision)
try {
    UseUserNumberLocale();
    char text[320]; /* six integer digits, a sign, a point and up to 255 decimals */
    snprintf(text, sizeof text, "%-.*f", (int)precision, v / pow(10.0, precision));
    SetDlgItemTextA(dlg, item, text);
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI SetDlgItemMmFnV(HWND dlg, WORD item, short v)
try {
    SetDlgItemMmExFnV(dlg, item, v, 1);
} catch (...) {
    ExportFailed();
}

TQLIB_API short WINAPI GetDlgItemMmExFnSW(HWND dlg, WORD item, short min, short max, BYTE precision)
try {
    char text[20];
    ItemText(dlg, item, text, 19);
    double v = ParseDecimal(text);
    if (!(fabs(v) < DBL_MAX)) v = 0.0;
    v *= pow(10.0, precision);
    double r = v >= 0 ? floor(v + 0.5) : ceil(v - 0.5);
    /* Clamped before it is narrowed to 16 bits, so that a number far beyond
     * the limits gives the nearer limit. */
    if (!(r >= min)) return min;
    if (r > max) return max;
    return (short)r;
} catch (...) {
    return ExportFailed<short>(min > 0 ? min : max < 0 ? max : 0);
}

TQLIB_API short WINAPI GetDlgItemMmFnSW(HWND dlg, WORD item, short min, short max)
try {
    return GetDlgItemMmExFnSW(dlg, item, min, max, 1);
} catch (...) {
    return ExportFailed<short>(min > 0 ? min : max < 0 ? max : 0);
}

TQLIB_API short WINAPI GetDlgItemIntFnSW(HWND dlg, WORD item, int isSigned)
try {
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(dlg, item, &ok, isSigned ? TRUE : FALSE);
    return ok ? (short)v : 0;
} catch (...) {
    return ExportFailed<short>(0);
}

TQLIB_API INT32 WINAPI GetDlgItemIntEx(HWND dlg, int item, int unused, int base)
try {
    (void)unused;
    char text[128];
    ItemText(dlg, (WORD)item, text, 127);
    if (base != 0 && (base < 2 || base > 36)) return 0;
    return (INT32)strtol(text, NULL, base);
} catch (...) {
    return ExportFailed<INT32>(0);
}

/* ---- windows and menus ---- */

TQLIB_API BOOL WINAPI CenterDialogFnV(HWND wnd, HWND parent)
try {
    RECT rw, rp;
    if (!GetWindowRect(wnd, &rw)) return FALSE;
    if (!parent || !GetWindowRect(parent, &rp)) GetWindowRect(GetDesktopWindow(), &rp);
    int w = rw.right - rw.left, h = rw.bottom - rw.top;
    POINT pt = {rp.left + ((rp.right - rp.left) - w) / 2, rp.top + ((rp.bottom - rp.top) - h) / 2};
    if (pt.x < 0) pt.x = 0;
    if (pt.y < 0) pt.y = 0;
    if (GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(wnd), &pt);
    return MoveWindow(wnd, pt.x, pt.y, w, h, TRUE);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

static void AddComboTexts(HWND combo, const char **texts, WORD count)
{
    if (!texts) return;
    for (WORD i = 0; i < count; i++)
        if (texts[i]) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)texts[i]);
}

TQLIB_API void WINAPI InitCombineBoxFnV(HWND dlg, WORD item, const char **texts, WORD count)
try {
    AddComboTexts(GetDlgItem(dlg, item), texts, count);
} catch (...) {
    ExportFailed();
}

#if !defined(UTIL_ZSLIB)
TQLIB_API void WINAPI InitComboBoxExFnV(HWND dlg, WORD item, const char **texts, WORD count)
try {
    HWND combo = GetDlgItem(dlg, item);
    AddComboTexts(combo, texts, count);
    if (!texts) return;
    size_t longest = 0;
    for (WORD i = 0; i < count; i++)
        if (texts[i] && strlen(texts[i]) > longest) longest = strlen(texts[i]);
    HDC dc = GetDC(NULL);
    if (!dc) return;
    TEXTMETRICA tm;
    BOOL known = GetTextMetricsA(dc, &tm);
    ReleaseDC(NULL, dc);
    if (known && tm.tmAveCharWidth > 0)
        SendMessageA(combo, CB_SETDROPPEDWIDTH, (WPARAM)(tm.tmAveCharWidth * longest), 0);
} catch (...) {
    ExportFailed();
}
#endif

TQLIB_API void WINAPI SetMenuStateFnV(void *state)
try {
    g_UtilFrame.pMenuState = state;
} catch (...) {
    ExportFailed();
}

static BYTE MenuOffset(void)
{
    return g_UtilFrame.pMenuState ? 1 : 0;
}

#if defined(UTIL_ZSLIB)
TQLIB_API BYTE WINAPI GetMenuOffsetFnUB(void)
try {
    return MenuOffset();
} catch (...) {
    return ExportFailed<BYTE>(0);
}
#endif

TQLIB_API void WINAPI SwitchMenuFnV(HWND wnd, WORD subMenu, WORD itemId, int enable)
try {
    HMENU bar = GetMenu(wnd);
    if (!bar) return;
    HMENU sub = GetSubMenu(bar, subMenu + MenuOffset());
    if (!sub) return;
    EnableMenuItem(sub, itemId, MF_BYCOMMAND | (enable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
} catch (...) {
    ExportFailed();
}

/* An allocation that fails ends with FALSE: no exception reaches the caller. */
TQLIB_API BOOL WINAPI UpdateWindowTitleFnV(HWND wnd, WORD id, const char *document)
try {
    char text[200];
    UtilLoadText(id, text, sizeof text);
    std::string title = text;
    if (document && *document) {
        title += " - [";
        title += document;
        title += "]";
    }
    return SetWindowTextA(wnd, title.c_str());
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API UINT WINAPI GetWindowsStateFnUI(HWND wnd)
try {
    WINDOWPLACEMENT wp;
    wp.length = sizeof wp;
    if (!GetWindowPlacement(wnd, &wp)) return 0;
    return wp.showCmd;
} catch (...) {
    return ExportFailed<UINT>(0);
}

static bool SystemVersion(OSVERSIONINFOA *vi)
{
    memset(vi, 0, sizeof *vi);
    vi->dwOSVersionInfoSize = sizeof *vi;
    return GetVersionExA(vi) != FALSE;
}

TQLIB_API BYTE WINAPI IsWindowsNTFnB(void)
try {
    static volatile LONG s_isNT = -1;
    if (s_isNT < 0) {
        OSVERSIONINFOA vi;
        s_isNT = (SystemVersion(&vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT) ? 1 : 0;
    }
    return (BYTE)s_isNT;
} catch (...) {
    return ExportFailed<BYTE>(0);
}

/* The Windows class of a version. */
static BYTE ClassifySystem(const OSVERSIONINFOA &vi)
{
    DWORD major = vi.dwMajorVersion, minor = vi.dwMinorVersion;
    switch (vi.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return SYSTYPE_WIN32S;
    case VER_PLATFORM_WIN32_WINDOWS:
        if (major != 4) return SYSTYPE_UNKNOWN;
        if (minor < 10) return SYSTYPE_WIN95;
        if (minor < 90) return SYSTYPE_WIN98;
        return SYSTYPE_WINME;
    case VER_PLATFORM_WIN32_NT:
        if (major <= 4) return SYSTYPE_NT4;
        if (major == 5) return minor == 0 ? SYSTYPE_WIN2000 : SYSTYPE_WINXP;
        if (major == 6 && minor == 0) return SYSTYPE_VISTA;
        if (major == 6 && minor == 1) return SYSTYPE_WIN7;
#if defined(UTIL_ZSLIB)
        return SYSTYPE_UNKNOWN;
#else
        return SYSTYPE_NEWER;
#endif
    }
    return SYSTYPE_UNKNOWN;
}

TQLIB_API BYTE WINAPI GetSystemTypeFnUB(void)
try {
#if defined(UTIL_ZSLIB)
    OSVERSIONINFOA vi;
    return SystemVersion(&vi) ? ClassifySystem(vi) : SYSTYPE_UNKNOWN;
#else
    static volatile LONG s_type = -1;
    if (s_type < 0) {
        OSVERSIONINFOA vi;
        s_type = SystemVersion(&vi) ? ClassifySystem(vi) : SYSTYPE_UNKNOWN;
    }
    return (BYTE)s_type;
#endif
} catch (...) {
    return ExportFailed<BYTE>(SYSTYPE_UNKNOWN);
}

TQLIB_API BOOL WINAPI DoEventsFnV(HWND wnd, WORD ms)
try {
    /* The tick that ends the wait reaches only the thread that owns the
     * window; waiting for another thread's window would never end. */
    if (!wnd || !IsWindow(wnd) || GetWindowThreadProcessId(wnd, NULL) != GetCurrentThreadId())
        return FALSE;
    if (!SetTimer(wnd, DOEVENTS_TIMER_ID, ms, NULL)) return FALSE;
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, NULL, 0, 0);
        if (got == 0) {
            /* The quit belongs to the caller's own message loop: hand it on. */
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (got == -1) break;
        if (msg.message == WM_TIMER && msg.hwnd == wnd) {
            if (msg.wParam == DOEVENTS_TIMER_ID) break;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (!IsWindow(wnd)) return FALSE; /* its timer went with it */
    }
    return KillTimer(wnd, DOEVENTS_TIMER_ID);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API HANDLE WINAPI CheckMutexWindow(const char *mutexName, const char *className,
                                         const char *windowName)
try {
    HANDLE mutex = CreateMutexA(NULL, TRUE, mutexName);
    if (!mutex) return MUTEX_WINDOW_FAILED;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return mutex;

    /* Another instance owns it: this handle is of no use, bring that
     * instance's window forward instead. */
    CloseHandle(mutex);
    HWND other = FindWindowA(className, windowName);
    if (other) {
        if (IsIconic(other)) ShowWindow(other, SW_SHOWNORMAL);
        SetForegroundWindow(other);
    }
    return MUTEX_WINDOW_EXISTS;
} catch (...) {
    return ExportFailed<HANDLE>(MUTEX_WINDOW_FAILED);
}
