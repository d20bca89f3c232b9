// The labeller record: lifecycle, format path, item value access and the
// record's own flags and texts.
#include "engine.h"
#include "macrec.h"
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <new>
#include "bands.h"
#include "canvas.h"
#include "itembody.h"
#include "itemkinds.h"
#include "tqlib.h"
#include "valuefmt.h"

// There is one record per labeller index. IsMacOpenFnBL and its siblings below bound n with a
// literal 4, which must stay equal to this array size.
MacRecSt g_MacRecords[4];

MacRecSt::MacRecSt()
{
    // Only bookkeeping: the four static records are built while the library
    // is being attached.
    ClearFormatFnV();
    memset(Totals, 0, sizeof Totals);
    memset(MacMessage, 0, sizeof MacMessage);
    memset(MacAltMessage, 0, sizeof MacAltMessage);
    memset(PrintBufFile, 0, sizeof PrintBufFile);
    memset(PreviewFile, 0, sizeof PreviewFile);
    memset(PreviewBufFile, 0, sizeof PreviewBufFile);
    MacAltMessageOn = 0;
    IsOpen = IsDisabled = 0;
    PartialMode = 0;
    memset(CounterUsed, 0, sizeof CounterUsed);
    HasChangingItems = QtyFromItem = 0;
    // -1 marks "no database print quantity"; GetMacOptionFnI passes this value on.
    DbPrintQty = -1;
    MacEnabled = LabellerIndex = 0;
    FeedFlag = 0;
    Rotation = SavedRotation = 0;
    HeadCheckOk = 1;
    // Every snapshot byte starts as 0xFF, so an unset snapshot never reads as zero.
    memset(CounterSnapshots, 0xFF, sizeof CounterSnapshots);
    ActivePrinter = 0;
    LabellerNo = 0;
    TargetDc = PrintDc = PreviewDc = nullptr;
    PrintBitmap = PrintOldBitmap = PreviewBitmap = PreviewOldBitmap = StripeBitmap = nullptr;
    // File handles use INVALID_HANDLE_VALUE as their empty value, as CreateFile does on failure.
    // Mapping handles use null, as CreateFileMapping does.
    PrintFileHandle = PreviewFileHandle = INVALID_HANDLE_VALUE;
    PrintMapping = PreviewMapping = nullptr;
    PrintMode = 1;
    StopOnError = 0;
    PrePrintBuf = nullptr;
    PrePrintSize = 0;
    PrePrintLeft = PrePrintTop = PrePrintRight = PrePrintBottom = 0;
    memset(BandOn, 0, sizeof BandOn);
    memset(BandTop, 0, sizeof BandTop);
    memset(BandBottom, 0, sizeof BandBottom);
    memset(BandDir, 0, sizeof BandDir);
    memset(BandShrink, 0, sizeof BandShrink);
    memset(SavedGeom, 0, sizeof SavedGeom);
    BandsApplied = 0;
    PreviewBoxWidth = PreviewBoxHeight = 0;
    // HFILE_ERROR is the "no file" value that CloseFormatFileFnI tests before calling _lclose. The
    // destructor and resets depend on that test.
    FmtHandle = HFILE_ERROR;
}

// Everything the record owns goes with it. The four static records end
// while the library is unloaded: nothing here touches a window.
MacRecSt::~MacRecSt()
{
    ReleaseCanvasesFnV(this);
    DeleteStripeBitmapFnV(this);
    delete[] PrePrintBuf;
    ForgetSavedGeometryFnV(this);
    CloseFormatFileFnI();
    DeletePictureFilesFnV();
}

