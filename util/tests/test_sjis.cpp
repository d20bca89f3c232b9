#include "build.h"
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Whether Windows' own code page 932 takes lead byte 0x89 followed by t as
// one character (row 0x89 is fully assigned, so only the trail byte decides).
bool Cp932TakesTrail(unsigned char t)
{
    char pair[2] = {'\x89', (char)t};
    WCHAR w[2];
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, pair, 2, w, 2) == 1;
}

} // namespace

TEST(ShiftJis, LeadAndTrailBytesAgreeWithCodePage932)
{
    for (int b = 0; b < 256; b++) {
        bool lead = IsDBCSLeadByteEx(932, (BYTE)b) != 0;
        EXPECT_EQ(iskanjiex((BYTE)b, TQ_CHARSET_SHIFTJIS) != 0, lead) << "byte " << b;
        EXPECT_EQ(iskanjiex((BYTE)b, TQ_CHARSET_UI) != 0, lead) << "byte " << b;
        EXPECT_EQ(iskanji((BYTE)b) != 0, lead) << "byte " << b;
        bool trail = b != 0 && Cp932TakesTrail((unsigned char)b);
        EXPECT_EQ(iskanji2ex((BYTE)b, TQ_CHARSET_SHIFTJIS) != 0, trail) << "byte " << b;
        EXPECT_EQ(iskanji2((BYTE)b) != 0, trail) << "byte " << b;
        EXPECT_EQ(ishankatakana((BYTE)b) != 0, b >= 0xA2 && b <= 0xDF) << "byte " << b;
    }
}

TEST(ShiftJis, ByteClassesOfOtherCharacterSets)
{
    // Boundaries of each character set's ranges. The full build reads Shift-JIS
    // lead bytes whatever the character set; trail bytes follow the charset in
    // both builds.
    struct {
        UINT charset;
        BYTE b;
        bool lead, trail;
    } cases[] = {
        {129, 0x80, false, true}, {129, 0x81, true, true},   {129, 0xFE, true, true},
        {129, 0xFF, true, false},  {129, 0x40, false, true},  {129, 0x3F, false, false},
        {129, 0x7F, false, false}, {134, 0x81, true, true},   {134, 0xFF, true, false},
        {134, 0x7E, false, true},  {136, 0xA0, false, false}, {136, 0xA1, true, true},
        {136, 0xC6, true, true},   {136, 0xC7, false, true},  {136, 0xC8, false, true},
        {136, 0xC9, true, true},   {136, 0xF9, true, true},   {136, 0xFA, false, true},
        {136, 0x7E, false, true},  {136, 0x7F, false, false}, {136, 0x80, false, false},
        {136, 0xFF, false, false}, {0, 0x82, false, false},   {222, 0xA1, false, false},
    };
    for (auto &c : cases) {
        bool lead = LEAD_BY_CHARSET ? c.lead : IsDBCSLeadByteEx(932, c.b) != 0;
        EXPECT_EQ(iskanjiex(c.b, c.charset) != 0, lead) << c.charset << " byte " << (int)c.b;
        EXPECT_EQ(iskanji2ex(c.b, c.charset) != 0, c.trail) << c.charset << " byte " << (int)c.b;
    }
}

TEST(ShiftJis, LanguageOfTheInterface)
{
    // No DefLang in the test program's settings: the resource library's
    // Japanese default.
    EXPECT_EQ(GetLanguageId(), 1041);
    EXPECT_EQ(GetSystemCharset(), 128u);
    EXPECT_TRUE(IsMultiByteWindowFnBL());
#if !IS_ZSLIB
    for (UINT cs : {128u, 129u, 134u, 136u}) EXPECT_TRUE(IsMBCharsetFnBL(cs)) << cs;
    for (UINT cs : {0u, 1u, 222u, 238u}) EXPECT_FALSE(IsMBCharsetFnBL(cs)) << cs;
#endif
}

