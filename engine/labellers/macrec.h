// The engine's record of one labeller: the label format open for it (header
// copy, item table, item data), every item's value, the two canvases, the
// geometry of the last drawing and the labeller's state flags. Four static
// records, one per labeller; temporary ones of the same type live on the
// heap for one operation (NewMacRecordFnP).
#pragma once
#include <windows.h>
#include <stdint.h>
#include <memory>
#include <string>
#include <vector>
#include "fmtfile.h"
#include "timestr.h"

#define MAC_ITEMS_MAX    999
#define MAC_DATA_SIZE    0x20000
#define MAC_POOL_SIZE    32000
#define MAC_TOTALS_MAX   16
#define MAC_FNC1_MASK    300
#define MAC_PATH_SIZE    256
#define MAC_MESSAGE_SIZE 256
#define MAC_COUNTER_SUBTYPES 7
#define MAC_SLOT_ROWS    5
#define MAC_BANDS        6
#define MAC_VALUE_LEN_MAX 1000   // longest value a text-like item takes
#define MAC_SHIFT_DAYS_LEN 5     // the day-offset part of a shifted date

struct MacRectSt {
    int32_t left, top, right, bottom;   // dots
};

struct MacTotalSt {
    uint16_t wItem;
    double   dSum;
};

// A counter block: the two format counters of a record, and the global and
// database-slot counters of the engine (counters.h). The tag is carried for
// the database-slot counters; no counting reads it.
struct MacCounterSt {
    int32_t lTag, lValue, lStep, lMin, lMax;
};
#define MAC_SNAPSHOTS 16         // entries of a counter snapshot ring

// Parameters of the last creation of the preview (0) and print (1) canvas.
struct CanvasCacheSt {
    int32_t width[2];
    int32_t height[2];
    int32_t printerType[2];
    double  zoom[2];
};

// Item geometry saved before a band shrink: {u32 saved; u32 polygon copy
// held; u16 y; u16 height}, where a polygon keeps its copy's address in the
// last four bytes, which holds only with 32-bit addresses.
struct SavedGeomSt {
    uint8_t bytes[12];
};
static_assert(sizeof(void *) == 4, "a saved polygon keeps its copy's address in four bytes");

struct MacRecSt {
    char          FmtPath[MAC_PATH_SIZE];
    char          FmtFolder[MAX_PATH];
    HFILE         FmtHandle;
    uint16_t      DirtyCount;
    MacRectSt     DirtyRects[MAC_ITEMS_MAX];
    MacRectSt     ItemRects[MAC_ITEMS_MAX];
    char         *ValuePtr[MAC_ITEMS_MAX];
    uint8_t       ValuePool[MAC_POOL_SIZE];
    uint8_t       RedrawClass[MAC_ITEMS_MAX];
    char          Fnc1Mask[MAC_ITEMS_MAX][MAC_FNC1_MASK];
    uint16_t      FirstItem;
    uint16_t      EndItem;
    uint16_t      LabelWidthDots;
    uint16_t      LabelLengthDots;
    uint16_t      PoolUsed;
    uint16_t      PreviewBoxWidth;
    uint16_t      PreviewBoxHeight;
    uint8_t       TotalCount;
    MacTotalSt    Totals[MAC_TOTALS_MAX];
    char          MacMessage[MAC_MESSAGE_SIZE];
    char          MacAltMessage[MAC_MESSAGE_SIZE];
    uint32_t      MacAltMessageOn;
    uint32_t      IsOpen;
    uint32_t      IsLoaded;
    uint32_t      IsDisabled;
    uint32_t      PartialMode;
    uint32_t      CounterUsed[MAC_COUNTER_SUBTYPES];
    uint32_t      HasChangingItems;
    uint32_t      QtyFromItem;
    int32_t       DbPrintQty;
    uint32_t      MacEnabled;
    uint32_t      LabellerIndex;
    uint32_t      FeedFlag;
    int32_t       Rotation;
    int32_t       SavedRotation;
    uint32_t      HeadCheckOk;
    FmtHeaderSt   Header;
    FmtItemSt     Items[MAC_ITEMS_MAX];
    uint8_t       Data[MAC_DATA_SIZE];
    MacCounterSt  FmtCounterA;
    MacCounterSt  FmtCounterB;
    char          PreviewFile[MAC_PATH_SIZE];
    int32_t       CounterSnapshots[2][MAC_SNAPSHOTS]; // format counter A, B; entry 0 newest, -1 none
    uint32_t      NeedsScroll;
    double        Zoom;
    double        FitZoom;
    uint32_t      ZoomFitted;
    uint32_t      ActivePrinter;
    int32_t       SlotRows[MAC_SLOT_ROWS];
    uint8_t       LabellerNo;
    HDC           TargetDc;
    HDC           PrintDc;
    HDC           PreviewDc;
    HBITMAP       PrintBitmap;
    HBITMAP       PrintOldBitmap;
    HBITMAP       PreviewBitmap;
    HBITMAP       PreviewOldBitmap;
    HBITMAP       StripeBitmap;
    char          PrintBufFile[MAC_PATH_SIZE];
    HANDLE        PrintFileHandle;
    HANDLE        PrintMapping;
    HANDLE        PreviewFileHandle;
    HANDLE        PreviewMapping;
    uint32_t      PrintMode;
    uint32_t      StopOnError;
    CanvasCacheSt CanvasCache;
    uint8_t      *PrePrintBuf;
    uint32_t      PrePrintSize;
    int32_t       PrePrintLeft, PrePrintTop, PrePrintRight, PrePrintBottom;
    uint32_t      BandOn[MAC_BANDS];
    uint16_t      BandTop[MAC_BANDS];
    uint16_t      BandBottom[MAC_BANDS];
    uint8_t       BandDir[MAC_BANDS];
    uint16_t      BandShrink[MAC_BANDS];
    SavedGeomSt   SavedGeom[MAC_ITEMS_MAX];
    uint16_t      BandsApplied;
    // The temporary files of the format's embedded pictures (and of its
    // sub-formats'), deleted when the format is closed or loaded again.
    std::vector<std::string> PictureFiles;
    // The backing file of a file-mapped preview canvas; PreviewFile is the
    // preview's image file.
    char          PreviewBufFile[MAC_PATH_SIZE];

