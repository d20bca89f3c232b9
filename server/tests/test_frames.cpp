// Frames of the printer protocol: exact bytes of every builder, the checks,
// the kind tables and the reply payloads.
#include "net/frames.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <string>

static std::string Bytes(const BYTE *p, size_t n)
{
    return std::string((const char *)p, n);
}

// sizeof(lit) - 1 drops only the literal's closing NUL, so embedded \x00 bytes stay in the string,
// which the const char* constructor would cut at.
#define B(lit) std::string(lit, sizeof(lit) - 1)

TEST(Frames, BuildersWriteExactBytes)
{
    BYTE buf[TQS_FRAME_MAX + 16];
    struct {
        const char *what;
        std::string got, want;
    } cases[] = {
        {"V1 OK without data",
         Bytes(buf, BuildV1Frame(buf, "OK", "C03", 0, nullptr)),
         B("\x02\x4F\x4B\x43\x30\x33\x00\x03\x47")},
        {"V1 NG BCC",
         Bytes(buf, BuildV1Frame(buf, "NG", "101", 3, "BCC")),
         B("\x02\x4E\x47\x31\x30\x31\x03\x42\x43\x43\x03\x7B")},
        {"V1 DF 1:SALE",
         Bytes(buf, BuildV1Frame(buf, "DF", "C03", 6, "1:SALE")),
         B("\x02\x44\x46\x43\x30\x33\x06\x31\x3A\x53\x41\x4C\x45\x03\x57")},
        {"V2 word OK",
         Bytes(buf, BuildV2WordFrame(buf, "OK", nullptr, 0)),
         B("\x02\x31\x02\x00\x4F\x4B\x03\x34")},
        {"V2 word NG ERBC",
         Bytes(buf, BuildV2WordFrame(buf, "NG", "ERBC", 4)),
         B("\x02\x31\x06\x00\x4E\x47\x45\x52\x42\x43\x03\x2B")},
        {"V2 data segment 0x0102",
         Bytes(buf, BuildV2DataFrame(buf, 0x0102, "AB", 2)),
         B("\x02\x32\x04\x00\x02\x01\x41\x42\x03\x35")},
    };
    // Each case is compared as its Hex rendering, and the case name tells which builder differed.
    for (auto &c : cases) EXPECT_EQ(Hex(c.got), Hex(c.want)) << c.what;

    // The request frame wraps a payload already in place: L = n + 2.
    memset(buf, 0, sizeof buf);
    // With n = 1 the length field holds n + 2 = 3, and the frame is L + 6 = 9 bytes, the same rule
    // ExpectedFrameLength uses.
    EXPECT_EQ(BuildV2RequestFrame(buf, 1), 9u);
    EXPECT_EQ(Hex(Bytes(buf, 9)), Hex(B("\x02\x30\x03\x00\x00\x00\x00\x03\x30")));
    // The push request of 295 payload bytes is 301 bytes long.
    EXPECT_EQ(BuildV2RequestFrame(buf, V2PUSH_PAYLOAD - 2), 301u);
    EXPECT_EQ(CheckV2Frame(buf, 301), V2_CHECK_SOUND);
}

TEST(Frames, V1LimitsAndKeptFields)
{
    BYTE buf[300];
    memset(buf, 0xAA, sizeof buf);
    // One byte past the 247 data bytes a V1 frame can carry is refused with 0. The 0xAA fill shows
    // the builder wrote nothing.
    EXPECT_EQ(BuildV1Frame(buf, "OK", "C03", 248, nullptr), 0u);
    for (BYTE b : buf) ASSERT_EQ(b, 0xAA) << "a refused frame writes nothing";

    BYTE data[247];
    for (int i = 0; i < 247; i++) data[i] = (BYTE)i;
    // 247 data bytes plus the 9 bytes of framing make 256.
    EXPECT_EQ(BuildV1Frame(buf, "OK", "C03", 247, data), 256u);
    EXPECT_TRUE(CheckV1Frame(buf, 256));

    // Without a word or machine field those bytes stay as they were.
    memcpy(buf, "\x02XYabc", 6);
    // With null word and machine, bytes 1 to 5 keep what was there, and the BCC is still worked
    // out over them, so the check passes. No data gives 0 + 9 = 9 bytes.
    EXPECT_EQ(BuildV1Frame(buf, nullptr, nullptr, 0, nullptr), 9u);
    EXPECT_EQ(Bytes(buf + 1, 5), "XYabc");
    EXPECT_TRUE(CheckV1Frame(buf, 9));
}