void MacRecSt::TakeLoadedFormatFnV(MacRecSt &from)
{
    // Moves a format loaded into the scratch record from into this one, leaving from without the
    // resources that would otherwise be freed twice.
    memcpy(FmtPath, from.FmtPath, sizeof FmtPath);
    memcpy(FmtFolder, from.FmtFolder, sizeof FmtFolder);
    // The old format's file handle is closed before the header it belongs to is overwritten.
    CloseFormatFileFnI();
    memcpy(&Header, &from.Header, sizeof Header);
    memcpy(Items, from.Items, sizeof Items);
    memcpy(Data, from.Data, sizeof Data);
    // This record's picture files are deleted first. The swap then gives this record from's list
    // and leaves from with an empty one, so from's destructor deletes none of the new format's
    // files.
    DeletePictureFilesFnV();
    PictureFiles.swap(from.PictureFiles);

    // ForgetBandsFnV also drops this record's saved geometry before from's band arrays are copied
    // in over it.
    ForgetBandsFnV();
    memcpy(BandOn, from.BandOn, sizeof BandOn);
    memcpy(BandTop, from.BandTop, sizeof BandTop);
    memcpy(BandBottom, from.BandBottom, sizeof BandBottom);
    memcpy(BandDir, from.BandDir, sizeof BandDir);
    memcpy(BandShrink, from.BandShrink, sizeof BandShrink);
    memcpy(SavedGeom, from.SavedGeom, sizeof SavedGeom);
    // from's copy is zeroed, which leaves the saved geometry with this record alone.
    memset(from.SavedGeom, 0, sizeof from.SavedGeom);
    BandsApplied = from.BandsApplied;

    memcpy(CounterUsed, from.CounterUsed, sizeof CounterUsed);
    // The running totals keep their sums, as a load over the record did.
    TotalCount = from.TotalCount;
    for (int k = 0; k < MAC_TOTALS_MAX; k++)
        Totals[k].wItem = from.Totals[k].wItem;
    DbPrintQty = from.DbPrintQty;
    QtyFromItem = from.QtyFromItem;
    Rotation = from.Rotation;
    FirstItem = from.FirstItem;
    EndItem = from.EndItem;
    Zoom = from.Zoom;
    FitZoom = from.FitZoom;
    ZoomFitted = from.ZoomFitted;
    NeedsScroll = from.NeedsScroll;
    memcpy(CounterSnapshots, from.CounterSnapshots, sizeof CounterSnapshots);
    DirtyCount = from.DirtyCount;
    memcpy(DirtyRects, from.DirtyRects, sizeof DirtyRects);
    memcpy(ItemRects, from.ItemRects, sizeof ItemRects);

    // A pre-print area of the same size keeps the last label's copy for
    // the comparison.
    if (!(PrePrintBuf && from.PrePrintBuf && PrePrintSize == from.PrePrintSize)) {
        delete[] PrePrintBuf;
        PrePrintBuf = from.PrePrintBuf;
        from.PrePrintBuf = nullptr;
    }
    // When neither record had a buffer, the size becomes 0, so the pointer and the size always
    // agree.
    PrePrintSize = PrePrintBuf ? from.PrePrintSize : 0;
    PrePrintLeft = from.PrePrintLeft;
    PrePrintTop = from.PrePrintTop;
    PrePrintRight = from.PrePrintRight;
    PrePrintBottom = from.PrePrintBottom;
    IsLoaded = from.IsLoaded;
}

void MacRecSt::DeletePictureFilesFnV()
{
    // DeleteFileA failures are not checked. The list is emptied regardless, so a second call
    // deletes nothing.
    for (const std::string &name : PictureFiles)
        DeleteFileA(name.c_str());
    PictureFiles.clear();
}