    // Lifecycle: an empty record; closing the format file at the end.
    MacRecSt();
    ~MacRecSt();
    MacRecSt(const MacRecSt &) = delete;
    MacRecSt &operator=(const MacRecSt &) = delete;
    // The front end closed the labeller's format: back to empty. The open
    // and disabled flags, the rotation, the preview box and the alternate
    // message stay.
    void ResetRecordFnV();
    // The band table and the positions a shrink saved (the polygon copies
    // freed) are forgotten.
    void ForgetBandsFnV();
    // Makes the format from just loaded (a fresh record) this record's:
    // what the loader sets moves over (the file, header, items, data,
    // pictures, bands, counters in use, totals, zoom, snapshots, rectangles,
    // pre-print area); the labeller's own state, its canvases and its value
    // buffers stay.
    void TakeLoadedFormatFnV(MacRecSt &from);

    BOOL SetFormatPathFnBL(const char *path);
    void DeletePictureFilesFnV();
    int CloseFormatFileFnI();
    const char *CopyMacFormatNameFnP(char *buffer);
    void SetMacEnableIndexFnV(uint32_t enable, uint32_t index);
    void SetMacOpenFnV(uint32_t flag) { IsOpen = flag; }
    int IsMacOpenFnI() const { return (int)IsOpen; }
    void SetMacDisabledFnV(uint32_t flag);
    int IsMacDisabledFnI() const { return (int)IsDisabled; }
    BOOL IsFmtLoadedFnBL() const { return IsLoaded ? TRUE : FALSE; }
    void SetMacZoomFnV(double zoom);
    void StepRotationFnV(int direction, int reset);
    int GetBmpAngleFnI() const;
    void SetDbsSlotNameFnV(int slot, const char *name);
    HBITMAP GetPrintBitmapFnH() const { return PrintBitmap; }

    FmtHeaderSt *GetFmtHeaderFnP() { return &Header; }
    FmtItemSt *GetItemEntryFnP(int i);
    uint8_t *GetItemDataFnP(int i);
    uint32_t GetItemTextOffsetFnU(int i) const;
    char *GetItemTextFnP(int i);
    char *GetItemValueFnP(int i);
    int GetItemMaxLenFnI(int i);
    void SetItemTextFnU(int i, const char *text);
    void ClearItemTextFnV(int i);
    BOOL SetItemTextFnBL(int i, const char *text);
    int GetItemLabellerMaskFnI(int i) const;
    const char *GetCallOutTextFnPCH(int i);
    const char *GetCallOutNameFnPCH(int i);
    const char *GetCallOutKeysFnPCH(int i, int *count);
    void GetRefItemParamFnV(int i, char *open, char *close, char *separator, char *joiner);

