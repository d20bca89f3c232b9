// Value formatting: layouts, number bases, widths and date reading.
#include "engine.h"
#include "valuefmt.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "tqlib.h"

namespace {

// Reports whether c may open a number as its sign: '-', '+', the byte 0x5C or '#'. ZeroPadFnV and
// ZeroPadNulFnV keep such a character in front of the digits they add or strip.
bool IsSignChar(char c)
{
    return c == '-' || c == '+' || c == '\x5C' || c == '#';
}

// src as a string of its own, so that dst may be the same buffer.
std::string Source(const char *src)
{
    // A null src reads as empty text.
    return src ? std::string(src) : std::string();
}

// Writes text cut to n bytes at dst and zero-fills up to n.
void PutZeroFilled(char *dst, const std::string &text, int n)
{
    // dst must hold n + 1 bytes: text is cut to n bytes, and every byte after it, up to and
    // including dst[n], is zeroed, so the result is always terminated.
    size_t len = text.size() < (size_t)n ? text.size() : (size_t)n;
    memcpy(dst, text.data(), len);
    memset(dst + len, 0, (size_t)n - len + 1);
}

// Width in bytes of a blank at p: 1 for a half-width space, 2 for the
// full-width blank of the user-interface character set, else 0.
int BlankWidth(const char *p)
{
    if (p[0] == ' ')
        return 1;
    // The blank's low byte is compared with p[0] and its high byte with p[1]. The iskanji test
    // makes sure p[0] is a lead byte, so a half-width character is never read as half of a
    // full-width blank.
    WORD blank = QvGetConstWChar(0, 0);
    if (p[0] && p[1] && (BYTE)p[0] == (blank & 0xFF) && (BYTE)p[1] == (blank >> 8) && iskanji((BYTE)p[0]))
        return 2;
    return 0;
}

// Bytes of the character at p (2 for a lead byte with its trail byte).
int CharWidth(const char *p)
{
    return (iskanji((BYTE)p[0]) && p[1]) ? 2 : 1;
}

// Drops half-width spaces only, from both ends; text that is all spaces becomes empty.
std::string TrimHalfSpaces(const std::string &s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

} // namespace

// Writes n copies of c and a terminator, so dst needs n + 1 bytes; a negative n leaves dst
// untouched.
void FillCharFnV(char *dst, char c, int n)
{
    if (!dst || n < 0)
        return;
    memset(dst, c, (size_t)n);
    dst[n] = '\0';
}

void CopyNFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    // At most n bytes are copied. memmove allows src and dst to overlap, and the rest up to dst[n]
    // is zeroed.
    size_t len = src ? strnlen(src, (size_t)n) : 0;
    memmove(dst, src ? src : "", len);
    memset(dst + len, 0, (size_t)n - len + 1);
}

void ZeroPadFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    // Example with n = 5: " -12 " trims to "-12" (k = 3), and the sign stays in front of the two
    // zeros, giving "-0012". A text of n or more bytes keeps its first n.
    std::string t = TrimHalfSpaces(Source(src));
    int k = (int)t.size();
    std::string out;
    if (k >= n)
        out = t.substr(0, (size_t)n);
    else if (k > 0 && IsSignChar(t[0]))
        out = t.substr(0, 1) + std::string((size_t)(n - k), '0') + t.substr(1);
    else
        out = std::string((size_t)(n - k), '0') + t;
    PutZeroFilled(dst, out, n);
}

// Example with n = 4: " +007" keeps '+', skips the two zeros and gives "+7" followed by NULs. A
// run of zeros alone gives "0", and a blank or empty text gives all NULs.
void ZeroPadNulFnV(char *dst, const char *src, int n)
{
    if (!dst || n <= 0)
        return;
    std::string s = Source(src);
    size_t p = s.find_first_not_of(' ');
    if (p == std::string::npos) {
        memset(dst, 0, (size_t)n + 1);
        return;
    }
    std::string out;
    if (IsSignChar(s[p]))
        out += s[p++];
    // When the sign alone fills the width, no digits are added.
    if (n == (int)out.size()) {
        PutZeroFilled(dst, out, n);
        return;
    }
    while (p < s.size() && s[p] == '0')
        p++;
    std::string rest = p < s.size() ? s.substr(p) : std::string("0");
    size_t room = (size_t)n - out.size();
    out += rest.substr(0, room);
    PutZeroFilled(dst, out, n);
}

