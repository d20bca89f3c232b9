// The engine's counters: two global counters kept in the settings file,
// the two format counters of each labeller record (MacRecSt::FmtCounterA
// and B, kept in the format file's header) and three database-slot
// counters kept in the selected records of the slots' databases; their
// advance, their persistence and the snapshot rings with which the print
// road rolls them back when labels that were sent are not printed.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "macrec.h"

#define COUNTER_SUBTYPES     7
#define COUNTER_RING_FIELDS  5   // global 1, global 2, slot 1, slot 2, slot 3
#define COUNTER_SECTION      "Global Counter"
#define COUNTER_TEXT_MAX     40  // a settings-file entry, its terminator included
#define COUNTER_DB_SLOTS     3

struct CounterStateSt {
    MacCounterSt Global[2];
    MacCounterSt Slot[COUNTER_DB_SLOTS];
    int32_t Ring[MAC_SNAPSHOTS][COUNTER_RING_FIELDS];  // entry 0 newest, -1 none
};
extern CounterStateSt g_Counters;

// value + step in 32 bits (wrapping); below the lower limit it becomes the
// upper limit, then above the upper limit the lower limit.
void AdvanceCounterFnV(MacCounterSt *counter);

// Global counter n (0, 1) from [Global Counter] Counter1/Counter2: value,
// step, lower and upper limit, as far as the text gives them.
void LoadGlobalCounterFnV(int n);
// Global counter n (0, 1), or both, into the settings file as
// "%ld %ld %ld %ld".
void SaveGlobalCounterFnV(int n);
void SaveGlobalCountersFnV();
// The three database-slot counter values into their selected records.
void SaveRowCountersFnV();

// The block a counter subtype counts with in record rec: the two global
// counters (subtypes 0, 1), rec's two format counters (2, 3), the three
// database-slot counters (4 to 6); null for any other subtype.
MacCounterSt *CounterBlockFnP(MacRecSt &rec, int subtype);
// Writes the counters of a subtype where they are kept: the settings file,
// rec's format header or the database slots' selected rows.
void SaveCounterBlockFnV(MacRecSt &rec, int subtype);

void ClearCounterSnapshotsFnV();
void PushCounterSnapshotFnV();
void RestoreCounterSnapshotFnV(int n);
// With an entry: pushed into the global ring. With null and n >= 0: global
// entries 0 to n are dropped.
void CounterRingFnV(const int32_t *entry, int n);
void ResetCounterBySubtypeFnV(int labeller, int item);

// The group of SelectedRowTable whose rows the database-slot counters
// follow.
int CounterRowGroupFnI();
// The database file name of a slot (0 to 2) in the first active labeller
// that names one, into buffer (MAX_PATH bytes); FALSE when none does.
BOOL GetFirstDbSlotNameFnBL(int slot, char *buffer);