void MacRecSt::ClearFormatFnV()
{
    // Only the format's data are cleared. The file handle, picture files, bands and pre-print
    // buffer must already have been released, as ResetRecordFnV does before calling this.
    memset(FmtPath, 0, sizeof FmtPath);
    memset(FmtFolder, 0, sizeof FmtFolder);
    memset(&Header, 0, sizeof Header);
    memset(Items, 0, sizeof Items);
    memset(&FmtCounterA, 0, sizeof FmtCounterA);
    memset(&FmtCounterB, 0, sizeof FmtCounterB);
    memset(Data, 0, sizeof Data);
    memset(ValuePool, 0, sizeof ValuePool);
    memset(ValuePtr, 0, sizeof ValuePtr);
    memset(RedrawClass, 0, sizeof RedrawClass);
    FirstItem = EndItem = 0;
    LabelWidthDots = LabelLengthDots = 0;
    PoolUsed = 0;
    Zoom = FitZoom = 0.0;
    ZoomFitted = NeedsScroll = 0;
    TotalCount = 0;
    IsLoaded = 0;
    for (int k = 0; k < 2; k++) {
        // Both cache entries read as empty (-1) after a clear.
        CanvasCache.width[k] = CanvasCache.height[k] = CanvasCache.printerType[k] = -1;
        CanvasCache.zoom[k] = -1;
    }
    // -1 per slot means no database row has been chosen for that slot.
    for (int &row : SlotRows)
        row = -1;
    DirtyCount = 0;
    memset(DirtyRects, 0, sizeof DirtyRects);
    memset(ItemRects, 0, sizeof ItemRects);
}

// The bands and the positions saved by a shrink belong to the format: the
// next one must not find them.
void MacRecSt::ForgetBandsFnV()
{
    memset(BandOn, 0, sizeof BandOn);
    memset(BandTop, 0, sizeof BandTop);
    memset(BandBottom, 0, sizeof BandBottom);
    memset(BandDir, 0, sizeof BandDir);
    memset(BandShrink, 0, sizeof BandShrink);
    ForgetSavedGeometryFnV(this);
    BandsApplied = 0;
}

void MacRecSt::ResetRecordFnV()
{
    // Canvases and the stripe bitmap go first, then the buffer is freed and nulled so the
    // destructor cannot free it again. The format's file, pictures and bands are dropped before
    // the data are cleared.
    FreeCanvasesFnV(this);
    DeleteStripeBitmapFnV(this);
    delete[] PrePrintBuf;
    PrePrintBuf = nullptr;
    PrePrintSize = 0;
    CloseFormatFileFnI();
    DeletePictureFilesFnV();
    ForgetBandsFnV();
    ClearFormatFnV();
    // Only the main message is cleared here. MacAltMessage and MacAltMessageOn survive a reset.
    memset(MacMessage, 0, sizeof MacMessage);
    // The preview file is deleted from disk only when a name is recorded; the name is then zeroed.
    if (PreviewFile[0])
        DeleteFileA(PreviewFile);
    memset(PreviewFile, 0, sizeof PreviewFile);
}

BOOL MacRecSt::SetFormatPathFnBL(const char *path)
{
    // The path must fit with its terminator. A null or too-long path leaves the record unchanged,
    // including its open file.
    if (!path || strlen(path) >= MAC_PATH_SIZE)
        return FALSE;
    CloseFormatFileFnI();
    strcpy(FmtPath, path);
    // FmtFolder is derived from the new path, so the two always describe the same format.
    GetPathFromFileNameFnV(FmtPath, FmtFolder);
    return TRUE;
}

int MacRecSt::CloseFormatFileFnI()
{
    if (FmtHandle != HFILE_ERROR)
        _lclose(FmtHandle);
    FmtHandle = HFILE_ERROR;
    // Always returns 0. Because the handle is reset to HFILE_ERROR, calling this again does
    // nothing.
    return 0;
}

const char *MacRecSt::CopyMacFormatNameFnP(char *buffer)
{
    // strcpy copies the whole path, so buffer must hold MAC_PATH_SIZE bytes.
    if (buffer)
        strcpy(buffer, FmtPath);
    return FmtPath;
}

void MacRecSt::SetMacEnableIndexFnV(uint32_t enable, uint32_t index)
{
    MacEnabled = enable;
    LabellerIndex = index;
}

