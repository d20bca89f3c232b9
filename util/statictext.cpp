/* Texts that exist in every build independent of the resource library, one
 * table per character set, the version text, and the line-break classes of
 * double-byte characters. */
#include "internal.h"
#include <string.h>

// The caption fills four entries of every table alike, so those indexes give the same text
// whatever the character set.
#define PRODUCT_CAPTION "ZoLabel TQ Library"
// Appended after a blank to each version text, and returned alone after a blank for an index out
// of range.
#define VERSION_NUMBER  "5.4"

// Each row holds STATIC_TEXT_SIZE bytes with its terminator; rows and bytes a table's initializer
// leaves out are zero.
typedef char StaticTextTable[STATIC_TEXT_COUNT][STATIC_TEXT_SIZE];

/* Shift-JIS (character set 128); the literals are compiled as code page 932. */
static constexpr StaticTextTable kShiftJisTexts = {
    "あいうえお",
    "これは日本語漢字フォントです。",
    "〇一二三四五六七八九十",
    "日月火水木金土",
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    "1,2,4,5,7,8,9,10,11,15,129,128",
    "呼出ｺｰﾄﾞ",
    "フォーマット名称",
    "個数",
    "枚数",
    "状態",
    "番号",
    "発",
    "済",
    "行追加",
    "列追加",
    "\x81\x40",
    "午前",
    "午後",
    "年月日時分秒午前後曜日",
};

/* GB2312 (character set 134), written as bytes. */
static constexpr StaticTextTable kGb2312Texts = {
    "\xBC\xD7\xD2\xD2\xB1\xFB\xB6\xA1\xCE\xEC",                                 /* 甲乙丙丁戊 */
    "\xD5\xE2\xCA\xC7\xD6\xD0\xCE\xC4\xBC\xF2\xCC\xE5\xD7\xD6\xA1\xA3",         /* 这是中文简体字。 */
    "\xA9\x96\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB"
    "\xBE\xC5\xCA\xAE",                                                         /* 〇一二三四五六七八九十 */
    "\xC8\xD5\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9",                 /* 日一二三四五六 */
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    "0,1,2,3,4,5,6,7,8,9,10,11,130,160,128",
    "\xBA\xF4\xB3\xF6\xB4\xFA\xC2\xEB",                                         /* 呼出代码 */
    "\xB8\xF1\xCA\xBD\xC3\xFB\xB3\xC6",                                         /* 格式名称 */
    "\xB5\xA5\xCE\xBB\xCA\xFD\xC1\xBF",                                         /* 单位数量 */
    "\xCA\xFD\xC1\xBF",                                                         /* 数量 */
    "\xD7\xB4\xCC\xAC",                                                         /* 状态 */
    "\xB1\xE0\xBA\xC5",                                                         /* 编号 */
    "\xB4\xF2\xD3\xA1",                                                         /* 打印 */
    "\xCD\xEA",                                                                 /* 完 */
    "\xD0\xD0\xD7\xB7\xBC\xD3",                                                 /* 行追加 */
    "\xC1\xD0\xD7\xB7\xBC\xD3",                                                 /* 列追加 */
    "\xA1\xA1",                                                                 /* full-width blank */
    "\xC9\xCF\xCE\xE7",                                                         /* 上午 */
    "\xCF\xC2\xCE\xE7",                                                         /* 下午 */
    "\xC4\xEA\xD4\xC2\xC8\xD5\xCA\xB1\xB7\xD6\xC3\xEB\xCE\xE7\xC9\xCF\xCF\xC2"
    "\xD0\xC7\xC6\xDA",                                                         /* 年月日时分秒午上下星期 */
};

/* Every other character set. */
static constexpr StaticTextTable kLatinTexts = {
    "AaBbCcDdEe",
    "A1zB2yC3xD4wE5vF6uG7tH8sI9rJ0q",
    "0011223344556677889900",
    "SuMoTuWeThFrSa",
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    PRODUCT_CAPTION,
    "14,130,131,152,100,128",
    "Call Code",
    "Format Name",
    "Unit Number",
    "Number",
    "Status",
    "No.",
    "Print",
    "Done",
    "Add R",
    "Add C",
    "  ",
    "A.M.",
    "P.M.",
    "",
};

