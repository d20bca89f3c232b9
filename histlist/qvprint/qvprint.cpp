/* The list printer: settings, the set-up dialog, and the printing of a
 * delimited text file through a printer device context. */
#include "qvprint.h"
#include "qvprintres.h"
#include <commdlg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "exportboundary.h"

/* The exports and the set-up dialog's procedure are each one
 * function-try-block (include/exportboundary.h). The library links its own
 * runtime, so an exception cannot unwind into its caller's frames (another
 * module's, or the system's around a dialog procedure): it would end the
 * host. A buffer that cannot be had fails the call with its failure answer. */

namespace {

struct PrintState {
    HINSTANCE self = nullptr;
    std::string title;
    bool titleChanged = false;
    bool printIndex = true;
    bool columnNames = false;
    BYTE delimiter = '\t';
    std::string printer;    /* "" the default printer */
    std::string output;     /* "" the printer's port */
    std::string fontName = "ＭＳ ゴシック";
    int fontSize = 10;      /* points */
};

PrintState s_print;

std::string ReadKey(const char *section, const char *key, const char *fallback, const char *path)
{
    char text[512] = "";
    GetPrivateProfileStringA(section, key, fallback, text, sizeof text, path);
    return text;
}

std::string DefaultPrinter()
{
    char name[512] = "";
    DWORD n = sizeof name;
    return GetDefaultPrinterA(name, &n) ? name : "";
}

/* The common printer dialog, bound at its first call instead of imported:
 * loading the common dialogs brings in the common controls, whose start-up
 * reaches the display driver. Imported, that would happen inside the host's
 * load of this library, under the loader lock, and hang against a host
 * thread that is loading the display driver at that moment. The calling
 * thread takes the driver first, outside the loader lock. The library stays
 * loaded for the life of the process. */
BOOL ShowPrintDialog(PRINTDLGA *pd)
{
    typedef BOOL(WINAPI * PrintDlgFn)(PRINTDLGA *);
    static PrintDlgFn s_printDlg;
    if (!s_printDlg) {
        HDC screen = GetDC(NULL);
        if (screen) {
            GetDeviceCaps(screen, LOGPIXELSY);
            ReleaseDC(NULL, screen);
        }
        HMODULE dll = LoadLibraryA("comdlg32.dll");
        s_printDlg = dll ? (PrintDlgFn)(void *)GetProcAddress(dll, "PrintDlgA") : nullptr;
    }
    return s_printDlg ? s_printDlg(pd) : FALSE;
}

/* The printer the user picks through the common printer dialog. */
void ChoosePrinter(HWND dlg)
{
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = dlg;
    pd.Flags = PD_PRINTSETUP;
    if (!ShowPrintDialog(&pd)) return;
    /* The name is taken out before the dialog's blocks are given back, and
     * kept only after (keeping it can fail). */
    char name[512] = "";
    bool named = false;
    if (pd.hDevNames) {
        DEVNAMES *dn = (DEVNAMES *)GlobalLock(pd.hDevNames);
        if (dn) {
            lstrcpynA(name, (const char *)dn + dn->wDeviceOffset, sizeof name);
            named = true;
            GlobalUnlock(pd.hDevNames);
        }
        GlobalFree(pd.hDevNames);
    }
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (named) s_print.printer = name;
    SetDlgItemTextA(dlg, IDC_QP_PRINTER, s_print.printer.c_str());
}

INT_PTR SetupMessage(HWND dlg, UINT msg, WPARAM wp)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dlg, IDC_QP_TITLE, s_print.title.c_str());
        CheckDlgButton(dlg, IDC_QP_INDEX, s_print.printIndex ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemTextA(dlg, IDC_QP_PRINTER,
                        (s_print.printer.empty() ? DefaultPrinter() : s_print.printer).c_str());
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_QP_CHOOSE:
            ChoosePrinter(dlg);
            return TRUE;
        case IDOK: {
            char title[256] = "";
            GetDlgItemTextA(dlg, IDC_QP_TITLE, title, sizeof title);
            if (s_print.title != title) {
                s_print.title = title;
                s_print.titleChanged = true;
            }
            s_print.printIndex = IsDlgButtonChecked(dlg, IDC_QP_INDEX) == BST_CHECKED;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/* A set-up that fails part-way (its settings shown or taken only in part)
 * ends as cancelled: the caller does not print with it. */
INT_PTR CALLBACK SetupProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
try {
    return SetupMessage(dlg, msg, wp);
} catch (...) {
    EndDialog(dlg, IDCANCEL);
    return ExportFailed<INT_PTR>(TRUE);
}

std::vector<std::string> Split(const std::string &line, char delimiter)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t at = line.find(delimiter, start);
        fields.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return fields;
}

/* Closes the file on every way out, a buffer that cannot be had included:
 * a file left open could not be deleted by the caller. */
struct FileCloser {
    FILE *f;
    ~FileCloser() { fclose(f); }
};

/* The file's lines, whole whatever their length, without their line ends. */
bool ReadLines(const char *path, std::vector<std::string> *lines)
{
    std::string text;
    bool ok;
    {
        FILE *f = fopen(path, "rb");
        if (!f) return false;
        FileCloser closer{f};
        char buf[8192];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        ok = !ferror(f);
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
        start = end + 1;
    }
    return ok;
}

/* Tells the user that the page has no room for a row. */
void NoRoomMessage(void)
{
    char caption[64] = "", text[512] = "";
    LoadStringA(s_print.self, IDS_QP_CAPTION, caption, sizeof caption);
    LoadStringA(s_print.self, IDS_QP_NO_ROOM, text, sizeof text);
    MessageBoxA(GetActiveWindow(), text, caption, MB_OK | MB_ICONEXCLAMATION);
}

/* One page's layout in device units: the columns that begin left of the
 * right edge, each cut at it. */
struct Page {
    int left, top, right, bottom, lineHeight, charWidth;
    std::vector<int> x, width;
};

void PrintLine(HDC dc, const Page &p, int y, const std::vector<std::string> &fields, const int *aligns)
{
    const int count = (int)p.x.size();
    for (int c = 0; c < count && c < (int)fields.size(); c++) {
        RECT cell = {p.x[(size_t)c], y, p.x[(size_t)c] + p.width[(size_t)c], y + p.lineHeight};
        UINT align = aligns[c] == QVPRINT_ALIGN_RIGHT ? DT_RIGHT : aligns[c] == QVPRINT_ALIGN_CENTRE ? DT_CENTER : DT_LEFT;
        DrawTextA(dc, fields[(size_t)c].c_str(), (int)fields[(size_t)c].size(), &cell,
                  DT_SINGLELINE | DT_NOPREFIX | align);
    }
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        s_print.self = self;
        DisableThreadLibraryCalls(self);
    }
    return TRUE;
}

