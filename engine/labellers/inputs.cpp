// The input-item table.
#include "engine.h"
#include "inputs.h"
#include <stdlib.h>
#include <string.h>
#include <string>
#include "counters.h"
#include "driver.h"
#include "heldstate.h"
#include "history.h"
#include "itemkinds.h"
#include "labellers.h"
#include "labellersres.h"
#include "macrec.h"
#include "opendb.h"
#include "printrequest.h"
#include "printroad.h"
#include "qvusb.h"
#include "tqlib.h"

InputItemSt InputItemTable[INPUT_ITEMS_MAX];
int32_t InputItemCount;

// Bytes of one key column name in a call-out item's key list.
#define CALLOUT_KEY_NAME 32

static void EmptyEntryFnV(InputItemSt *e)
{
    memset(e, 0, sizeof *e);
    for (uint16_t &item : e->wItem)
        item = INPUT_NO_ITEM;
}

void InitInputItemsFnV()
{
    for (InputItemSt &e : InputItemTable)
        EmptyEntryFnV(&e);
    InputItemCount = 0;
}

void ClearInputItemsFnV()
{
    memset(InputItemTable, 0, sizeof InputItemTable);
    InputItemCount = 0;
}

static int FirstHolderFnI(uint32_t flags)
{
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        if (flags & (1u << n))
            return n;
    return -1;
}

static std::string ResTextFnS(UINT id)
{
    char text[256];
    return LoadStringFnI(id, text, sizeof text) > 0 ? std::string(text) : std::string();
}

void CallOutInputFnV(MacRecSt *r, int i, InputKindSt *out)
{
    const uint8_t *body = r->ItemBodyFnP(i, 1);
    out->flags = INPUT_KIND_CALLOUT;
    if (!body || !(body[0] & 0x01))
        out->flags |= INPUT_READONLY;
    out->callout = true;
    const char *name = r->GetCallOutNameFnPCH(i);
    out->caption = ResTextFnS(IDS_QVE_INPUT_CALLOUT) + (name ? name : "");
}

void CounterInputFnV(MacRecSt *r, int i, InputKindSt *out)
{
    const FmtItemSt &it = r->Items[i];
    out->flags = INPUT_KIND_COUNTER;
    if (!CheckDbColumnFnBL(r, i))
        out->flags |= INPUT_READONLY;
    unsigned subtype = it.wFlags & 7;
    static const UINT kCaption[] = {IDS_QVE_INPUT_GLOBAL1, IDS_QVE_INPUT_GLOBAL2, IDS_QVE_INPUT_FMT_A,
                                    IDS_QVE_INPUT_FMT_B,   IDS_QVE_INPUT_SLOT1,   IDS_QVE_INPUT_SLOT2,
                                    IDS_QVE_INPUT_SLOT3};
    if (subtype < sizeof kCaption / sizeof kCaption[0])
        out->caption = ResTextFnS(kCaption[subtype]);
    if (subtype == 2 || subtype == 3) {
        // The format's file name, after its backslash.
        const char *name = FileNameOfPathFnP(r->FmtPath);
        if (name != r->FmtPath)
            out->caption += name - 1;
    }
    out->neverMerged = subtype != 2 && subtype != 3 && subtype != 7;
}

// A database column's entry: of its slot, or of the list without a slot.
static void ColumnInputFnV(MacRecSt *r, int i, InputKindSt *out)
{
    const FmtItemSt &it = r->Items[i];
    unsigned slot = it.wFlags & ITEM_FLAG_NIBBLE;
    bool inSlot = slot >= 1 && slot <= 3;
    out->flags = inSlot ? INPUT_KIND_SLOT : INPUT_KIND_LIST;
    // The high byte of the column code carries the column's flags.
    if (inSlot && ((it.wBodySize >> 8) & DBS_FF_NO_COUNTER_INPUT))
        out->flags |= INPUT_READONLY;
    const char *column = r->GetItemTextFnP(i);
    out->caption = ResTextFnS(IDS_QVE_INPUT_COLUMN + (inSlot ? slot : 0)) + (column ? column : "");
}

