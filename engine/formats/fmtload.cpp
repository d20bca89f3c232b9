// Loading label format files into labeller records.
#include "fmtload.h"
#include <stdio.h>
#include <stdlib.h>
#include <new>
#include <string.h>
#include <string>
#include <vector>
#include "bands.h"
#include "canvas.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "fileopen.h"
#include "itembody.h"
#include "preview.h"
#include "subfmt.h"
#include "tqlib.h"
#include "trace.h"

uint32_t FmtMachineRefused = 0;

namespace {

// The full paths of the formats being loaded, outermost first: a
// sub-format already in it would include itself.
std::vector<std::string> g_LoadChain;

std::string FullPath(const char *path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return (n > 0 && n < sizeof full) ? std::string(full) : std::string(path);
}

struct ChainEntry {
    explicit ChainEntry(const char *path) { g_LoadChain.push_back(FullPath(path)); }
    ~ChainEntry() { g_LoadChain.pop_back(); }
    ChainEntry(const ChainEntry &) = delete;
    ChainEntry &operator=(const ChainEntry &) = delete;
};

bool ReadAll(HFILE file, void *buffer, DWORD size)
{
    return size == 0 || _lread(file, buffer, size) == size;
}

// The bytes of the file after the current position.
uint32_t BytesLeft(HFILE file)
{
    DWORD high = 0, size = GetFileSize((HANDLE)(INT_PTR)file, &high);
    LONG at = _llseek(file, 0, FILE_CURRENT);
    if (size == INVALID_FILE_SIZE || high || at == HFILE_ERROR || (DWORD)at > size)
        return 0;
    return size - (DWORD)at;
}

void FailMessage(UINT id, const char *extra)
{
    ErrorMessageFnV(g_Engine.OwnerWindow, id, extra);
}

// The end of every failed load: 40015 (unless the caller already said
// everything), the path cleared, the file closed.
int16_t LoadFailed(MacRecSt *r, bool withMessage = true)
{
    if (withMessage)
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_FMT_LOAD_FAILED, r->FmtPath);
    memset(r->FmtPath, 0, sizeof r->FmtPath);
    memset(r->FmtFolder, 0, sizeof r->FmtFolder);
    r->CloseFormatFileFnI();
    return -1;
}

bool ItemsInsideData(const MacRecSt *r)
{
    for (int i = 0; i < r->Header.wItemCount; i++) {
        const FmtItemSt &e = r->Items[i];
        if (e.wBodySize != 0 && !FmtItemBodyInside(r->Header.dwDataSize, &e))
            return false;
    }
    return true;
}

// Kind 13: a second key number above 255 is not a format the labeller reads.
bool LookupKeysReadable(MacRecSt *r)
{
    for (int i = 0; i < r->Header.wItemCount; i++) {
        if (FMT_ITEM_KIND(&r->Items[i]) != ITEM_KIND_DBLOOKUP)
            continue;
        uint32_t at = r->GetItemTextOffsetFnU(i) + 3;
        if (at < MAC_DATA_SIZE && r->Data[at] != 0) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_LOOKUP_KEY_HIGH, r->FmtPath);
            return false;
        }
    }
    return true;
}

void SetUpBands(MacRecSt *r)
{
    memset(r->BandOn, 0, sizeof r->BandOn);
    memset(r->BandTop, 0, sizeof r->BandTop);
    memset(r->BandBottom, 0, sizeof r->BandBottom);
    memset(r->BandDir, 0, sizeof r->BandDir);
    memset(r->BandShrink, 0, sizeof r->BandShrink);
    if (r->Header.wPrtType == PRT_TYPE_LM510LL) {
        for (int b = 0; b < MAC_BANDS; b++) {
            if (!r->Header.ll.wBandBottom[b])
                continue;
            r->BandOn[b] = 1;
            r->BandTop[b] = r->Header.ll.wBandTop[b];
            r->BandBottom[b] = r->Header.ll.wBandBottom[b];
            r->BandDir[b] = r->Header.ll.bBandDir[b];
        }
    }
    r->BandsApplied = 0;
    ForgetSavedGeometryFnV(r);
}

