/* In-place text helpers of the server build. */
#include "langint.h"
#include <string.h>

TQLIB_API void WINAPI strshift(char *text, short len, short shift)
try {
    if (!text || len == 0 || shift == 0) return;
    /* Only the text itself is moved: bytes past its end are never read. */
    size_t have = strlen(text);
    size_t n = len < 0 ? have : (size_t)len;
    if (n > have) n = have;
    if (shift > 0) {
        size_t by = (size_t)shift;
        memmove(text + by, text, n);
        memset(text, ' ', by);
        text[n + by] = '\0';
    } else {
        size_t drop = (size_t)(-(int)shift);
        if (drop >= n) {
            text[0] = '\0';
            return;
        }
        memmove(text, text + drop, n - drop);
        text[n - drop] = '\0';
    }
} catch (...) {
    ExportFailed();
}

TQLIB_API char *WINAPI strreplace(char *text, const char *find, const char *repl)
try {
    /* An empty pattern would match everywhere without end. */
    if (!text || !find || !*find || !repl) return NULL;
    size_t findLen = strlen(find), replLen = strlen(repl);
    char *p = text;
    while ((p = strstr(p, find)) != NULL) {
        size_t tail = strlen(p + findLen);
        memmove(p + replLen, p + findLen, tail + 1);
        memcpy(p, repl, replLen);
        p += replLen;
    }
    return NULL;
} catch (...) {
    return ExportFailed<char *>(NULL);
}