    void SetPartialModeFnV(uint32_t flag) { PartialMode = flag; }
    void SetLabellerNoFnV(uint8_t n) { LabellerNo = n; }
    BOOL HasDirtyItemsFnBL() const { return HasChangingItems ? TRUE : FALSE; }
    const char *GetMacMessageFnPCH(char *buffer, int n) const;
    void SetMacMessageFnV(const char *text, uint32_t alternate);
    void SetStopOnErrorFnV(uint32_t flag) { StopOnError = flag; }
    int GetDbsPrintNumFnI() const { return DbPrintQty; }
    int GetFeedFlagFnI() const { return (int)FeedFlag; }
    void SetFeedFlagFnV(uint32_t flag) { FeedFlag = flag; }
    BOOL IsCounterUsedFnBL(int subtype) const;

    // Counters (counters.cpp).
    void CopyHeaderCountersFnV();
    void SaveHeaderCountersFnV();
    // Item value generators (generators.cpp); statuses are 0 or 0xFFFF.
    void DateItemFnV(int i, int update);
    uint16_t ShiftDateItemFnSW(int i, int update);
    void CounterItemFnV(int i, int update);
    uint16_t CalcItemFnU(int i);
    uint16_t SerialItemFnSW(int i, int update);
    uint16_t TotalItemFnSW(int i);
    void QuantityItemFnV(int i);
    void PackQuantityItemFnUW(int i, int update);
    void ReturnDataItemFnV(int i);
    int16_t CheckDateFieldFnSW(DateTimeSt *out, int itemNo, int layout);
    // Copied and joined values (itemjoin.cpp).
    void TextItemFnV(int i);
    BOOL CopyPrinterValueFnBL(int i);
    void TextItemModeFnV(int i);
    void TextItemAltFnV(int i);
    // Function items (funcitem.cpp).
    uint16_t FuncItemFnSW(int i);
    // An item number of a body (from 1) that names an item of the format.
    bool ValidItemNoFnB(unsigned n) const { return n >= 1 && n <= Header.wItemCount && n <= MAC_ITEMS_MAX; }
    // A value error is reported only while printing with StopOnError set.
    bool StoppingFnB() const { return PrintMode && StopOnError; }
    // The body of item i when at least atLeast bytes of it lie in the data
    // area, else null.
    uint8_t *ItemBodyFnP(int i, uint32_t atLeast) { return BodyFnP(i, atLeast); }

private:
    // Everything the constructor and the reset clear alike.
    void ClearFormatFnV();
    bool ValidItemFnB(int i) const { return i >= 0 && i < MAC_ITEMS_MAX && i < Header.wItemCount; }
    // The body of item i when its entry lies in the data area, else null.
    uint8_t *BodyFnP(int i, uint32_t atLeast);
};

// Offset of the value text within a body of the item kind.
uint32_t ValueTextOffsetByKindFnU(unsigned kind);
// Bytes of text that fit in len: a double-byte character cut in two at the
// end stays out whole.
size_t TextCutFnU(const char *text, size_t len);
// The same as MacRecSt::GetItemTextOffsetFnU on any item table.
uint32_t ItemTextOffsetByKindFnUL(int i, const FmtItemSt *items);

// The four labellers' records.
extern MacRecSt g_MacRecords[4];
// A temporary record on the heap (about half a megabyte); null when there
// is no memory. DeleteMacRecordFnV frees it.
MacRecSt *NewMacRecordFnP();
void DeleteMacRecordFnV(MacRecSt *record);
// A temporary record freed however the operation that took it ends (its
// format file closed and its picture files removed with it), an exception
// on its way out among them.
struct MacRecordFree {
    void operator()(MacRecSt *record) const { DeleteMacRecordFnV(record); }
};
using HeldMacRecord = std::unique_ptr<MacRecSt, MacRecordFree>;

// Labeller tests: indices outside 0 to 3 are never active, open or loaded.
BOOL IsMacOpenFnBL(int n);      // its record is open
BOOL IsMacLoadedFnBL(int n);    // a format is loaded into it
BOOL IsMacActiveFnBL(int n);    // open and loaded
BOOL IsMacDisabledFnBL(int n);  // switched off by the front end
BOOL IsMacPrintableFnBL(int n); // active and not switched off
// The first labeller that can print; -1 when none can.
int FirstPrintableMacFnI();
