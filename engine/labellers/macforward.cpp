// The forwarding layer: each function takes a labeller index, picks that
// labeller's record and hands the call on to the record operation. An index
// outside 0 to 3 reaches no record and answers what a labeller without a
// format would: null, 0, an empty text, or the operation's failure value.
#include "engine.h"
#include "labellers.h"
#include <string.h>
#include "bands.h"
#include "valuebuffers.h"
#include "canvas.h"
#include "counters.h"
#include "dblookup.h"
#include "dbops.h"
#include "fmtcompare.h"
#include "heldstate.h"
#include "macrec.h"
#include "printrequest.h"
#include "rowfill.h"
#include "valuepass.h"

namespace {

// kDbSlots counts the slots from the header's own szDbsFile array, so the range check in
// GetMacDbSlotNameFnV follows the header layout. The static_assert below ties each slot to
// MAC_DB_NAME_SIZE, so a memset or memcpy of that many bytes covers exactly one slot.
constexpr int kDbSlots = sizeof g_MacRecords[0].Header.szDbsFile / sizeof g_MacRecords[0].Header.szDbsFile[0];
static_assert(sizeof g_MacRecords[0].Header.szDbsFile[0] == MAC_DB_NAME_SIZE, "a slot name is one buffer");

// The one index gate for this layer. ENGINE_LABELLERS bounds n, and every function below falls
// back to its no-format answer when this returns null.
MacRecSt *RecordFnP(int n)
{
    return n >= 0 && n < ENGINE_LABELLERS ? &g_MacRecords[n] : nullptr;
}

}  // namespace

int16_t CompareMacFormatSizeFnSW(int n, const char *path, char *text)
{
    MacRecSt *r = RecordFnP(n);
    // An unknown labeller answers 0, the same as "same size or nothing loaded", and text is left
    // untouched.
    return r ? CompareFormatSizeFnSW(r, path, text) : 0;
}

BOOL GetMacDbItemNamesFnBL(int n, int slot, char *buffer, size_t size)
{
    MacRecSt *r = RecordFnP(n);
    // Short-circuit evaluation skips the record call for an index out of range, so the buffer is
    // not touched and FALSE comes back.
    return r && GetDbSlotItemNamesFnBL(r, slot, buffer, size) ? TRUE : FALSE;
}

int16_t LoadMacCalloutFnSW(int n)
{
    MacRecSt *r = RecordFnP(n);
    // -1 is the set-up's failure value, so an unknown labeller looks like one whose set-up failed.
    return r ? SetupCalloutFnSW(r) : -1;
}

void CopyMacCountersFnV(int n)
{
    if (MacRecSt *r = RecordFnP(n))
        r->CopyHeaderCountersFnV();
}

uint8_t *GetMacFormatNameFnPUB(int n)
{
    MacRecSt *r = RecordFnP(n);
    // Hands out the record's own path buffer, not a copy. It stays valid as long as the record
    // does and reads as all zeros once ClearFormatFnV has run.
    return r ? (uint8_t *)r->FmtPath : nullptr;
}

uint16_t UpdateMacItemValuesFnSW(int n, int full)
{
    MacRecSt *r = RecordFnP(n);
    return r ? UpdateItemValuesFnSW(r, full) : 0xFFFF;
}

void MacDbsRecordFnV(int n, int slot, int32_t row)
{
    if (MacRecSt *r = RecordFnP(n))
        FillItemsFromRowFnV(r, EngineDbViewFn(), slot, row);
}

void SetMacLabelSizeFnV(int n, int width, int length)
{
    MacRecSt *r = RecordFnP(n);
    if (!r)
        return;
    // Each dimension falls back on its own. For example (-1, 300) draws with the header's
    // wLabelWidth and a length of 300.
    SetLabelSizeFnV(r, width < 0 ? r->Header.wLabelWidth : width, length < 0 ? r->Header.wLabelLength : length);
}

void SaveMacCountersFnV(int n)
{
    if (MacRecSt *r = RecordFnP(n))
        r->SaveHeaderCountersFnV();
}

HBITMAP GetMacPrintBitmapFnH(int n)
{
    MacRecSt *r = RecordFnP(n);
    return r ? r->GetPrintBitmapFnH() : nullptr;
}

HBITMAP MakeMacStripeBitmapFnH(int n)
{
    MacRecSt *r = RecordFnP(n);
    return r ? MakeStripeBitmapFnH(r) : nullptr;
}

void DeleteMacBitmapFnV(int n)
{
    if (MacRecSt *r = RecordFnP(n))
        DeleteStripeBitmapFnV(r);
}

FmtHeaderSt *GetMacFmtHeaderFnP(int n)
{
    MacRecSt *r = RecordFnP(n);
    return r ? r->GetFmtHeaderFnP() : nullptr;
}

FmtItemSt *GetMacItemEntryFnP(int n, int i)
{
    MacRecSt *r = RecordFnP(n);
    return r ? r->GetItemEntryFnP(i) : nullptr;
}

