/*
 * Checks the library's fixed text tables. Each entry is looked up per character set and read back
 * through the matching Windows code page: 932 for charset 128, 936 for 134, and 1252 for the
 * others. A wrong byte therefore shows as a changed or "<invalid>" string. The tests also cover
 * the bounded copies of entries, the digit and weekday strings cut from the tables, and the
 * double-byte line-break classes for Japanese and simplified Chinese.
 */
#include "build.h"
#include <cstring>

namespace {

// A static text read back through Windows' converter of its code page.
std::wstring Decode(const char *text, UINT codePage)
{
    // 128 wide characters hold every entry here; a longer text makes the conversion fail and read
    // as "<invalid>".
    WCHAR w[128];
    // A length of -1 converts through the NUL and counts it, hence n - 1. With
    // MB_ERR_INVALID_CHARS, a sequence the code page lacks fails the call instead of becoming a
    // default character.
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, w, 128);
    return n > 0 ? std::wstring(w, n - 1) : L"<invalid>";
}

} // namespace

TEST(StaticTexts, TablesPerCharacterSet)
{
    // Entries 4 to 7 are the product caption and are left out here.
    struct {
        BYTE index;
        const wchar_t *sjis, *gb, *latin;
    } cases[] = {
        {0, L"あいうえお", L"甲乙丙丁戊", L"AaBbCcDdEe"},
        {1, L"これは日本語漢字フォントです。", L"这是中文简体字。", L"A1zB2yC3xD4wE5vF6uG7tH8sI9rJ0q"},
        {2, L"〇一二三四五六七八九十", L"〇一二三四五六七八九十", L"0011223344556677889900"},
        {3, L"日月火水木金土", L"日一二三四五六", L"SuMoTuWeThFrSa"},
        {8, L"1,2,4,5,7,8,9,10,11,15,129,128", L"0,1,2,3,4,5,6,7,8,9,10,11,130,160,128", L"14,130,131,152,100,128"},
        {9, L"呼出ｺｰﾄﾞ", L"呼出代码", L"Call Code"},
        {10, L"フォーマット名称", L"格式名称", L"Format Name"},
        {11, L"個数", L"单位数量", L"Unit Number"},
        {12, L"枚数", L"数量", L"Number"},
        {13, L"状態", L"状态", L"Status"},
        {14, L"番号", L"编号", L"No."},
        {15, L"発", L"打印", L"Print"},
        {16, L"済", L"完", L"Done"},
        {17, L"行追加", L"行追加", L"Add R"},
        {18, L"列追加", L"列追加", L"Add C"},
        {19, L"\u3000", L"\u3000", L"  "},
        {20, L"午前", L"上午", L"A.M."},
        {21, L"午後", L"下午", L"P.M."},
        {22, L"年月日時分秒午前後曜日", L"年月日时分秒午上下星期", L""},
    };
    for (auto &c : cases) {
        // Shift-JIS tables are read with code page 932, GB2312 tables with 936.
        EXPECT_EQ(Decode(GetStaticStringExFnPUB(c.index, 128), 932), c.sjis) << "entry " << (int)c.index;
        EXPECT_EQ(Decode(GetStaticStringExFnPUB(c.index, 134), 936), c.gb) << "entry " << (int)c.index;
        // Every charset but 128 and 134 falls back to the Latin table; these four are ANSI,
        // Hangeul, Big5 and Thai.
        for (UINT other : {0u, 129u, 136u, 222u})
            EXPECT_EQ(Decode(GetStaticStringExFnPUB(c.index, other), 1252), c.latin) << "entry " << (int)c.index;
        // The interface of the test program is Japanese.
        EXPECT_EQ(GetStaticStringFnPUB(c.index), GetStaticStringExFnPUB(c.index, 128));
        // EXPECT_EQ on char pointers compares addresses, so charset 1 and the default lookup must
        // hand back the very same pointer as charset 128.
        EXPECT_EQ(GetStaticStringExFnPUB(c.index, 1), GetStaticStringExFnPUB(c.index, 128));
    }
    // The GB2312 zero is the one two-byte form outside GB2312 proper.
    EXPECT_EQ(std::string(GetStaticStringExFnPUB(2, 134), 2), "\xA9\x96");

    // The caption entries are compared as bytes, not decoded: each is non-empty, the same for
    // Japanese, Chinese and Latin, and equal to entry 4.
    for (BYTE i = 4; i <= 7; i++) {
        const char *caption = GetStaticStringExFnPUB(i, 128);
        ASSERT_NE(caption, nullptr);
        EXPECT_GT(strlen(caption), 0u);
        EXPECT_STREQ(GetStaticStringExFnPUB(i, 134), caption);
        EXPECT_STREQ(GetStaticStringExFnPUB(i, 0), caption);
        EXPECT_STREQ(GetStaticStringExFnPUB(4, 128), caption);
    }
    // Index 23 lies past the table, and so does 255 through the default lookup, so both give null.
    EXPECT_EQ(GetStaticStringExFnPUB(23, 128), nullptr);
    EXPECT_EQ(GetStaticStringFnPUB(255), nullptr);
    // The default printer type list is the Shift-JIS text of entry 8.
    EXPECT_STREQ(GetDefPrinterTypeList(), "1,2,4,5,7,8,9,10,11,15,129,128");
}