// The caption of input item i of record r with its kind bits, or false when
// the item is not one for the table.
static bool ClassifyItemFnB(MacRecSt *r, int i, InputKindSt *out)
{
    const FmtItemSt &it = r->Items[i];
    unsigned kind = FMT_ITEM_KIND(&it);
    *out = InputKindSt{0, false, false, std::string()};
    ItemInputFn input = ItemKindFnR(kind).input;
    if (FMT_ITEM_SRC(&it) == ITEM_SRC_DBCOLUMN)
        ColumnInputFnV(r, i, out);
    else if (input)
        input(r, i, out);
    else
        return false;
    if (it.wFlags & ITEM_FLAG_NO_INPUT)
        return false;
    if ((it.wFlags & ITEM_FLAG_ZEN_LEN_A) && !(it.wFlags & ITEM_FLAG_ZEN_LEN_B) && kind != ITEM_KIND_SHIFTDATE)
        out->flags |= INPUT_FULLWIDTH;
    if ((r->RedrawClass[i] & 15) == 1)
        out->flags |= INPUT_CHANGING;
    return true;
}

// The key column names of call-out item i: count names of 32 bytes, or
// null when they do not lie whole in the item data.
static const char *CallOutKeysFnPCH(MacRecSt *r, int i, int *count)
{
    const char *keys = r->GetCallOutKeysFnPCH(i, count);
    if (!keys)
        return nullptr;
    size_t room = MAC_DATA_SIZE - (size_t)(keys - (const char *)r->Data);
    return (size_t)*count * CALLOUT_KEY_NAME <= room ? keys : nullptr;
}

// Whether call-out item i of labeller L may join entry e: the entry's first
// holder's item has the same key columns.
static bool SameCallOutKeysFnB(const InputItemSt &e, int labeller, int i)
{
    int first = FirstHolderFnI(e.dwFlags);
    if (first < 0)
        return false;
    int na = 0, nb = 0;
    const char *a = CallOutKeysFnPCH(&g_MacRecords[first], e.wItem[first], &na);
    const char *b = CallOutKeysFnPCH(&g_MacRecords[labeller], i, &nb);
    return a && b && na == nb && memcmp(a, b, (size_t)na * CALLOUT_KEY_NAME) == 0;
}

void AddInputItemsFnV(int labeller)
{
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return;
    MacRecSt *r = &g_MacRecords[labeller];
    int items = r->Header.wItemCount < MAC_ITEMS_MAX ? r->Header.wItemCount : MAC_ITEMS_MAX;
    for (int i = 0; i < items; i++) {
        InputKindSt k;
        if (!ClassifyItemFnB(r, i, &k))
            continue;
        char caption[INPUT_NAME_SIZE];
        CopyTextCutFnV(caption, sizeof caption, k.caption.c_str());
        int found = -1;
        if (!k.neverMerged) {
            for (int e = 0; e < InputItemCount && found < 0; e++) {
                const InputItemSt &entry = InputItemTable[e];
                if (strcmp(entry.szName, caption) != 0)
                    continue;
                if (k.callout && !SameCallOutKeysFnB(entry, labeller, i))
                    continue;
                found = e;
            }
        }
        if (found >= 0) {
            InputItemTable[found].dwFlags |= 1u << labeller;
            InputItemTable[found].wItem[labeller] = (uint16_t)i;
            continue;
        }
        // A full table takes no further items.
        if (InputItemCount >= INPUT_ITEMS_MAX)
            continue;
        InputItemSt &entry = InputItemTable[InputItemCount++];
        EmptyEntryFnV(&entry);
        entry.dwFlags = (1u << labeller) | k.flags;
        entry.wItem[labeller] = (uint16_t)i;
        entry.dwLength = r->Items[i].wValueLength;
        memcpy(entry.szName, caption, sizeof caption);
    }
}

