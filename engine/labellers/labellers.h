// The layer between the front end and the four labeller records: functions
// that take a labeller index, pick the record and forward, the tests across
// labellers, the selected database rows, and the operations that act on
// one labeller through the driver. An index outside 0 to 3 reaches no
// record: tests answer 0, operations do nothing.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "qvprtdll.h"

// Every record's labeller number becomes its index.
void InitMacNumbersFnV();
BOOL IsMacActivePrinterFnBL(int n);
void SetMacActivePrinterFnV(int n, uint32_t flag);
// The record's base zoom (the one that fits the preview box); 0.0 when n is
// not open.
double GetMacViewZoomFnDB(int n);
BOOL IsMacZoomFlagFnBL(int n);

// The forwarding layer (labeller n first): each picks record n and hands
// on to the record's operation. An index outside 0 to 3 reaches no record
// and answers as a labeller without a format: null, 0, an empty text, or
// the operation's failure value.
#define MAC_DB_NAME_SIZE 256   // bytes of a database slot's file name
struct FmtHeaderSt;
struct FmtItemSt;
// 0 same size (or nothing loaded), 1 different (text says the other's), -1
// the other format cannot be loaded.
int16_t CompareMacFormatSizeFnSW(int n, const char *path, char *text);
// "name," for every item of database slot (0 to 2) appended to buffer.
BOOL GetMacDbItemNamesFnBL(int n, int slot, char *buffer, size_t size);
// The value set-up of the loaded format: 0, or -1.
int16_t LoadMacCalloutFnSW(int n);
void CopyMacCountersFnV(int n);
void SaveMacCountersFnV(int n);
uint8_t *GetMacFormatNameFnPUB(int n);
// Item values only, without drawing: 0, or 0xFFFF.
uint16_t UpdateMacItemValuesFnSW(int n, int full);
// The items of database slot (0 to 2) filled from row (from 0) of the open
// database.
void MacDbsRecordFnV(int n, int slot, int32_t row);
// The drawing size in format units; a negative one is the header's.
void SetMacLabelSizeFnV(int n, int width, int length);
HBITMAP GetMacPrintBitmapFnH(int n);
// The head-check stripe bitmap made / deleted.
HBITMAP MakeMacStripeBitmapFnH(int n);
void DeleteMacBitmapFnV(int n);
FmtHeaderSt *GetMacFmtHeaderFnP(int n);
FmtItemSt *GetMacItemEntryFnP(int n, int i);
uint8_t *GetMacItemDataFnP(int n, int i);     // item i's body
uint8_t *GetMacItemDataAreaFnP(int n);
char *GetMacItemTextFnP(int n, int i);        // item i's design text
int GetMacItemMaxLenFnI(int n, int i);
char *GetMacItemBufferFnI(int n, int i);      // item i's value
// Slot (0 to 2)'s database file name: MAC_DB_NAME_SIZE bytes copied (all
// zero for a slot or labeller out of range) / set, cut to fit.
void GetMacDbSlotNameFnV(int n, int slot, char *buffer);
void SetMacDbSlotNameFnV(int n, int slot, const char *name);
// The partial-redraw flag of an active labeller.
void SetMacPreviewFlagFnV(int n, uint32_t flag);
// An active labeller's whole preview drawn and written, with the partial
// redraw off for it and on again afterwards.
void RefreshWholePreviewFnV(int n);
// The blank bands cut out of the drawn label before its data are sent.
void PrepareMacLabelDataFnV(int n);
// 1 when the format has items that change from label to label.
int GetMacStateFnI(int n);
// The labeller's message (the alternate one while it is on) / one of the
// two set (which 1: the alternate); SetMacMessageFnI answers 1 when n is a
// labeller.
const char *GetMacMessageFnP(int n);
int SetMacMessageFnI(int n, const char *text, uint32_t which);
// Look-up item i's record file path (DBLOOKUP_PATH_SIZE bytes).
void GetMacItemDataPathFnV(int n, int i, char *buffer);
// Stop on the first value error while printing.
void SetMacOptionFnV(int n, uint32_t flag);
// The print quantity of the database row; -1 when none.
int GetMacOptionFnI(int n);
// 1 when the pre-print area differs from the last label's (the new one is
// kept).
int CheckMacPrePrintFnI(int n);
int GetMacHeadCheckFnI(int n);
void SetMacHeadCheckFnV(int n, uint32_t value);
// The format's file name without folder and extension, cut to size; a
// zero-filled buffer when there is none.
void GetMacFormatPureNameFnV(int n, char *buffer, int size);

// The first labeller that can print, 0 when none can.
int GetFirstEnabledMacFnI();
// The first active labeller's database name of slot 0 (MAX_PATH bytes).
BOOL GetFirstDbNameFnBL(char *buffer);
// The first active labeller's non-empty database name of a slot (shorter
// than its 256 bytes), or null.
const char *FindDbSlotPathFnP(int slot);
// That slot-0 name without folder and extension, cut to size; a zero-filled
// buffer and 0 when there is none.
int GetFirstDbPureNameFnI(char *buffer, int size);
// 1 when every active labeller names the same three databases (without
// regard to case); otherwise message 40990 and 0.
BOOL CheckMacDbNamesFnBL();
// Outside special mode: 0 when two of labellers 0 to 2 carry different
// non-zero date settings in their headers.
BOOL CheckSameHeaderFieldFnBL();

// LL04<flag> and LL240/LL241 (n's zoom flag): n's preview was drawn
// again; flag 1 after a print, a zoom or a turn, 0 after new data, a
// format opened or closed, or a roll-back.
void NotifyPreviewFnV(int n, int flag);

// The selected database rows: the row set of n in special mode, set 0
// otherwise; every change is copied into the records.
void SetMacSelectedRowFnV(int n, int slot, int32_t row);
int SyncSelectedRecordsFnI();

// The driver's enable state of n, and its label start when it is loaded;
// notify LL220.
void SetMacEnableOnDriverFnV(int n, int start);
// Closes n's format: the record reset, the driver told, the preview
// cleared; the pre-print byte and the row set's rows cleared in every case.
void CloseMacFormatFnV(int n);
// Opens a format on n with the driver told before and the history's link
// items mapped after: 0, or 0xFFFF on failure.
uint16_t OpenMacFormatFnSW(int n, const char *path);
// The stored paste position and conveyor speed of the first active
// labeller's format, database and product, re-sent to every active one.
void ResendPasteSettingsFnV();

// Hands labeller n its label after its data changed: the pre-print feed
// decided from the no-feed flag f, the call flag c and the changed flag d,
// then the label through the driver's call-code entry.
void PrintMacLabelFnV(int n, int f, int c, int d);
// The liner-less labeller's label data, drawn afresh with the blank bands
// cut out, to the driver.
void SendLabelDataFnV(int n);
// Every active labeller's preview drawn and written again.
void RefreshAllPreviewsFnV();
// n's preview zoom; the previews redrawn. 1 when n is open.
int SetMacViewZoomFnI(double zoom, int n);
