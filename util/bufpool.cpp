/* The pool of ten working buffers shared by every thread of the process. */
#include "internal.h"
#include "modulelock.h"

struct TmpBufSlotSt {
    HGLOBAL hMem;  /* NULL: the entry is free */
    void   *pData; /* the locked address handed out */
};

static TmpBufSlotSt s_slots[TMPBUF_SLOTS];

/* One lock around the table; held only while the table is read or written,
 * never while a message is shown. */
static ModuleLock s_lock;

static void ReportNoMemory()
{
    ErrorMessageFnV(UtilFocusOwner(), MSG_NO_MEMORY, NULL);
}

TQLIB_API void *WINAPI GetTmpBufFnPV(INT32 n)
try {
    void *result = NULL;
    if (n >= 0) {
        ModuleLock::Hold guard(s_lock);
        for (TmpBufSlotSt &slot : s_slots) {
            if (slot.hMem) continue;
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)n + 1);
            if (!mem) break;
            void *p = GlobalLock(mem);
            if (!p) {
                GlobalFree(mem);
                break;
            }
            slot.hMem = mem;
            slot.pData = p;
            result = p;
            break;
        }
    }
    if (!result) ReportNoMemory();
    return result;
} catch (...) {
    return ExportFailed<void *>(NULL);
}

TQLIB_API void WINAPI FreeTmpBufFnV(const void *p)
try {
    if (!p) return;
    ModuleLock::Hold guard(s_lock);
    for (TmpBufSlotSt &slot : s_slots) {
        if (slot.hMem && slot.pData == p) {
            GlobalUnlock(slot.hMem);
            GlobalFree(slot.hMem);
            slot.hMem = NULL;
            slot.pData = NULL;
            return;
        }
    }
} catch (...) {
    ExportFailed();
}

TQLIB_API short WINAPI AdjustBufSizeFnSW(void **p, INT32 n)
try {
    bool ok = false;
    if (p && *p && n >= 0) {
        ModuleLock::Hold guard(s_lock);
        for (TmpBufSlotSt &slot : s_slots) {
            if (!slot.hMem || slot.pData != *p) continue;
            SIZE_T oldSize = GlobalSize(slot.hMem);
            GlobalUnlock(slot.hMem);
            HGLOBAL mem = GlobalReAlloc(slot.hMem, (SIZE_T)n + 1, GMEM_MOVEABLE | GMEM_ZEROINIT);
            if (!mem) mem = slot.hMem; /* the old block is still valid */
            BYTE *data = (BYTE *)GlobalLock(mem);
            if (data && mem != slot.hMem) slot.hMem = mem;
            if (data) {
                SIZE_T newSize = (SIZE_T)n + 1;
                ok = GlobalSize(mem) >= newSize;
                if (ok && newSize > oldSize) ZeroMemory(data + oldSize, newSize - oldSize);
                slot.pData = data;
                *p = data;
            }
            break;
        }
    }
    if (!ok) {
        ReportNoMemory();
        return SW_ERROR;
    }
    return SW_OK;
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}