void MacRecSt::SetMacDisabledFnV(uint32_t flag)
{
    IsDisabled = flag;
    char line[64];
    // Each change of the disable flag is written to the trace log together with the labeller
    // number.
    snprintf(line, sizeof line, "Set Mac(%d)Disable=%d", (int)LabellerNo, (int)flag);
    WriteLogFnV(ENGINE_TRACE_LOG, line, -1, 1);
}

void MacRecSt::SetMacZoomFnV(double zoom)
{
    // NaN or negative becomes 1.0 and values above 2.0 are capped. For example 3.5 gives 2.0, -0.1
    // gives 1.0, and 0 is kept as 0.
    if (isnan(zoom) || zoom < 0)
        Zoom = 1.0;
    else if (zoom > 2.0)
        Zoom = 2.0;
    else
        Zoom = zoom;
}

void MacRecSt::StepRotationFnV(int direction, int reset)
{
    if (reset) {
        Rotation = SavedRotation = 0;
        return;
    }
    // A negative direction adds one quarter turn; zero or positive subtracts one. The +4 keeps the
    // sum non-negative before %. For example, Rotation 0 with direction 1 gives (0-1+4)%4 = 3.
    Rotation = (Rotation + (direction < 0 ? 1 : -1) + 4) % 4;
    SavedRotation = Rotation;
}

int MacRecSt::GetBmpAngleFnI() const
{
    // Quarter turns become degrees, so 3 gives 270. Any value outside 0 to 3 gives -1.
    return (Rotation >= 0 && Rotation <= 3) ? Rotation * 90 : -1;
}

void MacRecSt::SetDbsSlotNameFnV(int slot, const char *name)
{
    if (slot < 0 || slot > 2)
        return;
    char *dest = Header.szDbsFile[slot];
    // The slot is zeroed first, so a null name leaves it empty and a cut name still ends in zeros.
    memset(dest, 0, sizeof Header.szDbsFile[slot]);
    if (name)
        CopyTextCutFnV(dest, sizeof Header.szDbsFile[slot], name);
}

FmtItemSt *MacRecSt::GetItemEntryFnP(int i)
{
    return (i >= 0 && i < MAC_ITEMS_MAX) ? &Items[i] : nullptr;
}

uint8_t *MacRecSt::BodyFnP(int i, uint32_t atLeast)
{
    if (i < 0 || i >= MAC_ITEMS_MAX)
        return nullptr;
    uint32_t at = Items[i].dwBodyOffset;
    // Comparing the remaining room avoids computing at+atLeast, so a huge offset cannot wrap
    // around. For example, at = MAC_DATA_SIZE-10 with atLeast 16 gives null.
    if (at >= MAC_DATA_SIZE || MAC_DATA_SIZE - at < atLeast)
        return nullptr;
    return Data + at;
}

uint8_t *MacRecSt::GetItemDataFnP(int i)
{
    // atLeast 0 accepts any offset that lies inside the data area.
    return BodyFnP(i, 0);
}

uint32_t ValueTextOffsetByKindFnU(unsigned kind)
{
    return ItemKindFnR(kind).valueAt;
}

uint32_t ItemTextOffsetByKindFnUL(int i, const FmtItemSt *items)
{
    // Text offset = body offset + the per-kind value offset from the ItemKindFnR table.
    return items[i].dwBodyOffset + ValueTextOffsetByKindFnU(FMT_ITEM_KIND(&items[i]));
}

uint32_t MacRecSt::GetItemTextOffsetFnU(int i) const
{
    // An out-of-range index gives 0. GetItemTextFnP rejects that case with its own index check.
    return (i >= 0 && i < MAC_ITEMS_MAX) ? ItemTextOffsetByKindFnUL(i, Items) : 0;
}

char *MacRecSt::GetItemTextFnP(int i)
{
    uint32_t at = GetItemTextOffsetFnU(i);
    return (i >= 0 && i < MAC_ITEMS_MAX && at < MAC_DATA_SIZE) ? (char *)Data + at : nullptr;
}