void NoteCountersAndTotals(MacRecSt *r)
{
    memset(r->CounterUsed, 0, sizeof r->CounterUsed);
    r->TotalCount = 0;
    r->DbPrintQty = -1;
    r->QtyFromItem = 0;
    r->Rotation = r->SavedRotation;
    for (int i = 0; i < r->Header.wItemCount; i++) {
        const FmtItemSt &e = r->Items[i];
        const uint8_t *body = r->GetItemDataFnP(i);
        bool fromItem = body && e.dwBodyOffset + 69 <= MAC_DATA_SIZE && body[68] != 0;
        switch (FMT_ITEM_KIND(&e)) {
        case ITEM_KIND_COUNTER: {
            unsigned subtype = e.wFlags & ITEM_FLAG_NIBBLE;
            if (subtype < MAC_COUNTER_SUBTYPES)
                r->CounterUsed[subtype] = 1;
            if (fromItem)
                r->QtyFromItem = 1;
            break;
        }
        case ITEM_KIND_TOTAL:
            if (r->TotalCount < MAC_TOTALS_MAX) {
                r->Totals[r->TotalCount].wItem = (uint16_t)i;
                r->TotalCount++;
            }
            break;
        case ITEM_KIND_QUANTITY:
            if (fromItem)
                r->QtyFromItem = 1;
            break;
        default:
            break;
        }
    }
}

// Copies the embedded pictures out of the file (positioned after the data
// area) into temporary files of their own; false when a copy failed.
bool CopyPictures(MacRecSt *r)
{
    for (int i = 0; i < r->Header.wItemCount; i++) {
        const FmtItemSt &e = r->Items[i];
        if (FMT_ITEM_KIND(&e) != ITEM_KIND_IMAGE || FMT_ITEM_SRC(&e) != ITEM_SRC_FIXED)
            continue;
        uint8_t *body = r->GetItemDataFnP(i);
        if (!body || e.wBodySize < IMAGE_ITEM_SIZE || !(body[0] & IMF_EMBEDDED))
            continue;
        uint32_t length = 0;
        if (!ReadAll(r->FmtHandle, &length, sizeof length))
            return false;
        // A length past the end of the file counts as one byte more than
        // the file still holds, so every such block meets the same short
        // read (or is passed over to the end): taken as a signed count, a
        // length of 2 GB or more would copy or pass over nothing at all.
        uint32_t rest = BytesLeft(r->FmtHandle);
        if (length > rest)
            length = rest < 0x7FFFFFFF ? rest + 1 : 0x7FFFFFFF;
        // The system makes the name unique (and the file): the same item of
        // another labeller, process or sub-format never shares it.
        char name[MAX_PATH] = "";
        size_t room = e.wBodySize - IMAGE_AT_PATH;
        bool made = GetTempFileNameA(GetTempPathFnPUB(), "BMR", 0, name) != 0;
        if (made && strlen(name) >= room) {
            DeleteFileA(name);
            made = false;
        }
        if (made) {
            memset(body + IMAGE_AT_PATH, 0, room);
            memcpy(body + IMAGE_AT_PATH, name, strlen(name));
            try {
                r->PictureFiles.push_back(name);
            } catch (...) {
                // A file the record cannot name would be left behind.
                DeleteFileA(name);
                throw;
            }
        }
        if (length == 0) {
            if (made)
                DeleteFileA(name);
            continue;
        }
        HFILE out = made ? OpenFileFnHF(name, TQ_OPEN_CREATE) : HFILE_ERROR;
        if (out == HFILE_ERROR) {
            std::string shown = made ? std::string(name) : std::string(GetTempPathFnPUB()) + "BMR";
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_PICTURE_TEMP, shown.c_str());
            // Its bytes are passed over so that the next pictures line up;
            // a block that runs past the file fails the load as it does
            // when copied (a seek past the end would succeed).
            if (length > rest || _llseek(r->FmtHandle, (LONG)length, FILE_CURRENT) == HFILE_ERROR)
                return false;
            continue;
        }
        if (CopyFileDataFnSW(r->FmtHandle, out, (INT32)length) != 0) {
            _lclose(out);
            SetWaitCursorFnV(0);
            return false;
        }
        _lclose(out);
    }
    return true;
}