TEST(StaticTexts, CopiesFitTheBuffer)
{
    // Entry 10 in Shift-JIS is 16 bytes.
    char buf[32];
    // The '#' fill shows which bytes a copy wrote.
    memset(buf, '#', sizeof buf);
    // Sixteen bytes leave no room for the NUL, so the copy is refused with 0 and buf[0] keeps its
    // '#'.
    EXPECT_EQ(GetSpecialStringExFnSW(buf, 16, 10, 128), 0);
    EXPECT_EQ(buf[0], '#');
    // With 17 bytes the text and its NUL fit and the length 16 comes back; buf[17] still holding
    // '#' shows nothing is written after the NUL at buf[16].
    EXPECT_EQ(GetSpecialStringExFnSW(buf, 17, 10, 128), 16);
    EXPECT_STREQ(buf, GetStaticStringExFnPUB(10, 128));
    EXPECT_EQ(buf[17], '#');
    EXPECT_EQ(GetSpecialStringExFnSW(buf, 32, 23, 128), 0);
    // The default form copies the Shift-JIS entry 14, two double-byte characters or 4 bytes.
    EXPECT_EQ(GetSpecialStringFnSW(buf, 32, 14), 4);
    EXPECT_STREQ(buf, GetStaticStringExFnPUB(14, 128));
    EXPECT_EQ(GetSpecialStringExFnSW(buf, 1, 22, 0), 0);   // the empty Latin entry
    // A size of 0 also yields 0.
    EXPECT_EQ(GetSpecialStringExFnSW(buf, 0, 22, 0), 0);

    // The version string is the entry of the same index followed by a fixed suffix.
    EXPECT_EQ(std::string(GetVersionStringFnPUB(5)), std::string(GetStaticStringExFnPUB(5, 128)) + " 5.4");
    EXPECT_EQ(std::string(GetVersionStringFnPUB(9)), std::string(GetStaticStringExFnPUB(9, 128)) + " 5.4");
}

TEST(StaticTexts, ConstantStrings)
{
    struct {
        UINT index;
        WORD size;
        UINT charset;
        const wchar_t *want; // nullptr: refused
    } cases[] = {
        {10, 23, 128, L"〇一二三四五六七八九十"},
        {10, 22, 128, nullptr},
        {11, 15, 128, L"日月火水木金土"},
        {11, 14, 128, nullptr},
        {12, 4, 128, L"日"},
        {14, 4, 128, L"火"},
        {18, 4, 128, L"土"},
        {14, 3, 128, nullptr},
        {13, 4, 134, L"一"},
        {13, 4, 0, L"Mo"},
        {18, 4, 0, L"Sa"},
        {9, 64, 128, nullptr},
        {19, 64, 128, nullptr},
    };
    for (auto &c : cases) {
        char out[64];
        memset(out, '#', sizeof out);
        // Index 10 is entry 2's eleven digits, 22 bytes in Shift-JIS, so 23 is the least size
        // taken and 22 is refused. Index 11 is entry 3's seven days, 14 bytes, so 15 and 14.
        // Indexes 12 to 18 are single days, taken at size 4 and refused at 3.
        char *r = QvGetConstStringEx(c.index, out, c.size, c.charset);
        if (!c.want) {
            EXPECT_EQ(r, nullptr) << c.index << " size " << c.size;
            continue;
        }
        // On success the caller's buffer itself is returned.
        ASSERT_EQ(r, out) << c.index << " size " << c.size;
        EXPECT_EQ(Decode(out, c.charset == 128 ? 932 : c.charset == 134 ? 936 : 1252), c.want) << c.index;
    }
    char out[8];
    EXPECT_EQ(QvGetConstString(14, out, sizeof out), out);
    EXPECT_EQ(Decode(out, 932), L"火");

    // Index 0 is the full-width blank of entry 19 as one word: 0x8140 with 1, the same two bytes
    // swapped with 0, 0xA1A1 in GB2312, and two ASCII blanks for Latin.
    EXPECT_EQ(QvGetConstWCharEx(0, 1, 128), 0x8140);
    EXPECT_EQ(QvGetConstWCharEx(0, 0, 128), 0x4081);
    EXPECT_EQ(QvGetConstWCharEx(0, 1, 134), 0xA1A1);
    EXPECT_EQ(QvGetConstWCharEx(0, 0, 0), 0x2020);
    // Index 1 has no such word and gives 0.
    EXPECT_EQ(QvGetConstWCharEx(1, 0, 128), 0);
    EXPECT_EQ(QvGetConstWChar(0, 1), 0x8140);
}

