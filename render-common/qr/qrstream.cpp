// The bit stream of a QR Code: the version chosen for the segments, and
// the data codewords written in it.
#include "qrint.h"

#include <cstring>

namespace qrenc {

namespace {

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

}  // namespace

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

}  // namespace qrenc
