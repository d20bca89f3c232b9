// Tagged strings: the parser's stripped bytes, attribute words and length,
// the test for tags, the tag-aware length and the copy of attribute words.
#include "drwtest.h"
#include "text/textint.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

struct Parsed {
    std::string text;
    std::vector<WORD> words;
    WORD length;
    DWORD hasTags;
};

// A record with guard words behind it.
struct GuardedInfo {
    StrInfoSt info;
    WORD guard[8];
};

Parsed Parse(const std::string &in, DWORD flags = 0, BYTE charset = SHIFTJIS_CHARSET)
{
    std::vector<char> buf(in.begin(), in.end());
    buf.push_back('\0');
    buf.push_back('Z');  // the byte after the terminator must stay
    TextItemSt item = {};
    item.dwFlags = flags;
    item.bCharset = charset;
    item.wLength = (WORD)in.size();
    GuardedInfo g;
    memset(&g, 0x5A, sizeof g);
    ParseStrTagsFnV(buf.data(), &g.info, &item);
    for (WORD w : g.guard) EXPECT_EQ(w, 0x5A5A) << "words written past the record";
    EXPECT_EQ(buf.back(), 'Z') << "bytes written past the text";
    EXPECT_EQ(g.info.dwReserved4, 0u);
    EXPECT_EQ(g.info.dwIndex, 0u);
    Parsed p;
    p.text = buf.data();
    size_t n = p.text.size() < STRINFO_MAX_WORDS ? p.text.size() : STRINFO_MAX_WORDS;
    p.words.assign(g.info.awTags, g.info.awTags + n);
    p.length = item.wLength;
    p.hasTags = g.info.dwHasTags;
    return p;
}

}  // namespace

TEST(TaggedStrings, ParseToBytesWordsAndLength)
{
    struct Case {
        const char *in;
        DWORD flags;
        std::string text;
        std::vector<WORD> words;
        DWORD hasTags;
    } cases[] = {
        {"A^BB^B", 0, "AB", {0x0000, STRTAG_BOLD}, 1},
        {"^^", 0, "^", {0}, 0},
        {"^q", 0, "^q", {0, 0}, 0},
        {"ab^", 0, "ab^", {0, 0, 0}, 0},
        {"^I^H^F^S^Dx^Dy", 0, "xy", {0x049A, 0x041A}, 1},
        // Underline, frame, middle line and reverse: pinned on by item flags.
        {"^UA^UB", 0, "AB", {STRTAG_UNDERLINE, 0}, 1},
        {"^UA^UB", TXF_UNDERLINE, "AB", {STRTAG_UNDERLINE, STRTAG_UNDERLINE}, 1},
        {"^XA^XB^KC", TXF_REVERSE, "ABC", {STRTAG_X, STRTAG_X, STRTAG_X | STRTAG_K}, 1},
        {"A^K^MB", TXF_FRAME | TXF_MIDDLE_LINE, "AB", {0x0140, 0x0140}, 1},
        // Line breaks mark one byte; a repeated ^R counts in the top bits.
        {"^R^R^RAB", 0, "AB", {0x2020, 0}, 1},
        {"^R^B亜b", 0, "亜b", {0x0021, 0x0001, 0x0001}, 1},
        // Double-byte characters: both bytes take the word; a trail byte that
        // is a caret (0x83 0x5E) is no tag.
        {"^U亜^U", 0, "亜", {STRTAG_UNDERLINE, STRTAG_UNDERLINE}, 1},
        {"\x83\x5E" "B^B", 0, "\x83\x5E" "B", {0, 0, 0}, 1},
        // A lead byte that is the last byte stays alone.
        {"a\x88", 0, "a\x88", {0, 0}, 0},
        {"^B\x88", 0, "\x88", {STRTAG_BOLD}, 1},
    };
    for (const Case &c : cases) {
        Parsed p = Parse(c.in, c.flags);
        EXPECT_EQ(p.text, c.text) << c.in;
        EXPECT_EQ(p.words, c.words) << c.in;
        EXPECT_EQ(p.length, c.text.size()) << c.in;
        EXPECT_EQ(p.hasTags, c.hasTags) << c.in;
    }
    // A caret caret B switches the readers to the words, which say nothing.
    EXPECT_TRUE(HasStrTagsFnB("^^B", SHIFTJIS_CHARSET));
    EXPECT_FALSE(HasStrTagsFnB("abc^", SHIFTJIS_CHARSET));
    EXPECT_FALSE(HasStrTagsFnB("^b^1", SHIFTJIS_CHARSET));
}

TEST(TaggedStrings, TextLongerThanTheWordsKept)
{
    // Words for the first 1000 bytes; the text and the length stay whole.
    std::string in = std::string(998, 'a') + "^Bbcd" + std::string(300, 'e');
    Parsed p = Parse(in);
    EXPECT_EQ(p.length, 1301);
    EXPECT_EQ(p.text, std::string(998, 'a') + "bcd" + std::string(300, 'e'));
    EXPECT_EQ(p.words[997], 0);
    EXPECT_EQ(p.words[998], STRTAG_BOLD);
    EXPECT_EQ(p.words[999], STRTAG_BOLD);
    StrInfoSt info = {};
    info.awTags[999] = STRTAG_H;
    EXPECT_EQ(StrTagWord(&info, 999), STRTAG_H);
    EXPECT_EQ(StrTagWord(&info, 1000), 0);
    EXPECT_EQ(StrTagWord(&info, 70000), 0);
}

TEST(TaggedStrings, PrintedLength)
{
    struct Case {
        const char *text;
        short len;
        WORD want;
    } cases[] = {
        {"^Babc", -1, 3}, {"^^x", -1, 2}, {"a\x88", -1, 2}, {"^Babc", 2, 0},
        {"^Babc", 1, 1},  {"亜^q", -1, 4}, {"亜", 1, 1},     {"^Z^", -1, 3},
    };
    for (const Case &c : cases) EXPECT_EQ(GetTagStringLengthFnUW(c.text, c.len), c.want) << c.text << " " << c.len;
}

TEST(TaggedStrings, SetStrTagFlagStaysInTheRecord)
{
    std::vector<WORD> src(1200);
    for (size_t i = 0; i < src.size(); i++) src[i] = (WORD)(i + 1);
    memset(g_StrInfo.awTags, 0xFF, sizeof g_StrInfo.awTags);
    SetStrTagFlagFnV(src.data(), 3);
    EXPECT_EQ(std::vector<WORD>(g_StrInfo.awTags, g_StrInfo.awTags + 5), (std::vector<WORD>{1, 2, 3, 0, 0xFFFF}));
    SetStrTagFlagFnV(src.data(), 1200);
    EXPECT_EQ(g_StrInfo.awTags[999], 1000);
    EXPECT_EQ(g_StrInfo.dwHasTags, 0u);
}
