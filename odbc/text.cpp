/* Shift-JIS text: the library speaks UTF-16 with the driver manager, so that
 * every driver's text arrives the same way whatever it stores, and Shift-JIS
 * with its callers and in its files. */
#include "internal.h"
#include <string.h>

namespace {
struct LeadTableSt {
    bool lead[256];
    LeadTableSt()
    {
        for (int i = 0; i < 256; ++i) lead[i] = IsDBCSLeadByteEx(ODBC_CODE_PAGE, (BYTE)i) != FALSE;
    }
};
}

bool SjisLeadByte(unsigned char b)
{
    static const LeadTableSt table;
    return table.lead[b];
}

size_t SjisCutLength(const char *s, size_t len, size_t max)
{
    if (len <= max) {
        /* Whole text fits unless it ends in a lone lead byte, which is kept:
         * it is the caller's text as it was given. */
        return len;
    }
    size_t i = 0;
    while (i < len) {
        size_t step = (SjisLeadByte((unsigned char)s[i]) && i + 1 < len) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

size_t SjisCopy(char *dst, size_t size, const char *s)
{
    if (!size) return 0;
    size_t n = SjisCutLength(s, strlen(s), size - 1);
    memcpy(dst, s, n);
    dst[n] = '\0';
    return n;
}

std::wstring SjisToWide(const char *s, size_t len)
{
    std::wstring w;
    if (!len) return w;
    int n = MultiByteToWideChar(ODBC_CODE_PAGE, 0, s, (int)len, NULL, 0);
    if (n <= 0) return w;
    w.resize((size_t)n);
    MultiByteToWideChar(ODBC_CODE_PAGE, 0, s, (int)len, &w[0], n);
    return w;
}

std::string WideToSjis(const WCHAR *w, size_t len)
{
    std::string s;
    if (!len) return s;
    int n = WideCharToMultiByte(ODBC_CODE_PAGE, 0, w, (int)len, NULL, 0, NULL, NULL);
    if (n <= 0) return s;
    s.resize((size_t)n);
    WideCharToMultiByte(ODBC_CODE_PAGE, 0, w, (int)len, &s[0], n, NULL, NULL);
    return s;
}

size_t WideToSjisCut(const WCHAR *w, size_t n, char *out, size_t max, std::vector<char> &scratch)
{
    /* Most values are plain ASCII: copied without the code page. */
    size_t i = 0;
    size_t stop = n < max ? n : max;
    while (i < stop && w[i] < 0x80) {
        out[i] = (char)w[i];
        ++i;
    }
    if (i == n || i == max) return i;
    size_t rest = n - i;
    if (scratch.size() < rest * 2) scratch.resize(rest * 2);
    int m = WideCharToMultiByte(ODBC_CODE_PAGE, 0, w + i, (int)rest, scratch.data(), (int)(rest * 2), NULL, NULL);
    if (m <= 0) return i;
    size_t take = SjisCutLength(scratch.data(), (size_t)m, max - i);
    memcpy(out + i, scratch.data(), take);
    return i + take;
}

static bool SjisTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

std::string OdbcQuoteName(const char *name, size_t len)
{
    std::string q;
    q.reserve(len + 2);
    q += '"';
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = (unsigned char)name[i];
        if (SjisLeadByte(c)) {
            /* A lead byte without its second byte would take the next byte
             * with it on the way to the driver, a closing quote too: it is
             * written as '?'. */
            if (i + 1 < len && SjisTrailByte((unsigned char)name[i + 1])) {
                q += name[i++];
                q += name[i];
            } else {
                q += '?';
            }
            continue;
        }
        if (c == '"') q += '"';
        q += (char)c;
    }
    q += '"';
    return q;
}

std::string OdbcQuoteTableName(const char *name)
{
    /* A dot is never the second byte of a double-byte character. */
    const char *dot = strchr(name, '.');
    if (!dot) return OdbcQuoteName(name, strlen(name));
    return OdbcQuoteName(name, (size_t)(dot - name)) + "." + OdbcQuoteName(dot + 1, strlen(dot + 1));
}
