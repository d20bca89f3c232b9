#include "build.h"
#include <cstring>
#include <map>
#include <mbctype.h>

namespace {

// One character of code page 932 (one or two bytes) as UTF-16, or 0.
WCHAR Wide(WORD code)
{
    char mb[2];
    int n = 0;
    if (code > 0xFF) mb[n++] = (char)(code >> 8);
    mb[n++] = (char)code;
    WCHAR w[2];
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, mb, n, w, 2) == 1 ? w[0] : 0;
}

// A UTF-16 character in code page 932, or 0 when it has no exact form.
WORD Cp932(WCHAR w)
{
    char mb[4];
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(932, 0, &w, 1, mb, sizeof mb, nullptr, &lossy);
    if (lossy || n < 1) return 0;
    return n == 1 ? (BYTE)mb[0] : (WORD)((BYTE)mb[0] << 8 | (BYTE)mb[1]);
}

WCHAR MapWidth(WCHAR w, DWORD how)
{
    WCHAR out[4] = {};
    return LCMapStringW(0x411, how, &w, 1, out, 4) > 0 ? out[0] : 0;
}

} // namespace

TEST(HalfFullWidth, SingleBytesMatchTheSystemsFullWidthForms)
{
    // The ASCII marks whose full-width forms were chosen differently from the
    // system's (the system gives ＂ ＇ ＼ ｀ ～), and the voicing marks, which
    // the system turns into combining characters.
    const std::map<int, WORD> chosen = {
        {'"', 0x8168}, {'\'', 0x8166}, {'\\', 0x818F}, {'`', 0x8165}, {'~', 0x8150}, {0xDE, 0x814A}, {0xDF, 0x814B},
    };
    for (int b = 0; b < 256; b++) {
        WORD want = (WORD)b;
        if (chosen.count(b)) {
            want = chosen.at(b);
        } else if ((b >= 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF)) {
            WORD full = Cp932(MapWidth(Wide((WORD)b), LCMAP_FULLWIDTH));
            ASSERT_GT(full, 0xFF) << "no reference for byte " << b;
            want = full;
        }
        EXPECT_EQ(hantozen((WORD)b), want) << "byte " << b;
    }
    EXPECT_EQ(hantozen(0x8260), 0x8260);
    EXPECT_EQ(hantozen('A'), 0x8260);
    EXPECT_EQ(hantozen(0xB6), 0x834A);
    EXPECT_EQ(hantozen(0x07), 0x0007);
}

TEST(HalfFullWidth, DoubleByteCodesMatchTheSystemsHalfWidthForms)
{
    std::map<WORD, WORD> reverse;
    for (int b = 0; b < 256; b++)
        if (hantozen((WORD)b) > 0xFF) reverse[hantozen((WORD)b)] = (WORD)b;
    // Kana without a half-width form of their own.
    const std::map<WCHAR, WORD> chosen = {
        {L'ヮ', 0xDC}, {L'ゎ', 0xDC}, {L'ヰ', 0xB2}, {L'ゐ', 0xB2}, {L'ヱ', 0xB4},
        {L'ゑ', 0xB4}, {L'ヵ', 0xB6}, {L'ヶ', 0xB9},
    };
    int kana = 0;
    for (int code = 0x8140; code <= 0x83FF; code++) {
        WCHAR w = Wide((WORD)code);
        if (!w) continue;
        WORD want = (WORD)code;
        if (reverse.count((WORD)code)) {
            want = reverse[(WORD)code];
        } else if (chosen.count(w)) {
            want = chosen.at(w);
        } else if (code <= 0x8396 && ((w >= 0x3041 && w <= 0x3096) || (w >= 0x30A1 && w <= 0x30FA))) {
            // The system splits voiced kana into the letter and ﾞ or ﾟ.
            WCHAR half = MapWidth(w, LCMAP_HALFWIDTH | LCMAP_KATAKANA);
            ASSERT_TRUE(half >= 0xFF61 && half <= 0xFF9F) << std::hex << code;
            want = Cp932(half);
            kana++;
        }
        EXPECT_EQ(zentohan((WORD)code), want) << std::hex << code;
    }
    EXPECT_GT(kana, 100); // hiragana and voiced katakana
    EXPECT_EQ(zentohan(0x834B), 0xB6);
    EXPECT_EQ(zentohan(0x82A9), 0xB6);
    EXPECT_EQ(zentohan(0x8394), 0xB3);
    EXPECT_EQ(zentohan(0x889F), 0x889F);
    EXPECT_EQ(zentohan(0x41), 0x41);
}

