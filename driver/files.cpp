// The position-offset records behind the driver's exports, kept in the
// utility library's position files that the engine also reads, and the
// version and node texts of a labeller firmware file.
#include "prvtr.h"
#include "tqlib.h"
#include <string.h>

// Unmangled C names, so the exports keep the names written here.
#define PRVTR_API extern "C"

// The format an entry point names, or the labeller's current format path
// when it names none.
static const char *FormatOf(const PrvtrSt *p, const char *format)
{
    // A null or empty format falls back to the labeller's stored formatPath, which QvPrPrintNotify
    // sets and clears.
    return format && format[0] ? format : p->formatPath;
}

// Reads or writes the one paste offset kept for this format, database, product and labeller index:
// 1 on success, 0 when the labeller or value is missing or the record access fails.
PRVTR_API int WINAPI PastePosAdjustOffset(int labeller, const char *format, const char *database, const char *product,
                                          long *value, int write)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !value) return 0;
    return PastePosRecordIO(FormatOf(p, format), database, product, p->index, value, nullptr,
                            write ? POSFILE_WRITE : POSFILE_READ)
               ? 1
               : 0;
} catch (...) {
    // Catching here keeps an exception from leaving through the C entry point; the caller gets
    // ExportFailed's result.
    return ExportFailed(0);
}

PRVTR_API int WINAPI PRVTR_GetPastePosAdjustOffset(int labeller, const char *format, const char *database,
                                                   const char *product, long *value)
try {
    return PastePosAdjustOffset(labeller, format, database, product, value, 0);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI PRVTR_SetPastePosAdjustOffset(int labeller, const char *format, const char *database,
                                                   const char *product, long *value)
try {
    return PastePosAdjustOffset(labeller, format, database, product, value, 1);
} catch (...) {
    return ExportFailed(0);
}

// The print and stop offsets travel as a pair in one record for each format and labeller index,
// with the same 1 or 0 result.
PRVTR_API int WINAPI PrintPosAdjustOffset(int labeller, const char *format, long *print, long *stop, int write)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !print || !stop) return 0;
    return PrintPosRecordIO(FormatOf(p, format), p->index, print, stop, write ? POSFILE_WRITE : POSFILE_READ) ? 1
                                                                                                            : 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI PRVTR_GetPrintPosAdjustOffset(int labeller, const char *format, long *print, long *stop)
try {
    return PrintPosAdjustOffset(labeller, format, print, stop, 0);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI PRVTR_SetPrintPosAdjustOffset(int labeller, const char *format, long *print, long *stop)
try {
    return PrintPosAdjustOffset(labeller, format, print, stop, 1);
} catch (...) {
    return ExportFailed(0);
}

// Where a firmware file keeps its node and version: hexadecimal text of
// two digits a byte from byte 90, plain text from byte 32.
#define FWINFO_HEX_OFFSET   90
// 26 hex characters decode to the same 13 characters that the plain layout holds, two digits a
// byte.
#define FWINFO_HEX_SIZE     26
#define FWINFO_PLAIN_OFFSET 32
#define FWINFO_PLAIN_SIZE   13

// Value of one hexadecimal digit in either case, or -1 for any other character, which fails the
// whole read.
static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A nonzero kind reads the hex layout, zero the plain one. node must hold 6 bytes and version 11.
// The result is 0 for a missing argument, a file that won't open, a short read or a bad digit, and
// then neither output is written.
PRVTR_API int WINAPI PRVTR_GetFileInfo(const char *path, char *version, char *node, int kind)
try {
    if (!path || !version || !node) return 0;
    const DWORD offset = kind ? FWINFO_HEX_OFFSET : FWINFO_PLAIN_OFFSET;
    const DWORD size = kind ? FWINFO_HEX_SIZE : FWINFO_PLAIN_SIZE;
    // Shared read and write access lets the file be read while another handle has it open.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    char raw[FWINFO_HEX_SIZE];
    DWORD got = 0;
    // A file shorter than offset plus size fails here rather than leaving raw partly filled.
    BOOL ok = SetFilePointer(h, (LONG)offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
              ReadFile(h, raw, size, &got, nullptr) && got == size;
    CloseHandle(h);
    if (!ok) return 0;

    // Thirteen characters: node, then the version's three parts.
    char text[FWINFO_PLAIN_SIZE];
    if (kind) {
        for (DWORD i = 0; i < FWINFO_PLAIN_SIZE; i++) {
            // Each output character comes from a digit pair: "4" and "1" give 4*16+1 = 65.
            int hi = HexDigit(raw[2 * i]), lo = HexDigit(raw[2 * i + 1]);
            if (hi < 0 || lo < 0) return 0;
            text[i] = (char)(hi * 16 + lo);
        }
    } else {
        memcpy(text, raw, sizeof text);
    }
    // Characters 0-4 are the node. Characters 5-12 become the version as four, two and two
    // characters with dots between them, so 12340502 gives 1234.05.02.
    memcpy(node, text, 5);
    node[5] = '\0';
    memcpy(version, text + 5, 4);
    version[4] = '.';
    memcpy(version + 5, text + 9, 2);
    version[7] = '.';
    memcpy(version + 8, text + 11, 2);
    version[10] = '\0';
    return 1;
} catch (...) {
    return ExportFailed(0);
}
