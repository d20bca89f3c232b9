// Message slots: texts the engine leaves for the front end, which reads
// them with VB_GetMessageString when a notify code names a slot.
#include "engine.h"
#include <string.h>
#include <new>
#include <string>
#include "engineres.h"
#include "tqlib.h"

char MessageSlotTable[VB_MESSAGE_SLOTS][VB_MESSAGE_SLOT_SIZE];

void CopyTextCutFnV(char *dest, size_t size, const char *text)
{
    if (size == 0)
        return;
    size_t len = 0;
    if (text) {
        // Step over whole characters: a double-byte character that does not
        // fit stays out whole.
        while (text[len]) {
            size_t n = (iskanji((BYTE)text[len]) && text[len + 1]) ? 2 : 1;
            if (len + n > size - 1)
                break;
            len += n;
        }
        memcpy(dest, text, len);
    }
    dest[len] = '\0';
}

const char *FileNameOfPathFnP(const char *path)
{
    const char *slash = PathLastSeparator(path);
    return slash ? slash + 1 : path;
}

bool SameAsciiTextFnB(const char *a, const char *b, size_t n)
{
    for (; n; a++, b++, n--) {
        char x = *a, y = *b;
        if (iskanji((BYTE)x)) {
            // A double-byte character is compared whole and as it is: its
            // second byte may be an ASCII letter (0x83 0x43 and 0x83 0x63
            // are two different katakana).
            if (x != y)
                return false;
            if (!--n)
                break;
            a++, b++;
            if (*a != *b)
                return false;
            if (!*a)
                break;
            continue;
        }
        if (x >= 'a' && x <= 'z')
            x = (char)(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = (char)(y - 'a' + 'A');
        if (x != y)
            return false;
        if (!x)
            break;
    }
    return true;
}

void SetMessageSlotFnV(int slot, const char *text)
{
    if (slot < 0 || slot >= VB_MESSAGE_SLOTS)
        return;
    CopyTextCutFnV(MessageSlotTable[slot], VB_MESSAGE_SLOT_SIZE, text);
}

QVPRTDLL_API int WINAPI VB_GetMessageString(int slot, char *buffer, int size)
try {
    if (slot < 0 || slot >= VB_MESSAGE_SLOTS || !buffer)
        return 0;
    if (size > 0)
        strncpy(buffer, MessageSlotTable[slot], size);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

std::string ResTextWithNumberFnS(UINT id, int number, size_t size)
{
    char format[1024];
    if (size > sizeof format)
        size = sizeof format;
    if (size == 0 || LoadStringFnI(id, format, (int)size) <= 0)
        format[0] = '\0';
    format[size ? size - 1 : 0] = '\0';
    // Only %d takes the number: whatever a text holds, nothing else is read.
    std::string text;
    for (const char *t = format; *t; t++) {
        if (t[0] == '%' && t[1] == 'd') {
            text += std::to_string(number);
            t++;
        } else if (t[0] == '%' && t[1] == '%') {
            text += '%';
            t++;
        } else {
            text += *t;
        }
    }
    return text;
}

void SetMessageSlotResFnV(int slot, UINT id, int number)
{
    SetMessageSlotFnV(slot, ResTextWithNumberFnS(id, number, VB_MESSAGE_SLOT_SIZE).c_str());
}

// The message of the exception being handled: the one of memory that could
// not be had, or the general one.
static UINT ExportFailureTextFnU() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return IDS_QVE_NO_MEMORY;
    } catch (...) {
        return IDS_QVE_GENERAL;
    }
}

// The failure is told after the boundary's own frame has gone, inside a
// frame of its own (its box's modal loop, or the front end's procedure that
// its notice reaches, may let the library go). A thread that cannot keep
// one tells nothing more: its call answers its failure, with the last
// error the boundary sets.
void ReportExportFailureFnV() noexcept
{
    if (!EnterEngineFrameFnB())
        return;
    ErrorMessageFnV(g_Engine.OwnerWindow, ExportFailureTextFnU(), nullptr);
    LeaveEngineFrameFnV();
}

void ReportExportFailureQuietlyFnV() noexcept
{
    if (!EnterEngineFrameFnB())
        return;
    char text[VB_MESSAGE_SLOT_SIZE];
    if (LoadStringFnI(ExportFailureTextFnU(), text, sizeof text) <= 0)
        text[0] = '\0';
    text[sizeof text - 1] = '\0';
    SetMessageSlotFnV(VB_SLOT_MESSAGE, text);
    NotifyFnV(VBN_SRC_ENGINE, VBN_MESSAGE, 0);
    LeaveEngineFrameFnV();
}