#if !IS_ZSLIB
// The full build takes [System Data] DefLang when it names one of its
// languages, looks it up once, and falls back to the resource library's
// default otherwise. Each case is a host process of its own.
TEST(ShiftJis, DefLangDecidesTheLanguageOnce)
{
    struct {
        const char *defLang;
        const char *lang, *charset, *mbwindow;
    } cases[] = {
        {"2052", "2052", "134", "1"}, {"1033", "1033", "1", "0"}, {"1054", "1054", "222", "0"},
        {"1042", "1042", "129", "1"}, {"1040", "1041", "128", "1"}, {nullptr, "1041", "128", "1"},
    };
    for (auto &c : cases) {
        ScratchDir dir("lang");
        std::string exe = dir.file("util_probe_tq.exe");
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "..\\util_frame_tests\\util_probe_tq.exe").c_str(),
                              exe.c_str(), FALSE));
        std::string ini = "[System Data]\r\n";
        if (c.defLang) ini += std::string("DefLang=") + c.defLang + "\r\n";
        ASSERT_TRUE(WriteBytes(dir.file("ZOLABEL_TQ.INI"), ini));
        std::string out;
        ASSERT_EQ(RunProcess("\"" + exe + "\" lang 2052", 60000, &out), 0) << out;
        std::map<std::string, std::string> r;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t eq = line.find('=');
            if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
        }
        const char *name = c.defLang ? c.defLang : "none";
        EXPECT_EQ(r["lang"], c.lang) << name;
        EXPECT_EQ(r["charset"], c.charset) << name;
        EXPECT_EQ(r["mbwindow"], c.mbwindow) << name;
        EXPECT_EQ(r["lang_again"], c.lang) << name;
    }
}
#endif

