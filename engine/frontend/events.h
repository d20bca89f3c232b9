// The labeller driver's events (WM_EX_PRTEVENT) and the controller's
// notices (WM_QVUSB) as the notify window procedure handles them.
#pragma once
#include <windows.h>

// The driver's event code in wParam with its record or number in lParam;
// *answered is set when the event is answered here and not passed on.
LRESULT HandlePrtEventFnL(HWND window, int code, LPARAM lParam, bool *answered);
// A controller notice; the caller passes it on, then calls
// ReleaseQvUsbBlockFnV.
void HandleQvUsbFnV(HWND window, WPARAM kind, LPARAM lParam);
// Gives a message block back to the controller after it was passed on.
void ReleaseQvUsbBlockFnV(WPARAM kind, LPARAM lParam);
// An event's text into a message slot, read no further than its record.
void SetSlotFromEventFnV(int slot, const struct PrEventSt *event);
// Raises an event of the engine's own through the notify window's
// procedure, without queueing it.
LRESULT RaiseEventFnV(int code, LPARAM lParam);

// The wait between a print's end and its notice.
#define EVENT_PRINT_END_WAIT_MS 1500