// Skips leading half-width and full-width blanks, then keeps the first n bytes of what remains,
// zero-filled.
void TrimLeftPadFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    std::string s = Source(src);
    size_t p = 0;
    while (p < s.size()) {
        int w = BlankWidth(s.c_str() + p);
        if (!w)
            break;
        p += (size_t)w;
    }
    PutZeroFilled(dst, s.substr(p), n);
}

void TrimRightFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    std::string s = Source(src);
    // Walk forward so that a trail byte is never taken for a blank.
    size_t end = 0, p = 0;
    while (p < s.size()) {
        int blank = BlankWidth(s.c_str() + p);
        int w = blank ? blank : CharWidth(s.c_str() + p);
        p += (size_t)w;
        if (!blank)
            end = p;
    }
    std::string rest = s.substr(0, end);
    // A text that is too long keeps its last n bytes, unlike TrimLeftPadFnV, which keeps the
    // first.
    if (rest.size() >= (size_t)n)
        rest = rest.substr(rest.size() - (size_t)n);
    PutZeroFilled(dst, rest, n);
}

void RightJustifyFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    // Pads on the left with spaces; a text that is too long keeps its first n bytes.
    std::string s = Source(src);
    if (s.size() >= (size_t)n)
        s = s.substr(0, (size_t)n);
    else
        s = std::string((size_t)n - s.size(), ' ') + s;
    PutZeroFilled(dst, s, n);
}

void LeftJustifyFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    // Pads on the right with spaces; a text that is too long keeps its last n bytes.
    std::string s = Source(src);
    if (s.size() >= (size_t)n)
        s = s.substr(s.size() - (size_t)n);
    else
        s += std::string((size_t)n - s.size(), ' ');
    PutZeroFilled(dst, s, n);
}

// First character of a locale text of the user's default locale.
static char LocaleCharFnC(LCTYPE type, char fallback)
{
    char text[8] = "";
    // GetLocaleInfoA counts the terminator, so a result of 0 (failure) or 1 (empty text) falls
    // back.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) <= 1)
        return fallback;
    return text[0];
}

void AddThousandSepFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    char sep = LocaleCharFnC(LOCALE_STHOUSAND, ',');
    char point = LocaleCharFnC(LOCALE_SDECIMAL, '.');
    std::string s = Source(src);
    size_t dot = s.find(point);
    // Only the part before the decimal point is grouped; with no point, the whole text is. When no
    // digits are left, dst is not written at all.
    std::string digits = TrimHalfSpaces(s.substr(0, dot));
    int k = (int)digits.size();
    if (k == 0)
        return;
    // w is the width of the grouped digits. Example: k = 7 gives w = 7 + 2 = 9, so "1234567" is
    // laid out as "1,234,567" in dst[0..8], and the fraction, from the point on, follows from
    // dst[9].
    int w = k + (k - 1) / 3;
    memset(dst, ' ', (size_t)n);
    dst[n] = '\0';
    if (dot != std::string::npos && w < n) {
        std::string fraction = s.substr(dot);
        PutZeroFilled(dst + w, fraction, n - w);
    }
    // From the right: a separator in front of every third character, never
    // in front of the first.
    int pos = w - 1;
    for (int i = 0; i < k; i++, pos--) {
        if (i > 0 && i % 3 == 0) {
            // Positions at or past n are skipped, so a grouped number wider than n loses its
            // leftmost characters.
            if (pos < n)
                dst[pos] = sep;
            pos--;
        }
        if (pos < n)
            dst[pos] = digits[(size_t)(k - 1 - i)];
    }
}

void DelThousandSepFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    // Leading spaces are skipped, every separator character is dropped, and output stops at n
    // bytes. A text that is all spaces gives an empty result, because npos is never below the
    // size.
    char sep = LocaleCharFnC(LOCALE_STHOUSAND, ',');
    std::string s = Source(src), out;
    size_t p = s.find_first_not_of(' ');
    for (; p < s.size() && out.size() < (size_t)n; p++)
        if (s[p] != sep)
            out += s[p];
    PutZeroFilled(dst, out, n);
}

