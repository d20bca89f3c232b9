/* Display options: the font and flags of [System Data], and the font dialog
 * that changes them. */
#include "internal.h"
#include "res/dlgids.h"
#include <stdio.h>
#include <string.h>

static const char kSection[] = "System Data";

// Returns the number of values read: what UtilReadNumbers gives for FontStyle, which is read only
// when FontName is set, plus one when SysFlag reads as a hex number. The font is zeroed first, so
// a missing FontName leaves an empty face with zero fields, and style fields that are not present
// stay 0. A missing SysFlag reads as "50", which is 0x50, and *flags is left as it was when the
// text does not read.
TQLIB_API int WINAPI GetSystemFlagFnV(LOGFONTA *font, DWORD *flags)
try {
    int count = 0;
    if (font) {
        memset(font, 0, sizeof *font);
        char face[LF_FACESIZE];
        UtilIniGetString(kSection, "FontName", "", face, sizeof face);
        if (face[0]) {
            UtilCopyText(font->lfFaceName, sizeof font->lfFaceName, face);
            char style[160];
            UtilIniGetString(kSection, "FontStyle", "", style, sizeof style);
            long v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            count += UtilReadNumbers(style, 10, v, 8);
            font->lfHeight = v[0];
            font->lfWeight = v[1];
            font->lfItalic = (BYTE)v[2];
            font->lfCharSet = (BYTE)v[3];
            font->lfOutPrecision = (BYTE)v[4];
            font->lfClipPrecision = (BYTE)v[5];
            font->lfQuality = (BYTE)v[6];
            font->lfPitchAndFamily = (BYTE)v[7];
        }
    }
    char text[32];
    UtilIniGetString(kSection, "SysFlag", "50", text, sizeof text);
    long value;
    if (UtilReadNumbers(text, 16, &value, 1) == 1) {
        if (flags) *flags = (DWORD)value;
        count++;
    }
    return count;
} catch (...) {
    return ExportFailed<int>(0);
}

// The font is zeroed when no FontName is set, so the charset is returned only together with a face
// name; otherwise the result is 0.
TQLIB_API BYTE WINAPI GetDefaultCharset(void)
try {
    LOGFONTA font;
    DWORD flags;
    GetSystemFlagFnV(&font, &flags);
    return font.lfFaceName[0] ? font.lfCharSet : 0;
} catch (...) {
    return ExportFailed<BYTE>(0);
}

#if !defined(UTIL_ZSLIB)

/* What the dialog's hook works on. */
struct DisplayOptionSt {
    // Working copy of SysFlag that the hook edits; it is written back only when the dialog ends
    // with OK.
    DWORD flags;
    // Nonzero checks the second radio button and disables both, so the choice cannot be changed in
    // the dialog.
    INT32 lockChoice;
};

// Window property that ties the dialog to its DisplayOptionSt: set on WM_INITDIALOG, removed on
// WM_DESTROY.
static const char kOptionProp[] = "TqDisplayOption";