TEST(HalfFullWidth, MapsNeedCodePage932)
{
    ASSERT_EQ(_getmbcp(), 932);
    ASSERT_EQ(_setmbcp(1252), 0);
    WORD han = hantozen('A'), zen = zentohan(0x8260);
    _setmbcp(932);
    EXPECT_EQ(han, 'A');
    EXPECT_EQ(zen, 0x8260);
    EXPECT_EQ(hantozen('A'), 0x8260);
}

TEST(HalfFullWidth, StringsToFullWidthOnly)
{
    struct {
        std::string src;
        INT32 srcLen, dstSize;
        DWORD flags;
        std::string want; // the bytes written, then the terminator when there was room
        int written;
    } cases[] = {
        {"AB", -1, 5, 0, std::string("\x82\x60\x82\x61\0", 5), 4},
        {"AB", -1, 4, 0, "\x82\x60\x82\x61", 4},
        {"AB", -1, 3, 0, std::string("\x82\x60\0", 3), 2},
        {"\x07", -1, 8, 0, std::string("\x81\x40\0", 3), 2},
        {"a\x82\xA0" "1", -1, 8, 0, std::string("\x82\x81\x82\xA0\x82\x50\0", 7), 6},
        {"^B1", -1, 8, 0, std::string("\x81\x4F\x82\x61\x82\x50\0", 7), 6},
        {"^B1", -1, 8, HANZEN_KEEP_CONTROL, std::string("^B\x82\x50\0", 5), 4},
        {"^b", -1, 8, HANZEN_KEEP_CONTROL, std::string("\x81\x4F\x82\x82\0", 5), 4},
        {"ABC", 2, 8, 0, std::string("\x82\x60\x82\x61\0", 5), 4},
        {"A\x82", -1, 8, 0, std::string("\x82\x60\x81\x40\0", 5), 4},   // a lead byte without its pair
        {"A\x82\xA0", 2, 8, 0, std::string("\x82\x60\x81\x40\0", 5), 4},
        {"", -1, 4, 0, std::string("\0", 1), 0},
    };
    for (auto &c : cases) {
        char dst[16];
        memset(dst, '#', sizeof dst);
        EXPECT_EQ(XferHanToZenExFnV(dst, c.dstSize, (const BYTE *)c.src.c_str(), c.srcLen, c.flags), c.written)
            << Hex(c.src) << " into " << c.dstSize;
        EXPECT_EQ(Hex(std::string(dst, c.want.size())), Hex(c.want)) << Hex(c.src) << " into " << c.dstSize;
        EXPECT_EQ(std::string(dst + c.dstSize, sizeof dst - c.dstSize), std::string(sizeof dst - c.dstSize, '#'))
            << Hex(c.src) << " into " << c.dstSize;
    }
}

TEST(HalfFullWidth, StringsKeepingSingleBytes)
{
    struct {
        std::string src;
        WORD n;
        std::string want; // including the terminator
    } cases[] = {
        {"A\x07", 10, std::string("\x82\x60\x07\0", 4)},
        {"AB", 3, std::string("\x82\x60\x82\0", 4)},        // the second byte of B does not fit
        {"\x82\xA0\x82\xA2", 3, std::string("\x82\xA0\x82\0", 4)},
        {"\xB6\x80", 10, std::string("\x83\x4A\x80\0", 4)},
        {"", 4, std::string("\0", 1)},
    };
    for (auto &c : cases) {
        char dst[16];
        memset(dst, '#', sizeof dst);
#if IS_ZSLIB
        // The server build's XferHanToZenFnV is this conversion.
        XferHanToZenFnV(dst, (const BYTE *)c.src.c_str(), c.n);
#else
        XferHanToZenTFnV(dst, (const BYTE *)c.src.c_str(), c.n);
#endif
        EXPECT_EQ(Hex(std::string(dst, c.want.size())), Hex(c.want)) << Hex(c.src) << " n " << c.n;
        EXPECT_EQ(dst[c.n + 1], '#') << Hex(c.src) << " n " << c.n;
    }
#if !IS_ZSLIB
    // The full build's XferHanToZenFnV makes every character double-byte.
    char dst[16];
    memset(dst, '#', sizeof dst);
    XferHanToZenFnV(dst, (const BYTE *)"A\x07", 5);
    EXPECT_EQ(Hex(std::string(dst, 6)), Hex(std::string("\x82\x60\x81\x40\0#", 6)));
#endif
}

