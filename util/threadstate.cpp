/* State the library keeps for each thread on its own: the code-page
 * conversion buffer, the wait cursor's nesting, and (server build) where the
 * thread's numbered messages go instead of a box. The block is made on first
 * use and kept in a fiber-local slot whose callback frees it when the thread
 * ends: the library takes no thread notifications, so that threads of a host
 * never wait for the loader on its account. */
#include "internal.h"
#include <stdlib.h>

static DWORD s_index = FLS_OUT_OF_INDEXES;

static void FreeBlock(UtilThreadSt *t)
{
    if (!t) return;
    free(t->pLangBuffer);
    free(t);
}

/* Called by the system for each thread's block when the thread ends and
 * when the slot is freed. */
static VOID WINAPI ThreadEnds(PVOID block)
{
    FreeBlock((UtilThreadSt *)block);
}

bool UtilThreadStateInit(void)
{
    if (s_index == FLS_OUT_OF_INDEXES) s_index = FlsAlloc(ThreadEnds);
    return s_index != FLS_OUT_OF_INDEXES;
}

UtilThreadSt *UtilThreadState(bool create)
{
    if (s_index == FLS_OUT_OF_INDEXES) return NULL;
    DWORD keep = GetLastError();
    UtilThreadSt *t = (UtilThreadSt *)FlsGetValue(s_index);
    if (!t && create) {
        t = (UtilThreadSt *)calloc(1, sizeof *t);
        if (t && !FlsSetValue(s_index, t)) {
            free(t);
            t = NULL;
        }
    }
    SetLastError(keep);
    return t;
}

/* Frees the calling thread's block. */
static void FreeOwnBlock(void)
{
    if (s_index == FLS_OUT_OF_INDEXES) return;
    UtilThreadSt *t = (UtilThreadSt *)FlsGetValue(s_index);
    if (!t) return;
    FlsSetValue(s_index, NULL);
    FreeBlock(t);
}

void UtilThreadStateRelease(void)
{
    FreeOwnBlock();
    /* The blocks of the threads still running go with the slot. */
    if (s_index != FLS_OUT_OF_INDEXES) FlsFree(s_index);
    s_index = FLS_OUT_OF_INDEXES;
}
