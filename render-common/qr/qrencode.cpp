// QR Code encoder: command parsing, automatic segmentation, bit stream,
// Reed-Solomon blocks, matrix layout and mask choice.
#include "qrencode.h"

#include <cstdlib>
#include <cstring>

QrWorkArea g_qr;

namespace {

// ---------------------------------------------------------------------------
// Version tables (ISO/IEC 18004): error-correction codewords per block and
// number of blocks, by level L, M, Q, H and version 1-40.

const uint8_t kEcPerBlock[4][40] = {
    {7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

const uint8_t kBlocks[4][40] = {
    {1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Count-indicator lengths by mode and length class (versions 1-9, 10-26, 27-40).
const uint8_t kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};

// Format information bits of the levels L, M, Q, H.
const uint8_t kLevelBits[4] = {1, 0, 3, 2};

// Segmentation thresholds, indexed [first mode][second mode] in the order
// numeric, alphanumeric, byte, kanji.
const uint8_t kSwitch[4][4] = {{0, 7, 3, 3}, {1, 0, 6, 6}, {1, 1, 0, 1}, {8, 8, 8, 0}};
const uint8_t kApart[4][4] = {{0, 13, 6, 0}, {0, 0, 10, 0}, {0, 0, 0, 0}, {0, 0, 8, 0}};
const uint8_t kCarry[4][4] = {{0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};

// Block sizes for which the encoder holds a generator polynomial.
const uint8_t kPolyDegrees[] = {7,  10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36,
                                40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68};

int AlnumValue(uint8_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    }
    return -1;
}

// A Shift-JIS pair that kanji mode can carry.
bool KanjiEncodable(uint8_t lead, uint8_t trail)
{
    unsigned code = (unsigned(lead) << 8) | trail;
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return false;
    return (code >= 0x8140 && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEBBF);
}

int LengthClass(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }

int DataBits(int mode, int length)
{
    switch (mode) {
    case QR_MODE_NUMERIC: return 10 * (length / 3) + (length % 3 == 1 ? 4 : length % 3 == 2 ? 7 : 0);
    case QR_MODE_ALNUM: return 11 * (length / 2) + 6 * (length % 2);
    case QR_MODE_BYTE: return 8 * length;
    default: return 13 * ((length + 1) / 2);
    }
}

int SegmentBits(int mode, int length, int lengthClass)
{
    return 4 + kCountBits[mode][lengthClass] + DataBits(mode, length);
}

int TotalCodewords(int version)
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        int align = version / 7 + 2;
        modules -= (25 * align - 10) * align - 55;
        if (version >= 7) modules -= 36;
    }
    return modules / 8;
}

int DataCodewords(int version, int level)
{
    return TotalCodewords(version) - kEcPerBlock[level][version - 1] * kBlocks[level][version - 1];
}

// ---------------------------------------------------------------------------
// Automatic segmentation. Runs are kept oldest first; the last one is the
// run that grows while characters of its mode follow.

struct Run {
    int mode, length, start;
};

class Segmenter {
public:
    int error = 0;

    void Character(int mode, int start, int size)
    {
        if (count_ > 0 && runs_[count_ - 1].mode == mode) {
            runs_[count_ - 1].length += size;
            return;
        }
        Run n{mode, size, start};
        switch (count_) {
        case 0: runs_[0] = n; count_ = 1; break;
        case 1: One(runs_[0], n); break;
        case 2: Two(runs_[0], runs_[1], n); break;
        default: Three(runs_[0], runs_[1], runs_[2], n); break;
        }
    }

    void Finish()
    {
        if (count_ == 1) {
            Write(runs_[0]);
        } else if (count_ == 2) {
            Run y = runs_[0], x = runs_[1];
            if (y.length >= kSwitch[y.mode][x.mode]) {
                if (kCarry[y.mode][x.mode] || x.length >= kSwitch[x.mode][y.mode]) {
                    Write(y);
                    Write(x);
                } else {
                    Absorb(y, x);
                    Write(y);
                }
            } else if (kCarry[y.mode][x.mode]) {
                y.mode = x.mode;
                y.length += x.length;
                Write(y);
            } else if (ByteBits(y.length + x.length) < Bits(x) + Bits(y)) {
                y.mode = QR_MODE_BYTE;
                y.length += x.length;
                Write(y);
            } else {
                Write(y);
                Write(x);
            }
        } else if (count_ == 3) {
            Run z = runs_[0], y = runs_[1], x = runs_[2];
            if (z.mode == QR_MODE_BYTE) {
                if (x.length >= kSwitch[x.mode][y.mode]) {
                    z.length += y.length;
                    Write(z);
                    Write(x);
                } else {
                    Absorb(y, x);
                    if (y.length >= kSwitch[y.mode][z.mode]) {
                        Write(z);
                        Write(y);
                    } else {
                        z.length += y.length;
                        Write(z);
                    }
                }
            } else if (x.length >= kSwitch[x.mode][y.mode]) {
                WriteApartOrJoined(z, y);
                Write(x);
            } else {
                Absorb(y, x);
                WriteApartOrJoined(z, y);
            }
        }
        count_ = 0;
    }

private:
    Run runs_[3];
    int count_ = 0;

    static int Bits(const Run &r) { return SegmentBits(r.mode, r.length, 0); }
    static int ByteBits(int length) { return SegmentBits(QR_MODE_BYTE, length, 0); }

    void Write(const Run &r)
    {
        if (error) return;
        if (g_qr.segmentCount >= QR_MAX_SEGMENTS) {
            error = QR_ERR_SEGMENTS;
            return;
        }
        g_qr.segments[g_qr.segmentCount++] = {uint8_t(r.mode), uint16_t(r.length), uint16_t(r.start)};
    }

    // r absorbs q: q's length is added to r, which keeps its mode when that
    // mode can carry q's characters.
    static void Absorb(Run &r, const Run &q)
    {
        if (r.mode != q.mode && !kCarry[q.mode][r.mode])
            r.mode = kCarry[r.mode][q.mode] ? q.mode : QR_MODE_BYTE;
        r.length += q.length;
    }

    // Two neighbouring runs written apart, or as one byte run when that is
    // shorter.
    void WriteApartOrJoined(Run z, const Run &y)
    {
        if (Bits(y) + Bits(z) <= ByteBits(z.length + y.length)) {
            Write(z);
            Write(y);
        } else {
            z.mode = QR_MODE_BYTE;
            z.length += y.length;
            Write(z);
        }
    }

    void Set(const Run *r, int n)
    {
        Run copy[3];
        for (int i = 0; i < n; i++) copy[i] = r[i];
        for (int i = 0; i < n; i++) runs_[i] = copy[i];
        count_ = n;
    }
    void Set1(const Run &a) { Set(&a, 1); }
    void Set2(const Run &a, const Run &b) { Run r[2] = {a, b}; Set(r, 2); }
    void Set3(const Run &a, const Run &b, const Run &c) { Run r[3] = {a, b, c}; Set(r, 3); }

    void One(Run x, Run n)
    {
        if (x.length >= kSwitch[x.mode][n.mode]) {
            if (kCarry[x.mode][n.mode] || kSwitch[x.mode][n.mode] > 1) {
                Write(x);
                Set1(n);
            } else {
                Set2(x, n);
            }
        } else if (kCarry[x.mode][n.mode]) {
            x.mode = n.mode;
            x.length += n.length;
            Set1(x);
        } else {
            Set2(x, n);
        }
    }

    void Two(Run y, Run x, Run n)
    {
        if (y.length < kSwitch[y.mode][x.mode]) {
            if (!kCarry[x.mode][n.mode] && !kCarry[n.mode][x.mode]) {
                if (Bits(y) + Bits(x) <= ByteBits(y.length + x.length)) {
                    Write(y);
                    Write(x);
                    Set1(n);
                } else {
                    y.mode = QR_MODE_BYTE;
                    y.length += x.length;
                    One(y, n);
                }
            } else if (n.mode != QR_MODE_BYTE) {
                if (!kCarry[n.mode][x.mode]) {
                    x.mode = n.mode;
                    x.length += n.length;
                    Set2(y, x);
                } else {
                    Set3(y, x, n);
                }
            } else if (Bits(y) + 12 + Bits(x) <= ByteBits(y.length + x.length)) {
                Write(y);
                One(x, n);
            } else {
                y.mode = QR_MODE_BYTE;
                y.length += x.length + n.length;
                Set1(y);
            }
        } else if (y.mode != n.mode) {
            if (x.length >= kSwitch[x.mode][y.mode]) {
                Write(y);
                One(x, n);
            } else if (!kCarry[x.mode][n.mode] && !kCarry[n.mode][x.mode]) {
                Absorb(y, x);
                One(y, n);
            } else if (y.mode == QR_MODE_BYTE) {
                if (!kCarry[x.mode][n.mode]) {
                    Set3(y, x, n);
                } else {
                    x.mode = n.mode;
                    x.length += n.length;
                    Set2(y, x);
                }
            } else {
                Absorb(y, x);
                One(y, n);
            }
        } else if (x.length >= kApart[x.mode][y.mode]) {
            Write(y);
            One(x, n);
        } else {
            Absorb(y, x);
            Absorb(y, n);
            Set1(y);
        }
    }

    void Three(Run z, Run y, Run x, Run n)
    {
        if (x.length >= kSwitch[x.mode][y.mode]) {
            if (z.mode == QR_MODE_BYTE) {
                z.length += y.length;
                Write(z);
            } else {
                WriteApartOrJoined(z, y);
            }
            Write(x);
            Set1(n);
        } else if (y.mode == n.mode) {
            Absorb(y, x);
            Absorb(y, n);
            Set2(z, y);
        } else {
            Absorb(y, x);
            Two(z, y, n);
        }
    }
};

// kanji: double-byte characters are kept together and go to kanji mode
// where it can carry them; without it every byte stands alone.
int SegmentAutomatically(int length, bool kanji = true)
{
    Segmenter s;
    const uint8_t *d = g_qr.data;
    for (int i = 0; i < length && !s.error;) {
        uint8_t b = d[i];
        int mode, size = 1;
        if (b >= '0' && b <= '9') {
            mode = QR_MODE_NUMERIC;
        } else if (kanji && ((b >= 0x80 && b <= 0xA0) || b >= 0xE0) && i + 1 < length && d[i + 1] >= 0x3F) {
            // A double-byte character; pairs that kanji mode cannot carry
            // travel as bytes, still kept together.
            size = 2;
            mode = KanjiEncodable(b, d[i + 1]) ? QR_MODE_KANJI : QR_MODE_BYTE;
        } else if (AlnumValue(b) >= 0) {
            mode = QR_MODE_ALNUM;
        } else {
            mode = QR_MODE_BYTE;
        }
        s.Character(mode, i, size);
        i += size;
    }
    if (!s.error) s.Finish();
    return s.error;
}

// ---------------------------------------------------------------------------
// Command parsing.

struct Reader {
    const uint8_t *p;
    int length, pos = 0;
    int At(int i) const { return i < length ? p[i] : 0xFF; }
    int Peek() const { return At(pos); }
};

int Upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
int HexValue(int c)
{
    if (IsDigit(c)) return c - '0';
    c = Upper(c);
    return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}

// A symbol number of the structured-append header: two digits when the
// first is 0 or 1, else one.
int ReadAppendNumber(Reader &r)
{
    int c = r.Peek();
    if (!IsDigit(c)) return -1;
    r.pos++;
    if (c != '0' && c != '1') return c - '0';
    int c2 = r.Peek();
    if (!IsDigit(c2)) return -1;
    r.pos++;
    return (c - '0') * 10 + (c2 - '0');
}

bool SegmentFits(int mode, const uint8_t *s, int n)
{
    switch (mode) {
    case QR_MODE_NUMERIC:
        for (int i = 0; i < n; i++)
            if (!IsDigit(s[i])) return false;
        return true;
    case QR_MODE_ALNUM:
        for (int i = 0; i < n; i++)
            if (AlnumValue(s[i]) < 0) return false;
        return true;
    case QR_MODE_KANJI:
        if (n % 2) return false;
        for (int i = 0; i < n; i += 2)
            if (!KanjiEncodable(s[i], s[i + 1])) return false;
        return true;
    }
    return true;
}

int AddManualSegment(int mode, const uint8_t *s, int n, int &used)
{
    if (n == 0) return QR_OK;
    if (!SegmentFits(mode, s, n)) return QR_ERR_COMMAND;
    if (g_qr.segmentCount >= QR_MAX_SEGMENTS) return QR_ERR_SEGMENTS;
    if (used + n > QR_MAX_DATA) return QR_ERR_MANUAL_DATA;
    memcpy(g_qr.data + used, s, n);
    g_qr.segments[g_qr.segmentCount++] = {uint8_t(mode), uint16_t(n), uint16_t(used)};
    used += n;
    return QR_OK;
}

int ParseManualSegments(Reader &r)
{
    int used = 0;
    while (r.pos < r.length && r.Peek() != 0xFF) {
        int letter = Upper(r.Peek());
        r.pos++;
        int mode = letter == 'N' ? QR_MODE_NUMERIC
                 : letter == 'B' ? QR_MODE_BYTE
                 : letter == 'K' ? QR_MODE_KANJI
                                 : QR_MODE_ALNUM;
        int start, n;
        if (mode == QR_MODE_BYTE) {
            n = 0;
            for (int i = 0; i < 4; i++) {
                int c = r.Peek();
                if (!IsDigit(c)) return QR_ERR_COMMAND;
                n = n * 10 + (c - '0');
                r.pos++;
            }
            if (n > r.length - r.pos) return QR_ERR_COMMAND;
            start = r.pos;
            r.pos += n;
        } else {
            start = r.pos;
            while (r.pos < r.length && r.Peek() != ',' && r.Peek() != '\n' && r.Peek() != 0xFF) r.pos++;
            n = r.pos - start;
        }
        int rc = AddManualSegment(mode, r.p + start, n, used);
        if (rc != QR_OK) return rc;
        if (r.Peek() == ',' || r.Peek() == '\n') r.pos++;
    }
    return QR_OK;
}

// ---------------------------------------------------------------------------
// Bit stream.

class BitWriter {
public:
    explicit BitWriter(uint8_t *buf, int capacityBits) : buf_(buf), cap_(capacityBits) {}
    void Put(unsigned value, int bits)
    {
        for (int i = bits - 1; i >= 0; i--) {
            if (pos_ < cap_ && ((value >> i) & 1)) buf_[pos_ >> 3] |= uint8_t(0x80 >> (pos_ & 7));
            pos_++;
        }
    }
    int Bits() const { return pos_; }

private:
    uint8_t *buf_;
    int cap_, pos_ = 0;
};

int StreamBits(int lengthClass, bool append)
{
    int bits = append ? 20 : 0;
    for (int i = 0; i < g_qr.segmentCount; i++)
        bits += SegmentBits(g_qr.segments[i].mode, g_qr.segments[i].length, lengthClass);
    return bits;
}

// The smallest version from minVersion up whose data capacity holds the
// stream, with the stream measured in that version's own count-indicator
// lengths.
int ChooseVersion(int level, bool append, int minVersion)
{
    int bits = StreamBits(0, append);
    if (bits / 8 > DataCodewords(9, level)) {
        bits = StreamBits(1, append);
        if (bits / 8 > DataCodewords(26, level)) bits = StreamBits(2, append);
    }
    int version = minVersion < 1 ? 1 : minVersion;
    while (version <= 40 && DataCodewords(version, level) < (bits + 7) / 8) version++;
    for (; version <= 40; version++) {
        int own = StreamBits(LengthClass(version), append);
        if ((own + 7) / 8 <= DataCodewords(version, level)) return version;
    }
    return 0;
}

void WriteSegmentData(BitWriter &w, const QrSegment &s)
{
    const uint8_t *d = g_qr.data + s.start;
    int n = s.length;
    switch (s.mode) {
    case QR_MODE_NUMERIC:
        for (int i = 0; i < n; i += 3) {
            int k = n - i < 3 ? n - i : 3, v = 0;
            for (int j = 0; j < k; j++) v = v * 10 + (d[i + j] - '0');
            w.Put(v, k == 3 ? 10 : k == 2 ? 7 : 4);
        }
        break;
    case QR_MODE_ALNUM:
        for (int i = 0; i + 1 < n; i += 2) w.Put(AlnumValue(d[i]) * 45 + AlnumValue(d[i + 1]), 11);
        if (n % 2) w.Put(AlnumValue(d[n - 1]), 6);
        break;
    case QR_MODE_BYTE:
        for (int i = 0; i < n; i++) w.Put(d[i], 8);
        break;
    default:
        for (int i = 0; i + 1 < n; i += 2) {
            unsigned code = (unsigned(d[i]) << 8) | d[i + 1];
            code -= code >= 0xE040 ? 0xC140 : 0x8140;
            w.Put((code >> 8) * 0xC0 + (code & 0xFF), 13);
        }
        break;
    }
}

void WriteStream(int version, int level, bool append, int position, int total, int parity)
{
    static const unsigned kModeIndicator[4] = {1, 2, 4, 8};
    int capacity = DataCodewords(version, level);
    memset(g_qr.codewords, 0, sizeof g_qr.codewords);
    BitWriter w(g_qr.codewords, capacity * 8);
    if (append) {
        w.Put(3, 4);
        w.Put(position - 1, 4);
        w.Put(total - 1, 4);
        w.Put(parity, 8);
    }
    int lengthClass = LengthClass(version);
    for (int i = 0; i < g_qr.segmentCount; i++) {
        const QrSegment &s = g_qr.segments[i];
        w.Put(kModeIndicator[s.mode], 4);
        int count = s.mode == QR_MODE_KANJI ? s.length / 2 : s.length;
        w.Put(count, kCountBits[s.mode][lengthClass]);
        WriteSegmentData(w, s);
    }
    int left = capacity * 8 - w.Bits();
    w.Put(0, left < 4 ? left : 4);
    if (w.Bits() % 8) w.Put(0, 8 - w.Bits() % 8);
    for (int i = w.Bits() / 8, pad = 0; i < capacity; i++, pad ^= 1) g_qr.codewords[i] = pad ? 0x11 : 0xEC;
}

// ---------------------------------------------------------------------------
// Reed-Solomon over GF(256), polynomial 0x11D.

uint8_t g_exp[512], g_log[256];
// The generators' coefficients as logarithms, kZeroLog for a zero one;
// g_product[kZeroLog + l] is 0 for every logarithm l.
constexpr int kZeroLog = 510;
uint16_t g_generatorLogs[sizeof kPolyDegrees][69];
uint8_t g_product[kZeroLog + 256];
bool g_tablesReady;

void PrepareMaskRows();

void PrepareTables()
{
    if (g_tablesReady) return;
    int x = 1;
    for (int i = 0; i < 255; i++) {
        g_exp[i] = uint8_t(x);
        g_log[x] = uint8_t(i);
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    for (int i = 255; i < 512; i++) g_exp[i] = g_exp[i - 255];
    // Generator of degree d: the product of (x - a^i) for i = 0 .. d-1,
    // coefficients from the highest power down, the leading 1 left out.
    for (size_t k = 0; k < sizeof kPolyDegrees; k++) {
        int d = kPolyDegrees[k];
        uint8_t poly[69] = {1};
        for (int i = 0; i < d; i++) {
            // multiply poly (degree i) by (x + a^i)
            for (int j = i + 1; j >= 1; j--) {
                uint8_t term = poly[j - 1];
                uint8_t prod = term ? g_exp[g_log[term] + i] : 0;
                poly[j] ^= prod;
            }
        }
        for (int j = 0; j < d; j++) g_generatorLogs[k][j] = poly[j + 1] ? g_log[poly[j + 1]] : kZeroLog;
    }
    memcpy(g_product, g_exp, kZeroLog);
    PrepareMaskRows();
    g_tablesReady = true;
}

// The generator of a degree as logarithms of its coefficients.
const uint16_t *Generator(int degree)
{
    for (size_t k = 0; k < sizeof kPolyDegrees; k++)
        if (kPolyDegrees[k] == degree) return g_generatorLogs[k];
    return nullptr;
}

void ReedSolomon(const uint8_t *data, int n, const uint16_t *gen, int degree, uint8_t *out)
{
    memset(out, 0, degree);
    for (int i = 0; i < n; i++) {
        uint8_t factor = data[i] ^ out[0];
        if (factor) {
            const uint8_t *times = g_product + g_log[factor];
            for (int j = 0; j + 1 < degree; j++) out[j] = out[j + 1] ^ times[gen[j]];
            out[degree - 1] = times[gen[degree - 1]];
        } else {
            memmove(out, out + 1, degree - 1);
            out[degree - 1] = 0;
        }
    }
}

uint8_t g_final[QR_CODEWORDS];

// Splits the data into blocks, adds their error correction and interleaves.
int BuildCodewords(int version, int level)
{
    int total = TotalCodewords(version);
    int blocks = kBlocks[level][version - 1], ec = kEcPerBlock[level][version - 1];
    const uint16_t *gen = Generator(ec);
    if (!gen) return QR_ERR_POLYNOMIAL;
    int shortBlocks = blocks - total % blocks;
    int shortData = total / blocks - ec;
    static uint8_t ecc[81][68];
    int offsets[81];
    for (int b = 0, off = 0; b < blocks; b++) {
        int len = shortData + (b >= shortBlocks);
        offsets[b] = off;
        ReedSolomon(g_qr.codewords + off, len, gen, ec, ecc[b]);
        off += len;
    }
    int k = 0;
    for (int i = 0; i <= shortData; i++)
        for (int b = 0; b < blocks; b++)
            if (i < shortData || b >= shortBlocks) g_final[k++] = g_qr.codewords[offsets[b] + i];
    for (int i = 0; i < ec; i++)
        for (int b = 0; b < blocks; b++) g_final[k++] = ecc[b][i];
    return k == total ? QR_OK : QR_ERR_POLYNOMIAL;
}

// ---------------------------------------------------------------------------
// Matrix.

typedef uint8_t Matrix[QR_MAX_SIZE][QR_ROW_BYTES];

inline bool Get(const Matrix &m, int x, int y) { return (m[y][x >> 3] >> (x & 7)) & 1; }
inline void Put(Matrix &m, int x, int y, bool dark)
{
    if (dark) m[y][x >> 3] |= uint8_t(1 << (x & 7));
    else m[y][x >> 3] &= uint8_t(~(1 << (x & 7)));
}

void FunctionModule(int x, int y, bool dark)
{
    Put(g_qr.matrix, x, y, dark);
    Put(g_qr.function, x, y, true);
}

void DrawFinder(int cx, int cy)
{
    int n = g_qr.size;
    for (int dy = -4; dy <= 4; dy++)
        for (int dx = -4; dx <= 4; dx++) {
            int x = cx + dx, y = cy + dy;
            if (x < 0 || y < 0 || x >= n || y >= n) continue;
            int d = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
            FunctionModule(x, y, d != 2 && d != 4);
        }
}

void DrawAlignment(int cx, int cy)
{
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            int d = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
            FunctionModule(cx + dx, cy + dy, d != 1);
        }
}

int AlignmentPositions(int version, int *pos)
{
    if (version == 1) return 0;
    int count = version / 7 + 2;
    int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    int size = 17 + 4 * version;
    pos[0] = 6;
    for (int i = count - 1, p = size - 7; i >= 1; i--, p -= step) pos[i] = p;
    return count;
}

void DrawFormat(Matrix &m, int level, int mask, bool function)
{
    int data = (kLevelBits[level] << 3) | mask, rem = data;
    for (int i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    int bits = ((data << 10) | rem) ^ 0x5412;
    int n = g_qr.size;
    auto set = [&](int x, int y, bool dark) {
        Put(m, x, y, dark);
        if (function) Put(g_qr.function, x, y, true);
    };
    for (int i = 0; i <= 5; i++) set(8, i, (bits >> i) & 1);
    set(8, 7, (bits >> 6) & 1);
    set(8, 8, (bits >> 7) & 1);
    set(7, 8, (bits >> 8) & 1);
    for (int i = 9; i < 15; i++) set(14 - i, 8, (bits >> i) & 1);
    for (int i = 0; i < 8; i++) set(n - 1 - i, 8, (bits >> i) & 1);
    for (int i = 8; i < 15; i++) set(8, n - 15 + i, (bits >> i) & 1);
    set(8, n - 8, true);
}

void DrawFunctionPatterns(int version, int level)
{
    int n = g_qr.size;
    memset(g_qr.matrix, 0, sizeof g_qr.matrix);
    memset(g_qr.function, 0, sizeof g_qr.function);
    for (int i = 0; i < n; i++) {
        FunctionModule(6, i, i % 2 == 0);
        FunctionModule(i, 6, i % 2 == 0);
    }
    DrawFinder(3, 3);
    DrawFinder(n - 4, 3);
    DrawFinder(3, n - 4);
    int pos[7];
    int count = AlignmentPositions(version, pos);
    for (int i = 0; i < count; i++)
        for (int j = 0; j < count; j++) {
            if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0)) continue;
            DrawAlignment(pos[i], pos[j]);
        }
    DrawFormat(g_qr.matrix, level, 0, true);
    if (version >= 7) {
        int rem = version;
        for (int i = 0; i < 12; i++) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
        long bits = (long(version) << 12) | rem;
        for (int i = 0; i < 18; i++) {
            bool dark = (bits >> i) & 1;
            int a = n - 11 + i % 3, b = i / 3;
            FunctionModule(a, b, dark);
            FunctionModule(b, a, dark);
        }
    }
}

bool MaskBit(int mask, int x, int y)
{
    switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (y / 2 + x / 3) % 2 == 0;
    case 5: return (x * y) % 2 + (x * y) % 3 == 0;
    case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
    default: return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
    }
}

