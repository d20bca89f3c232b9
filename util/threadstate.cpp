/* State the library keeps for each thread on its own: the code-page
 * conversion buffer, the wait cursor's nesting, and (server build) where the
 * thread's numbered messages go instead of a box. The block is made on first
 * use and freed when the thread ends. */
#include "internal.h"
#include <stdlib.h>

static DWORD s_index = TLS_OUT_OF_INDEXES;

bool UtilThreadStateInit(void)
{
    if (s_index == TLS_OUT_OF_INDEXES) s_index = TlsAlloc();
    return s_index != TLS_OUT_OF_INDEXES;
}

UtilThreadSt *UtilThreadState(bool create)
{
    if (s_index == TLS_OUT_OF_INDEXES) return NULL;
    DWORD keep = GetLastError();
    UtilThreadSt *t = (UtilThreadSt *)TlsGetValue(s_index);
    if (!t && create) {
        t = (UtilThreadSt *)calloc(1, sizeof *t);
        if (t && !TlsSetValue(s_index, t)) {
            free(t);
            t = NULL;
        }
    }
    SetLastError(keep);
    return t;
}

void UtilThreadStateFree(void)
{
    if (s_index == TLS_OUT_OF_INDEXES) return;
    UtilThreadSt *t = (UtilThreadSt *)TlsGetValue(s_index);
    if (!t) return;
    TlsSetValue(s_index, NULL);
    free(t->pLangBuffer);
    free(t);
}

void UtilThreadStateRelease(void)
{
    UtilThreadStateFree();
    if (s_index != TLS_OUT_OF_INDEXES) TlsFree(s_index);
    s_index = TLS_OUT_OF_INDEXES;
}