void RemoveInputItemsFnV(int labeller)
{
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return;
    int e = 0;
    while (e < InputItemCount) {
        InputItemSt &entry = InputItemTable[e];
        if (!(entry.dwFlags & (1u << labeller))) {
            e++;
            continue;
        }
        uint16_t item = entry.wItem[labeller];
        entry.dwFlags &= ~(1u << labeller);
        entry.wItem[labeller] = INPUT_NO_ITEM;
        if (entry.dwFlags & INPUT_HOLDERS) {
            e++;
            continue;
        }
        ResetCounterBySubtypeFnV(labeller, item);
        memmove(&InputItemTable[e], &InputItemTable[e + 1], (size_t)(InputItemCount - e - 1) * sizeof entry);
        InputItemCount--;
        EmptyEntryFnV(&InputItemTable[InputItemCount]);
    }
}

// The labeller whose entries the front end sees in special mode: the
// highest-numbered one marked as the active printer, else 0.
static int SpecialLabellerFnI()
{
    for (int n = ENGINE_LABELLERS - 1; n >= 0; n--)
        if (IsMacActivePrinterFnBL(n))
            return n;
    return 0;
}

int GetInputItemNumFnI()
{
    if (!g_Engine.SpecialMode)
        return InputItemCount;
    uint32_t bit = 1u << SpecialLabellerFnI();
    int count = 0;
    for (int e = 0; e < InputItemCount; e++)
        if (InputItemTable[e].dwFlags & bit)
            count++;
    return count;
}

unsigned MapInputIndexFnU(int n)
{
    if (!g_Engine.SpecialMode)
        return (unsigned)n;
    uint32_t bit = 1u << SpecialLabellerFnI();
    int seen = 0;
    for (int e = 0; e < InputItemCount; e++)
        if ((InputItemTable[e].dwFlags & bit) && seen++ == n)
            return (unsigned)e;
    return 0;
}

// Entry n as the front end numbers it, or null when there is none. In
// special mode the front end sees only the operator's labeller's entries:
// a number past them names none (the mapping would give entry 0).
static InputItemSt *FrontEntryFnP(int n)
{
    if (n < 0 || n >= GetInputItemNumFnI())
        return nullptr;
    unsigned e = MapInputIndexFnU(n);
    return e < (unsigned)InputItemCount ? &InputItemTable[e] : nullptr;
}

BOOL GetInputItemInfoFnBL(int n, InputItemSt *out)
{
    InputItemSt *e = FrontEntryFnP(n);
    if (!e)
        return FALSE;
    if (out)
        *out = *e;
    return TRUE;
}

int GetInputItemSlotFnI(int n)
{
    InputItemSt *e = FrontEntryFnP(n);
    return e ? FirstHolderFnI(e->dwFlags) : -1;
}

int FindInputItemFnI(const char *caption)
{
    if (!caption)
        return -1;
    for (int e = 0; e < InputItemCount; e++)
        if (strcmp(InputItemTable[e].szName, caption) == 0)
            return e;
    return -1;
}

// Whether labeller k takes part in reading and setting entries: active, and
// in special mode marked as the active printer.
static bool TakesInputFnB(int k)
{
    return IsMacActiveFnBL(k) && (!g_Engine.SpecialMode || IsMacActivePrinterFnBL(k));
}

BOOL GetInputDataFnBL(int n, char *buffer, int size)
{
    InputItemSt *e = FrontEntryFnP(n);
    if (!e)
        return FALSE;
    if (!buffer)
        return TRUE;
    if (size < 1)
        return FALSE;
    std::string shown(buffer, strnlen(buffer, (size_t)size));
    for (int k = 0; k < ENGINE_LABELLERS; k++) {
        if (!TakesInputFnB(k) || !(e->dwFlags & (1u << k)))
            continue;
        const char *value = GetMacItemBufferFnI(k, e->wItem[k]);
        if (!value)
            value = "";
        int max = GetMacItemMaxLenFnI(k, e->wItem[k]);
        if (max > 0 && strncmp(value, shown.c_str(), (size_t)max) != 0) {
            CopyTextCutFnV(buffer, (size_t)size, std::string(value, strnlen(value, (size_t)max)).c_str());
            return TRUE;
        }
    }
    return FALSE;
}

