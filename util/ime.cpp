/* Input method helpers: the input method editor of a window switched on or
 * off in the character set of the user interface or of a given language,
 * and an edit-control subclass that inserts input method results converted
 * to the control's character set. */
#include "internal.h"
#include <imm.h>
#include <stddef.h>

/* The GDI character set of the calling thread's keyboard layout. */
static UINT KeyboardCharset()
{
    return ConvLangID2Charset(LOWORD((DWORD_PTR)GetKeyboardLayout(0)));
}

/* The keyboard layout that serves a character set, 0 for none. */
static LANGID LayoutOf(UINT charset)
{
    switch (charset) {
    case SHIFTJIS_CHARSET: return 0x0411;
    case HANGUL_CHARSET: return 0x0412;
    case GB2312_CHARSET: return 0x0804;
    case CHINESEBIG5_CHARSET: return 0x0404;
    case THAI_CHARSET: return 0x041E;
    default: return 0;
    }
}

/* Activates a keyboard layout of the language for the calling thread: one
 * the system has loaded already, or else the language's own layout. */
static void ActivateLayout(LANGID lang)
{
    HKL layouts[64];
    int n = GetKeyboardLayoutList(64, layouts);
    for (int i = 0; i < n; i++) {
        if (LOWORD((DWORD_PTR)layouts[i]) == lang) {
            ActivateKeyboardLayout(layouts[i], 0);
            return;
        }
    }
    char klid[KL_NAMELENGTH];
    wsprintfA(klid, "%08X", (unsigned)lang);
    LoadKeyboardLayoutA(klid, KLF_ACTIVATE);
}

TQLIB_API void WINAPI SetImeStateExFnV(HWND wnd, int open, UINT charset)
try {
    charset = UtilResolveCharset(charset);
    UINT acted = KeyboardCharset();
    if (open && charset != acted) {
        LANGID lang = LayoutOf(charset);
        if (lang) ActivateLayout(lang);
        /* Let the layout change reach the window before its input method
         * is asked for. */
        DoEventsFnV(wnd, 0);
        acted = charset;
    }

    switch (acted) {
    case SHIFTJIS_CHARSET:
    case THAI_CHARSET:
    case HANGUL_CHARSET:
    case GB2312_CHARSET:
    case CHINESEBIG5_CHARSET:
        break;
    default:
        return;
    }
    HIMC imc = ImmGetContext(wnd);
    if (!imc) return;
    if (acted == SHIFTJIS_CHARSET || acted == THAI_CHARSET) {
        ImmSetOpenStatus(imc, open ? TRUE : FALSE);
    } else {
        /* Korean and Chinese input methods stay open; their native
         * conversion mode is what turns them on and off. */
        ImmSetOpenStatus(imc, TRUE);
        DWORD conversion = 0, sentence = 0;
        ImmGetConversionStatus(imc, &conversion, &sentence);
        conversion = open ? (conversion | IME_CMODE_NATIVE) : (conversion & ~IME_CMODE_NATIVE);
        ImmSetConversionStatus(imc, conversion, sentence);
    }
    ImmReleaseContext(wnd, imc);
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI SetImeStateFnV(HWND wnd, int open)
try {
    SetImeStateExFnV(wnd, open, TQ_CHARSET_UI);
} catch (...) {
    ExportFailed();
}

TQLIB_API BOOL WINAPI IsKanjiInFnBL(HWND wnd)
try {
    if (!wnd) return 0;
    UINT charset = KeyboardCharset();
    bool byOpen = charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == THAI_CHARSET;
    bool byMode = charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET;
    if (!byOpen && !byMode) return 0;
    HIMC imc = ImmGetContext(wnd);
    if (!imc) return 0;
    BOOL on;
    if (byOpen) {
        on = ImmGetOpenStatus(imc) ? 1 : 0;
    } else {
        DWORD conversion = 0, sentence = 0;
        on = ImmGetConversionStatus(imc, &conversion, &sentence) && (conversion & IME_CMODE_NATIVE) ? 1 : 0;
    }
    ImmReleaseContext(wnd, imc);
    return on;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI IsHookOkFnBL(HWND wnd)
try {
    if (!wnd || GetFocus() != wnd) return 0;
    HIMC imc = ImmGetContext(wnd);
    if (!imc) return 1;
    LONG pending = ImmGetCompositionStringW(imc, GCS_COMPSTR, NULL, 0);
    ImmReleaseContext(wnd, imc);
    return pending > 0 ? 0 : 1;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

/* ---- the edit-control subclass ---- */

/* Inserts the result string of the window's input method at the selection,
 * in the code page of the character set, as one undoable replacement. */
static void InsertResult(HWND wnd, UINT charset)
{
    HIMC imc = ImmGetContext(wnd);
    if (!imc) return;
    LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, NULL, 0);
    if (bytes > 0) {
        int chars = (int)(bytes / sizeof(WCHAR));
        WCHAR *wide = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)bytes + sizeof(WCHAR));
        if (wide) {
            ImmGetCompositionStringW(imc, GCS_RESULTSTR, wide, (DWORD)bytes);
            wide[chars] = 0;
            if (charset == TQ_CHARSET_UI) charset = KeyboardCharset();
            UINT codePage = ConvCharset2CodePage(charset);
            if (!codePage) codePage = 437;
            int n = WideCharToMultiByte(codePage, 0, wide, chars, NULL, 0, NULL, NULL);
            char *text = n > 0 ? (char *)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)n + 1) : NULL;
            if (text) {
                WideCharToMultiByte(codePage, 0, wide, chars, text, n, NULL, NULL);
                text[n] = '\0';
                SendMessageA(wnd, EM_REPLACESEL, TRUE, (LPARAM)text);
                HeapFree(GetProcessHeap(), 0, text);
            }
            HeapFree(GetProcessHeap(), 0, wide);
        }
    }
    ImmReleaseContext(wnd, imc);
}

TQLIB_API LRESULT CALLBACK ImeEditProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
try {
    const ImeEditSt *rec = (const ImeEditSt *)GetWindowLongPtrA(wnd, GWLP_USERDATA);
    if (!rec || rec->bTag != IME_EDIT_TAG || !rec->pfnPrevious) return 0;
    if (msg == WM_IME_REQUEST) return 1;
    if (msg == WM_IME_COMPOSITION && (lp & GCS_RESULTSTR)) {
        InsertResult(wnd, rec->bCharset);
        /* The result is in: the control's own procedure must not insert it
         * a second time, but still sees the rest of the composition. */
        lp &= ~(LPARAM)(GCS_RESULTSTR | GCS_RESULTCLAUSE | GCS_RESULTREADSTR | GCS_RESULTREADCLAUSE);
    }
    return CallWindowProcA(rec->pfnPrevious, wnd, msg, wp, lp);
} catch (...) {
    return ExportFailed<LRESULT>(0);
}