uint8_t *GetMacItemDataFnP(int n, int i)
{
    MacRecSt *r = RecordFnP(n);
    return r ? r->GetItemDataFnP(i) : nullptr;
}

uint8_t *GetMacItemDataAreaFnP(int n)
{
    MacRecSt *r = RecordFnP(n);
    return r ? r->Data : nullptr;
}

char *GetMacItemTextFnP(int n, int i)
{
    MacRecSt *r = RecordFnP(n);
    return r ? r->GetItemTextFnP(i) : nullptr;
}

int GetMacItemMaxLenFnI(int n, int i)
{
    MacRecSt *r = RecordFnP(n);
    return r ? r->GetItemMaxLenFnI(i) : 0;
}

char *GetMacItemBufferFnI(int n, int i)
{
    MacRecSt *r = RecordFnP(n);
    return r ? r->GetItemValueFnP(i) : nullptr;
}

void GetMacDbSlotNameFnV(int n, int slot, char *buffer)
{
    // A null buffer is ignored. Otherwise the caller must supply MAC_DB_NAME_SIZE bytes, because
    // both paths below write exactly that many.
    if (!buffer)
        return;
    MacRecSt *r = RecordFnP(n);
    if (!r || slot < 0 || slot >= kDbSlots) {
        memset(buffer, 0, MAC_DB_NAME_SIZE);
        return;
    }
    // The whole slot is copied, bytes after the terminator included, rather than just the string.
    memcpy(buffer, r->Header.szDbsFile[slot], MAC_DB_NAME_SIZE);
}

void SetMacDbSlotNameFnV(int n, int slot, const char *name)
{
    if (MacRecSt *r = RecordFnP(n))
        r->SetDbsSlotNameFnV(slot, name);
}

void SetMacPreviewFlagFnV(int n, uint32_t flag)
{
    // Uses IsMacActiveFnBL rather than RecordFnP, so the flag only reaches a record that is both
    // open and loaded. That test also bounds the direct g_MacRecords[n] index.
    if (IsMacActiveFnBL(n))
        g_MacRecords[n].SetPartialModeFnV(flag);
}

void RefreshWholePreviewFnV(int n)
{
    // whole is kept in a named local so that it lives across the redraw below, as the header's
    // promise needs: partial redraw off during the redraw, then on again afterwards.
    auto whole = WholeDrawingOf(n);
    RefreshMacPreviewFnI(n);
}

void PrepareMacLabelDataFnV(int n)
{
    if (MacRecSt *r = RecordFnP(n))
        ShrinkBlankBandsFnV(r);
}

int GetMacStateFnI(int n)
{
    MacRecSt *r = RecordFnP(n);
    return r && r->HasDirtyItemsFnBL() ? 1 : 0;
}

const char *GetMacMessageFnP(int n)
{
    MacRecSt *r = RecordFnP(n);
    // With no buffer the call only returns the record's own text, which is the alternate one while
    // MacAltMessageOn is set.
    return r ? r->GetMacMessageFnPCH(nullptr, 0) : nullptr;
}

int SetMacMessageFnI(int n, const char *text, uint32_t which)
{
    MacRecSt *r = RecordFnP(n);
    if (!r)
        return 0;
    r->SetMacMessageFnV(text, which);
    // The 1 only says that n reached a record. A null text still counts, and it clears the chosen
    // message.
    return 1;
}

void GetMacItemDataPathFnV(int n, int i, char *buffer)
{
    if (!buffer)
        return;
    MacRecSt *r = RecordFnP(n);
    // With no record only the first byte is zeroed, which is enough to make the buffer an empty
    // text.
    if (r)
        GetItemDataPathFnV(r, i, buffer);
    else
        buffer[0] = '\0';
}

void SetMacOptionFnV(int n, uint32_t flag)
{
    if (MacRecSt *r = RecordFnP(n))
        r->SetStopOnErrorFnV(flag);
}

int GetMacOptionFnI(int n)
{
    MacRecSt *r = RecordFnP(n);
    // -1 for an unknown labeller matches the constructor's DbPrintQty, so callers see one "no
    // quantity" value.
    return r ? r->GetDbsPrintNumFnI() : -1;
}

int CheckMacPrePrintFnI(int n)
{
    MacRecSt *r = RecordFnP(n);
    // Per the header the new area is kept on each call, so a second check for the same label
    // compares that label against its own copy.
    return r && CheckPrePrintBufFnBL(r) ? 1 : 0;
}

int GetMacHeadCheckFnI(int n)
{
    MacRecSt *r = RecordFnP(n);
    // HeadCheckOk starts at 1 in the constructor. An index out of range reads as 0.
    return r ? (int)r->HeadCheckOk : 0;
}

void SetMacHeadCheckFnV(int n, uint32_t value)
{
    if (MacRecSt *r = RecordFnP(n))
        r->HeadCheckOk = value;
}