void SetUpPrePrint(MacRecSt *r)
{
    if (r->Header.bPrePrintArea == 1) {
        int width = UnitToDotFnSW((int16_t)r->Header.wLabelWidth);
        int length = UnitToDotFnSW((int16_t)r->Header.wLabelLength);
        uint32_t rowBytes = IsColorPrintFnBL(r->Header.wPrtType) ? (uint32_t)((width + 15) / 16 * 16)
                                                                  : (uint32_t)((width + 15) / 16 * 2);
        int height = UnitToDotFnSW(r->Header.sPrePrintHeight);
        uint32_t size = (uint32_t)(height > 0 ? height : 0) * rowBytes;
        if (size != r->PrePrintSize || !r->PrePrintBuf) {
            r->PrePrintSize = size;
            delete[] r->PrePrintBuf;
            r->PrePrintBuf = new (std::nothrow) uint8_t[size + 64]();
            if (!r->PrePrintBuf)
                r->PrePrintSize = 0;
        }
        r->PrePrintLeft = 0;
        r->PrePrintTop = length - height;
        r->PrePrintRight = width;
        r->PrePrintBottom = length;
    } else {
        r->PrePrintSize = 0;
        r->PrePrintLeft = r->PrePrintTop = r->PrePrintRight = r->PrePrintBottom = 0;
        delete[] r->PrePrintBuf;
        r->PrePrintBuf = nullptr;
    }
}

}  // namespace

BOOL IsFmtInLoadChainFnBL(const char *path)
{
    std::string full = FullPath(path);
    for (const std::string &p : g_LoadChain)
        if (lstrcmpiA(p.c_str(), full.c_str()) == 0)
            return TRUE;
    return FALSE;
}

int FmtLoadDepthFnI()
{
    return (int)g_LoadChain.size();
}

BOOL IsDefaultFmtFnBL(const char *path)
{
    if (!path)
        return FALSE;
    char name[MAX_PATH + 1];
    GetPrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", "", name, sizeof name, ZOLGetIniFileName());
    return name[0] && strcmp(name, path) == 0;
}

void FixItemFlagsFnV(FmtItemSt *items, int count)
{
    for (int i = 0; i < count; i++) {
        FmtItemSt &e = items[i];
        if (FMT_ITEM_SRC(&e) != ITEM_SRC_JOIN)
            continue;
        e.wFlags = (e.wFlags & 1) ? (uint16_t)(e.wFlags | ITEM_FLAG_JOIN_RAW) : (uint16_t)(e.wFlags & 0xE0);
    }
}

void FixFormatItemFlagsFnV(HFILE file, const FmtHeaderSt *header)
{
    int count = header->wItemCount < MAC_ITEMS_MAX ? header->wItemCount : MAC_ITEMS_MAX;
    std::vector<FmtItemSt> items((size_t)count);
    DWORD bytes = (DWORD)(count * sizeof(FmtItemSt));
    if (_llseek(file, FMT_HEADER_SIZE, FILE_BEGIN) != FMT_HEADER_SIZE || !ReadAll(file, items.data(), bytes))
        return;
    FixItemFlagsFnV(items.data(), count);
    if (_llseek(file, FMT_HEADER_SIZE, FILE_BEGIN) == FMT_HEADER_SIZE)
        _lwrite(file, (LPCCH)items.data(), bytes);
}