/* Every text is read before any is kept: a load that fails for want of
 * memory leaves the settings as they were. */
QVPRINT_API void WINAPI LoadPrintConfigSFnV(const char *section, const char *settingsPath)
try {
    if (!section || !settingsPath) return;
    std::string printer = ReadKey(section, "Printer", "", settingsPath);
    std::string output = ReadKey(section, "Output", "", settingsPath);
    std::string fontName = ReadKey(section, "FontName", "ＭＳ ゴシック", settingsPath);
    s_print.printer.swap(printer);
    s_print.output.swap(output);
    s_print.fontName.swap(fontName);
    s_print.fontSize = GetPrivateProfileIntA(section, "FontSize", 10, settingsPath);
    if (s_print.fontSize < 4 || s_print.fontSize > 72) s_print.fontSize = 10;
    s_print.printIndex = GetPrivateProfileIntA(section, "PrintIndex", 1, settingsPath) != 0;
} catch (...) {
    ExportFailed();
}

QVPRINT_API BOOL WINAPI SavePrintConfigSFnB(const char *section, const char *settingsPath)
try {
    if (!section || !settingsPath) return FALSE;
    char size[16];
    snprintf(size, sizeof size, "%d", s_print.fontSize);
    return WritePrivateProfileStringA(section, "Printer", s_print.printer.c_str(), settingsPath) &&
           WritePrivateProfileStringA(section, "FontName", s_print.fontName.c_str(), settingsPath) &&
           WritePrivateProfileStringA(section, "FontSize", size, settingsPath) &&
           WritePrivateProfileStringA(section, "PrintIndex", s_print.printIndex ? "1" : "0", settingsPath);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

/* A title that cannot be kept leaves the one before. */
QVPRINT_API void WINAPI SetTitleFnV(const char *title)
try {
    s_print.title = title ? title : "";
    s_print.titleChanged = false;
} catch (...) {
    ExportFailed();
}

QVPRINT_API BOOL WINAPI GetTitleFnV(char *buf, int size)
try {
    if (buf && size > 0) lstrcpynA(buf, s_print.title.c_str(), size);
    return (BOOL)s_print.titleChanged;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVPRINT_API BOOL WINAPI PrintDllSetupSFnB(HWND owner)
try {
    return (BOOL)(DialogBoxParamA(s_print.self, "DIALOG_QVPRINT_SETUP", owner, SetupProc, 0) == IDOK);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVPRINT_API BOOL WINAPI GetPrintIndexFnB(void)
try {
    return s_print.printIndex;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVPRINT_API void WINAPI EnableColumnNameFnV(int on)
try {
    s_print.columnNames = on != 0;
} catch (...) {
    ExportFailed();
}

QVPRINT_API BYTE WINAPI SetDelimiterFnUB(BYTE delimiter)
try {
    BYTE old = s_print.delimiter;
    s_print.delimiter = delimiter;
    return old;
} catch (...) {
    return ExportFailed<BYTE>(0);
}

static BOOL PrintFile(const char *path, const int *widths, const int *aligns, int count)
{
    std::vector<std::string> text;
    if (!ReadLines(path, &text)) return FALSE;
    std::vector<std::vector<std::string>> lines;
    for (const std::string &line : text) lines.push_back(Split(line, (char)s_print.delimiter));
    std::vector<std::string> names;
    if (s_print.columnNames && !lines.empty()) {
        names = lines.front();
        lines.erase(lines.begin());
    }

    std::string device = s_print.printer.empty() ? DefaultPrinter() : s_print.printer;
    /* Every buffer of the job is had before the printer's device context:
     * nothing from here on can fail with the context and its font left. */
    Page p;
    p.x.reserve((size_t)count);
    p.width.reserve((size_t)count);
    HDC dc = CreateDCA(NULL, device.c_str(), NULL, NULL);
    if (!dc) return FALSE;
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    HFONT font = CreateFontA(-MulDiv(s_print.fontSize, dpiY, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             0, FIXED_PITCH, s_print.fontName.c_str());
    HFONT old = (HFONT)SelectObject(dc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    p.left = dpiX / 2;
    p.top = dpiY / 2;
    p.right = GetDeviceCaps(dc, HORZRES) - dpiX / 2;
    p.bottom = GetDeviceCaps(dc, VERTRES) - dpiY / 2;
    p.lineHeight = tm.tmHeight + tm.tmExternalLeading + tm.tmHeight / 5;
    p.charWidth = tm.tmAveCharWidth;
    /* Widths come from the history: a few of its widest columns side by
     * side pass what an int holds, so the sums are taken in 64 bits, and
     * columns past the right edge are not laid out. */
    long long x = p.left;
    for (int c = 0; c < count && x < p.right; c++) {
        long long width = widths[c] > 0 ? (long long)widths[c] * p.charWidth : 0;
        p.x.push_back((int)x);
        p.width.push_back((int)(x + width > p.right ? p.right - x : width));
        x += width + p.charWidth;
    }

    DOCINFOA di = {};
    di.cbSize = sizeof di;
    di.lpszDocName = s_print.title.empty() ? "list" : s_print.title.c_str();
    di.lpszOutput = s_print.output.empty() ? NULL : s_print.output.c_str();
    bool ok = StartDocA(dc, &di) > 0, noRoom = false;
    size_t next = 0;
    int page = 0;
    /* Pages until every line is printed; a file without lines gives one.
     * A page that takes no row (a small paper, a large face) would be
     * followed by the same page again: the job ends there. */
    while (ok && !noRoom && (next < lines.size() || page == 0)) {
        ok = StartPage(dc) > 0;
        if (!ok) break;
        page++;
        SetBkMode(dc, TRANSPARENT);
        int y = p.top;
        if (!s_print.title.empty()) {
            TextOutA(dc, p.left, y, s_print.title.c_str(), (int)s_print.title.size());
            y += 2 * p.lineHeight;
        }
        if (!names.empty()) {
            PrintLine(dc, p, y, names, aligns);
            y += p.lineHeight;
            MoveToEx(dc, p.left, y - p.lineHeight / 10, NULL);
            LineTo(dc, p.right, y - p.lineHeight / 10);
        }
        int footer = p.bottom - p.lineHeight;
        const size_t first = next;
        for (; next < lines.size() && y + p.lineHeight <= footer; next++, y += p.lineHeight)
            PrintLine(dc, p, y, lines[next], aligns);
        if (next == first && next < lines.size()) {
            noRoom = true;
            break;
        }
        char number[32];
        int n = snprintf(number, sizeof number, "- %d -", page);
        SIZE sz;
        GetTextExtentPoint32A(dc, number, n, &sz);
        TextOutA(dc, (p.left + p.right - sz.cx) / 2, footer, number, n);
        ok = EndPage(dc) > 0;
    }
    if (ok && !noRoom) ok = EndDoc(dc) > 0;
    else AbortDoc(dc);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    if (noRoom) NoRoomMessage();
    return ok && !noRoom;
}

QVPRINT_API BOOL WINAPI PrintFileFnBL(const char *path, const int *widths, const int *aligns, int count)
try {
    if (!path || !widths || !aligns || count <= 0) return FALSE;
    return PrintFile(path, widths, aligns, count);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