char *DblToHexFnPCH(double x, char *buf, int size)
{
    if (!buf || size <= 0)
        return buf;
    buf[0] = '\0';
    // Infinite, NaN and negative inputs give an empty text, and so does a result too long for size
    // (digits plus terminator). Example: 255 gives fmod 15 ('F'), then (255 - 15) / 16 = 15 ('F'),
    // then 0, so the result reads "FF".
    if (!isfinite(x))
        return buf;
    x = qvfloor(x);
    if (x < 0)
        return buf;
    // floor(x) is a whole number: the remainder by 16 and the division by
    // 16 are exact, so the digits come out exactly, least significant first.
    std::string digits;
    do {
        int d = (int)fmod(x, 16.0);
        digits += "0123456789ABCDEF"[d];
        x = (x - d) / 16.0;
    } while (x >= 1.0);
    if (digits.size() + 1 > (size_t)size)
        return buf;
    for (size_t i = 0; i < digits.size(); i++)
        buf[i] = digits[digits.size() - 1 - i];
    buf[digits.size()] = '\0';
    return buf;
}

double HexToDblFnD(const char *text)
{
    double v = 0;
    // Reading stops at the first character that is not a hex digit, so null, empty or non-hex text
    // gives 0.
    for (const char *p = text ? text : ""; *p; p++) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else
            break;
        v = v * 16 + d;
    }
    return v;
}

char *ToBase36FnPCH(uint32_t v, char *buf, int size)
{
    if (!buf || size <= 0)
        return buf;
    // A uint32_t has at most 7 base-36 digits, since 36^7 exceeds 2^32, so eight places are
    // enough. Example: 35 gives "Z" and 36 gives "10".
    char digits[8];
    int len = 0;
    do {
        digits[len++] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
        v /= 36;
    } while (v);
    if (len + 1 > size) {
        buf[0] = '\0';
        return buf;
    }
    for (int i = 0; i < len; i++)
        buf[i] = digits[len - 1 - i];
    buf[len] = '\0';
    return buf;
}

uint32_t FromBase36FnI(const char *text)
{
    uint32_t v = 0;
    for (const char *p = text ? text : ""; *p; p++) {
        uint32_t d;
        if (*p >= '0' && *p <= '9')
            d = (uint32_t)(*p - '0');
        else if (*p >= 'A' && *p <= 'Z')
            d = (uint32_t)(*p - 'A' + 10);
        else if (*p >= 'a' && *p <= 'z')
            d = (uint32_t)(*p - 'a' + 10);
        else
            break;
        // Upper and lower case read alike. Overflow wraps modulo 2^32, because the arithmetic is
        // unsigned.
        v = v * 36u + d;
    }
    return v;
}

void ToHalfWidthFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    std::string s = Source(src), out;
    for (size_t p = 0; p < s.size();) {
        if (CharWidth(s.c_str() + p) == 2) {
            // The two bytes are passed as one word, lead byte high. A result that fits one byte
            // replaces the pair; otherwise the original pair is kept. A character that would not
            // fit within n bytes ends the text whole instead of being split.
            WORD half = zentohan((WORD)((BYTE)s[p] << 8 | (BYTE)s[p + 1]));
            std::string c = half <= 0xFF ? std::string(1, (char)half) : s.substr(p, 2);
            if (out.size() + c.size() > (size_t)n)
                break;
            out += c;
            p += 2;
        } else {
            if (out.size() + 1 > (size_t)n)
                break;
            out += s[p++];
        }
    }
    PutZeroFilled(dst, out, n);
}

void ToFullWidthFnV(char *dst, const char *src, int n)
{
    if (!dst || n < 0)
        return;
    std::string s = Source(src), out;
    for (size_t p = 0; p < s.size();) {
        std::string c;
        if (CharWidth(s.c_str() + p) == 2) {
            c = s.substr(p, 2);
            p += 2;
        } else {
            // A result above 0xFF is written high byte first; otherwise the byte stays as it was.
            // The remainder is padded with spaces, not with the NULs the other layouts use.
            WORD full = hantozen((BYTE)s[p]);
            c = full > 0xFF ? std::string{(char)(full >> 8), (char)(full & 0xFF)} : s.substr(p, 1);
            p++;
        }
        if (out.size() + c.size() > (size_t)n)
            break;
        out += c;
    }
    memcpy(dst, out.data(), out.size());
    memset(dst + out.size(), ' ', (size_t)n - out.size());
    dst[n] = '\0';
}

BOOL IsLeapYearFnBL(int year)
{
    // Example: 1900 is not a leap year (divisible by 100, not by 400), but 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

BOOL IsValidDateFnBL(const DateTimeSt *date)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Only years 1970 to 2037 are accepted. The day is then checked against the month's length,
    // with February given 29 days in leap years.
    if (!date || date->wYear < 1970 || date->wYear > 2037 || date->wMonth < 1 || date->wMonth > 12)
        return FALSE;
    int days = kDays[date->wMonth - 1] + (date->wMonth == 2 && IsLeapYearFnBL(date->wYear) ? 1 : 0);
    return date->wDay >= 1 && date->wDay <= days;
}

