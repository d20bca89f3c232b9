// The QR Code encoder: command parsing, automatic segmentation by its run
// rules, versions, refusals, and symbols left for the outside decoders.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "qrencode.h"
#include "qrout.h"

namespace {

int Encode(const std::string &command)
{
    return QrEncodeCommand((int)command.size(), (const uint8_t *)command.data());
}

// The segment list as "mode:length" words, modes N, A, B, K.
std::string Segments()
{
    std::string s;
    for (int i = 0; i < g_qr.segmentCount; i++) {
        if (i) s += ' ';
        s += "NABK"[g_qr.segments[i].mode];
        s += std::to_string(g_qr.segments[i].length);
    }
    return s;
}

const std::string kEnd = "\xFF";

}  // namespace

TEST(QrEncoder, ManualByteSegment)
{
    ASSERT_EQ(Encode("HM,B0005HELLO" + kEnd), QR_OK);
    EXPECT_EQ(g_qr.version, 1);
    EXPECT_EQ(g_qr.size, 21);
    EXPECT_EQ(g_qr.level, QR_LEVEL_H);
    EXPECT_EQ(Segments(), "B5");
    LeaveEncoderSymbol("enc_hello", "HELLO");
}

TEST(QrEncoder, AutomaticSegmentationFollowsTheRunRules)
{
    struct Case { std::string data, segments; } cases[] = {
        {"12345678901234567890", "N20"},
        {"ABC123456789012DEF", "A18"},            // 12 digits stay inside the letters
        {"ABC1234567890123DEF", "A3 N13 A3"},     // 13 digits keep apart
        {"123ABC", "A6"},                         // a short number joins the letters
        {"1234567ABC", "N7 A3"},
        {"abc", "B3"},
        {"abc123", "B3 N3"},
        {"abc12", "B5"},
        {"\x93\xFA\x96\x7B", "K4"},                                  // two kanji
        {"\x93\xFA\x96\x7B" "abc", "B7"},                            // short kanji run joins bytes
        {"\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67" "abc", "K14 B3"},
        {"\x81\x7F", "B2"},        // a trail byte kanji mode cannot carry
        {"\xEC\x40", "B2"},        // above the kanji range
        {"\xA0\x40", "B2"},
        {"\x88\x9F\x88\x9F", "K4"},
        {"HELLO WORLD 2026", "A16"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Encode("MA," + c.data + kEnd), QR_OK) << c.data;
        EXPECT_EQ(Segments(), c.segments) << c.data;
    }
}

TEST(QrEncoder, ManualSegmentsOfEveryMode)
{
    ASSERT_EQ(Encode("qm,N123,AABC,B0003x,y,K\x88\x9F\n" "A:/" + kEnd), QR_OK);
    EXPECT_EQ(Segments(), "N3 A3 B3 K2 A2");
    EXPECT_EQ(g_qr.level, QR_LEVEL_Q);
    LeaveEncoderSymbol("enc_manual", "123ABCx,y\x88\x9F:/");
}

TEST(QrEncoder, StructuredAppendHeaderLeadsTheStream)
{
    ASSERT_EQ(Encode("D0102A5,MA,ABC" + kEnd), QR_OK);
    // 0011, position 1 - 1, total 2 - 1, parity 0xA5, then alphanumeric 0010.
    EXPECT_EQ(g_qr.codewords[0], 0x30);
    EXPECT_EQ(g_qr.codewords[1], 0x1A);
    EXPECT_EQ(g_qr.codewords[2], 0x52);
    ASSERT_EQ(Encode("D3" "4" "ff,LA,1" + kEnd), QR_OK);   // one-digit numbers
    EXPECT_EQ(g_qr.codewords[0], 0x32);
    EXPECT_EQ(g_qr.codewords[1], 0x3F);
}