// Whether the first labeller that can print is the one the operator works
// on (special mode).
static bool FirstPrintableIsActivePrinterFnB()
{
    int first = FirstPrintableMacFnI();
    return first >= 0 && IsMacActivePrinterFnBL(first);
}

// The counter behind a counter entry takes the text's number and is saved
// where it is kept: the settings file, the slot's database row or the
// format header of the entry's first labeller.
static void SaveEntryCounterFnV(const InputItemSt &e, const char *text)
{
    int j = FirstHolderFnI(e.dwFlags);
    const FmtItemSt *item = j < 0 ? nullptr : g_MacRecords[j].GetItemEntryFnP(e.wItem[j]);
    if (!item)
        return;
    int subtype = item->wFlags & ITEM_FLAG_NIBBLE;
    MacCounterSt *block = CounterBlockFnP(g_MacRecords[j], subtype);
    if (!block)
        return;
    block->lValue = (int32_t)strtol(text, nullptr, 10);
    SaveCounterBlockFnV(g_MacRecords[j], subtype);
}

// Labeller k's label drawn afresh and handed over: as a bitmap when its
// pre-print area is unchanged, else printed through the call-code path;
// then its preview and the notices.
static void RedrawAndSendFnV(int k)
{
    {
        auto whole = WholeDrawingOf(k);
        SendLabelDataFnV(k);
        RefreshMacItemsFnSW(k, 1, 1, 0);
    }
    if (!(g_Engine.SpecialMode && IsMacDisabledFnBL(k)) && DrvHasEntryFnBL(DRV_SEND_BMP_DATA)) {
        if (!CheckMacPrePrintFnI(k))
            DrvSendBmpDataFnI(k, GetMacPrintBitmapFnH(k), 0, nullptr, 0);
        else
            PrintMacLabelFnV(k, 0, 1, 1);
    }
    RefreshWholePreviewFnV(k);
    NotifyPreviewFnV(k, 0);
}

BOOL SetInputDataFnBL(int n, const char *text, int noRefresh, int resendPaste)
{
    bool operatorsLabeller = g_Engine.SpecialMode && FirstPrintableIsActivePrinterFnB();
    const InputItemSt *entry = nullptr;
    if (n != -1) {
        entry = FrontEntryFnP(n);
        if (!entry)
            return FALSE;
        if (!g_Engine.SpecialMode || operatorsLabeller)
            WriteHistoryRowFnV(1);
        if (!text)
            return TRUE;
    }
    int32_t printNum = g_Engine.PrintNum;
    auto busy = ControllerBusyFor(operatorsLabeller);
    for (int k = 0; k < ENGINE_LABELLERS; k++) {
        if (!TakesInputFnB(k))
            continue;
        if (entry) {
            if (!(entry->dwFlags & (1u << k)))
                continue;
            int i = entry->wItem[k];
            const char *value = GetMacItemBufferFnI(k, i);
            int max = GetMacItemMaxLenFnI(k, i);
            if (value && strncmp(value, text, (size_t)(max > 0 ? max : 0)) == 0)
                continue;
            g_MacRecords[k].SetItemTextFnBL(i, text);
            if (entry->dwFlags & INPUT_KIND_COUNTER)
                SaveEntryCounterFnV(*entry, text);
        }
        if (!noRefresh)
            RedrawAndSendFnV(k);
    }
    if (resendPaste)
        ResendPasteSettingsFnV();
    if (operatorsLabeller) {
        // A quantity item may have set another print number while drawing.
        if (!noRefresh && g_Engine.PrintNum != printNum)
            SetPrintCountFnV((uint32_t)g_Engine.PrintNum, 0);
    }
    return TRUE;
}