char *MacRecSt::GetItemValueFnP(int i)
{
    if (i < 0 || i >= MAC_ITEMS_MAX || !ValuePtr[i])
        return nullptr;
    unsigned kind = FMT_ITEM_KIND(&Items[i]);
    // Barcode and shifted-date values come in two parts. The value returned is the second part,
    // starting after wValueLength bytes and a terminator; for example wValueLength 10 puts it at
    // ValuePtr+11.
    if (kind == ITEM_KIND_BARCODE || kind == ITEM_KIND_SHIFTDATE)
        return ValuePtr[i] + Items[i].wValueLength + 1;
    return ValuePtr[i];
}

int MacRecSt::GetItemMaxLenFnI(int i)
{
    if (i < 0 || i >= MAC_ITEMS_MAX)
        return 0;
    switch (FMT_ITEM_KIND(&Items[i])) {
    case ITEM_KIND_BARCODE: {
        // The barcode maximum is read from the body only when the whole BarcodeItemSt fits in the
        // data area; otherwise it is 0.
        const BarcodeItemSt *body = (const BarcodeItemSt *)BodyFnP(i, sizeof(BarcodeItemSt));
        return body ? body->wDataLength : 0;
    }
    case ITEM_KIND_SHIFTDATE:
        return MAC_SHIFT_DAYS_LEN;
    default:
        // Every other kind is capped at MAC_VALUE_LEN_MAX.
        return Items[i].wValueLength > MAC_VALUE_LEN_MAX ? MAC_VALUE_LEN_MAX : Items[i].wValueLength;
    }
}

// Bytes of text that fit in len: a double-byte character cut in two at the
// end stays out whole, so no lone lead byte ends a text value.
size_t TextCutFnU(const char *text, size_t len)
{
    size_t p = 0;
    while (p < len && text[p]) {
        // Width 2 applies only when a lead byte has a non-zero byte after it. Example with len 3:
        // "ab" then a double-byte character stops at p=2, because 2+2>3.
        size_t w = (iskanji((BYTE)text[p]) && text[p + 1]) ? 2 : 1;
        if (p + w > len)
            break;
        p += w;
    }
    return p;
}

// Barcode and 2-D code data are cut by bytes, as the symbologies count them.
static bool IsCodeKindFnB(unsigned kind)
{
    return kind == ITEM_KIND_BARCODE || kind == ITEM_KIND_QR || kind == ITEM_KIND_PDF417 ||
           kind == ITEM_KIND_DATAMATRIX;
}

void MacRecSt::SetItemTextFnU(int i, const char *text)
{
    char *dest = GetItemValueFnP(i);
    if (!dest || !text)
        return;
    unsigned kind = FMT_ITEM_KIND(&Items[i]);
    size_t len = Items[i].wValueLength;
    // The day-offset part of a shifted date holds five characters.
    if (kind == ITEM_KIND_SHIFTDATE && len > MAC_SHIFT_DAYS_LEN)
        len = MAC_SHIFT_DAYS_LEN;
    const uint8_t *body = BodyFnP(i, 1);
    // Counter-to-pack-quantity kinds with no alignment bits are zero-padded to len instead of
    // copied.
    bool numeric = kind >= ITEM_KIND_COUNTER && kind <= ITEM_KIND_PACKQTY && body && !(body[0] & TXF_ALIGN_MASK);
    if (numeric) {
        ZeroPadFnV(dest, text, (int)len);
    } else if (strlen(text) >= len) {
        // Code kinds are cut at exactly len bytes. Text kinds are cut by TextCutFnU so that no
        // half character is kept.
        size_t keep = IsCodeKindFnB(kind) ? len : TextCutFnU(text, len);
        CopyNFnV(dest, text, (int)keep);
        // This zeroes up to and including index len, so dest needs len+1 bytes.
        memset(dest + keep, 0, len - keep + 1);
    } else {
        size_t n = strlen(text);
        memmove(dest, text, n);
        memset(dest + n, 0, len - n + 1);
    }
}

