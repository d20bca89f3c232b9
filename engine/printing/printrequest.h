// Print requests through the notify window and what they are built from.
#pragma once
#include <windows.h>
#include "engine.h"
#include "prdriver.h"

// WM_EX_PRINT: wParam's low word the labeller (negative: every labeller
// that can print), its high word the kind (0 production, 1 test, 2
// stripes). Answers 1.
LRESULT PrintMessageFnL(WPARAM wParam);
// A production request for labeller L (or all); 1 when a label reached a
// labeller, 0 when refused or nothing reached one. *sent is set as soon as
// the label reached a labeller and was queued: a request that fails after
// that (memory that cannot be had for the next label) has still printed.
int StartPrintJobFnV(int labeller, bool *sent);
int PrintRequestFnI(int labeller, bool *sent);
// Test print (kind 1) of labeller n's label, or stripes (kind 2).
void PrintOrHeadCheckFnV(int n, int kind);
// The stripe pattern sent and printed as a test label, then the label put
// back after pause milliseconds; the caller keeps the stripes.
void PrintStripesFnV(int n, HBITMAP stripes, DWORD pause);
// Bitmap b to the driver for labeller n: the driver's result, 0xFFFF when
// the label is wider than the printer allows, 0 without a driver.
WORD PrintOneLabelByDriverFnSW(int n, int kind, HBITMAP b, int stripe);
// The paste offsets of labeller n's first printed barcode; with emptyCheck
// an empty value gives 0, 0.
void GetPasteOffsetFnV(int n, PrParaSt *para, int emptyCheck);
// 1 while the process has handles and GDI objects to spare; otherwise
// printing stops with a message box owned by the focus window.
BOOL CheckResourceFnBL(HWND owner);
// The resource check's settings are read again at its next use.
void ForgetResourceSettingsFnV();
// 0 when an active labeller's database slot has no selected row.
BOOL CheckDbRecordsSelectedFnBL();
// The counters the printed label used move on by their steps.
void AdvanceCountersFnV();
// Item values and the label's drawing for labeller n; 0 when drawn.
int RefreshMacItemsFnSW(int n, int a, int b, int c);
// Labeller n's preview drawn and written to its file: > 0 when a file was
// written.
int RefreshMacPreviewFnI(int n);
// After a label was sent: labeller n's values for the next label and its
// preview, with LL041 and LL240/LL241 when the preview file was written.
void ShowNextLabelFnV(int n);