TEST(ShiftJis, CharacterTypes)
{
    const char *text = "\x82\xA0" "a\x82" "\x0A" "b\x95\x5C";
    struct {
        WORD n;
        int type;
    } cases[] = {
        {0, 1}, {1, 2}, {2, 0}, {3, 1}, {4, -1}, {5, 0}, {6, 1}, {7, 2}, {8, -1}, {200, -1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(nthctype(text, c.n), c.type) << "index " << c.n;
        EXPECT_EQ(nthctype_ex(text, c.n, TQ_CHARSET_SHIFTJIS), c.type) << "index " << c.n;
    }
    EXPECT_EQ(nthctype(nullptr, 0), -1);
    // A NUL after a lead byte ends the text.
    EXPECT_EQ(nthctype("\x82", 1), -1);

    // Big5: 0xA4 leads, 0x40 trails; 0x82 is no lead byte there (the master
    // build still reads it as one).
    EXPECT_EQ(nthctype_ex("\xA4\x40", 1, TQ_CHARSET_BIG5), LEAD_BY_CHARSET ? 2 : 0);
    EXPECT_EQ(nthctype_ex("\x82\x40", 1, TQ_CHARSET_BIG5), LEAD_BY_CHARSET ? 0 : 2);
}

TEST(ShiftJis, CountingCharacters)
{
    const BYTE text[] = {0x82, 0xA0, 0x41, 0x82, 0x0A, 0x42, 0x82, 0};
    struct {
        WORD n, want;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {100, 6},
    };
    for (auto &c : cases) EXPECT_EQ(BtomSjis(text, c.n), c.want) << "nbytes " << c.n;
    EXPECT_EQ(BtomSjis(nullptr, 4), 0xFFFF);
#if !IS_ZSLIB
    for (auto &c : cases)
        EXPECT_EQ(btomLEX((const char *)text, c.n, TQ_CHARSET_SHIFTJIS), (short)c.want) << "nbytes " << c.n;
    EXPECT_EQ(btomLEX(nullptr, 4, 128), -1);
    // Big5 trail bytes: 0x7F is none, so 0x82 0x7F counts as two characters
    // (and 0x82 leads nothing in Big5 where lead bytes follow the set).
    EXPECT_EQ(btomLEX("\x82\x7F\x82\xA1", 4, TQ_CHARSET_BIG5), LEAD_BY_CHARSET ? 4 : 3);
    EXPECT_EQ(btomLEX("\x82\x7F\x82\xA1", 4, TQ_CHARSET_SHIFTJIS), 3);
    EXPECT_EQ(btomLEX("\x82\xFD", 2, TQ_CHARSET_BIG5), LEAD_BY_CHARSET ? 2 : 1);
    EXPECT_EQ(btomLEX("\x82\xFD", 2, TQ_CHARSET_SHIFTJIS), 2);
#endif
}

TEST(ShiftJis, SearchingSkipsTrailBytes)
{
    // 表 is 0x95 0x5C: its second byte is a backslash.
    char path[] = "C:\\dir\\\x95\x5C";
    const std::string before = path;
    EXPECT_EQ(mbstrrchr(path, '\\'), path + 6);
    EXPECT_EQ(std::string(path), before);
    EXPECT_EQ(mbstrchr(path, '\\'), path + 2);

    char name[] = "\x95\x5C\x95\x5C" "a\\b";
    EXPECT_EQ(mbstrchr(name, '\\'), name + 5);
    EXPECT_EQ(mbstrrchr(name, '\\'), name + 5);
    EXPECT_EQ(mbstrchr(name, 'x'), nullptr);
    EXPECT_EQ(mbstrrchr(name, 'x'), nullptr);
    EXPECT_EQ(mbstrchr(name, 0x95), name);
    EXPECT_EQ(mbstrrchr(name, 0x95), name + 2);
    EXPECT_EQ(mbstrchr(name, 0), name + 7);
    EXPECT_EQ(mbstrchr(nullptr, 'a'), nullptr);

    // A byte after a lead byte that is no trail byte is a character of its own.
    char broken[] = "\x82\x0A";
    EXPECT_EQ(mbstrchr(broken, '\n'), broken + 1);

    const char data[] = {'a', '\0', 'b', 'c'};
    EXPECT_EQ(FindByteArray(data, 4, 'c'), 3);
    EXPECT_EQ(FindByteArray(data, 4, 0), 1);
    EXPECT_EQ(FindByteArray(data, 3, 'c'), -1);
#if !IS_ZSLIB
    EXPECT_EQ(qv_strnlen("abc", 10), 3);
    EXPECT_EQ(qv_strnlen("abc", 2), 2);
    EXPECT_EQ(qv_strnlen("", 2), 0);
#endif
}

TEST(ShiftJis, CharacterClasses)
{
    struct {
        BYTE c;
        bool digit, roman;
    } cases[] = {
        {0x29, false, true}, {0x2A, true, true},   {'0', true, true},    {0x3F, true, true},
        {0x40, false, true}, {0x0D, true, true},   {0x1B, true, true},   {0x0A, false, true},
        {0x7F, false, true}, {0x80, false, false}, {0xB1, false, false},
    };
    for (auto &c : cases) {
        EXPECT_EQ(isdigit2(c.c) != 0, c.digit) << (int)c.c;
        EXPECT_EQ(isroman2(c.c) != 0, c.roman) << (int)c.c;
    }
    EXPECT_TRUE(IsOnlyDigitFnBL("12.5-3"));
    EXPECT_TRUE(IsOnlyDigitFnBL(""));
    EXPECT_FALSE(IsOnlyDigitFnBL("12a"));
    EXPECT_TRUE(IsOnlyRomanFnBL("abc 12"));
    EXPECT_FALSE(IsOnlyRomanFnBL("ab\x82\xA0"));
#if !IS_ZSLIB
    struct {
        const char *text;
        DWORD n, flags;
    } parse[] = {
        {"a1", 10, 0x03},
        {"\x82\xA0", 10, 0x8000},
        {"\xB1 \t", 10, 0x1000 | 0x04 | 0x08},
        {"\x82\xA0" "Z", 2, 0x8000},
        {"\x82", 1, 0x1000},       // a lone lead byte is just a high byte
        {"ab\0" "12", 5, 0x02},     // stops at the NUL
        {"\x80", 1, 0x04},
    };
    for (auto &p : parse)
        EXPECT_EQ(ParseStringFnUL((const BYTE *)p.text, p.n), p.flags) << Hex(p.text);
    for (int c = 0; c < 128; c++) {
        EXPECT_EQ(TQIsRomaEscChar(c) != 0, strchr("BDKMRUX", c) && c) << c;
        EXPECT_EQ(TQ3Kisdigit(c) != 0, (c >= '0' && c <= '9') || (strchr("+,-.\\", c) && c)) << c;
    }
#endif
}

TEST(ShiftJis, TrimmingTails)
{
    struct {
        const char *text;
        int len;
        const char *want;
    } trims[] = {
        {"A  \x82\xA0 ", 6, "A  \x82\xA0"},
        {"A  \x82\xA0 ", 99, "A  \x82\xA0"},
        {"A  \x82\xA0 ", 5, "A  \x82\xA0 "},  // the blank lies past len bytes
        {"A  \x82\xA0 ", 3, "A"},
        {"ab  ", 0, "ab  "},
        {"   ", 3, ""},
        {"a\x81\x40", 9, "a\x81\x40"},   // only ASCII blanks
        {"a b", 9, "a b"},
    };
    for (auto &t : trims) {
        char buf[32];
        strcpy(buf, t.text);
        TrimTailFnV(buf, t.len);
        EXPECT_STREQ(buf, t.want) << Hex(t.text) << " len " << t.len;
    }

    struct {
        const char *text;
        int len;
        int cut;
        const char *want;
    } rtrims[] = {
        {"ab\t\x81\x40", -1, 2, "ab"},
        {"ab\t\x81\x40", 5, 2, "ab"},
        {"ab\t\x81\x40", 4, -1, "ab\t\x81\x40"}, // half a blank at the limit is no blank
        {"ab", -1, -1, "ab"},
        {" \t", -1, 0, ""},
        {"ab ", 0, -1, "ab "},
        {"\x82\x40 ", -1, 2, "\x82\x40"},  // 0x82 0x40 is a character, not a blank
        {"x \x81\x40y", -1, -1, "x \x81\x40y"},
    };
    for (auto &t : rtrims) {
        char buf[32];
        strcpy(buf, t.text);
        EXPECT_EQ(QvRTrim2(buf, t.len), t.cut) << Hex(t.text) << " len " << t.len;
        EXPECT_STREQ(buf, t.want) << Hex(t.text) << " len " << t.len;
    }

    struct {
        const char *text, *want;
    } deletes[] = {
        {"ab \x81\x40 \x81\x40", "ab"}, {"\x95\x5C ", "\x95\x5C"}, {"a\x81\x40" "b", "a\x81\x40" "b"}, {"", ""},
    };
    for (auto &d : deletes) {
        char buf[32];
        strcpy(buf, d.text);
        DeleteSpaceFnV(buf);
        EXPECT_STREQ(buf, d.want) << Hex(d.text);
    }

    struct {
        const char *text;
        int len;
        int empty;
    } empties[] = {
        {"\x81\x40\x81\x40", -1, 1}, {" x", -1, 0}, {" x", 1, 1}, {"", -1, 1}, {"\x82\xA0", -1, 0}, {"  \t", -1, 0},
    };
    for (auto &e : empties) EXPECT_EQ(IsEmptyStrFnB(e.text, e.len), e.empty) << Hex(e.text) << " len " << e.len;
}

TEST(ShiftJis, FillingAndCopyingStayInTheBuffer)
{
    // AppendNullFnV: buf has len + 1 bytes.
    {
        char buf[8] = {'a', 'b', '\0', 'x', 'x', 'x', 'x', 'x'};
        EXPECT_EQ(AppendNullFnV(buf, 5), 0);
        EXPECT_EQ(std::string(buf, 8), std::string("ab\0\0\0\0xx", 8));
        char longer[8] = "abcdefg";
        EXPECT_EQ(AppendNullFnV(longer, 4), 7);
        EXPECT_EQ(std::string(longer, 8), std::string("abcd\0fg\0", 8));
    }

    // qv_strncpy2 never writes past len bytes; what follows depends on why it
    // stopped.
    struct {
        const char *src;
        UINT len, n;
        std::string want;   // the first len bytes of dst; '#' is an untouched byte
    } copies[] = {
        {"abc", 6, 10, std::string("abc\0\0\0", 6)},          // end of the source: cleared to the end
        {"abcdef", 6, 2, std::string("ab\0\0\0#", 6)},        // n characters: cleared up to len - 2
        {"abcdef", 4, 10, "abcd"},                            // full: no terminator
        {"\x82\xA0\x82\xA2x", 8, 2, std::string("\x82\xA0\x82\xA2\0\0\0#", 8)},
        {"\x82\xA0\x82\xA2x", 3, 10, "\x82\xA0\x82"},
        {"", 3, 0, std::string("\0\0#", 3)},
        {"abc", 3, 10, "abc"},
    };
    for (auto &c : copies) {
        char dst[16];
        memset(dst, '#', sizeof dst);
        EXPECT_EQ(qv_strncpy2(dst, c.src, c.len, c.n), dst);
        EXPECT_EQ(Hex(std::string(dst, c.len)), Hex(c.want)) << Hex(c.src) << " len " << c.len << " n " << c.n;
        EXPECT_EQ(std::string(dst + c.len, sizeof dst - c.len), std::string(sizeof dst - c.len, '#'))
            << Hex(c.src) << " len " << c.len;
    }

    char rev[] = "ab\x82\xA0";
    EXPECT_EQ(lstrrev(rev), 1);
    EXPECT_STREQ(rev, "\xA0\x82" "ba");
#if !IS_ZSLIB
    struct {
        INT32 v;
        int digits;
    } ints[] = {{0, 1}, {9, 1}, {10, 2}, {-10, 2}, {99999, 5}, {2147483647, 10}, {-2147483647 - 1, 10}};
    for (auto &i : ints) EXPECT_EQ(qv_intdigits(i.v), i.digits) << i.v;
    EXPECT_EQ(qv_uintdigits(4294967295u), 10);
    EXPECT_EQ(qv_uintdigits(1000000000u), 10);
    EXPECT_EQ(qv_uintdigits(999999999u), 9);
#endif
}

#if !IS_ZSLIB
TEST(ShiftJis, ControlPairsOfPrinterStrings)
{
    struct {
        const char *text;
        INT32 len;
        UINT kanji, roman;
    } cases[] = {
        {"^B^Rabc", -1, 0x53, 0x53},
        {"^F^H^K", -1, 0x188, 0x08},
        {"a^B", -1, 0x01, 0x01},              // the caret can sit at an odd offset
        {"^B^X", 3, 0x01, 0x01},              // fewer than two bytes left
        {"\x81^B", -1, 0x00, 0x01},           // 0x81 0x5E is a kanji character
        {"^b^Z^", -1, 0, 0},
        {"^M\0^D", 5, 0x20, 0x20},
        {"^U^D", -1, 0x50, 0x50},
    };
    for (auto &c : cases) {
        EXPECT_EQ(GetKJStringControlFlgFnV((const BYTE *)c.text, c.len), c.kanji) << c.text;
        EXPECT_EQ(GetRMStringControlFlgFnV((const BYTE *)c.text, c.len), c.roman) << c.text;
    }
}
#endif

TEST(ShiftJis, JisCodesMatchCodePage932)
{
    // Every assigned JIS X 0208 code (rows 1 to 84; the rows above are
    // vendor areas that the converters place elsewhere), through Windows'
    // EUC-JP and code page 932 converters.
    int checked = 0;
    for (int j1 = 0x21; j1 <= 0x74; j1++) {
        for (int j2 = 0x21; j2 <= 0x7E; j2++) {
            char euc[2] = {(char)(j1 | 0x80), (char)(j2 | 0x80)};
            WCHAR w[2];
            if (MultiByteToWideChar(20932, MB_ERR_INVALID_CHARS, euc, 2, w, 2) != 1) continue;
            char sjis[4];
            BOOL lossy = FALSE;
            int n = WideCharToMultiByte(932, 0, w, 1, sjis, sizeof sjis, nullptr, &lossy);
            if (n != 2 || lossy) continue;
            WORD want = (WORD)((BYTE)sjis[0] << 8 | (BYTE)sjis[1]);
            ASSERT_EQ(JisToSJisFnUW((WORD)(j1 << 8 | j2)), want) << std::hex << (j1 << 8 | j2);
            checked++;
        }
    }
    EXPECT_GT(checked, 6000);

    struct {
        WORD jis, sjis;
    } special[] = {
        {0x2020, 0x8140}, {0x2041, 0x8041}, {0x241F, 0x841F}, {0x2422, 0x82A0}, {0x3021, 0x889F},
    };
    for (auto &s : special) EXPECT_EQ(JisToSJisFnUW(s.jis), s.sjis) << std::hex << s.jis;

    BYTE text[] = {0x24, 0x22, 0x30, 0x21, 0x41, 0};
    EXPECT_EQ(JisSToSJisSFnUW(text), 5);
    EXPECT_EQ(Hex(std::string((char *)text, 6)), Hex(std::string("\x82\xA0\x88\x9F\xA1\0", 6)));
}
