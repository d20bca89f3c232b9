// The input items the front end offers for typing: one shared table, one
// entry per distinct caption, recording which labellers hold the item and
// under which item index. Setting an entry's text stores it in every holder,
// updates the counter behind a counter entry, redraws the labels and sends
// them.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include "qvprtdll.h"

#define INPUT_ITEMS_MAX   999
#define INPUT_NAME_SIZE   128
#define INPUT_NO_ITEM     0xFFFF

// dwFlags: the INPUT_ bits of qvprtdll.h, which the front end reads too.

#pragma pack(push, 1)
struct InputItemSt {
    uint32_t dwFlags;
    uint16_t wItem[4];                  // item index per labeller, INPUT_NO_ITEM = none
    uint32_t dwLength;                  // value length of the item that made the entry
    char     szName[INPUT_NAME_SIZE];   // caption
};
#pragma pack(pop)
static_assert(sizeof(InputItemSt) == 144, "InputItemSt size");
static_assert(offsetof(InputItemSt, wItem) == 4, "InputItemSt.wItem");
static_assert(offsetof(InputItemSt, dwLength) == 12, "InputItemSt.dwLength");
static_assert(offsetof(InputItemSt, szName) == 16, "InputItemSt.szName");

extern InputItemSt InputItemTable[INPUT_ITEMS_MAX];
extern int32_t InputItemCount;

// Every entry empty with no items (print-mode entry).
void InitInputItemsFnV();
// Every entry zero and none in use (print-mode exit).
void ClearInputItemsFnV();
// Enters labeller L's input items, in item order.
void AddInputItemsFnV(int labeller);
// Takes labeller L out of every entry; entries left without a holder are
// deleted and the later ones move up.
void RemoveInputItemsFnV(int labeller);
// The entries the front end sees: all of them, or in special mode those of
// the labeller the operator works on.
int GetInputItemNumFnI();
unsigned MapInputIndexFnU(int n);
BOOL GetInputItemInfoFnBL(int n, InputItemSt *out);
// The lowest labeller holding entry n as the front end numbers it; -1 none.
int GetInputItemSlotFnI(int n);
int FindInputItemFnI(const char *caption);
// The first holder's value that differs from buffer, into buffer (at most
// size - 1 characters and a terminator): 1 when copied.
BOOL GetInputDataFnBL(int n, char *buffer, int size);
// Sets entry n's text in every holder that shows another (a counter entry
// also sets and saves its counter), then redraws and sends those labels
// unless noRefresh; n = -1 redraws and sends every labeller. 0 for an entry
// that does not exist.
BOOL SetInputDataFnBL(int n, const char *text, int noRefresh, int resendPaste);

struct MacRecSt;

// The entry an item makes in the table, before it is merged with others.
struct InputKindSt {
    uint32_t flags;     // kind bits and read-only
    bool neverMerged;   // a counter that gets an entry of its own
    bool callout;
    std::string caption;
};
// The entries of a call-out (look-up) item and of a counter item: their
// kind bits, whether the front end may type into them, and their caption.
void CallOutInputFnV(MacRecSt *r, int i, InputKindSt *out);
void CounterInputFnV(MacRecSt *r, int i, InputKindSt *out);
