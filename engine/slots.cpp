// Message slots: texts the engine leaves for the front end, which reads
// them with VB_GetMessageString when a notify code names a slot.
#include "engine.h"
#include <string.h>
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

void SetMessageSlotFnV(int slot, const char *text)
{
    if (slot < 0 || slot >= VB_MESSAGE_SLOTS)
        return;
    CopyTextCutFnV(MessageSlotTable[slot], VB_MESSAGE_SLOT_SIZE, text);
}

QVPRTDLL_API int WINAPI VB_GetMessageString(int slot, char *buffer, int size)
{
    if (slot < 0 || slot >= VB_MESSAGE_SLOTS || !buffer)
        return 0;
    if (size > 0)
        strncpy(buffer, MessageSlotTable[slot], size);
    return 1;
}
