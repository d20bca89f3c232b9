// Opening formats and format lists for the labellers.
#include "openfmt.h"
#include <stdio.h>
#include <string.h>
#include <vector>
#include "batch.h"
#include "canvas.h"
#include "dbops.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "extdata.h"
#include "fileopen.h"
#include "fmtcompare.h"
#include "frontdata.h"
#include "heldstate.h"
#include "history.h"
#include "inputs.h"
#include "labellers.h"
#include "macrec.h"
#include "printrequest.h"
#include "prdriver.h"
#include "printroad.h"
#include "tqlib.h"

// Number of labellers the open format list serves, capped at ENGINE_LABELLERS. OpenListFnSW sets
// it, and it is 0 when the list names none; OpenFmtFileFnSW loops over this many labellers.
int32_t FmtListCount = 0;

namespace {

bool EndsWithFmtFnB(const char *path)
{
    size_t n = strlen(path);
    // n > 4 needs at least one character before the extension, so ".FMT" alone is not a format
    // path.
    return n > 4 && SameAsciiTextFnB(path + n - 4, ".FMT");
}

bool SkippedInSpecialModeFnB(int labeller)
{
    return g_Engine.SpecialMode && IsMacDisabledFnBL(labeller);
}

// The labeller's values and whole drawing made, without its preview; from
// then on its data changes redraw only the items that change.
void RefreshLabellerFnV(int labeller)
{
    // whole stays alive until the function returns, so the item refresh runs while it is held.
    auto whole = WholeDrawingOf(labeller);
    RefreshMacItemsFnSW(labeller, 1, 0, 0);
}

// Whether the open of path for the labeller changes the formats a running
// job prints with (and may replace its counts): any open while a format is
// loaded, a format list replacing every labeller's; in special mode, where
// one labeller prints, only a format replacing that labeller's (as a close
// counts it).
bool ChangesRunningJobFnB(int labeller, const char *path)
{
    // This uses the same test OpenFormatListFnSW uses to choose a list: list mode on and a path
    // without the .FMT ending.
    bool list = (g_Engine.CondFlags & COND_FORMAT_LIST) && !EndsWithFmtFnB(path);
    bool single = !list && labeller >= 0 && labeller < ENGINE_LABELLERS;
    // In special mode, a single open counts only when it replaces the loaded format of the first
    // enabled labeller.
    if (single && g_Engine.SpecialMode)
        return IsMacLoadedFnBL(labeller) && labeller == GetFirstEnabledMacFnI();
    // Otherwise, any labeller with a loaded format means a job is printing with it.
    for (int k = 0; k < ENGINE_LABELLERS; k++)
        if (IsMacLoadedFnBL(k))
            return true;
    return false;
}

// The print counts from the database print quantity of the labeller's row.
void SetCountFromDbFnV(int labeller)
{
    int32_t quantity = GetMacOptionFnI(labeller);
    // A negative quantity leaves the print counts as they are.
    if (quantity >= 0)
        SetPrintCountFnV((uint32_t)quantity, 0);
}

// The format list: the names of the labellers it serves, each empty one the
// default format, labeller 3 always the default.
uint16_t OpenListFnSW(const char *path)
{
    // Every labeller is closed first, so a list that fails to open leaves them all without
    // formats.
    for (int k = 0; k < ENGINE_LABELLERS; k++)
        CloseMacFormatFnV(k);
    DbsHeaderSt header;
    FileHeld file(LoadDbsInfoFnHF(path, &header, TQ_OPEN_READ));
    if (!file.IsOpen())
        return 0xFFFF;
    std::vector<DbsFieldSt> fields(header.wFieldCount);
    // A list with no fields counts as read, without reading the list.
    bool listed = !header.wFieldCount || LoadDbsListFnV(file.File(), &header, fields.data()) > 0;
    file.Close();
    if (!listed)
        return 0xFFFF;
    FmtListCount = GetRowFmtNamesFnI(&header, fields.data(), -1, nullptr, nullptr);
    if (FmtListCount > ENGINE_LABELLERS)
        FmtListCount = ENGINE_LABELLERS;
    // Zero or a negative count means the list serves no labeller.
    if (FmtListCount <= 0) {
        FmtListCount = 0;
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_LIST_NO_LABELLER, nullptr);
        return 0xFFFF;
    }
    char fallback[256] = "";
    GetPrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", "", fallback, sizeof fallback, ZOLGetIniFileName());
    bool opened = false;
    for (int k = 0; k < FmtListCount; k++) {
        if (!IsMacOpenFnBL(k))
            continue;
        // Names are copied with strnlen, so a name that fills its whole field without a terminator
        // is still bounded. The extra byte holds the terminator.
        char name[sizeof header.szFormatName[0] + 1] = "";
        if (k < 3)
            CopyTextCutFnV(name, sizeof name,
                           std::string(header.szFormatName[k], strnlen(header.szFormatName[k], sizeof header.szFormatName[k])).c_str());
        // Labeller 3 and any labeller with an empty name get the DEFFMTNAME format.
        const char *use = (k == 3 || !name[0]) ? fallback : name;
        if (OpenMacFormatFnSW(k, use) == 0) {
            opened = true;
            // Each labeller that opened records the list path in its slot 0.
            g_MacRecords[k].SetDbsSlotNameFnV(0, path);
        }
    }
    // The list fails only when no labeller opened. Labellers that failed on their own stay closed.
    if (!opened)
        return 0xFFFF;
    SendScannerFlagsFnV(0, FmtListCount - 1);
    return 0;
}

}  // namespace

