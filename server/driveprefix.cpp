/* Drive prefixes of printer file names: "0:" to "2:" in half width, or the
 * same two characters in full width (Shift-JIS), before the name. */
#include "driveprefix.h"
#include <string.h>

/* Full-width digits 0 to 2 and the full-width colon in Shift-JIS. */
static int FullWidthDigit(const char *p)
{
    // Returns 0 to 2 for the Shift-JIS full-width digits zero to two (lead byte 0x82, trail 0x4F
    // to 0x51), -1 for anything else; p[1] is read only when p[0] is 0x82.
    if ((BYTE)p[0] == 0x82 && (BYTE)p[1] >= 0x4F && (BYTE)p[1] <= 0x51) return (BYTE)p[1] - 0x4F;
    return -1;
}

static bool FullWidthColon(const char *p) { return (BYTE)p[0] == 0x81 && (BYTE)p[1] == 0x46; }

BOOL IsDrivePrefix(const char *name)
{
    // name[1] is read only after name[0] is found to be a digit, so a one-byte name stops at its
    // NUL.
    return name && name[0] >= '0' && name[0] <= '2' && name[1] == ':';
}

BOOL IsFullWidthDrivePrefixFnBL(const char *name)
{
    // The two NUL checks keep the colon test from reading past a shorter name.
    if (!name || !name[0] || !name[1] || FullWidthDigit(name) < 0) return FALSE;
    return FullWidthColon(name + 2);
}

BOOL IsDriveOnlyFnBL(const char *name)
{
    // A NULL or empty name counts as drive only, and so does any single character before a colon,
    // such as "X:".
    if (!name || !name[0]) return TRUE;
    return name[1] == ':' && name[2] == '\0';
}

const char *StripDrivePrefix(const char *name, int *drive)
{
    if (drive) *drive = 0;
    if (!name) return name;
    size_t n = strlen(name);
    if (n >= 2 && IsDrivePrefix(name)) {
        if (drive) *drive = name[0] - '0';
        return name + 2;
    }
    if (n > 3 && IsFullWidthDrivePrefixFnBL(name)) {
        if (drive) *drive = FullWidthDigit(name);
        return name + 4;
    }
    return name;
}

BOOL ReplaceDrivePrefixFnBL(char *field, int size, char fill, int fullWidth, const char *newText)
{
    int prefix = fullWidth ? 4 : 2;
    if (!field || size < prefix) return FALSE;
    bool has = fullWidth ? IsFullWidthDrivePrefixFnBL(field) : IsDrivePrefix(field);
    if (has) {
        // Example: size 6, fill ' ', "1:AB  " becomes "AB    ".
        memmove(field, field + prefix, (size_t)(size - prefix));
        memset(field + size - prefix, fill, (size_t)prefix);
    }
    if (newText) {
        int at = 0;
        while (at < size && field[at] != fill) at++;
        int n = (int)strlen(newText);
        if (at + n <= size) {
            memcpy(field + at, newText, (size_t)n);
            memset(field + at + n, fill, (size_t)(size - at - n));
        }
    }
    return TRUE;
}

int GetDrivePrefixNumber(const char *ref)
{
    if (!ref || !ref[0]) return -1;
    int digit;
    const char *p;
    if (ref[0] >= '0' && ref[0] <= '2') {
        digit = ref[0] - '0';
        p = ref + 1;
    } else if ((digit = FullWidthDigit(ref)) >= 0) {
        p = ref + 2;
    } else {
        return -1;
    }
    // The digit and the colon may differ in width, such as a half-width "1" before a full-width
    // colon.
    if (p[0] == ':' || FullWidthColon(p)) return digit;
    return -1;
}