TEST(HalfFullWidth, StringsToHalfWidth)
{
    const std::string src = "\x82\x60\x83\x4A\x82\x61"; // ＡカＢ
    struct {
        std::string src;
        WORD n;
        int flag;
        std::string want;
        int result;
    } cases[] = {
        {src, 20, 0, "AB", 2},
        {src, 20, 1, "A\xB6" "B", 3},
        {"\x88\x9F" "x\x81\x40", 20, 1, " x ", 3},      // 亜 has no form: a blank
        {"\x88\x9F" "x\x81\x40", 20, 0, "x ", 2},
        {"\x82\x60\x82\x61\x82\x62", 2, 0, "AB", 1},   // filled: n - 1
        {"abc", 3, 0, "abc", 2},
        {"abc", 4, 0, "abc", 3},
    };
    for (auto &c : cases) {
        char dst[32];
        memset(dst, '#', sizeof dst);
        EXPECT_EQ(XferZenToHanEXFnV(dst, c.src.c_str(), c.n, c.flag), c.result) << Hex(c.src) << " flag " << c.flag;
        EXPECT_EQ(std::string(dst), c.want) << Hex(c.src) << " flag " << c.flag;
        EXPECT_EQ(dst[c.n + 1], '#') << Hex(c.src) << " n " << c.n;
        if (c.flag == 0) {
            memset(dst, '#', sizeof dst);
            EXPECT_EQ(XferZenToHanFnV(dst, c.src.c_str(), c.n), c.result);
            EXPECT_EQ(std::string(dst), c.want);
        }
    }
}

TEST(HalfFullWidth, VoicedConversion)
{
    struct {
        const char *src;
        WORD size;
        const wchar_t *want;
        int result;
    } cases[] = {
        {"ｶﾞ1", 16, L"ガ１", 0},
        {"ﾊﾟﾋﾞﾌﾍﾟﾎﾞ", 16, L"パビフペボ", 0},
        {"ﾗｲﾄ", 16, L"ライト", 0},
        {"ｱｲ", 5, L"アイ", 0},
        {"ｱｲ", 6, L"アイ", 0},
        {"ｱｲ", 4, L"ア", -1},                  // no room for the second character
        {"ｳﾞｧ", 16, L"ウ", 0},                 // ﾞ after a letter that takes none ends it
        {"ｱ\x07ｲ", 16, L"ア", 0},
        {"ｱ漢ｲ", 16, L"ア漢", 0},               // a double-byte character ends it too
        {"Az9", 16, L"Ａｚ９", 0},
        {"\"'\\ ", 16, L"”’￥　", 0},
        {"｢ｰ｣､｡･", 16, L"「ー」、。・", 0},
        {"ab`c", 16, L"ａｂ", 0},
        {"", 1, L"", 0},
    };
    for (auto &c : cases) {
        char dst[32];
        memset(dst, '#', sizeof dst);
        EXPECT_EQ(HanToZenFnI(c.src, dst, c.size), c.result) << c.src;
        WCHAR w[32] = {};
        MultiByteToWideChar(932, 0, dst, -1, w, 32);
        EXPECT_EQ(std::wstring(w), c.want) << c.src;
        EXPECT_EQ(dst[c.size], '#') << c.src;
    }
    // Every ASCII mark it takes gets the same form as hantozen gives.
    for (const char *p = "!#$%&'()*+,-./:;<=>?@[\\]^_{}| \""; *p; p++) {
        char src[2] = {*p, 0}, dst[8];
        ASSERT_EQ(HanToZenFnI(src, dst, sizeof dst), 0) << *p;
        EXPECT_EQ((WORD)((BYTE)dst[0] << 8 | (BYTE)dst[1]), hantozen((BYTE)*p)) << *p;
    }
    char same[8] = "ｱ";
    EXPECT_EQ(HanToZenFnI(same, same, sizeof same), -1);
    EXPECT_STREQ(same, "ｱ");
}

TEST(HalfFullWidth, FullWidthContent)
{
    struct {
        const char *text;
        int allZen, invalidZen;
    } cases[] = {
        {"", 1, 0},
        {"\x82\x60\x82\x61", 1, 0},          // ＡＢ
        {"\x82\x60" "B", 0, 0},
        {"\x82\x60\x82", 0, 0},              // a lone final byte
        {"\x82\x60\x83\x4A", 1, 1},          // カ has no ASCII form
        {"a\x88\x9F", 0, 1},                 // nor has 亜
        {"\x81\x40\x81\x8F", 1, 0},          // full-width blank and ￥
    };
    for (auto &c : cases) {
        EXPECT_EQ(StrAllZenFnB(c.text), c.allZen) << Hex(c.text);
        EXPECT_EQ(IsInvalidZenInStrFnB(c.text), c.invalidZen) << Hex(c.text);
    }
}