void MacRecSt::ClearItemTextFnV(int i)
{
    if (i < 0 || i >= MAC_ITEMS_MAX || !ValuePtr[i])
        return;
    // Only wValueLength bytes are cleared; the byte after them is left as it is.
    memset(ValuePtr[i], 0, Items[i].wValueLength);
}

BOOL MacRecSt::SetItemTextFnBL(int i, const char *text)
{
    // Indices are also bounded by the format's wItemCount, so items the format does not use are
    // refused.
    if (i < 0 || i >= Header.wItemCount || i >= MAC_ITEMS_MAX)
        return FALSE;
    char *dest = GetItemValueFnP(i);
    if (!dest)
        return FALSE;
    size_t max = (size_t)GetItemMaxLenFnI(i);
    if (FMT_ITEM_KIND(&Items[i]) == ITEM_KIND_SHIFTDATE || FMT_ITEM_KIND(&Items[i]) == ITEM_KIND_BARCODE) {
        // The second part is value length + 1 (or 6) bytes long.
        size_t room = FMT_ITEM_KIND(&Items[i]) == ITEM_KIND_SHIFTDATE ? MAC_SHIFT_DAYS_LEN : Items[i].wValueLength;
        if (max > room)
            max = room;
    }
    if (!text || !text[0]) {
        // A null or empty text clears max+1 bytes and still counts as success.
        memset(dest, 0, max + 1);
        return TRUE;
    }
    // Code kinds keep up to max raw bytes; text kinds keep whole characters only.
    size_t keep = IsCodeKindFnB(FMT_ITEM_KIND(&Items[i])) ? strnlen(text, max) : TextCutFnU(text, max);
    memmove(dest, text, keep);
    dest[keep] = '\0';
    return TRUE;
}

int MacRecSt::GetItemLabellerMaskFnI(int i) const
{
    // Only the low four bits of the redraw class are returned.
    return (i >= 0 && i < MAC_ITEMS_MAX) ? (RedrawClass[i] & 15) : 0;
}

// Body offsets of a database look-up item.
#define LOOKUP_AT_KEYS   128   // up to five u16 key item numbers
#define LOOKUP_AT_COLUMN 138   // name of the value column
#define LOOKUP_AT_PATH   169   // path of the look-up database
#define LOOKUP_KEYS      5

const char *MacRecSt::GetCallOutTextFnPCH(int i)
{
    if (i < 0 || i >= MAC_ITEMS_MAX || FMT_ITEM_KIND(&Items[i]) != ITEM_KIND_DBLOOKUP)
        return nullptr;
    // The body must reach at least the first byte of the look-up path, or null is returned.
    const uint8_t *body = BodyFnP(i, LOOKUP_AT_PATH + 1);
    return body ? (const char *)body + LOOKUP_AT_PATH : nullptr;
}

const char *MacRecSt::GetCallOutNameFnPCH(int i)
{
    if (i < 0 || i >= MAC_ITEMS_MAX || FMT_ITEM_KIND(&Items[i]) != ITEM_KIND_DBLOOKUP)
        return nullptr;
    const uint8_t *body = BodyFnP(i, LOOKUP_AT_COLUMN + 1);
    return body ? (const char *)body + LOOKUP_AT_COLUMN : nullptr;
}