TEST(Frames, Checks)
{
    std::string v2 = B("\x02\x31\x06\x00\x4E\x47\x45\x52\x42\x43\x03\x2B");
    std::string v2bad = v2;
    v2bad[5] ^= 0x01;
    // A byte after the BCC leaves the BCC right, but the size no longer equals L + 6, so the
    // length fault is the one reported.
    std::string v2long = v2 + "x";
    struct {
        const char *what;
        std::string frame;
        int want;
    } v2cases[] = {
        {"sound", v2, V2_CHECK_SOUND},
        {"bad BCC", v2bad, V2_CHECK_BCC},
        {"one byte longer with a right BCC", v2long, V2_CHECK_LENGTH},
        {"one byte short", v2.substr(0, v2.size() - 1), V2_CHECK_LENGTH},
        {"header only", v2.substr(0, 4), V2_CHECK_LENGTH},
    };
    for (auto &c : v2cases)
        EXPECT_EQ(CheckV2Frame((const BYTE *)c.frame.data(), c.frame.size()), c.want) << c.what;

    std::string v1 = B("\x02\x4E\x47\x31\x30\x31\x03\x42\x43\x43\x03\x7B");
    std::string v1bad = v1;
    // Changes a data byte only, so only the BCC can catch it.
    v1bad[8] = 'X';
    struct {
        const char *what;
        std::string frame;
        bool want;
    } v1cases[] = {
        {"sound", v1, true},
        {"bad BCC", v1bad, false},
        {"cut short", v1.substr(0, v1.size() - 1), false},
        {"too long", v1 + std::string(1, '\0'), false},
    };
    for (auto &c : v1cases)
        EXPECT_EQ(CheckV1Frame((const BYTE *)c.frame.data(), c.frame.size()) != 0, c.want) << c.what;
    // XOR over every byte after STX, the BCC included, gives zero.
    EXPECT_EQ(XorSum(v1.data() + 1, v1.size() - 1), 0);
}

TEST(Frames, ExpectedLengthFromTheHeader)
{
    struct {
        std::string bytes;
        int version2;
        long want;
    } cases[] = {
        {"", 0, 0},
        {B("\x02OKC0"), 0, 0},                 // V1 header incomplete
        {B("\x02OKC03\x05"), 0, 14},           // V1: n + 9
        {B("\x02OKC03\xF7"), 0, 256},
        {B("\x02\x31\x02"), 1, 0},             // V2 header incomplete
        {B("\x02\x31\x02\x00"), 1, 8},         // V2: L + 6
        {B("\x02\x32\xFA\x03"), 1, 1024},      // 1018-byte data segment
        {B("\x02\x30\xFF\xFF"), 1, 65541},
        {B("Z\x31\x02\x00"), 1, -1},           // no STX
        {B("\x00"), 0, -1},
    };
    for (auto &c : cases)
        EXPECT_EQ(ExpectedFrameLength((const BYTE *)c.bytes.data(), c.bytes.size(), c.version2), c.want)
            << Hex(c.bytes);
}

