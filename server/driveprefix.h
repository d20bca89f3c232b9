/* Drive prefixes of printer file names: "0:" to "2:" in half width, or the
 * same two characters in full width (Shift-JIS), before the name. */
#pragma once
#include <windows.h>

BOOL IsDrivePrefix(const char *name);
BOOL IsFullWidthDrivePrefixFnBL(const char *name);
BOOL IsDriveOnlyFnBL(const char *name);
/* The name behind its drive prefix (2 bytes, or 4 in full width) and the
 * drive 0 to 2; without a prefix the name itself and drive 0. */
const char *StripDrivePrefix(const char *name, int *drive);
/* Removes a leading prefix of the chosen width from a fixed field padded
 * with fill, then writes newText at the first fill character. 0 when the
 * field is smaller than the prefix. */
BOOL ReplaceDrivePrefixFnBL(char *field, int size, char fill, int fullWidth, const char *newText);
/* The drive 0 to 2 of a reference that starts with a prefix, the digit and
 * the colon each in half or full width; -1 without one. */
int GetDrivePrefixNumber(const char *ref);
