// History files: one row per finished print job in a record file whose
// structure comes from the history definition named in the settings, its
// name carrying the date, old ones deleted after their keep period.
#pragma once
#include <windows.h>
#include <stdint.h>

#define HISTORY_PATH_SIZE   256
#define HISTORY_MAP_MAX     250          // columns a definition may have
#define HISTORY_MAP_END     0xFFFFFFFFu  // flags of the entry after the last
#define HISTORY_NONE        0xFFFF       // no labeller, no item
#define HISTORY_NAME_SIZE   33

// Role bits of a map entry (bits 0-3: labellers whose link items name it).
#define HISTORY_ROLE_OTHER     0x10u
#define HISTORY_ROLE_STATUS    0x20u      // 0x40, 0x80, 0x100: the extra kinds
#define HISTORY_ROLE_FORMAT_L0 0x200u     // 0x400, 0x800, 0x1000: labellers 1 to 3
#define HISTORY_ROLE_TIME      0x2000u
#define HISTORY_ROLE_SEQUENCE  0x4000u
#define HISTORY_ROLE_QUANTITY  0x8000u
#define HISTORY_ROLE_MASK      0xFFF0u

struct HistoryMapEntrySt {
    uint32_t dwFlags;
    uint16_t wFirstMac;                  // first labeller that named the column
    uint16_t wFirstItem;                 // its item index
    uint16_t wItem[4];                   // item index per labeller
    char     szName[HISTORY_NAME_SIZE];  // the column name
};

extern char HistoryDefPath[HISTORY_PATH_SIZE];
extern char HistoryFilePath[HISTORY_PATH_SIZE];
// The labels of the running job reported printed since its last row was
// made (DoReply1): the quantity of its next row.
extern uint32_t HistoryPending;
// Rows that wait for a history file to take them: at most this many; the
// operator is told when a row is not kept past it.
#define HISTORY_WAITING_MAX 1000
extern HistoryMapEntrySt HistoryMap[HISTORY_MAP_MAX + 1];
// The format-list database the formats were opened from, while the
// format-list bit of CondFlags is set; its name goes into history names.
extern char FmtListDbsPath[HISTORY_PATH_SIZE];

// The local clock, read through one seam: the engine's static library lets
// its tests set LocalClockHook to pin dates.
typedef void (*LocalClockFn)(SYSTEMTIME *now);
extern LocalClockFn LocalClockHook;
void GetEngineLocalTimeFnV(SYSTEMTIME *now);

void LoadHistoryDefFnV();
void MapHistoryItemsFnV(int labeller);
void UnmapHistoryItemsFnV(int labeller);
int16_t PrepareHistoryFileFnSW(const char *defPath);
int16_t DeleteOldHistoryFnSW(const char *defPath);
// A report of a printed label was counted (DoReply1): the label goes into
// the row of its job, the running one or the one whose row was made while
// the label was on its way (a late label: see WriteLateLabelRowsFnV).
void NoteLabelPrintedFnV();
// The labels on their way were given up (the print state was reset): no
// report of theirs will come.
void ForgetLabelsOnTheirWayFnV();
// An occasion for rows: makes a row of the labels reported since their
// job's row (late labels) and one of the running job's labels since its
// last row (resetting the print counts with resetCounts), keeps the
// running job's formats and items for the labels it still has on their
// way, and writes the rows after those that wait for a history file to
// take them; a refused row waits in turn.
void WriteHistoryRowFnV(uint32_t resetCounts);
// A late label was reported (DoReply1): the late labels reported get their
// rows now, whatever comes after (the front end may be leaving, with no
// occasion for rows before the engine is unloaded); the running job's row
// and counts are left as they are.
void WriteLateLabelRowsFnV();
// Print mode is left: the operator is told how many rows still wait.
void TellWaitingHistoryRowsFnV();
// No row waits any more, and no label is on its way (a new load of the
// engine).
void ForgetWaitingHistoryRowsFnV();
void GetOffsetLocalTimeFnV(SYSTEMTIME *out);
// now less (years, months, days) as the keep period counts it; 0 when the
// year would fall below 0.
uint32_t SubtractPeriodFnBL(const SYSTEMTIME &now, int years, int months, int days, SYSTEMTIME *out);
// The history file name for the definition at the time now: FALSE when it
// would not fit the path size.
BOOL MakeHistoryFileNameFnBL(const char *defPath, uint32_t nameFlags, const SYSTEMTIME &now,
                             char out[HISTORY_PATH_SIZE]);