static const StaticTextTable &TableFor(UINT charset)
{
    // The charset is resolved first. Every result but Shift-JIS and GB2312, Big5 included, gets
    // the Latin table, so callers always receive a table.
    switch (UtilResolveCharset(charset)) {
    case SHIFTJIS_CHARSET: return kShiftJisTexts;
    case GB2312_CHARSET: return kGb2312Texts;
    default: return kLatinTexts;
    }
}

#if defined(UTIL_QVLIB)
/* The default era name of the character set's country (the labeller's date
 * items take it when the settings name none). */
static const char *DefaultEraName(UINT charset)
{
    // Unlike TableFor, Big5 has its own answer here. Every other set but Shift-JIS returns an
    // empty text.
    switch (UtilResolveCharset(charset)) {
    case SHIFTJIS_CHARSET: return "令和";
    case CHINESEBIG5_CHARSET: return "\xA5\xC1\xB0\xEA"; /* 民國 */
    default: return "";
    }
}
#endif

// The other getters below lead here, so its era and range rules hold for all of them.
TQLIB_API const char *WINAPI GetStaticStringExFnPUB(BYTE index, UINT charset)
try {
#if defined(UTIL_QVLIB)
    // Tested before the range check, so in this build the era index is answered even where it
    // would fall outside the tables.
    if (index == STATIC_TEXT_ERA_NAME) return DefaultEraName(charset);
#endif
    // The index is a BYTE, so this is its only bound. Out of range gives NULL, which the callers
    // below turn into 0 or NULL.
    if (index >= STATIC_TEXT_COUNT) return NULL;
    // The pointer is into a static table: it stays valid for the life of the process and must not
    // be written.
    return TableFor(charset)[index];
} catch (...) {
    return ExportFailed<const char *>(NULL);
}

TQLIB_API const char *WINAPI GetStaticStringFnPUB(BYTE index)
try {
    return GetStaticStringExFnPUB(index, TQ_CHARSET_UI);
} catch (...) {
    return ExportFailed<const char *>(NULL);
}

TQLIB_API short WINAPI GetSpecialStringExFnSW(char *dst, WORD size, BYTE index, UINT charset)
try {
    // The text is looked up in the given charset, so the era name and the range check apply here
    // too.
    const char *text = GetStaticStringExFnPUB(index, charset);
    if (!text || !dst) return 0;
    size_t n = strlen(text);
    // The text is copied only with its terminator. "Done" needs size 5; size 4 returns 0 with dst
    // untouched. An empty text also returns 0.
    if (n >= size) return 0;
    memcpy(dst, text, n + 1);
    return (short)n;
} catch (...) {
    return ExportFailed<short>(0);
}

TQLIB_API short WINAPI GetSpecialStringFnSW(char *dst, WORD size, BYTE index)
try {
    return GetSpecialStringExFnSW(dst, size, index, TQ_CHARSET_UI);
} catch (...) {
    return ExportFailed<short>(0);
}

/* The version texts: each entry of each table, a blank and the version
 * number, one text per table and entry so that callers on different threads
 * never see each other's text. Computed by the compiler: nothing is made
 * when the first caller comes. */
struct VersionTextsSt {
    // Three tables, in the order of the tables array in MakeVersionTexts; GetVersionStringFnPUB
    // picks the first index by that same order.
    char text[3][STATIC_TEXT_COUNT][256];
};