// A field of a date as a decimal number: leading blanks and a sign allowed,
// reading stops at the first other character.
static int FieldValueFnI(const std::string &field)
{
    return atoi(field.c_str());
}

static bool AssignDateFnB(DateTimeSt *date, int order, int a, int b, int c)
{
    switch (order) {
    case DATE_ORDER_YMD: date->wYear = (uint16_t)a; date->wMonth = (uint16_t)b; date->wDay = (uint16_t)c; return true;
    case DATE_ORDER_MDY: date->wMonth = (uint16_t)a; date->wDay = (uint16_t)b; date->wYear = (uint16_t)c; return true;
    case DATE_ORDER_DMY: date->wDay = (uint16_t)a; date->wMonth = (uint16_t)b; date->wYear = (uint16_t)c; return true;
    default: return false;
    }
}

int16_t ParseSeparatedDateFnSW(DateTimeSt *date, const char *text, int order, int sepKind)
{
    static const char kSeparators[] = {'/', '-', '.', ' '};
    if (!date || !text || sepKind < DATE_SEP_SLASH || sepKind > DATE_SEP_SPACE)
        return -1;
    // The separator is taken from kSeparators at index sepKind - 1.
    char sep = kSeparators[sepKind - 1];
    std::string s = text;
    std::string fields[3];
    size_t p = 0;
    // The first two fields each end at a separator, and runs of separators before them are
    // skipped; the third field is all that remains. Example: "12.3.45" with '.' gives "12", "3"
    // and "45". A field of 100 or more bytes gives -1.
    for (int f = 0; f < 2; f++) {
        while (p < s.size() && s[p] == sep)   // an empty field does not count
            p++;
        size_t end = s.find(sep, p);
        if (end == std::string::npos || end - p >= 100)
            return -1;
        fields[f] = s.substr(p, end - p);
        p = end + 1;
    }
    fields[2] = s.substr(p);
    if (fields[2].size() >= 100)
        return -1;
    // The fields go into a copy, so an unknown order (-2) leaves *date unchanged.
    DateTimeSt read = *date;
    if (!AssignDateFnB(&read, order, FieldValueFnI(fields[0]), FieldValueFnI(fields[1]), FieldValueFnI(fields[2])))
        return -2;
    *date = read;
    return 0;
}

// Shift-JIS kanji numerals 0 to 9 and ten, and the date marks.
static const char *const kKanjiDigits[10] = {
    "\x81\x5A", "\x88\xEA", "\x93\xF1", "\x8E\x4F", "\x8E\x6C",
    "\x8C\xDC", "\x98\x5A", "\x8E\xB5", "\x94\xAA", "\x8B\xE3",
};
static const char kKanjiTen[] = "\x8F\x5C";
static const char kMarkYear[] = "\x94\x4E", kMarkMonth[] = "\x8C\x8E", kMarkDay[] = "\x93\xFA";

int KanjiToDigitsFnI(const char *text, char *out)
{
    if (!out)
        return 0;
    std::string s = Source(text), r;
    int found = 0;
    for (size_t p = 0; p < s.size();) {
        int digit = -1;
        // Each two-byte numeral in kKanjiDigits becomes its digit, and other bytes are copied one
        // by one. The output is never longer than the input, so out needs only the input's length
        // plus one byte. The result is 1 when any numeral or kKanjiTen was found.
        for (int d = 0; d < 10 && p + 1 < s.size(); d++)
            if (s.compare(p, 2, kKanjiDigits[d]) == 0)
                digit = d;
        bool ten = p + 1 < s.size() && s.compare(p, 2, kKanjiTen) == 0;
        if (digit >= 0) {
            r += (char)('0' + digit);
        } else if (ten) {
            // kKanjiTen becomes "1" when it comes first and more text follows, "10" when it stands
            // alone, "0" when it ends the text after a digit, and nothing between two digits. So
            // digit-ten gives "d0", ten-digit gives "1d", and digit-ten-digit gives "de".
            bool more = p + 2 < s.size();
            if (p == 0)
                r += more ? "1" : "10";
            else if (!more)
                r += '0';
        } else {
            r += s[p++];
            continue;
        }
        found = 1;
        p += 2;
    }
    memcpy(out, r.c_str(), r.size() + 1);
    return found;
}