void SendScannerFlagsFnV(int first, int last)
{
    // Labeller 3 has no scanner check.
    char flags[4] = {0, 0, 0, 0};
    // first is clamped to 0 and the loop stops at index 2, so flags[3] stays 0 and the array
    // always ends in a terminator.
    for (int i = first < 0 ? 0 : first; i <= last && i < 3; i++)
        if (IsMacOpenFnBL(i) && FrontBarcodeCheck[i])
            flags[i] = '1';
    SetMacnoForScanner(flags);
}

uint16_t OpenFormatListFnSW(int labeller, const char *path, int option)
{
    (void)option;
    if (!path)
        return 0xFFFF;
    // A .FMT path turns list mode off for good, so OpenFmtFileFnSW afterwards takes the
    // single-labeller path.
    if (EndsWithFmtFnB(path))
        g_Engine.CondFlags &= ~COND_FORMAT_LIST;
    if (g_Engine.CondFlags & COND_FORMAT_LIST)
        return OpenListFnSW(path);
    if (OpenMacFormatFnSW(labeller, path) == 0xFFFF)
        return 0xFFFF;
    SendScannerFlagsFnV(labeller, labeller);
    // When the database names check fails, the format just opened is closed again.
    if (CheckMacDbNamesFnBL())
        return 0;
    CloseMacFormatFnV(labeller);
    return 0xFFFF;
}

void CloseLabellerFmtFnV(int labeller)
{
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return;
    CloseMacFormatFnV(labeller);
    SetLabelSizeFnV(&g_MacRecords[labeller], 0, 0);
    RemoveInputItemsFnV(labeller);
    UnmapHistoryItemsFnV(labeller);
    ReleaseExtDataFnV(labeller);
}