TEST(StaticTexts, LineBreakClasses)
{
    // Characters given by their Unicode value; the words hold the first byte
    // in the low byte.
    auto word = [](const wchar_t *ch, UINT codePage) -> WORD {
        char mb[4] = {};
        int n = WideCharToMultiByte(codePage, 0, ch, 1, mb, sizeof mb, nullptr, nullptr);
        // A character that converts to one byte or fails gives 0, so a list character without a
        // two-byte form fails every check that expects true.
        return n == 2 ? (WORD)((BYTE)mb[0] | (BYTE)mb[1] << 8) : 0;
    };
    // The lists are typed in Unicode and converted, so the expected classes do not depend on
    // hand-written byte values.
    const wchar_t *jpNoHead = L"、。，．’”）〕］｝〉》」』】";
    const wchar_t *jpNoEnd = L"￥￡｛［（＄〔【「『《〈‘“";
    const wchar_t *scNoHead = L"、。，．；’”）〕］｝〉》」』〗】〃";
    const wchar_t *neither = L"あ漢ー・";

    for (const wchar_t *p = jpNoHead; *p; p++) {
        WORD w = word(p, 932);
        EXPECT_TRUE(NoLineHeadSjis(w)) << std::hex << w;
        EXPECT_FALSE(IsMustReturnKanjiCharFnBL(w)) << std::hex << w;
        // Locale 1041 is Japanese and 0 is treated the same way, while 1042, Korean, refuses none
        // of these words at a line head.
        EXPECT_TRUE(NotValidForLineHeadDBFnBL(w, 1041)) << std::hex << w;
        EXPECT_TRUE(NotValidForLineHeadDBFnBL(w, 0)) << std::hex << w;
        EXPECT_FALSE(NotValidForLineHeadDBFnBL(w, 1042)) << std::hex << w;
        // The same word with its bytes the other way round is no such character.
        EXPECT_FALSE(NoLineHeadSjis((WORD)(w >> 8 | w << 8))) << std::hex << w;
    }
    for (const wchar_t *p = jpNoEnd; *p; p++) {
        WORD w = word(p, 932);
        EXPECT_TRUE(IsMustReturnKanjiCharFnBL(w)) << std::hex << w;
        EXPECT_FALSE(NoLineHeadSjis(w)) << std::hex << w;
    }
    for (const wchar_t *p = scNoHead; *p; p++) {
        WORD w = word(p, 936);
        // 2052 is simplified Chinese; the same GBK words under 1028, traditional Chinese, are not
        // refused.
        EXPECT_TRUE(NotValidForLineHeadDBFnBL(w, 2052)) << std::hex << w;
        EXPECT_FALSE(NotValidForLineHeadDBFnBL(w, 1028)) << std::hex << w;
    }
    for (const wchar_t *p = neither; *p; p++) {
        WORD w = word(p, 932);
        EXPECT_FALSE(NoLineHeadSjis(w)) << std::hex << w;
        EXPECT_FALSE(IsMustReturnKanjiCharFnBL(w)) << std::hex << w;
    }
    // The counts catch a list that loses or gains a character when edited.
    EXPECT_EQ(wcslen(jpNoHead), 15u);
    EXPECT_EQ(wcslen(jpNoEnd), 14u);
    EXPECT_EQ(wcslen(scNoHead), 18u);
}
