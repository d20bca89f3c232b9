// Data compaction of PDF417: text compaction with its four sub-modes,
// numeric compaction in groups of 44 digits, byte compaction in groups of
// six bytes; and the error-correction codewords over GF(929).
#include "pdf417kit_internal.h"

#include <string.h>

namespace {

// Codewords that switch compaction mode; 924 replaces 901 when a byte run's length is a multiple
// of six.
enum { LATCH_TEXT = 900, LATCH_BYTE = 901, LATCH_NUMERIC = 902, LATCH_BYTE6 = 924 };
enum { SUB_ALPHA, SUB_LOWER, SUB_MIXED, SUB_PUNCT };
// Switch values mean something only in the sub-mode they are written from: 27 latches to lower
// from alpha or mixed but shifts to alpha from lower; 28 latches to mixed from alpha or lower and
// back to alpha from mixed; 25 latches to punctuation from mixed only; 29 shifts to punctuation,
// or latches from punctuation back to alpha.
enum { V_LL = 27, V_ML = 28, V_PS = 29, V_AS = 27, V_AL = 28, V_PL = 25, V_PUNCT_AL = 29 };

// Value of a character in a text sub-mode, or -1.
int SubValue(int sub, uint8_t c)
{
    static const char kMixed[] = "0123456789&\r\t,:#-.$/+%*=^";
    static const char kPunct[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
    switch (sub) {
    case SUB_ALPHA:
        if (c >= 'A' && c <= 'Z') return c - 'A';
        return c == ' ' ? 26 : -1;
    case SUB_LOWER:
        if (c >= 'a' && c <= 'z') return c - 'a';
        return c == ' ' ? 26 : -1;
    case SUB_MIXED:
        if (c == ' ') return 26;
        // Without this, strchr would match 0 against the table's terminator and give it a value.
        if (c == 0) return -1;
        if (const char *p = strchr(kMixed, c)) return (int)(p - kMixed);
        return -1;
    default:
        if (c == 0) return -1;
        if (const char *p = strchr(kPunct, c)) return (int)(p - kPunct);
        return -1;
    }
}

// A byte text compaction can hold is one with a value in any of the four sub-modes.
bool TextChar(uint8_t c)
{
    for (int s = SUB_ALPHA; s <= SUB_PUNCT; s++)
        if (SubValue(s, c) >= 0) return true;
    return false;
}

bool Digit(uint8_t c) { return c >= '0' && c <= '9'; }

// Text compaction of a run, beginning in the alpha sub-mode.
void CompactText(const uint8_t *s, int n, std::vector<int> *out)
{
    std::vector<int> v;
    int sub = SUB_ALPHA;
    for (int i = 0; i < n; i++) {
        uint8_t c = s[i];
        if (SubValue(sub, c) >= 0) {
            v.push_back(SubValue(sub, c));
            continue;
        }
        bool nextSame = i + 1 < n;
        if (SubValue(SUB_ALPHA, c) >= 0) {
            // From lower, an uppercase letter takes a one-character alpha shift unless the next
            // character is also uppercase; "aBc" writes 27, 0, 27, 1, 2 and stays in lower.
            if (sub == SUB_LOWER && !(nextSame && SubValue(SUB_ALPHA, s[i + 1]) >= 0 &&
                                      SubValue(SUB_LOWER, s[i + 1]) < 0)) {
                v.push_back(V_AS);
            } else {
                // Lower has no alpha latch, so it goes through mixed (28, 28); mixed latches with
                // 28, punctuation with 29.
                if (sub == SUB_LOWER) v.push_back(V_ML), v.push_back(V_AL);
                else if (sub == SUB_MIXED) v.push_back(V_AL);
                else v.push_back(V_PUNCT_AL);
                sub = SUB_ALPHA;
            }
            v.push_back(SubValue(SUB_ALPHA, c));
        } else if (SubValue(SUB_LOWER, c) >= 0) {
            // Punctuation has no lower or mixed latch, so it returns to alpha first.
            if (sub == SUB_PUNCT) v.push_back(V_PUNCT_AL);
            v.push_back(V_LL);
            sub = SUB_LOWER;
            v.push_back(SubValue(SUB_LOWER, c));
        } else if (SubValue(SUB_MIXED, c) >= 0) {
            if (sub == SUB_PUNCT) v.push_back(V_PUNCT_AL), sub = SUB_ALPHA;
            v.push_back(V_ML);
            sub = SUB_MIXED;
            v.push_back(SubValue(SUB_MIXED, c));
        } else {
            // Punctuation only: a shift for a single one, else a latch.
            bool run = nextSame && SubValue(SUB_PUNCT, s[i + 1]) >= 0 && SubValue(sub, s[i + 1]) < 0;
            // A lone punctuation mark takes the shift 29; a run latches through mixed, the only
            // sub-mode with the punctuation latch 25.
            if (!run) {
                v.push_back(V_PS);
            } else {
                if (sub != SUB_MIXED) v.push_back(V_ML);
                v.push_back(V_PL);
                sub = SUB_PUNCT;
            }
            v.push_back(SubValue(SUB_PUNCT, c));
        }
    }
    // Two values fill one codeword, so an odd count is padded with 29: "Ab" gives 0, 27, 1, 29,
    // then codewords 27 and 59.
    if (v.size() % 2) v.push_back(V_PS);
    for (size_t i = 0; i < v.size(); i += 2) out->push_back(v[i] * 30 + v[i + 1]);
}

void CompactNumeric(const uint8_t *s, int n, std::vector<int> *out)
{
    for (int i = 0; i < n; i += 44) {
        int k = n - i < 44 ? n - i : 44;
        // The group with a leading 1, as a big decimal number in base 900.
        uint8_t digits[45];
        // The leading 1 keeps leading zeros: "123" becomes 1123, which divides to 1 remainder 223,
        // giving codewords 1, 223.
        digits[0] = 1;
        for (int j = 0; j < k; j++) digits[j + 1] = (uint8_t)(s[i + j] - '0');
        int len = k + 1;
        int group[16], count = 0;
        // Long division by 900: the quotient overwrites digits in place (newLen never passes j),
        // and each remainder is the next base-900 digit, least significant first, hence the
        // reversed output; 45 digits fit 16 of them.
        while (len > 0) {
            int rem = 0, newLen = 0;
            for (int j = 0; j < len; j++) {
                int cur = rem * 10 + digits[j];
                int q = cur / 900;
                rem = cur % 900;
                if (newLen || q) digits[newLen++] = (uint8_t)q;
            }
            group[count++] = rem;
            len = newLen;
        }
        while (count) out->push_back(group[--count]);
    }
}

void CompactBytes(const uint8_t *s, int n, std::vector<int> *out)
{
    int i = 0;
    // Six bytes, 48 bits, fit five base-900 digits since 900^5 exceeds 2^48.
    for (; i + 6 <= n; i += 6) {
        uint64_t v = 0;
        for (int j = 0; j < 6; j++) v = (v << 8) | s[i + j];
        int cw[5];
        for (int j = 4; j >= 0; j--) cw[j] = (int)(v % 900), v /= 900;
        for (int j = 0; j < 5; j++) out->push_back(cw[j]);
    }
    // Fewer than six leftover bytes are one codeword each.
    for (; i < n; i++) out->push_back(s[i]);
}

int DigitRun(const uint8_t *s, int n, int i)
{
    int k = i;
    while (k < n && Digit(s[k])) k++;
    return k - i;
}

}  // namespace

bool Pdf417Compact(const uint8_t *data, int length, int compaction, std::vector<int> *out)
{
    out->clear();
    if (compaction == 2) {
        out->push_back(length % 6 == 0 ? LATCH_BYTE6 : LATCH_BYTE);
        CompactBytes(data, length, out);
        return true;
    }
    bool numericAllowed = compaction != 1;
    bool inText = true;   // a symbol begins in text compaction
    int i = 0;
    while (i < length) {
        int digits = numericAllowed ? DigitRun(data, length, i) : 0;
        // Runs of 13 or more digits go to numeric compaction; shorter ones stay in text or bytes.
        if (digits >= 13) {
            out->push_back(LATCH_NUMERIC);
            CompactNumeric(data + i, digits, out);
            inText = false;
            i += digits;
            continue;
        }
        // A text run stops before a long number.
        int t = i;
        while (t < length && TextChar(data[t]) && !(numericAllowed && DigitRun(data, length, t) >= 13)) t++;
        // A text run is taken at five or more characters, or when it ends the data while text is
        // current and needs no latch.
        if (t - i >= 5 || (t > i && t == length && inText)) {
            if (!inText) out->push_back(LATCH_TEXT);
            CompactText(data + i, t - i, out);
            inText = true;
            i = t;
            continue;
        }
        // Bytes up to the next text run of five or the next long number.
        int b = i;
        // The byte run swallows text runs shorter than five whole, stopping at a longer one or a
        // 13-digit run.
        while (b < length) {
            if (numericAllowed && DigitRun(data, length, b) >= 13) break;
            int r = b;
            while (r < length && TextChar(data[r])) r++;
            if (r - b >= 5) break;
            b = r > b ? r : b + 1;
        }
        // A short text run running into a 13-digit number stops the scan at once; one byte is
        // still taken so the loop advances.
        if (b == i) b = i + 1;
        out->push_back((b - i) % 6 == 0 ? LATCH_BYTE6 : LATCH_BYTE);
        CompactBytes(data + i, b - i, out);
        inText = false;
        i = b;
    }
    return true;
}

std::vector<int> Pdf417ErrorCorrection(const std::vector<int> &codewords, int level)
{
    // k = 2^(level + 1) codewords: 2 at level 0, 8 at level 2, 512 at level 8.
    int k = 2 << level;
    // Generator: the product of (x - 3^i) for i = 1 .. k, leading term first.
    std::vector<int> g(1, 1);
    int a = 1;
    for (int i = 1; i <= k; i++) {
        a = a * 3 % 929;
        std::vector<int> ng(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); j++) {
            // Multiplying by (x - a): each coefficient keeps its index for the x term and adds -a
            // times itself to the next lower power.
            ng[j] = (ng[j] + g[j]) % 929;
            ng[j + 1] = (ng[j + 1] + 929 - g[j] * a % 929) % 929;
        }
        g.swap(ng);
    }
    std::vector<int> reg(k, 0);
    for (int d : codewords) {
        // Shift-register division: t is the feedback from the register's top, reg the running
        // remainder, highest term at index 0.
        int t = (d + reg[0]) % 929;
        // t * g is below 929 * 929: adding that keeps the sum positive.
        for (int j = 0; j + 1 < k; j++) reg[j] = (reg[j + 1] + 929 * 929 - t * g[j + 1]) % 929;
        reg[k - 1] = (929 - t * g[k] % 929) % 929;
    }
    // The appended codewords are the remainder's negatives mod 929, with 0 staying 0.
    for (int &r : reg) r = (929 - r) % 929;
    return reg;
}