// Every mask repeats itself every 12 rows (and every 6 columns), so the
// rows of each mask are kept once as bytes of the matrix's form; the
// modules open to data are kept beside them for the symbol being built.
constexpr int kMaskPeriod = 12;
uint8_t g_maskRows[8][kMaskPeriod][QR_ROW_BYTES];
Matrix g_open;

void PrepareMaskRows()
{
    for (int mask = 0; mask < 8; mask++)
        for (int y = 0; y < kMaskPeriod; y++)
            for (int x = 0; x < QR_ROW_BYTES * 8; x++)
                if (MaskBit(mask, x, y)) g_maskRows[mask][y][x >> 3] |= uint8_t(1 << (x & 7));
}

// The modules open to data: not a function module and within the symbol.
void MarkOpenModules()
{
    int n = g_qr.size;
    memset(g_open, 0, sizeof g_open);
    for (int y = 0; y < n; y++) {
        for (int b = 0; b < n / 8; b++) g_open[y][b] = uint8_t(~g_qr.function[y][b]);
        if (n % 8) g_open[y][n / 8] = uint8_t(~g_qr.function[y][n / 8] & ((1 << (n % 8)) - 1));
    }
}

void ApplyMask(Matrix &m, int mask)
{
    int n = g_qr.size, bytes = (n + 7) / 8;
    for (int y = 0; y < n; y++) {
        const uint8_t *pattern = g_maskRows[mask][y % kMaskPeriod];
        for (int b = 0; b < bytes; b++) m[y][b] ^= pattern[b] & g_open[y][b];
    }
}

