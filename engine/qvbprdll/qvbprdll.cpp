// Returned data from the labeller settings file, and the status mode.
#include "qvbprdll.h"
#include "exportboundary.h"
#include <string.h>
#include "tqlib.h"

static volatile LONG g_StatusMode;

QVBPRDLL_API int WINAPI QvGetReturnData(const char *key, char *out)
try {
    if (!out) return 0;
    out[0] = '\0';
    if (!key) return 0;
    char name[QVBPR_KEY_MAX];
    size_t n = strnlen(key, sizeof name - 1);
    memcpy(name, key, n);
    name[n] = '\0';
    if (!name[0]) return 0;
    char value[QVBPR_VALUE_MAX + 2];
    GetPrivateProfileStringA(QVBPR_SECTION, name, "", value, sizeof value, ZOLGetIniFileName());
    // Cut on a character boundary: no lone lead byte ends the value.
    size_t len = 0, end = strlen(value);
    while (len < end) {
        size_t w = (iskanji((BYTE)value[len]) && value[len + 1]) ? 2 : 1;
        if (len + w > QVBPR_VALUE_MAX - 1) break;
        len += w;
    }
    memcpy(out, value, len);
    out[len] = '\0';
    return (int)len;
} catch (...) {
    return ExportFailed<int>(0);
}

QVBPRDLL_API void WINAPI SetHstStatusModeFnV(int mode)
try {
    InterlockedExchange(&g_StatusMode, mode);
} catch (...) {
    ExportFailed();
}
