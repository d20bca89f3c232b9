// The states the engine sets for the length of one operation and puts back
// when it ends, however it ends (scopeundo.h): each function sets its state
// and returns the object that puts it back, so that the two cannot be
// separated. A failure on the way (memory that cannot be had) then fails
// its call and leaves no state behind that would stop later labels.
#pragma once
#include "scopeundo.h"
#include "labellers.h"
#include "macrec.h"
#include "qvusb.h"
#include "tqlib.h"

// The controller link told busy while on (special mode with the operator
// on the first labeller that can print): production print requests are
// dropped meanwhile, so it is free again however the operation ends.
inline auto ControllerBusyFor(bool on)
{
    if (on)
        QvBusyStatusFnV(1);
    return ScopeUndo([on] {
        if (on)
            QvBusyStatusFnV(0);
    });
}

// The pack sensor resting while on (a batch's next row is set up without
// continuous printing): requests for every labeller are refused meanwhile.
inline auto PackSensorRestingFor(bool on)
{
    if (on)
        QvVTSubEnablePakSensor(0);
    return ScopeUndo([on] {
        if (on)
            QvVTSubEnablePakSensor(1);
    });
}

// The wait cursor (the calling thread's, nested) shown.
inline auto WaitCursorShown()
{
    SetWaitCursorFnV(1);
    return ScopeUndo([] { SetWaitCursorFnV(0); });
}

// [Print Condition] Status holding this process's id while a print request
// runs.
inline auto PrintStatusHeld()
{
    SetPrintStatus(1);
    return ScopeUndo([] { SetPrintStatus(0); });
}

// Labeller n drawn whole (its partial mode off); partial mode again after.
inline auto WholeDrawingOf(int n)
{
    SetMacPreviewFlagFnV(n, 0);
    return ScopeUndo([n] { SetMacPreviewFlagFnV(n, 1); });
}

// The record's passes made for its preview; for print again after.
inline auto PreviewPassOf(MacRecSt *r)
{
    r->PrintMode = 0;
    return ScopeUndo([r] { r->PrintMode = 1; });
}

// The record's drawing stops at an item that fails while on; off after.
inline auto StopOnErrorFor(MacRecSt *r, bool on)
{
    if (on)
        r->SetStopOnErrorFnV(1);
    return ScopeUndo([r] { r->SetStopOnErrorFnV(0); });
}
