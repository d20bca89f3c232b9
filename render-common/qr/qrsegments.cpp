// The segments of a QR Code's data: automatic segmentation by the run
// rules, or the manual segments a command lists.
#include "qrint.h"

#include <cstring>

namespace qrenc {

namespace {

// Segmentation thresholds, indexed [first mode][second mode] in the order
// numeric, alphanumeric, byte, kanji.
const uint8_t kSwitch[4][4] = {{0, 7, 3, 3}, {1, 0, 6, 6}, {1, 1, 0, 1}, {8, 8, 8, 0}};
// kSwitch[a][b] is the length a run of mode a needs beside a run of mode b to stay its own
// segment; kApart[x][y] is the length a run of mode x between two runs of mode y needs to keep
// them apart, else all three merge, and a zero entry always keeps it apart.
const uint8_t kApart[4][4] = {{0, 13, 6, 0}, {0, 0, 10, 0}, {0, 0, 0, 0}, {0, 0, 8, 0}};
// kCarry[a][b] is 1 when mode b can carry mode a's characters: numeric by alphanumeric and byte,
// alphanumeric and kanji by byte.
const uint8_t kCarry[4][4] = {{0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};

// A Shift-JIS pair that kanji mode can carry.
bool KanjiEncodable(uint8_t lead, uint8_t trail)
{
    unsigned code = (unsigned(lead) << 8) | trail;
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return false;
    return (code >= 0x8140 && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEBBF);
}

// Automatic segmentation. Runs are kept oldest first; the last one is the
// run that grows while characters of its mode follow.

struct Run {
    // start is the run's first byte in g_qr.data and length counts bytes, so three kanji
    // characters make length 6.
    int mode, length, start;
};

class Segmenter {
public:
    // Sticky: after a failed Write nothing more is written, and SegmentAutomatically stops feeding
    // characters.
    int error = 0;

    // A character of the last run's mode only lengthens it, so One, Two and Three see a new run
    // only at a change of mode.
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

    // Settles the pending runs with no run after them, by the same thresholds, and empties runs_.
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
                // y is too short to stand and x's mode carries it: "12A" gives numeric 2 (below 7)
                // and alphanumeric 1, kept as one alphanumeric run of 3 from y's start.
                y.mode = x.mode;
                y.length += x.length;
                Write(y);
            } else if (ByteBits(y.length + x.length) < Bits(x) + Bits(y)) {
                // Neither mode carries the other: one byte run when it takes fewer bits than the
                // two segments.
                y.mode = QR_MODE_BYTE;
                y.length += x.length;
                Write(y);
            } else {
                Write(y);
                Write(x);
            }
        } else if (count_ == 3) {
            Run z = runs_[0], y = runs_[1], x = runs_[2];
            // A byte z takes y in, unless y, after absorbing a short x, reaches its threshold
            // against z.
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

    // Costs use length class 0, the count lengths of versions 1-9, whatever version is chosen
    // later.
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
        // A numeric r absorbing an alphanumeric q becomes alphanumeric (kCarry[1][0] is 0,
        // kCarry[0][1] is 1); an alphanumeric r absorbing kanji becomes byte.
        if (r.mode != q.mode && !kCarry[q.mode][r.mode])
            r.mode = kCarry[r.mode][q.mode] ? q.mode : QR_MODE_BYTE;
        r.length += q.length;
    }

    // Two neighbouring runs written apart, or as one byte run when that is
    // shorter.
    void WriteApartOrJoined(Run z, const Run &y)
    {
        // A tie keeps the two segments apart.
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
        // Copying first keeps the result right even when r points into runs_.
        Run copy[3];
        for (int i = 0; i < n; i++) copy[i] = r[i];
        for (int i = 0; i < n; i++) runs_[i] = copy[i];
        count_ = n;
    }
    void Set1(const Run &a) { Set(&a, 1); }
    void Set2(const Run &a, const Run &b) { Run r[2] = {a, b}; Set(r, 2); }
    void Set3(const Run &a, const Run &b, const Run &c) { Run r[3] = {a, b, c}; Set(r, 3); }

    // After "12345678", 8 reaches kSwitch[0][1] = 7 and the numeric run is written when a letter
    // follows; a run with threshold 1 that n's mode cannot carry, such as a byte run, stays
    // pending beside n.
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
            // x and n cannot carry each other, so x is settled: y and x go apart if no longer than
            // one byte run, else they join as byte and are weighed against n.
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
                // One of x and n carries the other: when n's mode carries x, x takes n's mode and
                // stays pending with y, otherwise all three wait.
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
        // When x reaches its threshold against y, z and y are settled, x is written and only n
        // stays; when n matches y, x and n join y; otherwise x joins y and z, y, n go through Two.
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

// Manual segments: what a mode can carry, and a segment added to the list.

bool SegmentFits(int mode, const uint8_t *s, int n)
{
    // Byte mode, or any mode not listed, takes every byte; kanji needs an even length with each
    // pair encodable, which also keeps s[i + 1] inside s.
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
    // An empty segment adds nothing and succeeds; content not fitting its mode is reported before
    // a full list or data area.
    if (n == 0) return QR_OK;
    if (!SegmentFits(mode, s, n)) return QR_ERR_COMMAND;
    if (g_qr.segmentCount >= QR_MAX_SEGMENTS) return QR_ERR_SEGMENTS;
    if (used + n > QR_MAX_DATA) return QR_ERR_MANUAL_DATA;
    // Manual data is packed into g_qr.data from offset used, which becomes the segment's start.
    memcpy(g_qr.data + used, s, n);
    g_qr.segments[g_qr.segmentCount++] = {uint8_t(mode), uint16_t(n), uint16_t(used)};
    used += n;
    return QR_OK;
}

}  // namespace

int AlnumValue(uint8_t c)
{
    // Uppercase only: a lowercase letter gives -1, so automatic segmentation sends it to byte mode
    // and a manual alphanumeric segment holding one fails.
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

int SegmentAutomatically(int length, bool kanji)
{
    Segmenter s;
    const uint8_t *d = g_qr.data;
    for (int i = 0; i < length && !s.error;) {
        uint8_t b = d[i];
        int mode, size = 1;
        // Digits are tested first, so they never start a double-byte pair; a lead 0x80-0xA0 or
        // 0xE0 and up, followed by 0x3F or more, makes a two-byte character.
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
    // The result is error, 0 unless a Write failed.
    if (!s.error) s.Finish();
    return s.error;
}

int ParseManualSegments(Reader &r)
{
    int used = 0;
    // Each segment is a mode letter (N, B, K, anything else alphanumeric) and its text up to a
    // comma, newline, 0xFF or the end; B takes a four-digit count and exactly that many raw bytes.
    // "N123,AHELLO" gives numeric "123" and alphanumeric "HELLO"; "B0003a,b" gives one byte
    // segment "a,b".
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
                // Peek reads 0xFF past the end, so a count cut short fails here.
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
        // One comma or newline after a segment is consumed, including after byte data.
        if (r.Peek() == ',' || r.Peek() == '\n') r.pos++;
    }
    return QR_OK;
}

}  // namespace qrenc