TEST(Frames, PrinterKinds)
{
    struct {
        const char *machine;
        WORD want;
    } v1[] = {
        {"001", 1}, {"101", 0}, {"202", 2}, {"303", 3}, {"404", 4}, {"606", 5},
        {"A07", 6}, {"B08", 7}, {"C09", 8}, {"D10", 9}, {"507", 51}, {"a01", 51},
    };
    // Single-byte machine strings that match no entry, such as "507", get 51. Lower-case "a01" is
    // one of them, while V2 below takes either case.
    for (auto &c : v1) EXPECT_EQ(V1PrinterType(c.machine), c.want) << c.machine;

    struct {
        const char *kind;
        WORD want;
    } v2[] = {
        {"0", 4}, {"1", 3}, {"A", 0x81}, {"a", 0x81}, {"M", 0x82}, {"m", 0x82},
        {"2", 255}, {"Z", 255},
    };
    for (auto &c : v2) EXPECT_EQ(V2PrinterType(c.kind), c.want) << c.kind;
}

TEST(Frames, WordsAndClasses)
{
    // 'D' (0x44) is the low byte and 'F' (0x46) the high one.
    EXPECT_EQ(TQS_WORD_DF, 0x4644) << "a word is logged as its two bytes, little-endian";
    struct {
        const char *word;
        int cls;
    } cases[] = {
        {"DA", TQS_CLASS_DOWNLOAD}, {"DF", TQS_CLASS_DOWNLOAD}, {"D2", TQS_CLASS_DOWNLOAD},
        {"LS", TQS_CLASS_LIST},     {"L2", TQS_CLASS_LIST},     {"UB", TQS_CLASS_UPLOAD},
        {"UH", TQS_CLASS_UPLOAD},   {"U2", TQS_CLASS_UPLOAD},   {"CP", TQS_CLASS_CONTROL},
        {"PP", TQS_CLASS_CONTROL},  {"ST", TQS_CLASS_CONTROL},  {"OK", TQS_CLASS_CONTROL},
        {"ZZ", TQS_CLASS_NONE},     {"DX", TQS_CLASS_NONE},
    };
    // The class belongs to the whole word, not its first letter, so "DX" is none though "DA" is a
    // download.
    for (auto &c : cases) EXPECT_EQ(TqsWordClassOf(TQS_WORD_OF(c.word)), c.cls) << c.word;
}

TEST(Frames, ReplyPayloads)
{
    struct {
        DWORD size;
        WORD segments;
    } cases[] = {{0, 0}, {1, 1}, {1016, 1}, {1017, 2}, {2033, 3}, {1048576, 1033}};
    for (auto &c : cases) {
        BYTE p[DOWNLOAD_REPLY_SIZE];
        memset(p, 0xEE, sizeof p);
        // Download reply layout: name NUL-padded to byte 256, the 32-bit size at 256, the 16-bit
        // segment count at 260, 262 bytes in all.
        ASSERT_EQ(BuildDownloadReply(p, "1:SALE", 6, c.size), 262u);
        EXPECT_EQ(Bytes(p, 7), std::string("1:SALE\0", 7));
        EXPECT_EQ(Bytes(p + 7, 249), std::string(249, '\0')) << "name field NUL-padded";
        // The top byte is widened to DWORD before the shift by 24, so a high bit cannot overflow
        // int.
        EXPECT_EQ(p[256] | (p[257] << 8) | (p[258] << 16) | ((DWORD)p[259] << 24), c.size);
        EXPECT_EQ(p[260] | (p[261] << 8), c.segments) << c.size;

        BYTE l[LIST_REPLY_SIZE];
        // List reply layout: "LIST" padded to 26 bytes, the size at 26, the segment count at 30,
        // 32 bytes in all.
        ASSERT_EQ(BuildListReply(l, c.size), 32u);
        EXPECT_EQ(Bytes(l, 26), std::string("LIST") + std::string(22, '\0'));
        EXPECT_EQ(l[26] | (l[27] << 8) | (l[28] << 16) | ((DWORD)l[29] << 24), c.size);
        EXPECT_EQ(l[30] | (l[31] << 8), c.segments) << c.size;
    }
}