BOOL CheckFmtHeaderFnBL(MacRecSt *r, bool readOnly)
{
    FmtHeaderSt &h = r->Header;
    HWND owner = g_Engine.OwnerWindow;
    if (h.cSign != FMT_SIGN_CHAR) {
        FailMessage(IDS_QVE_FMT_BROKEN, r->FmtPath);
        return FALSE;
    }
    if (h.cVersion == '1') {
        FailMessage(IDS_QVE_FMT_VERSION1, r->FmtPath);
        return FALSE;
    }
    if (h.cVersion == '2') {
        FailMessage(IDS_QVE_FMT_VERSION2, r->FmtPath);
        return FALSE;
    }
    if (h.cVersion != FMT_VER_3 ||
        h.dwTotalSize != ((uint32_t)h.wItemCount + 64) * FMT_ITEM_SIZE + h.dwDataSize) {
        FailMessage(IDS_QVE_FMT_BROKEN, r->FmtPath);
        return FALSE;
    }
    if (h.dwDataSize > MAC_DATA_SIZE) {
        ErrorMessageFnV(owner, IDS_QVE_DATA_TOO_LARGE, nullptr);
        return FALSE;
    }
    // The table is checked before anything of it is read or rewritten.
    if (h.wItemCount > MAC_ITEMS_MAX) {
        ErrorMessageFnV(owner, IDS_QVE_TOO_MANY_ITEMS, nullptr);
        return FALSE;
    }
    if (h.bJoinMark != FMT_JOIN_MARK_CURRENT) {
        h.bJoinMark = FMT_JOIN_MARK_CURRENT;
        if (!readOnly) {
            FixFormatItemFlagsFnV(r->FmtHandle, &h);
            if (_llseek(r->FmtHandle, 0, FILE_BEGIN) == 0)
                _lwrite(r->FmtHandle, (LPCCH)&h, sizeof h);
        }
        _llseek(r->FmtHandle, FMT_HEADER_SIZE, FILE_BEGIN);
    }
    // Without a bound driver there is no type to hold the format against.
    if (g_Driver.module && DrvHasEntryFnBL(DRV_GET_PRINT_TYPE)) {
        unsigned driverType = DrvGetPrintTypeFnUW(r->LabellerNo);
        bool unsuitable = driverType == PRT_TYPE_LM510_200
                              ? (h.wPrtType == PRT_TYPE_LM510_300 || h.wPrtType == PRT_TYPE_LM510LL)
                              : h.wPrtType != driverType;
        if (unsuitable && !IsDefaultFmtFnBL(r->FmtPath)) {
            ErrorMessageFnV(owner, IDS_QVE_WRONG_PRINTER, nullptr);
            return FALSE;
        }
    }
    int fourInch = (int)GetPrivateProfileIntA("Print Condition", "4INCH", 0, ZOLGetIniFileName());
    UINT refusal = 0;
    if (fourInch == 0) {
        if (h.wLabelWidth < 200 || h.wLabelWidth > 800)
            refusal = IDS_QVE_WIDTH_RANGE;
        else if (h.wLabelLength < 200 || h.wLabelLength > 2000)
            refusal = IDS_QVE_LENGTH_RANGE;
        else if (h.wPrtType == PRT_TYPE_LM510LL && h.sPrePrintHeight == 0 &&
                 DrvGetLineLessPrePrintFnC(r->LabellerNo) == '1')
            refusal = IDS_QVE_NO_PREPRINT;
    } else {
        if (h.wLabelWidth < 200 || h.wLabelWidth > 1060)
            refusal = IDS_QVE_WIDTH_RANGE_4IN;
        else if (h.wLabelLength < 200 || h.wLabelLength > 1500)
            refusal = IDS_QVE_LENGTH_RANGE_4IN;
    }
    if (!refusal && (h.sPrePrintHeight < 0 || h.sPrePrintHeight > 990))
        refusal = IDS_QVE_PREPRINT_RANGE;
    if (!refusal && h.wSide84 > 990)
        refusal = IDS_QVE_SIDE84_RANGE;
    if (refusal) {
        ErrorMessageFnV(owner, refusal, nullptr);
        return FALSE;
    }
    return TRUE;
}

