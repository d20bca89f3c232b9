// The print state the events, the driver's reports and the history rows
// share: the labeller queue, the print counts, the reset of the print
// state after an error, and the display of a labeller's message.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "engine.h"
#include "prdriver.h"
#include "qvprtdll.h"

#define PRINT_QUEUE_SIZE 16

// PrintStateLock held for one scope.
struct StateLock {
    StateLock() { EnterCriticalSection(&PrintStateLock); }
    ~StateLock() { LeaveCriticalSection(&PrintStateLock); }
    StateLock(const StateLock &) = delete;
    StateLock &operator=(const StateLock &) = delete;
};

// Labellers whose next "label printed" report is counted, oldest first;
// guarded by PrintStateLock.
struct PrinterQueueSt {
    int32_t entries[PRINT_QUEUE_SIZE];   // -1 when empty
    int32_t count;                       // 0 to 16
};
extern PrinterQueueSt FirstPrinterQueue;

// Puts a labeller that a production request printed on at the end of the
// queue; FALSE (nothing queued) when the queue is full.
BOOL PushFirstPrinterFnBL(int labeller);
// The labeller at the head of the queue, -1 when it is empty.
int FirstPrinterFnI();
// Takes the head off the queue: the entries left, -1 when it was empty.
// Writes no trace line (the caller does, with the lock free).
int ShiftFirstPrinterFnI();

// The job's print counts; guarded by PrintStateLock.
struct PrintCountSt {
    uint32_t countUp;     // 1: no quantity set; remaining counts printed labels up
    uint32_t remaining;   // quantity mode: printed reports still awaited
    uint32_t toRequest;   // quantity mode: labels still to request
    uint32_t quantity;
};
// The counts as slot 2 shows them ("%01d%06d%06d").
struct CountTextSt {
    char text[40];
};
void CountTextFnV(const PrintCountSt &counts, CountTextSt *out);
// Slot 2 and notify 06020. The front end's procedure runs inside the
// notice, so it is called with PrintStateLock free: every operation below
// copies the counts under the lock and publishes the copy after leaving it.
void PublishCountTextFnV(const CountTextSt &published);
// Publishes the counts as they are now.
void PublishPrintCountFnV();
void ResetPrintCountFnV();
void SetPrintCountFnV(uint32_t n, uint32_t m);
// Puts back counts taken with GetPrintCountFnV (not published).
void RestorePrintCountFnV(const PrintCountSt &counts);
// Quantity mode: the labels still to request become the ones still
// awaited, and [Print Condition] PreCnt keeps them.
void SavePreCntFnV();
// One printed label; 1 when it was counted. Publishes the counts and,
// when the job's count reached 0, writes its history row.
BOOL CountPrintedLabelFnBL();
// The counting alone (nothing published, no row written); *ended when a
// job in quantity mode has no label left.
BOOL CountLabelFnBL(bool *ended);
void GetPrintCountFnV(PrintCountSt *out);
// Remaining, to request and quantity back to 0; the mode is kept.
void ClearPrintCountFnV();
// Count-up mode with labels counted turns into quantity mode (keeping
// PreCnt).
void SetPackCountModeFnV();
// A label was requested: one fewer to request in quantity mode.
void DecPrintTargetFnV();
// Whether a label may still be requested (which 1) or is still awaited
// (any other value); always in count-up mode.
BOOL HasPrintLeftFnBL(int which);
// The number of labels requested and not yet reported.
int QueuedLabelsFnI();

// The continuous-print thread ends at its next turn.
void StopContinuousPrintFnV();
// How long the continuous-print thread is given to end when it is closed
// before it is terminated.
#define CONTINUOUS_END_WAIT_MS 1000
// The library is being unloaded: the thread (which holds the library while
// it runs) has ended or is ending on this very call; its handle goes.
void EndContinuousPrintOnUnloadFnV();

// Empties the queue, rolling the counters back by the labels it still
// held (given up: no history row awaits them); the previews of the labellers with changing items are drawn again
// (LL040, LL240/LL241).
int ResetPrintStateFnI();
// Shows labeller n's message in a box owned by the owner window, raising
// its stored alarm (or event 24) first.
void ShowMacMessageFnV(int n);