TEST(QrEncoder, Refusals)
{
    std::string many;
    for (int i = 0; i < 101; i++) many += "\x88\x9F\x88\x9F\x88\x9F\x88\x9F" "111";
    struct Case { std::string command; int rc; } cases[] = {
        {"D0302A5,MA,ABC" + kEnd, QR_ERR_APPEND},      // total below position
        {"D1716A5,MA,ABC" + kEnd, QR_ERR_APPEND},      // position above 16
        {"D0102ZZ,MA,ABC" + kEnd, QR_ERR_APPEND},      // parity not hexadecimal
        {"MM,N12A" + kEnd, QR_ERR_COMMAND},            // a letter in a numeric segment
        {"MM,Aabc" + kEnd, QR_ERR_COMMAND},            // lower case is not alphanumeric
        {"MM,K\x88\x9F\x88" + kEnd, QR_ERR_COMMAND},   // odd kanji count
        {"MM,K\x81\x7F" + kEnd, QR_ERR_COMMAND},       // pair kanji mode cannot carry
        {"MM,B0009ABC" + kEnd, QR_ERR_COMMAND},        // count past the command's end
        {"MM,B4000" + std::string(4000, 'x') + ",B4000" + std::string(4000, 'y') + kEnd, QR_ERR_MANUAL_DATA},
        {"MA," + std::string(7367, 'x') + kEnd, QR_ERR_AUTO_DATA},
        {"MA," + many + kEnd, QR_ERR_SEGMENTS},
        {"HM,B3000" + std::string(3000, 'x') + kEnd, QR_ERR_TOO_LONG},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Encode(c.command), c.rc) << c.command.substr(0, 20);
        EXPECT_EQ(g_qr.size, 0) << c.command.substr(0, 20);
    }
    // 7366 bytes are read, though no symbol holds that many digits; the
    // most digits version 40 holds at level L fill it.
    EXPECT_EQ(Encode("LA," + std::string(7366, '7') + kEnd), QR_ERR_TOO_LONG);
    EXPECT_EQ(Encode("LA," + std::string(7089, '7') + kEnd), QR_OK);
    EXPECT_EQ(g_qr.version, 40);
    EXPECT_EQ(Encode("LA," + std::string(7090, '7') + kEnd), QR_ERR_TOO_LONG);
}

TEST(QrEncoder, GivenMaskIsUsedUnchanged)
{
    for (int mask = 0; mask < 8; mask++) {
        ASSERT_EQ(Encode(std::string("L") + char('0' + mask) + "A,HELLO WORLD" + kEnd), QR_OK);
        EXPECT_EQ(g_qr.mask, mask);
    }
}

namespace {

// The mask scores worked out module by module: 2 x 2 blocks of one colour,
// and the runs of five or more, finder-like patterns with four light
// modules before or after (the quiet zone light) and the dark balance.
int PlainBlockScore()
{
    int n = g_qr.size, blocks = 0;
    for (int y = 0; y + 1 < n; y++)
        for (int x = 0; x + 1 < n; x++) {
            bool c = QrModuleDark(x, y);
            if (QrModuleDark(x + 1, y) == c && QrModuleDark(x, y + 1) == c && QrModuleDark(x + 1, y + 1) == c) blocks++;
        }
    return 20888 - 3 * blocks;
}

int PlainLinePenalties()
{
    int n = g_qr.size, penalty = 0, dark = 0;
    for (int across = 0; across < 2; across++)
        for (int a = 0; a < n; a++) {
            std::vector<int> line(n + 8, 0);   // four light modules each side
            for (int b = 0; b < n; b++) line[b + 4] = across ? QrModuleDark(b, a) : QrModuleDark(a, b);
            for (int b = 0; b < n;) {
                int run = 1;
                while (b + run < n && line[b + run + 4] == line[b + 4]) run++;
                if (run >= 5) penalty += run - 2;
                b += run;
            }
            for (int b = 0; b + 7 <= n; b++) {
                const int *p = &line[b + 4];
                if (!(p[0] && !p[1] && p[2] && p[3] && p[4] && !p[5] && p[6])) continue;
                bool before = !p[-1] && !p[-2] && !p[-3] && !p[-4];
                bool after = !p[7] && !p[8] && !p[9] && !p[10];
                if (before || after) penalty += 40;
            }
            if (across)
                for (int b = 0; b < n; b++) dark += line[b + 4];
        }
    return penalty + 10 * (abs(dark * 20 - n * n * 10) / (n * n));
}

}  // namespace

