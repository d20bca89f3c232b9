// Check digits: the six methods over digit values and over characters, the
// price check digit, and a file of random cases that Python's stdnum checks
// (methods 1 and 5) after this program has run.
#include "drwtest.h"
#include "barcodes/pricecheck.h"
#include <vector>

namespace {
std::vector<BYTE> Digits(const char *text)
{
    std::vector<BYTE> d;
    for (const char *p = text; *p; p++) d.push_back((BYTE)(*p - '0'));
    return d;
}
}

TEST(CheckDigits, EveryMethod)
{
    struct Case { BYTE method; const char *digits; BYTE check; } cases[] = {
        {CHKDGT_MOD10_W31, "490123456789", 4},
        {CHKDGT_MOD10_W31, "4901234", 7},
        {CHKDGT_MOD10_W31, "0", 0},
        {CHKDGT_MOD10_W31, "", 0},
        {CHKDGT_PRICE4, "2875", 9},
        {CHKDGT_PRICE4, "1234", 9},
        {CHKDGT_PRICE5, "14685", 6},
        {CHKDGT_PRICE5, "12345", 8},
        {CHKDGT_PRICE5, "00000", 0},
        {CHKDGT_PRICE5, "10000", 1},      // r = 5: 2r - 9
        {CHKDGT_PRICE5, "99999", 6},
        {CHKDGT_MOD7, "123456", 0},
        {CHKDGT_MOD7, "9", 2},
        {CHKDGT_LUHN, "7992739871", 3},
        {CHKDGT_LUHN, "5", 9},            // 10 counts 1 + 0
        {CHKDGT_MOD10_W12, "123456", 3},
        {CHKDGT_MOD10_W12, "9", 9},
        {0, "1234", CHKDGT_REFUSED},
        {7, "1234", CHKDGT_REFUSED},
        {255, "1234", CHKDGT_REFUSED},
    };
    for (const Case &c : cases) {
        std::vector<BYTE> d = Digits(c.digits);
        EXPECT_EQ(CalChkDgtFnUB(c.method, (WORD)d.size(), d.data()), c.check)
            << "method " << (int)c.method << " over " << c.digits;
        EXPECT_EQ(CalChkDgtStrFnUB(c.method, (WORD)d.size(), c.digits), c.check)
            << "method " << (int)c.method << " over the characters " << c.digits;
    }
}

TEST(CheckDigits, PriceMethodsReadTheirDigitsOnlyWhenGiven)
{
    // Exactly 4 or 5 digits are read, whatever the count beyond; fewer are
    // refused without reading past them (the digits end at a guard page).
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    BYTE *block = (BYTE *)VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(block + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old));
    BYTE *end = block + si.dwPageSize;
    memcpy(end - 4, "\x02\x08\x07\x05", 4);
    EXPECT_EQ(CalChkDgtFnUB(CHKDGT_PRICE4, 4, end - 4), 9);
    EXPECT_EQ(CalChkDgtFnUB(CHKDGT_PRICE5, 4, end - 4), CHKDGT_REFUSED);
    EXPECT_EQ(CalChkDgtFnUB(CHKDGT_PRICE4, 3, end - 3), CHKDGT_REFUSED);
    EXPECT_EQ(CalChkDgtFnUB(CHKDGT_PRICE4, 0, nullptr), CHKDGT_REFUSED);
    memcpy(end - 6, "\x01\x04\x06\x08\x05\x09", 6);
    EXPECT_EQ(CalChkDgtFnUB(CHKDGT_PRICE5, 6, end - 6), 6) << "the sixth digit is not read";
    EXPECT_EQ(CalChkDgtFnUB(CHKDGT_PRICE4, 6, end - 6), CalPriceChkDgt(4, end - 6));
    VirtualFree(block, 0, MEM_RELEASE);

    EXPECT_EQ(CalPriceChkDgt(4, (const BYTE *)"\x01\x02\x03\x04"), 9);
    EXPECT_EQ(CalPriceChkDgt(5, (const BYTE *)"\x01\x02\x03\x04\x05"), 8);
    EXPECT_EQ(CalPriceChkDgt(3, (const BYTE *)"\x01\x02\x03"), CHKDGT_REFUSED);
}

TEST(CheckDigits, LongTextsUseAWorkAreaOfTheirLength)
{
    // 150 characters no longer fit the local work area.
    std::string text;
    for (int i = 0; i < 150; i++) text += (char)('0' + (i * 7) % 10);
    std::vector<BYTE> d = Digits(text.c_str());
    for (BYTE method : {CHKDGT_MOD10_W31, CHKDGT_MOD7, CHKDGT_LUHN, CHKDGT_MOD10_W12})
        EXPECT_EQ(CalChkDgtStrFnUB(method, 150, text.c_str()), CalChkDgtFnUB(method, 150, d.data()))
            << (int)method;
}

TEST(CheckDigits, RandomCasesForTheOutsideCheck)
{
    // Writes "digits method1 method5" lines; check_stdnum.py recomputes the
    // two digits with Python's stdnum (EAN and Luhn).
    std::string out;
    unsigned seed = 20261214;
    for (int n = 0; n < 3000; n++) {
        seed = seed * 1103515245u + 12345u;
        int len = 1 + (seed >> 16) % 60;
        std::string text;
        for (int i = 0; i < len; i++) {
            seed = seed * 1103515245u + 12345u;
            text += (char)('0' + (seed >> 16) % 10);
        }
        BYTE m1 = CalChkDgtStrFnUB(CHKDGT_MOD10_W31, (WORD)len, text.c_str());
        BYTE m5 = CalChkDgtStrFnUB(CHKDGT_LUHN, (WORD)len, text.c_str());
        out += text + " " + std::to_string(m1) + " " + std::to_string(m5) + "\n";
    }
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "checkdigits.txt", out));
}
