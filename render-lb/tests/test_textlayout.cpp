// Text layout on fixed metrics: tags stripped into attribute words, the
// tag-free length, lines by count with the no-break rules and ^R marks,
// and the word wrap by width with its kept, no-start and hyphen rules.
// Every line the splitter and the wrap make here is also written to
// lines-TextSplit.txt and lines-TextWrap.txt, which Python's cp932 codec decodes in strict mode.
#include "texttest.h"
#include <fstream>

namespace {

// Shift-JIS pieces: あ い う (may start a line), 。 、 」 (closing marks).
#define A_ "\x82\xA0"
#define I_ "\x82\xA2"
#define U_ "\x82\xA4"
#define MARU "\x81\x42"
#define TEN "\x81\x41"
#define KAGI "\x81\x76"
// タ: a double-byte character whose trail byte is a caret.
#define TA "\x83\x5E"

// Each suite runs as a program of its own and writes lines-<suite>.txt.
void Record(const std::vector<std::string> &lines)
{
    static std::ofstream f(ProgramFolder() + "lines-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + ".txt",
                           std::ios::binary);
    for (const std::string &l : lines) f << HexOf(l) << "\n";
    f.flush();
}

// The text of item parsed into a work buffer, as the drawer holds it.
struct Parsed {
    char text[TEXT_WORK_BYTES];
    Parsed(const std::string &tagged, const TextItemSt &item)
    {
        memset(text, 0, sizeof text);
        memcpy(text, tagged.data(), tagged.size() < sizeof text - 1 ? tagged.size() : sizeof text - 1);
        DrwParseTextTagsFnV(text, g_QvText.awAttr, &item);
    }
};

TEST(TextTags, StrippedTextWordsAndFlags)
{
    const WORD B = TA_BOLD, I = TA_ITALIC, U = TA_UNDERLINE, H = TA_RAISED, F = TA_LOWERED, R = TA_BREAK;
    struct {
        const char *in;
        const char *out;
        std::vector<WORD> words;
        BOOL tags, boldItalic;
    } cases[] = {
        {"^Bab^Bc", "abc", {B, B, 0}, TRUE, TRUE},
        {"a^Ib", "ab", {0, I}, TRUE, TRUE},
        {"^U^Hx^Hy^F", "xy", {U | H, U}, TRUE, FALSE},
        {"x^Fy", "xy", {0, F}, TRUE, FALSE},
        {"A^RB", "AB", {0, R}, TRUE, FALSE},
        {"A^R^R^RB", "AB", {0, R | 0x200}, TRUE, FALSE},
        {"^B^RAB", "AB", {B | R, B}, TRUE, TRUE},
        // Carets that are text: doubled, before another byte, at the end.
        {"a^^b", "a^b", {0, 0, 0}, FALSE, FALSE},
        {"^^B", "^B", {0, 0}, FALSE, FALSE},
        {"^^^B1", "^1", {0, B}, TRUE, TRUE},
        {"a^xb", "a^xb", {0, 0, 0, 0}, FALSE, FALSE},
        {"ab^", "ab^", {0, 0, 0}, FALSE, FALSE},
        // A trail byte that is a caret starts no tag.
        {TA "B", TA "B", {0, 0, 0}, FALSE, FALSE},
        {"^U" A_ "^U" I_, A_ I_, {U, U, 0, 0}, TRUE, FALSE},
        // A lead byte without its trail byte is dropped; a text of tags only
        // strips to nothing.
        {"a\x82", "a", {0}, FALSE, FALSE},
        {"^B^I", "", {}, TRUE, TRUE},
    };
    for (auto &c : cases) {
        TextItemSt item = TextItem("Font", c.in);
        Parsed p(c.in, item);
        EXPECT_STREQ(p.text, c.out) << Hex(c.in);
        std::vector<WORD> words(g_QvText.awAttr, g_QvText.awAttr + strlen(p.text));
        EXPECT_EQ(words, c.words) << Hex(c.in);
        EXPECT_EQ(g_QvText.bTagsPresent, c.tags) << Hex(c.in);
        EXPECT_EQ(g_QvText.bBoldItalicTagsPresent, c.boldItalic) << Hex(c.in);
    }
}

TEST(TextTags, StrippedTextKeepsToItsLimits)
{
    // Nothing past the length is read; a stripped text stops below 1000
    // bytes on a character boundary; sixteen ^R marks and more stay one
    // break with fifteen empty lines.
    TextItemSt item = TextItem("Font", "abcdef");
    item.wLength = 3;
    Parsed cut("abcdef", item);
    EXPECT_STREQ(cut.text, "abc");

    struct { std::string in; size_t want; } longs[] = {
        {std::string(1500, 'x'), 999},
        {[] { std::string s; for (int i = 0; i < 750; i++) s += A_; return s; }(), 998},
        {"x" + [] { std::string s; for (int i = 0; i < 750; i++) s += A_; return s; }(), 999},
    };
    for (auto &c : longs) {
        item = TextItem("Font", c.in);
        Parsed p(c.in, item);
        EXPECT_EQ(strlen(p.text), c.want);
        EXPECT_EQ(TextLengthWithoutTrailingBlanks(p.text, (int)strlen(p.text), SHIFTJIS_CHARSET), (int)c.want);
        EXPECT_NE(nthctype_ex(p.text, (WORD)(c.want - 1), SHIFTJIS_CHARSET), 1) << "a cut character";
    }
    std::string breaks = "A";
    for (int i = 0; i < 20; i++) breaks += "^R";
    breaks += "B";
    item = TextItem("Font", breaks);
    Parsed p(breaks, item);
    EXPECT_EQ(g_QvText.awAttr[1], TA_BREAK | TA_BREAK_COUNT);
}

TEST(TextTags, TagFreeLength)
{
    struct { const char *text; WORD want; } cases[] = {
        {"^Babc", 3}, {"^^x", 2}, {"a^xb", 4}, {"ab^", 3}, {"^R^U", 0}, {"", 0},
        {TA "^B", 2}, {A_ "^Rx", 3}, {"a\x82", 1},
    };
    for (auto c : cases) EXPECT_EQ(GetTagStringLengthFnUW(c.text), c.want) << Hex(c.text);
    EXPECT_EQ(GetTagStringLengthFnUW(nullptr), 0);
}

TEST(TextSplit, LinesByCountAndBreaks)
{
    DoReturnScope rule("1");
    struct {
        const char *text;
        WORD count;
        const char *lines;  // joined by '|'
        WORD countAfter, lengthAfter;
    } cases[] = {
        // ^R marks without a count: the count becomes the longest line.
        {"A^RB", 0, "A|B", 1, 4},
        {"A^R^RB", 0, "A||B", 1, 6},
        {"^RAB", 0, "|AB", 2, 4},
        {"ABC  ", 0, "ABC", 0, 5},
        {"ABCDE", 2, "AB|CD|E", 2, 6},
        {"AB^RC", 2, "AB||C", 2, 6},
        {"A^RBCD", 2, "A|BC|D", 2, 6},
        // A closing mark after a full line is pulled in (overhang 2), one at
        // the line's end takes its trail byte (overhang 1).
        {A_ I_ MARU U_, 4, A_ I_ MARU "|" U_, 6, 12},
        {"a" MARU "b", 2, "a" MARU "|b", 3, 6},
        {"a" KAGI TEN "b", 2, "a" KAGI "|" TEN "|b", 3, 9},
        // A double-byte character cut by the count moves whole.
        {"a" A_ "b", 2, "a|" A_ "|b", 2, 4},
        {A_ I_, 1, A_ "|" I_, 2, 8},
        {"ab" A_ "^R" I_, 3, "ab|" A_ "|" I_, 3, 9},
        // Trailing blanks and full-width spaces make no line.
        {A_ "\x81\x40 \x81\x40", 2, A_, 2, 8},
    };
    for (auto &c : cases) {
        TextItemSt item = TextItem("Font", c.text, c.count);
        Parsed p(c.text, item);
        WORD k = DrwSplitLinesFnUW(&item, p.text, g_QvText.awLineLength);
        std::vector<std::string> lines = LinesOf(p.text, g_QvText.awLineLength, k);
        Record(lines);
        EXPECT_EQ(Joined(lines), c.lines) << Hex(c.text) << " at " << c.count;
        EXPECT_EQ(item.wCharsPerLine, c.countAfter) << Hex(c.text) << " at " << c.count;
        EXPECT_EQ(item.wLength, c.lengthAfter) << Hex(c.text) << " at " << c.count;
    }
}

TEST(TextSplit, ClosingMarksFollowTheRule)
{
    // With DoReturn 0 a closing mark may start a line; the utility
    // library's cache is dropped with the library's.
    for (const char *value : {"0", "1"}) {
        DoReturnScope rule(value);
        TextItemSt item = TextItem("Font", A_ I_ MARU U_, 4);
        Parsed p(A_ I_ MARU U_, item);
        WORD k = DrwSplitLinesFnUW(&item, p.text, g_QvText.awLineLength);
        EXPECT_EQ(Joined(LinesOf(p.text, g_QvText.awLineLength, k)),
                  value[0] == '0' ? A_ I_ "|" MARU U_ : A_ I_ MARU "|" U_) << value;
    }
}

TEST(TextSplit, EveryCountKeepsCharactersWhole)
{
    // A mixed text split at every count; the lines go to the outside check.
    DoReturnScope rule("1");
    const std::string text = "ab" A_ "c" MARU I_ "^R" U_ "de" KAGI TEN "f" A_ A_ "g^R^Rh" I_ MARU;
    for (WORD m = 1; m <= 12; m++) {
        TextItemSt item = TextItem("Font", text, m);
        Parsed p(text, item);
        WORD k = DrwSplitLinesFnUW(&item, p.text, g_QvText.awLineLength);
        std::vector<std::string> lines = LinesOf(p.text, g_QvText.awLineLength, k);
        Record(lines);
        std::string all;
        for (const std::string &l : lines) {
            all += l;
            EXPECT_LE(l.size(), (size_t)m + 2) << "count " << m;
        }
        EXPECT_EQ(all, std::string(p.text)) << "count " << m;
    }
}

// The wrap of text in a box width wide, with the count given.
std::string Wrap(const char *text, int width, WORD count = 4, std::string *rebuilt = nullptr)
{
    TextItemSt item = TextItem("Font", text, count);
    item.sWidth = (short)width;
    Parsed p(text, item);
    WORD k = DrwWrapWordsFnUW(nullptr, &item, p.text, g_QvText.awLineLength);
    if (k == 0xFFFF) return "none";
    std::vector<std::string> lines = LinesOf(p.text, g_QvText.awLineLength, k);
    Record(lines);
    if (rebuilt) *rebuilt = p.text;
    return Joined(lines);
}

TEST(TextWrap, LinesByWidth)
{
    FixedMetrics metrics;  // 10 dots a byte
    DoReturnScope rule("1");
    struct { const char *text; int width; WORD count; const char *lines; } cases[] = {
        {"hello world", 60, 4, "hello |world"},
        {"hello world", 200, 4, "hello world"},
        // An opener stays with what follows.
        {"ab ($5)", 40, 4, "ab |($5)"},
        {"ab {x", 30, 4, "ab |{x"},
        // A character that may not start a line stays on the line before.
        {"abc. de", 30, 4, "abc.| de"},
        {"abc) de", 30, 4, "abc)| de"},
        // Words longer than the line: split after the last vowel that fits
        // (not the first byte), else where the line is full.
        {"bacdfgh", 50, 4, "ba-|cdfgh"},
        {"abcdfgh", 50, 4, "abcdf-|gh"},
        {"xy", 10, 4, "x-|y"},
        // Break marks, at the start and doubled.
        {"ab^Rcd", 100, 4, "ab|cd"},
        {"^Rab", 100, 4, "|ab"},
        {"ab^R^Rcd", 100, 4, "ab||cd"},
        // A count of 1: a byte a line; a box narrower than a character: no
        // wrap.
        {"abc", 100, 1, "a|b|c"},
        {"abc", 9, 4, "none"},
    };
    for (auto c : cases) EXPECT_EQ(Wrap(c.text, c.width, c.count), c.lines) << c.text << " in " << c.width;

    std::string rebuilt;
    Wrap("bacdfgh", 50, 4, &rebuilt);
    EXPECT_EQ(rebuilt, "ba-cdfgh");
}

TEST(TextWrap, NoStartRuleIsReadOnceUntilDropped)
{
    FixedMetrics metrics;
    DoReturnScope rule("1");
    EXPECT_EQ(Wrap("abc. de", 30), "abc.| de");
    EXPECT_TRUE(IsNoReturnCharFnBL('.'));
    // The setting changes; the cached rule holds until it is dropped.
    SetSystemData("DoReturn", "0");
    EXPECT_EQ(Wrap("abc. de", 30), "abc.| de");
    ChangeReturnCharFlagFnV();
    EXPECT_EQ(Wrap("abc. de", 30), "abc|.| de");
    struct { int ch; BOOL on, off; } chars[] = {
        {' ', TRUE, FALSE}, {'"', TRUE, FALSE}, {'!', TRUE, FALSE}, {'\'', TRUE, FALSE}, {')', TRUE, FALSE},
        {',', TRUE, FALSE}, {'.', TRUE, FALSE}, {';', TRUE, FALSE}, {'>', TRUE, FALSE}, {'?', TRUE, FALSE},
        {']', TRUE, FALSE}, {'(', FALSE, FALSE}, {'a', FALSE, FALSE}, {':', FALSE, FALSE}, {0, FALSE, FALSE},
    };
    for (auto c : chars) EXPECT_EQ(IsNoReturnCharFnBL(c.ch), c.off) << c.ch;
    SetSystemData("DoReturn", nullptr);  // the default: rules on
    ChangeReturnCharFlagFnV();
    for (auto c : chars) EXPECT_EQ(IsNoReturnCharFnBL(c.ch), c.on) << c.ch;
}

TEST(TextWrap, StyleTagsWidenTheRuns)
{
    // Bold and tag widening (12/10 each) make fewer words fit.
    FixedMetrics metrics;
    DoReturnScope rule("1");
    EXPECT_EQ(Wrap("ab cd ef", 50), "ab cd |ef");
    EXPECT_EQ(Wrap("^Bab^B cd ef", 50), "ab |cd |ef");
}

}  // namespace
