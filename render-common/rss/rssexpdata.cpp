// The data characters of the expanded form: the element string as a
// stream of bits (linkage flag, encodation method, the compressed fields
// of the method, general-purpose compaction of what the method leaves),
// cut into 12-bit characters.
#include "rsssymbol.h"
#include <string.h>

namespace rss {
namespace {

const int kMaxDataChars = 21;  // with the check character, 22 characters

class Bits {
public:
    void Put(int value, int count)
    {
        for (int i = count - 1; i >= 0; i--) bits_.push_back((value >> i) & 1);
    }
    size_t Size() const { return bits_.size(); }
    int Value(size_t at, int count) const
    {
        int v = 0;
        for (int i = 0; i < count; i++) v = v * 2 + bits_[at + i];
        return v;
    }
    void Set(size_t at, int bit) { bits_[at] = (uint8_t)bit; }

private:
    std::vector<uint8_t> bits_;
};

const char kGs = '\x1d';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(const std::string &s, size_t at, size_t count)
{
    if (at + count > s.size()) return false;
    for (size_t i = at; i < at + count; i++)
        if (!IsDigit(s[i])) return false;
    return true;
}

int Number(const std::string &s, size_t at, size_t count)
{
    int v = 0;
    for (size_t i = at; i < at + count; i++) v = v * 10 + (s[i] - '0');
    return v;
}

bool AlphaNumericSet(char c)
{
    return IsDigit(c) || c == kGs || (c >= 'A' && c <= 'Z') || strchr("*,-./", c);
}

const char kIsoSpecials[] = "!\"%&'()*+,-./:;<=>?_ ";

bool IsoSet(char c)
{
    return AlphaNumericSet(c) || (c >= 'a' && c <= 'z') || (c && strchr(kIsoSpecials, c));
}

bool NumericSet(char c) { return IsDigit(c) || c == kGs; }

// How many of the characters from i on belong to a set, counted up to
// `limit`; *toEnd tells whether they end the data.
size_t RunAhead(const std::string &s, size_t i, bool (*set)(char), size_t limit, bool *toEnd)
{
    size_t n = 0;
    while (i + n < s.size() && n < limit && set(s[i + n])) n++;
    *toEnd = i + n == s.size();
    return n;
}

enum Mode { NUMERIC, ALPHA, ISO };

// General-purpose compaction of s, starting in numeric mode; the mode it
// ends in is left in *mode. A single digit left at the end in numeric mode
// is not written but returned in *lastDigit (else 0).
bool Compact(const std::string &s, Bits *bits, Mode *mode, char *lastDigit)
{
    size_t i = 0;
    *mode = NUMERIC;
    *lastDigit = 0;
    while (i < s.size()) {
        char c = s[i];
        if (*mode == NUMERIC) {
            bool pair = i + 1 < s.size() && NumericSet(c) && NumericSet(s[i + 1]) && !(c == kGs && s[i + 1] == kGs);
            if (pair) {
                int a = c == kGs ? 10 : c - '0', b = s[i + 1] == kGs ? 10 : s[i + 1] - '0';
                bits->Put(11 * a + b + 8, 7);
                i += 2;
                continue;
            }
            if (IsDigit(c) && i + 1 == s.size()) {
                *lastDigit = c;  // its form depends on the symbol's size
                return true;
            }
            bits->Put(0, 4);  // to alphanumeric
            *mode = ALPHA;
            continue;
        }
        if (c == kGs) {
            bits->Put(15, 5);
            *mode = NUMERIC;  // a GS ends either mode
            i++;
            continue;
        }
        // Alphanumeric mode turns numeric before six digits (GS counted as
        // one) or four or more that end the data. ISO/IEC 646 mode turns
        // alphanumeric before ten characters of that set or five or more
        // that end the data, but numeric instead where four digits come
        // first; it turns numeric without that before four or more digits
        // that end the data.
        bool digitsEnd, alphaEnd;
        size_t digits = RunAhead(s, i, NumericSet, 10, &digitsEnd);
        if (*mode == ALPHA) {
            if (digits >= 6 || (digits >= 4 && digitsEnd)) {
                bits->Put(0, 3);
                *mode = NUMERIC;
                continue;
            }
        } else {
            size_t alpha = RunAhead(s, i, AlphaNumericSet, 10, &alphaEnd);
            bool alphaPays = alpha >= 10 || (alpha >= 5 && alphaEnd);
            if (digits >= 4 && (alphaPays || digitsEnd)) {
                bits->Put(0, 3);
                *mode = NUMERIC;
                continue;
            }
            if (alphaPays) {
                bits->Put(4, 5);
                *mode = ALPHA;
                continue;
            }
        }
        if (IsDigit(c)) {
            bits->Put(c - '0' + 5, 5);
        } else if (*mode == ALPHA && AlphaNumericSet(c)) {
            if (c >= 'A' && c <= 'Z') bits->Put(c - 'A' + 32, 6);
            else bits->Put(58 + (int)(strchr("*,-./", c) - "*,-./"), 6);
        } else if (*mode == ALPHA) {
            if (!IsoSet(c)) return false;
            bits->Put(4, 5);  // to ISO/IEC 646
            *mode = ISO;
            continue;
        } else if (c >= 'A' && c <= 'Z') {
            bits->Put(c - 'A' + 64, 7);
        } else if (c >= 'a' && c <= 'z') {
            bits->Put(c - 'a' + 90, 7);
        } else if (c && strchr(kIsoSpecials, c)) {
            bits->Put(232 + (int)(strchr(kIsoSpecials, c) - kIsoSpecials), 8);
        } else {
            return false;
        }
        i++;
    }
    return true;
}

// The twelve digits after the indicator digit of an item number, in
// groups of three of 10 bits each; the check digit is left out.
void PutItemNumber(const std::string &gtin, Bits *bits)
{
    for (size_t at = 1; at < 13; at += 3) bits->Put(Number(gtin, at, 3), 10);
}

// The date of a date identifier (YYMMDD, day 00 meaning none) in 16 bits;
// -1 when the month or day is not one.
int PackedDate(const std::string &s, size_t at)
{
    int yy = Number(s, at, 2), mm = Number(s, at + 2, 2), dd = Number(s, at + 4, 2);
    if (mm < 1 || mm > 12 || dd > 31) return -1;
    return yy * 384 + (mm - 1) * 32 + dd;
}

bool IsDateIdentifier(const std::string &s, size_t at)
{
    return s[at] == '1' && (s[at + 1] == '1' || s[at + 1] == '3' || s[at + 1] == '5' || s[at + 1] == '7');
}

// The bits of the method and its compressed fields; what remains for
// general-purpose compaction is left in *rest. Returns the position of
// the two bits of the symbol's size, 0 for a method of fixed size, -1 for
// an item number whose check digit is wrong.
int PutMethod(const std::string &data, Bits *bits, std::string *rest)
{
    bits->Put(0, 1);  // linkage flag: no composite part
    if (data.size() < 2 || data.compare(0, 2, "01") != 0) {
        bits->Put(0, 2);  // 00: general purpose
        bits->Put(0, 2);
        *rest = data;
        return 3;
    }
    // An item number: 14 digits, its check digit right.
    if (!AllDigits(data, 2, 14)) return -1;
    std::string gtin = data.substr(2, 14);
    int sum = 0;
    for (int i = 0; i < 13; i++) sum += (gtin[i] - '0') * (i % 2 ? 1 : 3);
    if ((10 - sum % 10) % 10 != gtin[13] - '0') return -1;
    std::string after = data.substr(16);

    if (gtin[0] == '9' && after.size() >= 10 && AllDigits(after, 0, 10)) {
        bool kilograms = after.compare(0, 3, "310") == 0, pounds = after.compare(0, 3, "320") == 0;
        int weight = Number(after, 4, 6);
        bool dated = after.size() == 18 && AllDigits(after, 10, 8) && IsDateIdentifier(after, 10) &&
                     PackedDate(after, 12) >= 0;
        bool weightAlone = after.size() == 10 && !(after.compare(0, 4, "3103") == 0 && weight <= 32767) &&
                           !(after.compare(0, 4, "3202") == 0 && weight <= 9999) &&
                           !(after.compare(0, 4, "3203") == 0 && weight <= 22767);
        if ((kilograms || pounds) && weight < 100000 && (dated || weightAlone)) {
            // A net weight below 100000 with a date after it, or alone
            // where the 15-bit weights below cannot hold it: the method's
            // date identifier is then 11, its date 38400 (none).
            int which = dated ? (after[11] - '1') / 2 : 0;  // 11, 13, 15 or 17
            bits->Put(0x38 + which * 2 + pounds, 7);  // 0111 000 to 0111 111
            PutItemNumber(gtin, bits);
            bits->Put((after[3] - '0') * 100000 + weight, 20);
            bits->Put(dated ? PackedDate(after, 12) : 38400, 16);
            return 0;
        }
        if (after.size() == 10 && after.compare(0, 4, "3103") == 0 && weight <= 32767) {
            bits->Put(4, 4);  // 0100: kilograms to three decimals
            PutItemNumber(gtin, bits);
            bits->Put(weight, 15);
            return 0;
        }
        if (after.size() == 10 && ((after.compare(0, 4, "3202") == 0 && weight <= 9999) ||
                                   (after.compare(0, 4, "3203") == 0 && weight <= 22767))) {
            bits->Put(5, 4);  // 0101: pounds to two or three decimals
            PutItemNumber(gtin, bits);
            bits->Put(after[3] == '2' ? weight : weight + 10000, 15);
            return 0;
        }
    }
    if (gtin[0] == '9' && after.size() >= 5 && after.compare(0, 2, "39") == 0 && (after[2] == '2' || after[2] == '3') &&
        after[3] >= '0' && after[3] <= '3') {
        // An amount: the last digit of its identifier, for an amount in a
        // stated currency the currency's three digits, then the digits of
        // the amount by general-purpose compaction.
        bool currency = after[2] == '3';
        size_t digits = currency ? 7 : 4;
        size_t end = after.find(kGs);
        if (end == std::string::npos) end = after.size();
        if (end > digits && AllDigits(after, 4, end - 4)) {
            bits->Put(currency ? 13 : 12, 5);  // 01100 / 01101
            int size = (int)bits->Size();
            bits->Put(0, 2);
            PutItemNumber(gtin, bits);
            bits->Put(after[3] - '0', 2);
            if (currency) bits->Put(Number(after, 4, 3), 10);
            *rest = after.substr(digits);
            return size;
        }
    }
    bits->Put(1, 1);  // 1: an item number, then general purpose
    bits->Put(0, 2);
    bits->Put(gtin[0] - '0', 4);
    PutItemNumber(gtin, bits);
    *rest = after;
    return 2;
}

}  // namespace

int ExpandedCharacters(const std::string &data, int segmentsPerRow, std::vector<int> *values)
{
    values->clear();
    if (data.empty()) return RSS_BAD_DATA;
    for (char c : data)
        if (!IsoSet(c)) return RSS_BAD_DATA;

    Bits bits;
    std::string rest;
    int sizeField = PutMethod(data, &bits, &rest);
    if (sizeField < 0) return RSS_BAD_DATA;
    Mode mode = NUMERIC;
    char lastDigit;
    if (!Compact(rest, &bits, &mode, &lastDigit)) return RSS_BAD_DATA;
    // A last single digit takes four bits (the digit plus one) where they
    // end the symbol's last character, else seven (the digit and a GS).
    size_t needed = bits.Size();
    if (lastDigit) {
        size_t left = (12 - needed % 12) % 12;
        needed += left >= 4 && left <= 6 ? 4 : 7;
    }
    size_t chars = (needed + 11) / 12;
    if (chars < 3) chars = 3;
    // A stacked symbol's last row holds at least two characters.
    if (segmentsPerRow && (int)chars + 1 > segmentsPerRow && ((int)chars + 1) % segmentsPerRow == 1) chars++;
    if ((int)chars > kMaxDataChars) return RSS_OUT_OF_RANGE;
    size_t total = chars * 12;
    if (lastDigit) {
        if (total - bits.Size() <= 6) bits.Put(lastDigit - '0' + 1, 4);
        else bits.Put(11 * (lastDigit - '0') + 10 + 8, 7);
    }
    // Padding: a latch to alphanumeric from numeric mode, then latches to
    // ISO/IEC 646 and back, all cut at the end.
    if (mode == NUMERIC) bits.Put(0, total - bits.Size() < 4 ? (int)(total - bits.Size()) : 4);
    while (bits.Size() < total) {
        size_t left = total - bits.Size();
        if (left >= 5) bits.Put(4, 5);
        else bits.Put(4 >> (5 - left), (int)left);
    }
    int symbolChars = (int)chars + 1;
    if (sizeField > 0) {
        bits.Set(sizeField, symbolChars % 2);
        bits.Set(sizeField + 1, symbolChars > 14);
    }
    for (size_t c = 0; c < chars; c++) values->push_back(bits.Value(c * 12, 12));
    return RSS_OK;
}

}  // namespace rss