const char *MacRecSt::GetCallOutKeysFnPCH(int i, int *count)
{
    if (i < 0 || i >= MAC_ITEMS_MAX || FMT_ITEM_KIND(&Items[i]) != ITEM_KIND_DBLOOKUP)
        return nullptr;
    uint8_t *body = BodyFnP(i, LOOKUP_AT_PATH + 1);
    if (!body)
        return nullptr;
    int keys = 0;
    for (int k = 0; k < LOOKUP_KEYS; k++) {
        uint16_t item;
        // The five key item numbers are read with memcpy because a body offset need not be 2-byte
        // aligned. Every non-zero one is counted, wherever it sits.
        memcpy(&item, body + LOOKUP_AT_KEYS + 2 * k, sizeof item);
        if (item)
            keys++;
    }
    if (count)
        *count = keys;
    const char *path = (const char *)body + LOOKUP_AT_PATH;
    size_t room = MAC_DATA_SIZE - (size_t)(path - (const char *)Data);
    size_t len = strnlen(path, room);
    // The key text follows the path's terminator. If no terminator appears inside the data area,
    // null is returned rather than a pointer past it.
    return len < room ? path + len + 1 : nullptr;
}

void MacRecSt::GetRefItemParamFnV(int i, char *open, char *close, char *separator, char *joiner)
{
    char *outs[4] = {open, close, separator, joiner};
    const TextItemSt *body = (const TextItemSt *)BodyFnP(i, sizeof(TextItemSt));
    for (int k = 0; k < 4; k++) {
        if (!outs[k])
            continue;
        // Each output is zeroed over 3 bytes before its 2-byte character is copied in, so every
        // output needs 3 bytes and ends with a terminator.
        memset(outs[k], 0, 3);
        if (body)
            memcpy(outs[k], &body->wRefColumnChar[k], 2);
    }
}

const char *MacRecSt::GetMacMessageFnPCH(char *buffer, int n) const
{
    const char *text = MacAltMessageOn ? MacAltMessage : MacMessage;
    if (buffer && n > 0)
        CopyTextCutFnV(buffer, (size_t)n, text);
    return text;
}

void MacRecSt::SetMacMessageFnV(const char *text, uint32_t alternate)
{
    // A null text clears the chosen message. Clearing the alternate one also switches it off, so
    // GetMacMessageFnPCH falls back to MacMessage.
    if (!text) {
        if (alternate) {
            memset(MacAltMessage, 0, sizeof MacAltMessage);
            MacAltMessageOn = 0;
        } else {
            memset(MacMessage, 0, sizeof MacMessage);
        }
        return;
    }
    if (alternate) {
        // The on flag takes the caller's non-zero value as it is.
        MacAltMessageOn = alternate;
        CopyTextCutFnV(MacAltMessage, sizeof MacAltMessage, text);
    } else {
        CopyTextCutFnV(MacMessage, sizeof MacMessage, text);
    }
}

BOOL MacRecSt::IsCounterUsedFnBL(int subtype) const
{
    return (subtype >= 0 && subtype < MAC_COUNTER_SUBTYPES && CounterUsed[subtype]) ? TRUE : FALSE;
}

MacRecSt *NewMacRecordFnP()
{
    // nothrow new returns null when memory runs out, instead of throwing.
    return new (std::nothrow) MacRecSt;
}

void DeleteMacRecordFnV(MacRecSt *record)
{
    delete record;
}

BOOL IsMacOpenFnBL(int n)
{
    return (n >= 0 && n < 4 && g_MacRecords[n].IsOpen) ? TRUE : FALSE;
}

BOOL IsMacLoadedFnBL(int n)
{
    return (n >= 0 && n < 4 && g_MacRecords[n].IsLoaded) ? TRUE : FALSE;
}

BOOL IsMacActiveFnBL(int n)
{
    // Active means both open and loaded. Most of the per-labeller operations require this.
    return IsMacOpenFnBL(n) && IsMacLoadedFnBL(n);
}

BOOL IsMacDisabledFnBL(int n)
{
    return (n >= 0 && n < 4 && g_MacRecords[n].IsDisabled) ? TRUE : FALSE;
}

BOOL IsMacPrintableFnBL(int n)
{
    return IsMacActiveFnBL(n) && !g_MacRecords[n].IsDisabled;
}

int FirstPrintableMacFnI()
{
    for (int n = 0; n < 4; n++)
        if (IsMacPrintableFnBL(n))
            return n;
    // Returns -1 when no labeller can print.
    return -1;
}