/* A message whose handling failed is left to the font dialog's own handling. */
static UINT_PTR CALLBACK DisplayOptionHookProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
try {
    // NULL for messages that arrive before WM_INITDIALOG sets the property, which is why
    // WM_COMMAND checks it.
    DisplayOptionSt *opt = (DisplayOptionSt *)GetPropA(dlg, kOptionProp);
    switch (msg) {
    case WM_INITDIALOG: {
        opt = (DisplayOptionSt *)((CHOOSEFONTA *)lp)->lCustData;
        SetPropA(dlg, kOptionProp, opt);
        DWORD flags = opt->flags; /* setting the number below changes opt->flags */
        SendDlgItemMessageA(dlg, IDC_OPTION_NUMBER, EM_LIMITTEXT, 4, 0);
        SetDlgItemInt(dlg, IDC_OPTION_NUMBER, flags & SYSFLAG_NUMBER_MASK, FALSE);
        // Restores the stored value so that opening the dialog alone changes nothing: a stored
        // number of 5 would otherwise already be raised to 10 by the EN_CHANGE clamp.
        opt->flags = flags;
        if (opt->lockChoice) {
            CheckRadioButton(dlg, IDC_OPTION_FIRST, IDC_OPTION_SECOND, IDC_OPTION_SECOND);
            EnableWindow(GetDlgItem(dlg, IDC_OPTION_FIRST), FALSE);
            EnableWindow(GetDlgItem(dlg, IDC_OPTION_SECOND), FALSE);
        } else {
            CheckRadioButton(dlg, IDC_OPTION_FIRST, IDC_OPTION_SECOND,
                             (flags & SYSFLAG_SECOND_CHOICE) ? IDC_OPTION_SECOND : IDC_OPTION_FIRST);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (!opt) break;
        switch (LOWORD(wp)) {
        case IDC_OPTION_NUMBER:
            if (HIWORD(wp) == EN_CHANGE) {
                /* The number owns bits 0-9: at least 10, at most what they hold. */
                UINT v = GetDlgItemInt(dlg, IDC_OPTION_NUMBER, NULL, FALSE);
                // An empty or non-numeric entry reads as 0 and becomes 10; only the number bits
                // change, and the other flags are kept.
                if (v < 10) v = 10;
                if (v > SYSFLAG_NUMBER_MASK) v = SYSFLAG_NUMBER_MASK;
                opt->flags = (opt->flags & ~(DWORD)SYSFLAG_NUMBER_MASK) | v;
            }
            break;
        case IDC_OPTION_FIRST:
            if (HIWORD(wp) == BN_CLICKED) opt->flags &= ~(DWORD)SYSFLAG_SECOND_CHOICE;
            break;
        case IDC_OPTION_SECOND:
            if (HIWORD(wp) == BN_CLICKED) opt->flags |= SYSFLAG_SECOND_CHOICE;
            break;
        case IDC_OPTION_HELP: {
            char help[MAX_PATH];
            UtilIniGetString("Help Path", "DbsHelp", "", help, sizeof help);
            // Nothing happens when [Help Path] DbsHelp is empty; returning TRUE keeps the font
            // dialog from handling the button too.
            if (help[0]) WinHelpA(dlg, help, HELP_CONTEXT, HELP_CONTEXT_OPTION);
            return TRUE;
        }
        }
        break;
    case WM_DESTROY:
        RemovePropA(dlg, kOptionProp);
        break;
    }
    return FALSE;
} catch (...) {
    return ExportFailed<UINT_PTR>(0);
}

TQLIB_API BOOL WINAPI SetDisplayOptionFnBL(HWND owner, INT32 lockChoice)
try {
    LOGFONTA font;
    // 0x50 matches SysFlag's default text "50" read as hex, and it stays when SysFlag does not
    // read.
    DisplayOptionSt opt = {0x50, lockChoice};
    GetSystemFlagFnV(&font, &opt.flags);

    CHOOSEFONTA cf;
    memset(&cf, 0, sizeof cf);
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &font;
    cf.Flags = CF_SCREENFONTS | CF_LIMITSIZE | CF_ENABLETEMPLATE | CF_ENABLEHOOK;
    if (font.lfFaceName[0]) cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    cf.nSizeMin = 1;
    cf.nSizeMax = 40;
    cf.hInstance = g_UtilFrame.hResource;
    cf.lpTemplateName = "DIALOG_OPTION";
    cf.lpfnHook = DisplayOptionHookProc;
    cf.lCustData = (LPARAM)&opt;
    auto chooseFont = UtilSystemFunction<decltype(&ChooseFontA)>(UTIL_COMDLG32, "ChooseFontA");
    // ChooseFontA is looked up in the common dialog library at run time; a missing function, a
    // cancel or an empty face writes nothing and returns FALSE.
    if (!chooseFont || !chooseFont(&cf) || !font.lfFaceName[0]) return FALSE;

    char text[160];
    UtilIniWriteString(kSection, "FontName", font.lfFaceName);
    // The field order matches v[0] to v[7] in GetSystemFlagFnV, so the style reads back into the
    // same members.
    snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d", (int)font.lfHeight, (int)font.lfWeight,
             font.lfItalic, font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision,
             font.lfQuality, font.lfPitchAndFamily);
    UtilIniWriteString(kSection, "FontStyle", text);
    snprintf(text, sizeof text, "%08lX", (unsigned long)opt.flags);
    UtilIniWriteString(kSection, "SysFlag", text);
    snprintf(text, sizeof text, "%d", font.lfCharSet);
    UtilIniWriteString(kSection, "CharSet", text);
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

#endif