int16_t CheckKanjiGapsFnSW(int p1, int p2, int p3)
{
    // Each mark must begin at least 3 bytes after the one before it. Marks are 2 bytes wide, so
    // every field between marks keeps at least one byte, and the marks must come in year, month,
    // day order.
    return (p2 - p1 >= 3 && p3 - p2 >= 3) ? 0 : -1;
}

// First position of a two-byte mark, by bytes; -1 when missing.
static int FindMarkFnI(const std::string &s, const char *mark)
{
    size_t p = s.find(mark);
    return p == std::string::npos ? -1 : (int)p;
}

int16_t ParseKanjiDateFnSW(DateTimeSt *date, const char *text, int kanji)
{
    if (!date || !text)
        return -1;
    std::string s = text;
    int p1 = FindMarkFnI(s, kMarkYear), p2 = FindMarkFnI(s, kMarkMonth), p3 = FindMarkFnI(s, kMarkDay);
    if (p1 < 0 || p2 < 0 || p3 < 0 || CheckKanjiGapsFnSW(p1, p2, p3) != 0)
        return -1;
    // The year is all text before the year mark, and the month and day lie between the marks; text
    // after the day mark is ignored. The values are stored without any range check.
    std::string parts[3] = {s.substr(0, (size_t)p1), s.substr((size_t)p1 + 2, (size_t)(p2 - p1 - 2)),
                            s.substr((size_t)p2 + 2, (size_t)(p3 - p2 - 2))};
    int values[3];
    for (int i = 0; i < 3; i++) {
        if (kanji) {
            std::string digits(parts[i].size() + 1, '\0');
            KanjiToDigitsFnI(parts[i].c_str(), &digits[0]);
            parts[i] = digits.c_str();
        }
        values[i] = FieldValueFnI(parts[i]);
    }
    date->wYear = (uint16_t)values[0];
    date->wMonth = (uint16_t)values[1];
    date->wDay = (uint16_t)values[2];
    return 0;
}

int16_t ParseDateFnSW(DateTimeSt *date, const char *text, int order, int sepKind, int yearForm, int kanji)
{
    if (!date || !text)
        return -1;
    DateTimeSt read = *date;
    if (sepKind == DATE_SEP_NONE) {
        std::string s = text;
        // Without separators, only 6 or 8 characters are accepted. YMD takes a 2- or 4-digit year,
        // then month and day. The other orders take two 2-digit fields and then the rest as the
        // year.
        if (s.size() != 6 && s.size() != 8)
            return -1;
        bool longYear = s.size() == 8;
        int a, b, c;
        if (order == DATE_ORDER_YMD) {
            size_t y = longYear ? 4 : 2;
            a = atoi(s.substr(0, y).c_str());
            b = atoi(s.substr(y, 2).c_str());
            c = atoi(s.substr(y + 2, 2).c_str());
        } else {
            a = atoi(s.substr(0, 2).c_str());
            b = atoi(s.substr(2, 2).c_str());
            c = atoi(s.substr(4).c_str());
        }
        if (!AssignDateFnB(&read, order, a, b, c))
            return -3;
    } else if (sepKind >= DATE_SEP_SLASH && sepKind <= DATE_SEP_SPACE) {
        // Any failure of the separated reading, including an unknown order, is reported here as
        // -1.
        if (ParseSeparatedDateFnSW(&read, text, order, sepKind) != 0)
            return -1;
    } else if (sepKind == DATE_SEP_KANJI) {
        if (ParseKanjiDateFnSW(&read, text, kanji) != 0)
            return -1;
    } else {
        return -3;
    }
    // Read as signed, so a year stored above 32767 becomes negative. Western: 0 to 69 become 2000
    // to 2069, 70 to 99 become 1970 to 1999, and other years stay as read. Any other year form
    // always adds 1988, so 5 becomes 1993.
    int year = (int16_t)read.wYear;
    if (yearForm == DATE_YEAR_WESTERN) {
        if (year < 70)
            year += 2000;
        else if (year <= 99)
            year += 1900;
    } else {
        year += 1988;
    }
    read.wYear = (uint16_t)year;
    // The weekday and time fields are always cleared, whatever *date held before.
    read.wWeekday = read.wHour = read.wMinute = read.wSecond = 0;
    *date = read;
    return 0;
}
