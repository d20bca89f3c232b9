/* Text helpers of the labeller build: character lengths, fixed-width fields
 * cut out of separated texts, and padding. */
#include "internal.h"
#include <string.h>

TQLIB_API int WINAPI getwordlength(const char *text, int pos, UINT charset)
try {
    if (!text || pos < 0) return 0;
    BYTE b = (BYTE)text[pos];
    if (b == 0) return 0;
    return (iskanjiex(b, charset) && text[pos + 1] != '\0') ? 2 : 1;
} catch (...) {
    return ExportFailed<int>(0);
}

/* Length of at most max bytes of text that does not end inside a
 * double-byte character of the interface's character set. */
static int CutOnCharacter(const char *text, int len, int max)
{
    int i = 0;
    while (i < len) {
        int step = (iskanji((BYTE)text[i]) && i + 1 < len) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

TQLIB_API int WINAPI SeparateString(const char *text, int separator, int field, char *out, int width, int pad)
try {
    if (!out) return -1;
    if (width < 0) width = 0;
    const char *start = NULL;
    int len = 0;
    if (text && field >= 1) {
        const char *p = text;
        for (int k = 1; k < field && p; k++) {
            p = strchr(p, (char)separator);
            if (p) p++;
        }
        if (p) {
            const char *end = strchr(p, (char)separator);
            start = p;
            len = end ? (int)(end - p) : (int)strlen(p);
        }
    }
    if (!start) {
        memset(out, (char)pad, (size_t)width);
        out[width] = '\0';
        return -1;
    }
    if (width == 0) {
        memcpy(out, start, (size_t)len);
        out[len] = '\0';
        return len;
    }
    int keep = len <= width ? len : CutOnCharacter(start, len, width);
    int fill = width - keep;
    memset(out, (char)pad, (size_t)fill);
    memcpy(out + fill, start, (size_t)keep);
    out[width] = '\0';
    return len;
} catch (...) {
    return ExportFailed<int>(-1);
}

TQLIB_API void WINAPI StrPadFnV(char *buf, int width, int pad, int right)
try {
    if (!buf || width <= 0) return;
    int len = (int)strlen(buf);
    if (len >= width) return;
    int fill = width - len;
    if (right) {
        memset(buf + len, (char)pad, (size_t)fill);
    } else {
        /* Zeros go after the sign, so that the number keeps its value. */
        int sign = (pad == '0' && (buf[0] == '-' || buf[0] == '+')) ? 1 : 0;
        memmove(buf + sign + fill, buf + sign, (size_t)(len - sign));
        memset(buf + sign, (char)pad, (size_t)fill);
    }
    buf[width] = '\0';
} catch (...) {
    ExportFailed();
}