static constexpr VersionTextsSt MakeVersionTexts()
{
    // v{} zeroes every byte, and the loops below never write a terminator, so each text ends at
    // the first zero left after it.
    VersionTextsSt v{};
    const StaticTextTable *tables[3] = {&kShiftJisTexts, &kGb2312Texts, &kLatinTexts};
    const char number[] = VERSION_NUMBER;
    for (int t = 0; t < 3; t++) {
        for (int i = 0; i < STATIC_TEXT_COUNT; i++) {
            char *out = v.text[t][i];
            size_t n = 0;
            // For example, the Latin entry "Done" becomes "Done 5.4", and the empty last Latin
            // entry becomes " 5.4".
            for (const char *p = (*tables[t])[i]; *p; p++) out[n++] = *p;
            out[n++] = ' ';
            for (const char *p = number; *p; p++) out[n++] = *p;
        }
    }
    return v;
}

// constexpr makes the compiler build the whole array, so MakeVersionTexts never runs when the
// library loads.
static constexpr VersionTextsSt kVersionTexts = MakeVersionTexts();

TQLIB_API const char *WINAPI GetVersionStringFnPUB(int index)
try {
    // Static, so the pointer stays valid after return. It matches the text an empty entry gets.
    static const char outOfRange[] = " " VERSION_NUMBER;
    if (index < 0 || index >= STATIC_TEXT_COUNT) return outOfRange;
    const StaticTextTable &table = TableFor(TQ_CHARSET_UI);
    // The table is mapped back to its index by address. Reordering the tables array in
    // MakeVersionTexts without changing this would return another character set's text.
    int t = &table == &kShiftJisTexts ? 0 : &table == &kGb2312Texts ? 1 : 2;
    return kVersionTexts.text[t][index];
} catch (...) {
    return ExportFailed<const char *>(NULL);
}