// Without a mask in the command the encoder picks, of the three masks with
// the best block scores (the first of equal ones), the one whose block
// score less the line penalties is highest (the first of equal ones).
// Sizes from 21 to 177 modules, across 32-module boundaries.
TEST(QrEncoder, ChosenMaskScoresBestByThePlainRules)
{
    std::mt19937 rng(11);
    const int versions[] = {1, 2, 4, 6, 7, 10, 14, 27, 30, 31, 32, 33, 40};
    for (int v : versions)
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; level++) {
            // Data of mixed modes that the version holds.
            std::string data;
            for (int i = 0, length = 5 + rng() % (6 * v); i < length; i++)
                data += char(rng() % 4 ? 'A' + rng() % 26 : rng() % 256);
            while (QrEncodeData(level, 0, v, QR_SEGMENT_AUTO, (int)data.size(), (const uint8_t *)data.data()) ==
                       QR_OK &&
                   g_qr.version > v)
                data.resize(data.size() * 3 / 4);
            int length = (int)data.size();
            const uint8_t *bytes = (const uint8_t *)data.data();
            int score[8], penalties[8];
            for (int mask = 0; mask < 8; mask++) {
                ASSERT_EQ(QrEncodeData(level, mask, v, QR_SEGMENT_AUTO, length, bytes), QR_OK);
                ASSERT_EQ(g_qr.version, v);
                score[mask] = PlainBlockScore();
                penalties[mask] = PlainLinePenalties();
            }
            int best[3] = {-1, -1, -1};
            for (int k = 0; k < 3; k++)
                for (int mask = 0; mask < 8; mask++)
                    if (mask != best[0] && mask != best[1] && (best[k] < 0 || score[mask] > score[best[k]]))
                        best[k] = mask;
            int expected = best[0];
            for (int k = 1; k < 3; k++)
                if (score[best[k]] - penalties[best[k]] > score[expected] - penalties[expected]) expected = best[k];
            ASSERT_EQ(QrEncodeData(level, -1, v, QR_SEGMENT_AUTO, length, bytes), QR_OK);
            EXPECT_EQ(g_qr.mask, expected) << "version " << v << " level " << level;
        }
}

TEST(QrEncoder, SymbolsForTheOutsideDecoders)
{
    std::mt19937 rng(2026);
    auto text = [&](int n, const char *alphabet) {
        std::string s;
        size_t k = strlen(alphabet);
        for (int i = 0; i < n; i++) s += alphabet[rng() % k];
        return s;
    };
    const char *levels = "LMQH";
    // Each mode, mixed data through the automatic segmentation, every level,
    // and lengths that reach version 40.
    struct Case { std::string name, data; } cases[] = {
        {"numeric", text(300, "0123456789")},
        {"alnum", text(200, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:")},
        {"bytes", text(150, "abcdefghijklmnopqrstuvwxyz!?")},
        {"kanji", "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x88\x9F\x88\x9F"},
        {"mixed", "ABC-123 \x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67 price 0123456789 x/y:z"},
        {"v40", text(2900, "0123456789")},
        {"v40b", text(1800, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
    };
    for (const Case &c : cases)
        for (int l = 0; l < 4; l++) {
            std::string cmd = std::string(1, levels[l]) + "A," + c.data + kEnd;
            int rc = Encode(cmd);
            if (c.name.compare(0, 3, "v40") == 0 && rc == QR_ERR_TOO_LONG) continue;
            ASSERT_EQ(rc, QR_OK) << c.name << " " << levels[l];
            LeaveEncoderSymbol("enc_" + c.name + "_" + levels[l], c.data);
        }
}

// Byte data filling its version exactly, with a given mask: the matrix must
// equal the one an independent encoder makes with the same version, level
// and mask.
TEST(QrEncoder, MatricesForModuleComparison)
{
    std::mt19937 rng(7);
    const char *levels = "LMQH";
    int versions[] = {1, 2, 7, 10, 14, 27, 40};
    for (int v : versions)
        for (int l = 0; l < 4; l++) {
            // The largest byte count that still fits version v.
            std::string data;
            int lo = 1, hi = 2953, best = 0;
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                std::string cmd = std::string(1, levels[l]) + "M,B" + std::string(4 - std::to_string(mid).size(), '0') +
                                  std::to_string(mid) + std::string(mid, 'a') + kEnd;
                if (Encode(cmd) == QR_OK && g_qr.version <= v) best = mid, lo = mid + 1;
                else hi = mid - 1;
            }
            ASSERT_GT(best, 0) << v << levels[l];
            for (int i = 0; i < best; i++) data += char(0x20 + rng() % 95);
            char count[8];
            snprintf(count, sizeof count, "%04d", best);
            int mask = (int)(rng() % 8);
            ASSERT_EQ(Encode(std::string(1, levels[l]) + char('0' + mask) + "M,B" + count + data + kEnd), QR_OK);
            ASSERT_EQ(g_qr.version, v) << levels[l];
            LeaveMatrix("mat_v" + std::to_string(v) + levels[l], levels[l], data);
        }
}