int16_t LoadFmtFileFnSW(MacRecSt *r)
{
    FmtMachineRefused = 0;
    if (!r->IsOpen || !r->FmtPath[0])
        return LoadFailed(r);
    ChainEntry chain(r->FmtPath);
    r->CloseFormatFileFnI();
    int kind = EXISTING_FAILED;
    r->FmtHandle = OpenExistingFileFnHF(r->FmtPath, 1, &kind);
    if (r->FmtHandle == HFILE_ERROR)
        return LoadFailed(r);
    // A new load gives up the pictures of the last one.
    r->DeletePictureFilesFnV();
    if (!ReadAll(r->FmtHandle, &r->Header, sizeof r->Header))
        return LoadFailed(r);
    if (!CheckFmtHeaderFnBL(r, kind == EXISTING_READ_ONLY))
        return LoadFailed(r);
    if (!ReadAll(r->FmtHandle, r->Items, r->Header.wItemCount * (DWORD)sizeof(FmtItemSt)) ||
        !ReadAll(r->FmtHandle, r->Data, r->Header.dwDataSize))
        return LoadFailed(r);
    // A read-only format takes its fix-up here, as the file kept the old
    // table.
    if (kind == EXISTING_READ_ONLY)
        FixItemFlagsFnV(r->Items, r->Header.wItemCount);
    if (!ItemsInsideData(r)) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_FMT_BROKEN, r->FmtPath);
        return LoadFailed(r);
    }

    if (!IsDefaultFmtFnBL(r->FmtPath)) {
        char machine[101];
        GetPrivateProfileStringA("Print Condition", "Machine", "0", machine, sizeof machine, ZOLGetIniFileName());
        bool cassette = r->LabellerIndex < ENGINE_LABELLERS && g_Engine.CassetteMode[r->LabellerIndex];
        if ((r->Header.wPrintFlags & FMT_PF_MACHINE_CHECK) && (machine[0] == '1' || cassette)) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_MACHINE_REFUSED, r->FmtPath);
            FmtMachineRefused = 1;
            return LoadFailed(r, false);
        }
        SetUpBands(r);
    }
    if (!LookupKeysReadable(r))
        return LoadFailed(r);

    // A merge inserts the included items after the sub-format item. Their
    // own sub-formats were merged when the included format was loaded, so
    // the loop goes on after them: visiting them again would insert those
    // items twice.
    for (int i = 0; i < r->Header.wItemCount && i < MAC_ITEMS_MAX; i++) {
        if (FMT_ITEM_KIND(&r->Items[i]) != ITEM_KIND_SUBFMT)
            continue;
        int before = r->Header.wItemCount;
        if (MergeSubFormatFnSW(r, i) == 0)
            i += r->Header.wItemCount - before;
    }

    NoteCountersAndTotals(r);
    if (!CopyPictures(r))
        return LoadFailed(r);
    r->CloseFormatFileFnI();
    if (!r->Header.wFactorX)
        r->Header.wFactorX = 1;
    if (!r->Header.wFactorY)
        r->Header.wFactorY = 1;
    r->FirstItem = 0;
    r->EndItem = r->Header.wItemCount;
    r->IsLoaded = 1;

    CalcPreviewZoomFnV(r);
    memset(r->CounterSnapshots, 0xFF, sizeof r->CounterSnapshots);
    ClearDirtyRectsFnV(r);
    ClearItemRectsFnV(r);
    TraceLogFnV("Load Format Item!!!!");
    SetUpPrePrint(r);
    return 0;
}

int16_t OpenFormatFnSW(MacRecSt *r, const char *path)
{
    if (!r->SetFormatPathFnBL(path)) {
        // A path too long for the record is refused as any load that fails.
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_FMT_LOAD_FAILED, path);
        memset(r->FmtPath, 0, sizeof r->FmtPath);
        memset(r->FmtFolder, 0, sizeof r->FmtFolder);
        return -1;
    }
    return LoadFmtFileFnSW(r);
}

int16_t ReplaceFormatFnSW(MacRecSt *r, const char *path)
{
    HeldMacRecord fresh(NewMacRecordFnP());
    if (!fresh) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_FMT_LOAD_FAILED, path);
        return -1;
    }
    // What the loader reads of the labeller: whether it is open, which
    // labeller it is (the driver's type and the cassette mode), the turn it
    // keeps and the preview box the zoom is fitted to.
    fresh->IsOpen = r->IsOpen;
    fresh->MacEnabled = r->MacEnabled;
    fresh->LabellerIndex = r->LabellerIndex;
    fresh->LabellerNo = r->LabellerNo;
    fresh->SavedRotation = r->SavedRotation;
    fresh->PreviewBoxWidth = r->PreviewBoxWidth;
    fresh->PreviewBoxHeight = r->PreviewBoxHeight;
    fresh->Zoom = r->Zoom;
    int16_t result = OpenFormatFnSW(fresh.get(), path);
    if (result == 0)
        r->TakeLoadedFormatFnV(*fresh);
    return result;
}
