/*
 * Checks the code-page helpers. They map between language ids, locales, code pages and character
 * sets in both directions, and convert text between multibyte, wide and UTF-8 forms. With flags 0
 * a converter returns a per-thread shared buffer that each later call on that thread reuses and
 * overwrites. With CONV_PRIVATE_BUFFER it returns a block of its own, which the test releases with
 * FreeConvBuffer. ReserveLangBuffer, GetLangBufferLength and ReleaseLangBuffer manage the shared
 * buffer, which a new thread starts without.
 */
#include "build.h"
#include <cstring>
#include <string>
#include <thread>

TEST(CodePages, LanguageIdsAndCharacterSets)
{
    struct {
        UINT langId, charset;
    } toCharset[] = {
        {0x0404, 136}, {0x0804, 134}, {0x0C04, 1}, {0x1004, 1}, {0x0411, 128},
        {0x0412, 129}, {0x041E, 222}, {0x0409, 1}, {0x0407, 1}, {0x0000, 1},
    };
    // Ids without a character set of their own, 0 included, map to 1. The id is streamed in hex so
    // a failure names it.
    for (auto &c : toCharset) EXPECT_EQ(ConvLangID2Charset(c.langId), c.charset) << std::hex << c.langId;

    struct {
        UINT charset, langId;
    } toLang[] = {
        {128, 0x411}, {129, 0x412}, {134, 0x804}, {136, 0x404}, {222, 0x41E}, {0, 0x409}, {1, 0x409}, {238, 0x409},
    };
    // This map is not the inverse of the first: charsets 0, 1 and an unlisted one such as 238 all
    // fall back to 0x409.
    for (auto &c : toLang) EXPECT_EQ(ConvCharset2LangID(c.charset), c.langId) << c.charset;
}

TEST(CodePages, LocalesThroughTheSystem)
{
    struct {
        LCID lcid;
        UINT codePage, charset;
    } cases[] = {
        {0x0411, 932, 128}, {0x0804, 936, 134}, {0x0404, 950, 136}, {0x0412, 949, 129}, {0x041E, 874, 222}, {0x0409, 1252, 0},
    };
    // Each row is checked four ways, so the locale, code page and charset maps must agree with one
    // another.
    for (auto &c : cases) {
        EXPECT_EQ(ConvLocale2Codepage(c.lcid), c.codePage) << std::hex << c.lcid;
        EXPECT_EQ(ConvLocale2Charset(c.lcid), c.charset) << std::hex << c.lcid;
        EXPECT_EQ(ConvCodePage2Charset(c.codePage), c.charset) << c.codePage;
        EXPECT_EQ(ConvCharset2CodePage(c.charset), c.codePage) << c.charset;
    }
    // Values that no table knows map to 0 rather than to a default.
    EXPECT_EQ(ConvCodePage2Charset(12345), 0u);
    EXPECT_EQ(ConvCharset2CodePage(99), 0u);
    EXPECT_EQ(ConvLocale2Codepage(0x7FFF), 0u);

    char name[128];
    // The name must equal the system's LOCALE_SLANGUAGE text, and the return is its length without
    // the terminator.
    int n = GetLocaleName(0x0411, name, sizeof name);
    char want[128];
    GetLocaleInfoA(0x0411, LOCALE_SLANGUAGE, want, sizeof want);
    EXPECT_EQ(n, (int)strlen(want));
    EXPECT_STREQ(name, want);
    // A buffer of 2 cannot hold the name, which yields 0 rather than a cut text.
    EXPECT_EQ(GetLocaleName(0x0411, name, 2), 0);
}

TEST(CodePages, SharedBufferGrowsAndIsOverwritten)
{
    // Start from no buffer so the lengths below are absolute.
    ReleaseLangBuffer();
    EXPECT_EQ(GetLangBufferLength(FALSE), 0);
    // Reserving 9 characters gives 10, one more for the terminator.
    ASSERT_TRUE(ReserveLangBuffer(9, FALSE));
    EXPECT_EQ(GetLangBufferLength(FALSE), 10);
    ASSERT_TRUE(ReserveLangBuffer(4, FALSE));
    EXPECT_EQ(GetLangBufferLength(FALSE), 10); // never shrinks
    // A reservation with TRUE grows the buffer from 10 to 20, and the TRUE query then reports 10
    // while the FALSE query reports 20.
    ASSERT_TRUE(ReserveLangBuffer(9, TRUE));
    EXPECT_EQ(GetLangBufferLength(FALSE), 20);
    EXPECT_EQ(GetLangBufferLength(TRUE), 10);

    INT32 len = -1;
    // A source length of -1 reads up to the NUL, and len comes back as 3 characters without it.
    WCHAR *first = ConvMultiByte2WideChar(932, 0, "abc", -1, &len);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(std::wstring(first), L"abc");
    // The same pointer comes back with the first result overwritten, so a shared result must be
    // copied before the next conversion.
    WCHAR *second = ConvMultiByte2WideChar(932, 0, "xyz", -1, &len);
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::wstring(first), L"xyz");

    // The shared buffer is not the caller's to free.
    FreeConvBuffer(second);
    // Null must be accepted, and the buffer must still work afterwards.
    FreeConvBuffer(nullptr);
    // An explicit length of 1 converts just one character and still terminates the result.
    EXPECT_EQ(std::wstring(ConvMultiByte2WideChar(932, 0, "q", 1, &len)), L"q");
    ReleaseLangBuffer();
    EXPECT_EQ(GetLangBufferLength(FALSE), 0);
}