uint16_t OpenFmtFileFnSW(int labeller, const char *name, int option, int printFlag)
{
    if (!name || !name[0])
        return 0xFFFF;
    bool single = labeller >= 0 && labeller < ENGINE_LABELLERS;
    // The size check runs only for a single open and only when AskWhenFmtChange is nonzero. -1
    // stops the open before anything changes; 1 only warns and the open goes on.
    if (!(g_Engine.CondFlags & COND_FORMAT_LIST) && single &&
        GetPrivateProfileIntA("System Data", "AskWhenFmtChange", 0, ZOLGetIniFileName()) != 0) {
        char text[FMT_COMPARE_TEXT_SIZE + 1] = "";
        int16_t compared = CompareFormatSizeFnSW(&g_MacRecords[labeller], name, text);
        if (compared == -1)
            return 0xFFFF;
        if (compared == 1)
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_FMT_SIZE_WARNING, text);
    }
    // The job under way ends with the formats that print it: its row is
    // made now, with their items (the counts stay as they are, unless the
    // new format sets them).
    if (ChangesRunningJobFnB(labeller, name))
        WriteHistoryRowFnV(0);
    if (OpenFormatListFnSW(labeller, name, option) == 0xFFFF)
        return 0xFFFF;

    // The flag is read again after the open, because a .FMT path cleared it.
    if (g_Engine.CondFlags & COND_FORMAT_LIST) {
        CopyTextCutFnV(FmtListDbsPath, sizeof FmtListDbsPath, name);
        for (int i = 0; i < FmtListCount; i++) {
            if (!IsMacLoadedFnBL(i))
                continue;
            // When external data fails, that labeller is closed and the loop stops. Labellers
            // already handled keep their formats.
            if (LoadExtDataFnSW(i, 1) == 0xFFFF) {
                CloseLabellerFmtFnV(i);
                return 0xFFFF;
            }
            RefreshLabellerFnV(i);
            AddInputItemsFnV(i);
            if (g_MacRecords[i].HeadCheckOk && !SkippedInSpecialModeFnB(i))
                PrintMacLabelFnV(i, 1, 1, 0);
            RefreshWholePreviewFnV(i);
            NotifyPreviewFnV(i, 0);
        }
        if (!(single && SkippedInSpecialModeFnB(labeller)))
            SetCountFromDbFnV(FmtListCount - 1);
    } else {
        // A non-list open without a valid labeller, such as -1 with a .FMT path, fails here after
        // the open.
        if (!single)
            return 0xFFFF;
        if (LoadExtDataFnSW(labeller, 1) == 0xFFFF) {
            CloseLabellerFmtFnV(labeller);
            return 0xFFFF;
        }
        RefreshLabellerFnV(labeller);
        if (!SkippedInSpecialModeFnB(labeller)) {
            char option[2] = "";
            DrvIoControlFnI(labeller, PRIO_GET_OPTION_MACHINE, option, 0);
            // A reply of '0' for the option machine sends the option notice for this labeller.
            if (option[0] == '0')
                NotifyFnV(labeller + VBN_SRC_OPTION, VBN_NOTICE, 0);
            if (g_MacRecords[labeller].HeadCheckOk)
                PrintMacLabelFnV(labeller, printFlag, 1, 0);
        }
        RefreshAllPreviewsFnV();
        NotifyPreviewFnV(labeller, 0);
        if (!SkippedInSpecialModeFnB(labeller))
            SetCountFromDbFnV(labeller);
        if (!CheckSameHeaderFieldFnBL())
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_HEADER_FIELDS_DIFFER, nullptr);
    }

    // Old history is deleted only when the history file was prepared without error.
    if (PrepareHistoryFileFnSW(HistoryDefPath) == 0)
        DeleteOldHistoryFnSW(HistoryDefPath);
    ResendPasteSettingsFnV();
    if (single)
        AddInputItemsFnV(labeller);
    return 0;
}

QVPRTDLL_API int WINAPI VB_OpenFmtFile(int labeller, const char *path)
try {
    EngineFrame frame;
    // List mode is always cleared, so any path opens one labeller.
    g_Engine.CondFlags &= ~COND_FORMAT_LIST;
    // With a batch open, a path that fails the batch name check returns 0 without opening.
    if (IsBatchOpenFnBL() && !CheckBatchNamesFnBL(path))
        return 0;
    return OpenFmtFileFnSW(labeller, path, 0, 1) == 0 ? 1 : 0;
} catch (...) {
    // Any exception is reported and returns 0, as a failed open does.
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_OpenDbsFile(const char *path)
try {
    EngineFrame frame;
    if (IsBatchOpenFnBL())
        CloseBatchFileFnV();
    NotifyFnV(VBN_SRC_ENGINE, VBN_FORMAT_SOURCE, 0);
    // List mode is set, but a path ending in .FMT clears it and opens as a single format for
    // labeller -1.
    g_Engine.CondFlags |= COND_FORMAT_LIST;
    if (OpenFmtFileFnSW(-1, path, 0, 1) != 0)
        return 0;
    size_t n = path ? strlen(path) : 0;
    // Labeller 0 records the list path in slot 0 only when it ends in .DBS and has at least one
    // character before the extension.
    if (n >= 5 && SameAsciiTextFnB(path + n - 4, ".DBS"))
        g_MacRecords[0].SetDbsSlotNameFnV(0, path);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