void PlaceCodewords(int count)
{
    int n = g_qr.size, bit = 0, totalBits = count * 8;
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        bool upward = ((right + 1) & 2) == 0;
        for (int v = 0; v < n; v++) {
            int y = upward ? n - 1 - v : v;
            for (int j = 0; j < 2; j++) {
                int x = right - j;
                uint8_t place = uint8_t(1 << (x & 7));
                if (!(g_open[y][x >> 3] & place)) continue;
                // The modules open to data are all light until here.
                if (bit < totalBits && ((g_final[bit >> 3] >> (7 - (bit & 7))) & 1)) g_qr.matrix[y][x >> 3] |= place;
                bit++;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Mask scores on the matrix as 32-bit words: in a lane row, bit i of word w
// is module 32 w + i of the line (the matrix rows, or its columns after a
// transposition), so that one word operation looks at 32 lines at once
// when the score walks along the other direction. Four light rows come
// before the symbol and light rows follow it, so that the finder-pattern
// test may look past either edge.

constexpr int kLaneWords = 6;                  // 192 lanes, more than the 177 modules of version 40
constexpr int kLanes = 32 * kLaneWords;
constexpr int kLead = 4;
typedef uint32_t LaneRows[kLead + kLanes + 11][kLaneWords];

LaneRows g_rows, g_columns;

int Ones(uint32_t v)
{
    v -= (v >> 1) & 0x55555555;
    v = (v & 0x33333333) + ((v >> 2) & 0x33333333);
    v = (v + (v >> 4)) & 0x0F0F0F0F;
    return int((v * 0x01010101) >> 24);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "matrix bytes are read as little-endian words");
static_assert(QR_ROW_BYTES <= sizeof(uint32_t) * kLaneWords, "a matrix row fits a lane row");

// The matrix's rows into lane rows: lane x of row y is module (x, y). The
// rows past the symbol that the scores read stay light.
void ToLaneRows(const Matrix &m, LaneRows &out)
{
    int n = g_qr.size;
    for (int y = 0; y < n; y++) {
        out[kLead + y][kLaneWords - 1] = 0;
        memcpy(out[kLead + y], m[y], QR_ROW_BYTES);
    }
    int end = (n + 31) / 32 * 32;
    if (end < n + 11) end = n + 11;
    memset(out[kLead + n], 0, sizeof out[0] * (end - n));
}

// Transposes 32 x 32 bits in place: bit j of a[i] goes to bit i of a[j].
void Transpose32(uint32_t *a)
{
    uint32_t mask = 0x0000FFFF;
    for (int j = 16; j; j >>= 1, mask ^= mask << j)
        for (int k = 0; k < 32; k = (k + j + 1) & ~j) {
            uint32_t t = ((a[k] >> j) ^ a[k + j]) & mask;
            a[k] ^= t << j;
            a[k + j] ^= t;
        }
}

// The columns of the lane rows as lane rows: lane y of row x is module (x, y).
void TransposeLanes(const LaneRows &in, LaneRows &out)
{
    uint32_t block[32];
    int n = g_qr.size, blocks = (n + 31) / 32;
    memset(out[kLead + 32 * blocks], 0, sizeof out[0] * 11);
    for (int by = 0; by < blocks; by++)
        for (int bx = 0; bx < blocks; bx++) {
            for (int i = 0; i < 32; i++) block[i] = in[kLead + 32 * by + i][bx];
            Transpose32(block);
            for (int i = 0; i < 32; i++) out[kLead + 32 * bx + i][by] = block[i];
        }
}

// The lanes that hold modules of the symbol.
void SymbolLanes(uint32_t *lanes)
{
    int n = g_qr.size;
    for (int w = 0; w < kLaneWords; w++) {
        int left = n - 32 * w;
        lanes[w] = left >= 32 ? ~0u : left > 0 ? (1u << left) - 1 : 0;
    }
}

// 2 x 2 blocks of one colour.
int BlockScore(const Matrix &m)
{
    int n = g_qr.size, blocks = 0;
    ToLaneRows(m, g_rows);
    uint32_t lanes[kLaneWords];
    SymbolLanes(lanes);
    // A block's left column must have a column to its right.
    int last = (n - 2) / 32;
    lanes[last] &= (n - 1) % 32 ? (1u << ((n - 1) % 32)) - 1 : ~0u;
    for (int w = last + 1; w < kLaneWords; w++) lanes[w] = 0;
    for (int y = 0; y + 1 < n; y++) {
        const uint32_t *a = g_rows[kLead + y], *b = g_rows[kLead + y + 1];
        for (int w = 0; w < kLaneWords; w++) {
            uint32_t same = ~(a[w] ^ b[w]);
            uint32_t nextA = (a[w] >> 1) | (w + 1 < kLaneWords ? a[w + 1] << 31 : 0);
            uint32_t nextSame = (same >> 1) | (w + 1 < kLaneWords ? ~(a[w + 1] ^ b[w + 1]) << 31 : 0);
            blocks += Ones(same & nextSame & ~(a[w] ^ nextA) & lanes[w]);
        }
    }
    return 20888 - 3 * blocks;
}

// Long runs and finder-like patterns along every lane of the lane rows,
// walking the rows.
int LanePenalties(const LaneRows &r)
{
    int n = g_qr.size, penalty = 0;
    uint32_t lanes[kLaneWords];
    SymbolLanes(lanes);
    for (int w = 0; w < kLaneWords; w++) {
        if (!lanes[w]) break;
        // A run of five or more modules of one colour scores 3 and 1 for
        // each module past five: same[y] marks a module equal to the next,
        // four of them in a row a run of at least five from y, and a run of
        // length L holds L - 4 such places; the first of them adds 2.
        auto same = [&](int y) -> uint32_t { return ~(r[kLead + y][w] ^ r[kLead + y + 1][w]) & lanes[w]; };
        uint32_t s0 = same(0), s1 = same(1), s2 = same(2), previous = 0;
        for (int y = 0; y + 4 < n; y++) {
            uint32_t s3 = same(y + 3);
            uint32_t five = s0 & s1 & s2 & s3;
            penalty += Ones(five) + 2 * Ones(five & ~previous);
            previous = five;
            s0 = s1, s1 = s2, s2 = s3;
        }
        // Dark, light, three dark, light, dark with four light modules
        // before or after: 40.
        for (int y = 0; y + 7 <= n; y++) {
            auto at = [&](int k) -> uint32_t { return r[kLead + y + k][w]; };
            uint32_t finder = at(0) & ~at(1) & at(2) & at(3) & at(4) & ~at(5) & at(6);
            if (!finder) continue;
            uint32_t before = ~(at(-1) | at(-2) | at(-3) | at(-4));
            uint32_t after = ~(at(7) | at(8) | at(9) | at(10));
            penalty += 40 * Ones(finder & (before | after));
        }
    }
    return penalty;
}

// The remaining penalties: long runs, finder-like patterns and the balance
// of dark and light modules.
int LinePenalties(const Matrix &m)
{
    int n = g_qr.size, dark = 0;
    ToLaneRows(m, g_rows);
    TransposeLanes(g_rows, g_columns);
    for (int y = 0; y < n; y++)
        for (int w = 0; w < kLaneWords; w++) dark += Ones(g_rows[kLead + y][w]);
    int penalty = LanePenalties(g_rows) + LanePenalties(g_columns);
    int total = n * n;
    penalty += 10 * (abs(dark * 20 - total * 10) / total);
    return penalty;
}

Matrix g_trial;

void MaskedTrial(int level, int mask)
{
    memcpy(g_trial, g_qr.matrix, sizeof g_trial[0] * g_qr.size);
    ApplyMask(g_trial, mask);
    DrawFormat(g_trial, level, mask, false);
}

int ChooseMask(int level)
{
    int score[8];
    for (int mask = 0; mask < 8; mask++) {
        MaskedTrial(level, mask);
        score[mask] = BlockScore(g_trial);
    }
    int best[3] = {-1, -1, -1};
    for (int k = 0; k < 3; k++)
        for (int mask = 0; mask < 8; mask++) {
            if (mask == best[0] || mask == best[1]) continue;
            if (best[k] < 0 || score[mask] > score[best[k]]) best[k] = mask;
        }
    int chosen = best[0], chosenScore = 0;
    for (int k = 0; k < 3; k++) {
        MaskedTrial(level, best[k]);
        int s = score[best[k]] - LinePenalties(g_trial);
        if (k == 0 || s > chosenScore) {
            chosen = best[k];
            chosenScore = s;
        }
    }
    return chosen;
}

void ResetWorkArea()
{
    g_qr.size = 0;
    g_qr.version = 0;
    g_qr.segmentCount = 0;
    memset(g_qr.codewords, 0, sizeof g_qr.codewords);
}

// From the segments of the work area to the finished matrix: version,
// stream, error correction, layout and mask.
int BuildSymbol(int level, int mask, int minVersion, bool append, int position, int total, int parity)
{
    int version = ChooseVersion(level, append, minVersion);
    if (version == 0) return QR_ERR_TOO_LONG;
    WriteStream(version, level, append, position, total, parity);
    int rc = BuildCodewords(version, level);
    if (rc != QR_OK) return rc;

    g_qr.size = 17 + 4 * version;
    g_qr.version = version;
    g_qr.level = level;
    DrawFunctionPatterns(version, level);
    MarkOpenModules();
    PlaceCodewords(TotalCodewords(version));
    if (mask < 0) mask = ChooseMask(level);
    ApplyMask(g_qr.matrix, mask);
    DrawFormat(g_qr.matrix, level, mask, false);
    g_qr.mask = mask;
    return QR_OK;
}

}  // namespace

int QrEncodeCommand(int length, const uint8_t *command)
{
    ResetWorkArea();
    if (!command || length < 0) return QR_ERR_COMMAND;
    PrepareTables();

    Reader r{command, length};
    bool append = false;
    int position = 0, total = 0, parity = 0;
    if (Upper(r.Peek()) == 'D') {
        r.pos++;
        position = ReadAppendNumber(r);
        total = ReadAppendNumber(r);
        int hi = HexValue(r.At(r.pos)), lo = HexValue(r.At(r.pos + 1));
        if (position < 1 || position > 16 || total < 1 || total > 16 || total < position || hi < 0 || lo < 0)
            return QR_ERR_APPEND;
        parity = hi * 16 + lo;
        r.pos += 3;
        append = true;
    }
    int levelLetter = Upper(r.Peek());
    r.pos++;
    int level = levelLetter == 'L' ? QR_LEVEL_L
              : levelLetter == 'Q' ? QR_LEVEL_Q
              : levelLetter == 'H' ? QR_LEVEL_H
                                   : QR_LEVEL_M;
    int mask = -1;
    if (r.Peek() >= '0' && r.Peek() <= '7') mask = r.Peek() - '0', r.pos++;
    int modeLetter = Upper(r.Peek());
    r.pos += 2;

    int rc;
    if (modeLetter == 'M') {
        rc = ParseManualSegments(r);
    } else {
        int n = 0;
        while (r.pos + n < r.length && r.At(r.pos + n) != 0xFF) n++;
        if (n > QR_MAX_DATA) return QR_ERR_AUTO_DATA;
        if (n > 0) memcpy(g_qr.data, command + r.pos, n);
        rc = SegmentAutomatically(n);
    }
    if (rc != QR_OK) {
        g_qr.segmentCount = 0;
        return rc;
    }

    return BuildSymbol(level, mask, 1, append, position, total, parity);
}

int QrEncodeData(int level, int mask, int minVersion, int segmentation, int length, const uint8_t *data)
{
    ResetWorkArea();
    if (level < QR_LEVEL_L || level > QR_LEVEL_H || mask < -1 || mask > 7 || minVersion < 1 || minVersion > 40 ||
        length < 0 || (length > 0 && !data))
        return QR_ERR_COMMAND;
    if (length > QR_MAX_DATA) return QR_ERR_AUTO_DATA;
    PrepareTables();
    if (length > 0) memcpy(g_qr.data, data, length);
    int rc = QR_OK;
    if (segmentation == QR_SEGMENT_BYTES) {
        if (length > 0) g_qr.segments[g_qr.segmentCount++] = {uint8_t(QR_MODE_BYTE), uint16_t(length), 0};
    } else {
        rc = SegmentAutomatically(length, segmentation != QR_SEGMENT_NO_KANJI);
    }
    if (rc != QR_OK) {
        g_qr.segmentCount = 0;
        return rc;
    }
    return BuildSymbol(level, mask, minVersion, false, 0, 0, 0);
}
