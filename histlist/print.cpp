/* Printing the shown rows through the list printer QvPrint. */
#include "list.h"
#include "qvprint.h"
#include <stdio.h>

#define PRINT_SECTION "QVPRINT"
#define TITLE_SIZE    64

short ListPrintRowsFnSW(long first, long last)
{
    long count = g_list.rows.table.Count();
    // Reversed bounds are swapped. The first row must be a shown row, and the last is clipped to
    // the last shown row.
    if (last < first) std::swap(first, last);
    if (first >= count || first < 0) return SW_ERROR;
    if (last >= count) last = count - 1;

    const char *ini = ZOLGetIniFileName();
    LoadPrintConfigSFnV(PRINT_SECTION, ini);
    char title[TITLE_SIZE + 1] = "";
    // A saved title comes before the resource's default one.
    GetPrivateProfileStringA("QVHST", "HistoryTitle", "", title, sizeof title, ini);
    if (!title[0]) LoadStringFnI(IDS_HL_PRINT_TITLE, title, sizeof title);
    SetTitleFnV(title);
    if (!PrintDllSetupSFnB(g_list.dialog)) return SW_ERROR;
    // The title is written back only when the user changed it in the set-up dialog.
    if (GetTitleFnV(title, sizeof title)) WritePrivateProfileStringA("QVHST", "HistoryTitle", title, ini);
    bool numbers = GetPrintIndexFnB() != 0;
    SavePrintConfigSFnB(PRINT_SECTION, ini);

    std::string text;
    std::vector<int> widths, aligns;
    HistPrintText(g_list.rows, g_list.layout, first, last, numbers, &text, &widths, &aligns);
    char path[MAX_PATH + 16] = "";
    FILE *f = GetTempFileNameFnPUB(path) ? fopen(path, "w+t") : NULL;
    if (!f) {
        ErrorMessageFnV(g_list.dialog, MSG_HL_CREATE_FAILED, path);
        // A name may have been made even though the file did not open, so it is removed.
        if (path[0]) DeleteFileA(path);
        return SW_ERROR;
    }
    bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file counts as written only if both the whole write and the close succeed.
    written = fclose(f) == 0 && written;
    short result = SW_ERROR;
    if (!written) {
        ErrorMessageFnV(g_list.dialog, MSG_HL_WRITE_FAILED, path);
    } else {
        // With column names on, the printer prints the file's first line as a header on every
        // page.
        EnableColumnNameFnV(1);
        SetDelimiterFnUB(7);
        if (PrintFileFnBL(path, widths.data(), aligns.data(), (int)widths.size())) result = SW_OK;
    }
    // The temporary file is removed however the print ends.
    DeleteFileA(path);
    return result;
}