// The shared buffer is the calling thread's own: another thread's
// conversions neither overwrite a result nor free it.
TEST(CodePages, SharedBufferIsPerThread)
{
    INT32 len = 0;
    // This thread's result must survive the other thread's conversions and releases.
    WCHAR *mine = ConvMultiByte2WideChar(932, 0, "\x93\xfa\x96\x7b", -1, &len);  // "日本"
    ASSERT_NE(mine, nullptr);
    std::thread other([] {
        EXPECT_EQ(GetLangBufferLength(FALSE), 0) << "a new thread starts without a buffer";
        // Each of the 20 rounds fills a 5000-character result and then releases it, so one buffer
        // shared between threads would be both overwritten and freed.
        std::string big(5000, 'z');
        for (int i = 0; i < 20; i++) {
            INT32 n = 0;
            WCHAR *w = ConvMultiByte2WideChar(932, 0, big.c_str(), -1, &n);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(n, 5000);
            EXPECT_EQ(std::wstring(w), std::wstring(5000, L'z'));
            ReleaseLangBuffer();
        }
    });
    other.join();
    EXPECT_EQ(std::wstring(mine), L"\u65e5\u672c");
    // The next call on this thread reuses the same block, so it was neither replaced nor released.
    EXPECT_EQ(ConvMultiByte2WideChar(932, 0, "a", -1, &len), mine) << "still this thread's block";
}

TEST(CodePages, TextConversions)
{
    // "日本語ｶﾅ" in Shift-JIS, GBK (where it exists) and UTF-8.
    const char sjis[] = "\x93\xFA\x96\x7B\x8C\xEA\xB6\xC5";
    const WCHAR wide[] = L"\u65E5\u672C\u8A9E\uFF76\uFF85";
    const char utf8[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBD\xB6\xEF\xBE\x85";

    INT32 len = -1;
    // Five characters come from the eight Shift-JIS bytes.
    WCHAR *w = ConvMultiByte2WideChar(932, CONV_PRIVATE_BUFFER, sjis, -1, &len);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::wstring(w), wide);
    EXPECT_EQ(len, 5);
    FreeConvBuffer(w);

    // For multibyte output len counts bytes, 8 here.
    char *m = ConvWideChar2MultiByte(932, 0, wide, -1, &len);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m, sjis);
    EXPECT_EQ(len, 8);

    // Only part of the source.
    m = ConvWideChar2MultiByte(65001, 0, wide, 2, &len);
    EXPECT_EQ(std::string(m), std::string(utf8, 6));
    EXPECT_EQ(len, 6);

    // The result must be private because it is the input of the shared-buffer call below, which
    // would otherwise overwrite its own source.
    char *u = ConvMultiBytes2MultiBytes(932, 65001, CONV_PRIVATE_BUFFER, sjis, -1, &len);
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(u, utf8);
    EXPECT_EQ(len, (INT32)strlen(utf8));
    // Passing len back as the source length converts exactly the UTF-8 bytes without their
    // terminator.
    char *back = ConvMultiBytes2MultiBytes(65001, 932, 0, u, len, &len);
    EXPECT_STREQ(back, sjis);
    FreeConvBuffer(u);

    // The ANSI code page of the test session is 932.
    ASSERT_EQ(GetACP(), 932u);
    u = ConvACP2UTF8(0, sjis, -1, &len);
    EXPECT_STREQ(u, utf8);
    char *a = ConvUTF82ACP(CONV_PRIVATE_BUFFER, utf8, -1, &len);
    EXPECT_STREQ(a, sjis);
    EXPECT_EQ(len, 8);
    FreeConvBuffer(a);

    // Empty texts convert to empty texts.
    len = -1;
    // An empty source gives an empty string, not null, and len 0.
    char *empty = ConvMultiBytes2MultiBytes(932, 65001, 0, "", -1, &len);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(len, 0);
    len = -1;
    // A source length of 0 ignores the text and also gives an empty result.
    w = ConvMultiByte2WideChar(932, 0, "abc", 0, &len);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(len, 0);

    // Failures: no text, an unknown code page.
    len = -1;
    // Failures return null and set len to 0, replacing the -1 placed there.
    EXPECT_EQ(ConvMultiByte2WideChar(932, 0, nullptr, -1, &len), nullptr);
    EXPECT_EQ(len, 0);
    len = -1;
    EXPECT_EQ(ConvMultiBytes2MultiBytes(54321, 65001, 0, "abc", -1, &len), nullptr);
    EXPECT_EQ(len, 0);
}