// Only the numeral, weekday and single-day indexes are answered. Any other index, a null out or a
// size too small returns NULL.
TQLIB_API char *WINAPI QvGetConstStringEx(UINT index, char *out, WORD size, UINT charset)
try {
    if (!out) return NULL;
    const StaticTextTable &table = TableFor(charset);
    if (index == CONST_STRING_NUMERALS) {
        // 23 is the 22 bytes of the numeral text plus its terminator: eleven double-byte
        // characters, or the 22 Latin digits.
        if (size < 23) return NULL;
        UtilCopyText(out, size, table[STATIC_TEXT_NUMERALS]);
        return out;
    }
    if (index == CONST_STRING_WEEKDAYS) {
        // 15 is the 14 bytes of the weekday text (seven two-byte days) plus its terminator.
        if (size < 15) return NULL;
        UtilCopyText(out, size, table[STATIC_TEXT_WEEKDAYS]);
        return out;
    }
    if (index >= CONST_STRING_SUNDAY && index <= CONST_STRING_SUNDAY + 6) {
        // Three bytes are written: the two bytes of the day and a terminator.
        if (size <= 3) return NULL;
        // Each day takes two bytes in every table. CONST_STRING_SUNDAY + 1 starts at byte 2, which
        // is "Mo" in the Latin table.
        const char *day = table[STATIC_TEXT_WEEKDAYS] + 2 * (index - CONST_STRING_SUNDAY);
        out[0] = day[0];
        out[1] = day[1];
        out[2] = '\0';
        return out;
    }
    return NULL;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API char *WINAPI QvGetConstString(UINT index, char *out, WORD size)
try {
    return QvGetConstStringEx(index, out, size, TQ_CHARSET_UI);
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API WORD WINAPI QvGetConstWCharEx(int i, int swap, UINT charset)
try {
    // The bound keeps 2 * i + 1 inside the row. Bytes past the entry's terminator are zero, so for
    // the Latin "  " i = 0 gives 0x2020 and i = 1 gives 0.
    if (i < 0 || i >= STATIC_TEXT_SIZE / 2) return 0;
    const BYTE *blank = (const BYTE *)TableFor(charset)[STATIC_TEXT_FULL_BLANK];
    // The entry's first byte becomes the low byte of the word; swap puts it high instead.
    WORD w = (WORD)(blank[2 * i] | blank[2 * i + 1] << 8);
    return swap ? (WORD)(w >> 8 | w << 8) : w;
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQLIB_API WORD WINAPI QvGetConstWChar(int i, int swap)
try {
    return QvGetConstWCharEx(i, swap, TQ_CHARSET_UI);
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQLIB_API const char *WINAPI GetDefPrinterTypeList(void)
try {
    // Returns the printers entry in the UI charset, through the same range check as every other
    // index.
    return GetStaticStringFnPUB(STATIC_TEXT_PRINTERS);
} catch (...) {
    return ExportFailed<const char *>(NULL);
}

/* ---- line-break classes ---- */

/* Characters as words with the first byte low (、 = 0x81 0x41 is 0x4181). */

/* Japanese (Shift-JIS) characters that may not start a line:
 * 、 。 ， ． ’ ” ） 〕 ］ ｝ 〉 》 」 』 】 */
static const WORD kJapaneseNoLineHead[] = {
    0x4181, 0x4281, 0x4381, 0x4481, 0x6681, 0x6881, 0x6A81, 0x6C81,
    0x6E81, 0x7081, 0x7281, 0x7481, 0x7681, 0x7881, 0x7A81,
};

/* Simplified Chinese (GB2312) characters that may not start a line:
 * 、 。 ， ． ； ’ ” ） 〕 ］ ｝ 〉 》 」 』 〗 】 〃 */
static const WORD kChineseNoLineHead[] = {
    0xA2A1, 0xA3A1, 0xACA3, 0xAEA3, 0xBBA3, 0xAFA1, 0xB1A1, 0xA9A3, 0xB3A1,
    0xDDA3, 0xFDA3, 0xB5A1, 0xB7A1, 0xB9A1, 0xBBA1, 0xBDA1, 0xBFA1, 0xA8A1,
};

/* Japanese characters that may not end a line:
 * ￥ ￡ ｛ ［ （ ＄ 〔 【 「 『 《 〈 ‘ “ */
static const WORD kJapaneseNoLineEnd[] = {
    0x8F81, 0x9281, 0x6F81, 0x6D81, 0x6981, 0x9081, 0x6B81,
    0x7981, 0x7581, 0x7781, 0x7381, 0x7181, 0x6581, 0x6781,
};

// A linear search over a handful of entries. N is deduced from the array, so a table can grow
// without a count to keep in step.
template <size_t N>
static BOOL InTable(const WORD (&table)[N], WORD w)
{
    for (WORD t : table)
        if (t == w) return TRUE;
    return FALSE;
}

#if defined(UTIL_QVLIB)
TQLIB_API BOOL WINAPI IsNoReturnKanjiCharFnBL(WORD w, UINT charset)
try {
    // With UtilDoReturnOn false, no character is held back from a line's start, whatever the
    // charset.
    if (!UtilDoReturnOn()) return FALSE;
    switch (UtilResolveCharset(charset)) {
    case SHIFTJIS_CHARSET: return InTable(kJapaneseNoLineHead, w);
    case GB2312_CHARSET: return InTable(kChineseNoLineHead, w);
    default: return FALSE;
    }
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
#else
// Builds without UTIL_QVLIB take no charset and check only the Japanese table.
TQLIB_API BOOL WINAPI IsNoReturnKanjiCharFnBL(WORD w)
try {
    return InTable(kJapaneseNoLineHead, w);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
#endif

TQLIB_API BOOL WINAPI IsMustReturnKanjiCharFnBL(WORD w)
try {
    // Only a Japanese table exists for this test, so a word from any charset is checked against
    // it.
    return InTable(kJapaneseNoLineEnd, w);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI NotValidForLineHeadDBFnBL(WORD w, WORD langId)
try {
    // A langId of 0 means the id that GetLanguageId returns. 1041 picks the Japanese table and
    // 2052 the Chinese one; any other id allows every character.
    if (langId == 0) langId = GetLanguageId();
    switch (langId) {
    case 1041: return InTable(kJapaneseNoLineHead, w);
    case 2052: return InTable(kChineseNoLineHead, w);
    default: return FALSE;
    }
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
