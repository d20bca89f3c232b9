// Opening label formats for the labellers: one format for one labeller, or a
// format-list database that names the format of every labeller, with their
// external data, first labels, previews, print counts, history and input
// items; and closing one labeller's format for a format switch.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "qvprtdll.h"

// CondFlags: the labellers' formats come from a format-list database.
#define COND_FORMAT_LIST 0x40000000u

// Labellers the open format-list database serves.
extern int32_t FmtListCount;

// A single format (a path ending in ".FMT", any case, leaves format-list
// mode) or a format list: 0, or 0xFFFF when nothing was opened.
uint16_t OpenFormatListFnSW(int labeller, const char *path, int option);
// The whole open: labeller -1 for a format list. 0 or 0xFFFF.
uint16_t OpenFmtFileFnSW(int labeller, const char *name, int option, int printFlag);
// Closes the labeller's format, its drawing size, input items and history
// columns.
void CloseLabellerFmtFnV(int labeller);
// Tells the driver which of labellers first to last (inclusive) are open
// and check their barcodes with a scanner; the others count as not.
void SendScannerFlagsFnV(int first, int last);
