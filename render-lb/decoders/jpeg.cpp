// QVJPG: JPEG files decoded into a packed 24-bit DIB. Baseline and extended
// sequential (8-bit samples) and progressive files with Huffman coding, one
// component (grey), three (YCbCr, or RGB where the Adobe marker says so) or
// four (CMYK or YCCK, stored inverted where the Adobe marker says so), at any
// sampling factors, with restart intervals. Every kind of file besides these
// (arithmetic coding, lossless, 12-bit samples, hierarchical) gives NULL, as
// does any damage that leaves the decoder without a picture. A frame beyond
// the picture budget is refused before its coefficients are allocated, and
// so is a file of more scans than any progressive file needs; a scan whose
// entropy-coded data runs out leaves the rest of its blocks (to the next
// restart marker) as they were, so a damaged scan costs no more than the
// bytes it has.
#define _USE_MATH_DEFINES
#include <math.h>
#include <string.h>
#include <stdint.h>
#include <memory>
#include <vector>
#include "decodecore.h"
#include "packeddib.h"

namespace {

const int ZIGZAG[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    /* positions past the end absorb the coefficients of damaged runs */
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

const int LOOK_BITS = 9;

/* Progressive files take a handful of scans a component (libraries write
 * 6 to 10 for a whole picture); a file of more than this many is damaged
 * or made to keep the decoder busy. */
const int MAX_SCANS = 64;

struct HuffTable {
    bool defined = false;
    uint8_t lookLength[1 << LOOK_BITS];
    uint8_t lookValue[1 << LOOK_BITS];
    int maxCode[18];
    int minCode[17];
    int firstIndex[17];
    uint8_t values[256];
};

struct Component {
    int id = 0, h = 1, v = 1, tq = 0;
    int td = 0, ta = 0;       /* tables of the current scan */
    int blocksW = 0, blocksH = 0;   /* stored blocks (whole MCUs) */
    int usedW = 0, usedH = 0;       /* blocks of a non-interleaved scan */
    int dcPred = 0;
    std::vector<int16_t> coefs;
    std::vector<uint8_t> plane; /* samples after the inverse transform */
};

/* Entropy-coded bits: stuffed zero bytes removed, zeros fed once a marker
 * is reached so that a damaged scan ends without reading past its data.
 * Whether any of those zeros was taken tells that the data ran out. */
class BitReader {
public:
    BitReader(const uint8_t *p, const uint8_t *end) : p_(p), end_(end) {}
    void Fill()
    {
        while (n_ <= 24) {
            uint32_t b = 0;
            if (!marker_ && p_ < end_) {
                b = *p_++;
                if (b == 0xFF) {
                    uint8_t next = p_ < end_ ? *p_ : 0xD9;
                    if (next == 0) {
                        p_++;
                    } else {
                        marker_ = true;
                        p_--;
                        b = 0;
                    }
                }
                if (!marker_) real_ += 8;
            }
            acc_ |= b << (24 - n_);
            n_ += 8;
        }
    }
    int Bits(int k)
    {
        if (k == 0) return 0;
        Fill();
        int v = (int)(acc_ >> (32 - k));
        Take(k);
        return v;
    }
    /* The scan's data is used up: bits past its end were taken. */
    bool Exhausted() const { return exhausted_; }
    int Receive(int s)
    {
        if (s == 0) return 0;
        if (s > 16) return 0;
        int v = Bits(s);
        return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
    }
    int Decode(const HuffTable &t)
    {
        Fill();
        unsigned look = acc_ >> (32 - LOOK_BITS);
        int len = t.lookLength[look];
        if (len) {
            Take(len);
            return t.lookValue[look];
        }
        for (len = LOOK_BITS + 1; len <= 16; len++) {
            int code = (int)(acc_ >> (32 - len));
            if (code <= t.maxCode[len]) {
                int index = t.firstIndex[len] + code - t.minCode[len];
                Take(len);
                return index >= 0 && index < 256 ? t.values[index] : 0;
            }
        }
        /* No such code: a damaged scan; it reads as the end of the block. */
        Take(1);
        return 0;
    }
    /* After a restart interval: the bits left are dropped and the RSTn
     * marker, when it is there, passed over. Without one the scan's data
     * is over: nothing is read for the rest of it. */
    void Restart()
    {
        acc_ = 0;
        n_ = 0;
        real_ = 0;
        marker_ = false;
        while (p_ + 1 < end_ && !(p_[0] == 0xFF && p_[1] >= 0xD0 && p_[1] <= 0xD7)) {
            if (p_[0] == 0xFF && p_[1] != 0 && p_[1] != 0xFF) break; /* another marker: leave it */
            p_++;
        }
        if (p_ + 1 < end_ && p_[0] == 0xFF && p_[1] >= 0xD0 && p_[1] <= 0xD7) {
            p_ += 2;
            exhausted_ = false;
        } else {
            exhausted_ = ended_ = true;
        }
    }
    /* No restart marker followed: the rest of the scan has no data. */
    bool Ended() const { return ended_; }
    /* Where the next marker starts once the scan is over. */
    const uint8_t *After()
    {
        const uint8_t *q = p_;
        while (q + 1 < end_ && !(q[0] == 0xFF && q[1] != 0 && !(q[1] >= 0xD0 && q[1] <= 0xD7))) q++;
        return q;
    }

private:
    void Take(int k)
    {
        acc_ <<= k;
        n_ -= k;
        if (k > real_) exhausted_ = true;
        real_ = k > real_ ? 0 : real_ - k;
    }

    const uint8_t *p_, *end_;
    uint32_t acc_ = 0;
    int n_ = 0;
    int real_ = 0;   /* bits of acc_ that came from the data, the first ones */
    bool marker_ = false, exhausted_ = false, ended_ = false;
};

class JpegDecoder {
public:
    HGLOBAL Decode(const uint8_t *data, size_t size);

private:
    bool ReadTables(const uint8_t *p, unsigned len);
    bool ReadHuffman(const uint8_t *p, unsigned len);
    bool ReadFrame(const uint8_t *p, unsigned len);
    const uint8_t *ReadScan(const uint8_t *p, unsigned len, const uint8_t *end);
    void DecodeBlock(BitReader &in, Component &c, int16_t *block);
    void InverseTransform();
    HGLOBAL Colours();
    void Upsample(const Component &c, std::vector<uint8_t> &out, int hMax, int vMax) const;

    uint16_t quant_[4][64] = {};
    HuffTable dc_[4], ac_[4];
    std::vector<Component> comps_;
    int width_ = 0, height_ = 0, hMax_ = 1, vMax_ = 1, mcusX_ = 0, mcusY_ = 0;
    bool progressive_ = false, frame_ = false, adobe_ = false;
    int adobeTransform_ = -1;
    unsigned restart_ = 0;
    int scans_ = 0;
    int ss_ = 0, se_ = 63, ah_ = 0, al_ = 0;
    unsigned eobRun_ = 0;
};

unsigned Be16(const uint8_t *p) { return (unsigned)p[0] << 8 | p[1]; }

bool BuildHuffman(HuffTable &t, const uint8_t counts[16], const uint8_t *values, int total)
{
    memset(t.lookLength, 0, sizeof t.lookLength);
    memcpy(t.values, values, (size_t)total);
    int code = 0, k = 0;
    for (int len = 1; len <= 16; len++) {
        t.firstIndex[len] = k;
        t.minCode[len] = code;
        for (int i = 0; i < counts[len - 1]; i++, k++, code++) {
            if (len <= LOOK_BITS) {
                int shift = LOOK_BITS - len;
                for (int f = 0; f < (1 << shift); f++) {
                    int at = (code << shift) | f;
                    if (at >= (1 << LOOK_BITS)) return false;
                    t.lookLength[at] = (uint8_t)len;
                    t.lookValue[at] = values[k];
                }
            }
        }
        t.maxCode[len] = counts[len - 1] ? code - 1 : -1;
        if (code > (1 << len)) return false;
        code <<= 1;
    }
    t.maxCode[17] = 0x7FFFFFFF;
    t.defined = true;
    return true;
}

bool JpegDecoder::ReadTables(const uint8_t *p, unsigned len)
{
    while (len > 0) {
        int precision = p[0] >> 4, id = p[0] & 15;
        unsigned need = 1 + (precision ? 128 : 64);
        if (id > 3 || precision > 1 || len < need) return false;
        for (int i = 0; i < 64; i++)
            quant_[id][ZIGZAG[i]] = precision ? (uint16_t)Be16(p + 1 + 2 * i) : p[1 + i];
        p += need;
        len -= need;
    }
    return true;
}

bool JpegDecoder::ReadHuffman(const uint8_t *p, unsigned len)
{
    while (len > 0) {
        if (len < 17) return false;
        int cls = p[0] >> 4, id = p[0] & 15;
        if (cls > 1 || id > 3) return false;
        int total = 0;
        for (int i = 0; i < 16; i++) total += p[1 + i];
        if (total > 256 || len < 17u + (unsigned)total) return false;
        if (!BuildHuffman(cls ? ac_[id] : dc_[id], p + 1, p + 17, total)) return false;
        p += 17 + total;
        len -= 17 + total;
    }
    return true;
}

bool JpegDecoder::ReadFrame(const uint8_t *p, unsigned len)
{
    if (frame_ || len < 6 || p[0] != 8) return false;
    height_ = (int)Be16(p + 1);
    width_ = (int)Be16(p + 3);
    int n = p[5];
    if (!PictureWithinBudget((unsigned)width_, (unsigned)height_)) return false;
    if ((n != 1 && n != 3 && n != 4) || len < 6u + 3u * n) return false;
    comps_.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        Component &c = comps_[(size_t)i];
        c.id = p[6 + 3 * i];
        c.h = p[7 + 3 * i] >> 4;
        c.v = p[7 + 3 * i] & 15;
        c.tq = p[8 + 3 * i];
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.tq > 3) return false;
        if (c.h > hMax_) hMax_ = c.h;
        if (c.v > vMax_) vMax_ = c.v;
    }
    mcusX_ = (width_ + 8 * hMax_ - 1) / (8 * hMax_);
    mcusY_ = (height_ + 8 * vMax_ - 1) / (8 * vMax_);
    for (Component &c : comps_) {
        c.blocksW = mcusX_ * c.h;
        c.blocksH = mcusY_ * c.v;
        c.usedW = ((width_ * c.h + hMax_ - 1) / hMax_ + 7) / 8;
        c.usedH = ((height_ * c.v + vMax_ - 1) / vMax_ + 7) / 8;
        try {
            c.coefs.assign((size_t)c.blocksW * c.blocksH * 64, 0);
        } catch (...) {
            return false;
        }
    }
    frame_ = true;
    return true;
}

void JpegDecoder::DecodeBlock(BitReader &in, Component &c, int16_t *block)
{
    if (!progressive_) {
        int t = in.Decode(dc_[c.td]);
        c.dcPred += in.Receive(t);
        block[0] = (int16_t)c.dcPred;
        const HuffTable &ac = ac_[c.ta];
        for (int k = 1; k < 64;) {
            int rs = in.Decode(ac), r = rs >> 4, s = rs & 15;
            if (s == 0) {
                if (r != 15) break;
                k += 16;
                continue;
            }
            k += r;
            if (k > 63) break;
            block[ZIGZAG[k]] = (int16_t)in.Receive(s);
            k++;
        }
        return;
    }
    if (ss_ == 0) {
        /* DC scans: the first gives the high bits, later ones one bit each. */
        if (ah_ == 0) {
            int t = in.Decode(dc_[c.td]);
            c.dcPred += in.Receive(t);
            block[0] = (int16_t)(c.dcPred * (1 << al_));
        } else if (in.Bits(1)) {
            block[0] = (int16_t)(block[0] | (1 << al_));
        }
        return;
    }
    const HuffTable &ac = ac_[c.ta];
    if (ah_ == 0) {
        if (eobRun_ > 0) {
            eobRun_--;
            return;
        }
        for (int k = ss_; k <= se_; k++) {
            int rs = in.Decode(ac), r = rs >> 4, s = rs & 15;
            if (s == 0) {
                if (r < 15) {
                    eobRun_ = (1u << r) - 1;
                    if (r) eobRun_ += (unsigned)in.Bits(r);
                    break;
                }
                k += 15;
                continue;
            }
            k += r;
            if (k > 63) break;
            block[ZIGZAG[k]] = (int16_t)(in.Receive(s) * (1 << al_));
        }
        return;
    }
    /* Refinement of AC coefficients. */
    const int p1 = 1 << al_, m1 = -1 * (1 << al_);
    int k = ss_;
    if (eobRun_ == 0) {
        for (; k <= se_; k++) {
            int rs = in.Decode(ac), r = rs >> 4, s = rs & 15, value = 0;
            if (s) {
                value = in.Bits(1) ? p1 : m1;
            } else if (r != 15) {
                eobRun_ = 1u << r;
                if (r) eobRun_ += (unsigned)in.Bits(r);
                break;
            }
            while (k <= se_) {
                int16_t *coef = &block[ZIGZAG[k]];
                if (*coef != 0) {
                    if (in.Bits(1) && (*coef & p1) == 0) *coef = (int16_t)(*coef + (*coef >= 0 ? p1 : m1));
                } else {
                    if (r == 0) {
                        if (value) *coef = (int16_t)value;
                        break;
                    }
                    r--;
                }
                k++;
            }
        }
    }
    if (eobRun_ > 0) {
        for (; k <= se_; k++) {
            int16_t *coef = &block[ZIGZAG[k]];
            if (*coef != 0 && in.Bits(1) && (*coef & p1) == 0) *coef = (int16_t)(*coef + (*coef >= 0 ? p1 : m1));
        }
        eobRun_--;
    }
}

const uint8_t *JpegDecoder::ReadScan(const uint8_t *p, unsigned len, const uint8_t *end)
{
    if (!frame_ || len < 1 || ++scans_ > MAX_SCANS) return NULL;
    int n = p[0];
    if (n < 1 || n > 4 || len < 4u + 2u * n) return NULL;
    std::vector<Component *> in;
    for (int i = 0; i < n; i++) {
        Component *found = NULL;
        for (Component &c : comps_)
            if (c.id == p[1 + 2 * i]) found = &c;
        if (!found) return NULL;
        found->td = p[2 + 2 * i] >> 4;
        found->ta = p[2 + 2 * i] & 15;
        if (found->td > 3 || found->ta > 3) return NULL;
        in.push_back(found);
    }
    const uint8_t *q = p + 1 + 2 * n;
    ss_ = q[0];
    se_ = q[1];
    ah_ = q[2] >> 4;
    al_ = q[2] & 15;
    if (progressive_) {
        if (ss_ > 63 || se_ > 63 || se_ < ss_ || (ss_ == 0 && se_ != 0) || (ss_ > 0 && n != 1) || al_ > 13)
            return NULL;
    } else {
        ss_ = 0;
        se_ = 63;
        ah_ = al_ = 0;
    }
    for (Component *c : in) {
        bool needDc = ss_ == 0 && ah_ == 0, needAc = se_ > 0;
        if ((needDc && !dc_[c->td].defined) || (needAc && !ac_[c->ta].defined)) return NULL;
        c->dcPred = 0;
    }
    eobRun_ = 0;

    BitReader bits(p + len, end);
    unsigned sinceRestart = 0;
    auto restartIfDue = [&]() {
        if (restart_ && sinceRestart == restart_) {
            bits.Restart();
            for (Component *c : in) c->dcPred = 0;
            eobRun_ = 0;
            sinceRestart = 0;
        }
    };
    /* Once the data of the scan (or of its restart interval) has run out,
     * the units up to the next restart are left undecoded; without
     * restart intervals the scan ends there. */
    auto skipsUnit = [&]() { return bits.Exhausted() && (restart_ == 0 || bits.Ended()); };
    if (n == 1) {
        Component &c = *in[0];
        for (int by = 0; by < c.usedH && !skipsUnit(); by++)
            for (int bx = 0; bx < c.usedW && !skipsUnit(); bx++) {
                restartIfDue();
                if (!bits.Exhausted()) DecodeBlock(bits, c, &c.coefs[((size_t)by * c.blocksW + bx) * 64]);
                sinceRestart++;
            }
    } else {
        for (int my = 0; my < mcusY_ && !skipsUnit(); my++)
            for (int mx = 0; mx < mcusX_ && !skipsUnit(); mx++) {
                restartIfDue();
                if (!bits.Exhausted())
                    for (Component *c : in)
                        for (int y = 0; y < c->v; y++)
                            for (int x = 0; x < c->h; x++) {
                                size_t block = (size_t)(my * c->v + y) * c->blocksW + (size_t)(mx * c->h + x);
                                DecodeBlock(bits, *c, &c->coefs[block * 64]);
                            }
                sinceRestart++;
            }
    }
    return bits.After();
}

/* The inverse transform of every block: separable, in fixed point (the
 * cosines scaled by 2^12, two fraction bits kept between the passes), with
 * every intermediate clamped so that damaged coefficients cannot overflow. */
void JpegDecoder::InverseTransform()
{
    const int COS_BITS = 12, PASS_BITS = 2;
    static int cosines[8][8];
    static bool ready = false;
    if (!ready) {
        for (int x = 0; x < 8; x++)
            for (int u = 0; u < 8; u++)
                cosines[x][u] = (int)lrint((u == 0 ? sqrt(0.5) : 1.0) * 0.5 * cos((2 * x + 1) * u * M_PI / 16.0) *
                                           (1 << COS_BITS));
        ready = true;
    }
    auto clampTo = [](int v, int limit) { return v < -limit ? -limit : v > limit ? limit : v; };
    for (Component &c : comps_) {
        const int stride = c.blocksW * 8;
        c.plane.assign((size_t)stride * c.blocksH * 8, 0);
        const uint16_t *q = quant_[c.tq];
        for (int by = 0; by < c.blocksH; by++)
            for (int bx = 0; bx < c.blocksW; bx++) {
                const int16_t *coef = &c.coefs[((size_t)by * c.blocksW + bx) * 64];
                /* Only the frequencies up to the last coefficient that is
                 * not zero take part: most blocks hold few. */
                int tmp[64];
                int lastU = -1;
                for (int u = 0; u < 8; u++) { /* columns: vertical frequency v into rows y */
                    int col[8], lastV = -1;
                    for (int v = 0; v < 8; v++) {
                        col[v] = clampTo(coef[v * 8 + u] * q[v * 8 + u], 32767);
                        if (col[v]) lastV = v;
                    }
                    if (lastV < 0) {
                        for (int y = 0; y < 8; y++) tmp[y * 8 + u] = 0;
                        continue;
                    }
                    lastU = u;
                    if (lastV == 0) {
                        int dc = clampTo((col[0] * cosines[0][0]) >> (COS_BITS - PASS_BITS), 65535);
                        for (int y = 0; y < 8; y++) tmp[y * 8 + u] = dc;
                        continue;
                    }
                    for (int y = 0; y < 8; y++) {
                        const int *cy = cosines[y];
                        int s = 0;
                        for (int v = 0; v <= lastV; v++) s += cy[v] * col[v];
                        tmp[y * 8 + u] = clampTo(s >> (COS_BITS - PASS_BITS), 65535);
                    }
                }
                uint8_t *out = &c.plane[(size_t)by * 8 * stride + (size_t)bx * 8];
                const int shift = COS_BITS + PASS_BITS, round = 1 << (shift - 1), bias = 128 << shift;
                for (int y = 0; y < 8; y++) {
                    const int *row = &tmp[y * 8];
                    for (int x = 0; x < 8; x++) {
                        const int *cx = cosines[x];
                        int s = 0;
                        for (int u = 0; u <= lastU; u++) s += cx[u] * row[u];
                        int v = (s + bias + round) >> shift;
                        out[y * stride + x] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
                    }
                }
            }
        std::vector<int16_t>().swap(c.coefs);
    }
}

inline uint8_t Clamp(int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); }

/* YCbCr to RGB in 16-bit fixed point, rounded: tables the compiler
 * computes, so that a decoding makes nothing of them at run time. */
struct YccTables {
    int crR[256], cbB[256], crG[256], cbG[256];
    constexpr YccTables() : crR(), cbB(), crG(), cbG()
    {
        for (int i = 0; i < 256; i++) {
            int x = i - 128;
            crR[i] = (int)((91881 * x + 32768) >> 16);   /* 1.402 */
            cbB[i] = (int)((116130 * x + 32768) >> 16);  /* 1.772 */
            crG[i] = -46802 * x;                        /* 0.714136 */
            cbG[i] = -22554 * x + 32768;                /* 0.344136, with the rounding */
        }
    }
};
constexpr YccTables kYcc;

/* A component's samples at the picture's size. Halved chroma is brought
 * back with the triangle filter common decoders use (3/4 of the nearer
 * sample, 1/4 of the next one), other ratios by repeating samples. */
void JpegDecoder::Upsample(const Component &c, std::vector<uint8_t> &out, int hMax, int vMax) const
{
    const int stride = c.blocksW * 8;
    const int compW = (width_ * c.h + hMax - 1) / hMax, compH = (height_ * c.v + vMax - 1) / vMax;
    out.assign((size_t)width_ * height_, 0);
    const bool h2 = hMax == 2 * c.h, v2 = vMax == 2 * c.v, v1 = vMax == c.v;
    if (h2 && (v1 || v2)) {
        std::vector<int> sums((size_t)compW);
        for (int y = 0; y < height_; y++) {
            const int row = v2 ? y / 2 : y;
            const uint8_t *nearer = &c.plane[(size_t)row * stride];
            if (v2) {
                const int other = y % 2 ? (row + 1 < compH ? row + 1 : row) : (row > 0 ? row - 1 : 0);
                const uint8_t *farther = &c.plane[(size_t)other * stride];
                for (int x = 0; x < compW; x++) sums[(size_t)x] = 3 * nearer[x] + farther[x];
            } else {
                for (int x = 0; x < compW; x++) sums[(size_t)x] = nearer[x];
            }
            uint8_t *o = &out[(size_t)y * width_];
            const int bias0 = v2 ? 8 : 1, bias1 = v2 ? 7 : 2, shift = v2 ? 4 : 2;
            for (int x = 0; x < compW; x++) {
                const int here = sums[(size_t)x], last = sums[(size_t)(x > 0 ? x - 1 : 0)],
                          next = sums[(size_t)(x + 1 < compW ? x + 1 : x)];
                if (2 * x < width_) o[2 * x] = (uint8_t)((3 * here + last + bias0) >> shift);
                if (2 * x + 1 < width_) o[2 * x + 1] = (uint8_t)((3 * here + next + bias1) >> shift);
            }
        }
        return;
    }
    for (int y = 0; y < height_; y++) {
        const uint8_t *in = &c.plane[(size_t)(y * c.v / vMax) * stride];
        uint8_t *o = &out[(size_t)y * width_];
        for (int x = 0; x < width_; x++) o[x] = in[x * c.h / hMax];
    }
}

HGLOBAL JpegDecoder::Colours()
{
    PackedDib24 dib;
    if (!dib.Create((unsigned)width_, (unsigned)height_)) return NULL;
    const int n = (int)comps_.size();
    std::vector<uint8_t> full[4];
    for (int i = 0; i < n; i++) {
        Upsample(comps_[(size_t)i], full[i], hMax_, vMax_);
        std::vector<uint8_t>().swap(comps_[(size_t)i].plane);
    }
    const bool rgb = n == 3 && adobe_ && adobeTransform_ == 0;
    const bool ycck = n == 4 && adobe_ && adobeTransform_ == 2;
    for (int y = 0; y < height_; y++) {
        const uint8_t *rows[4];
        for (int i = 0; i < n; i++) rows[i] = &full[i][(size_t)y * width_];
        BYTE *out = dib.RowOf((unsigned)y);
        for (int x = 0; x < width_; x++, out += 3) {
            if (n == 1) {
                out[0] = out[1] = out[2] = rows[0][x];
                continue;
            }
            const int a = rows[0][x], b = rows[1][x], d = rows[2][x];
            int r, g, bl;
            if (rgb) {
                r = a, g = b, bl = d;
            } else {
                r = a + kYcc.crR[d];
                g = a + ((kYcc.cbG[b] + kYcc.crG[d]) >> 16);
                bl = a + kYcc.cbB[b];
            }
            if (n == 4) {
                /* Ink amounts: the Adobe form stores them inverted, YCCK
                 * as the colour transform of the inverted C, M and Y. */
                int k = rows[3][x];
                int cmy[3];
                const uint8_t three[3] = {(uint8_t)a, (uint8_t)b, (uint8_t)d};
                const uint8_t computed[3] = {Clamp(r), Clamp(g), Clamp(bl)};
                for (int i = 0; i < 3; i++)
                    cmy[i] = ycck ? 255 - computed[i] : adobe_ ? three[i] : 255 - three[i];
                int keep = adobe_ ? k : 255 - k;
                out[2] = (BYTE)((cmy[0] * keep + 127) / 255);
                out[1] = (BYTE)((cmy[1] * keep + 127) / 255);
                out[0] = (BYTE)((cmy[2] * keep + 127) / 255);
                continue;
            }
            out[2] = Clamp(r);
            out[1] = Clamp(g);
            out[0] = Clamp(bl);
        }
    }
    return dib.Release();
}

HGLOBAL JpegDecoder::Decode(const uint8_t *data, size_t size)
{
    const uint8_t *p = data, *end = data + size;
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return NULL;
    p += 2;
    bool scanned = false;
    while (p < end) {
        /* Fill bytes before a marker are passed over. */
        if (*p != 0xFF) return NULL;
        while (p < end && *p == 0xFF) p++;
        if (p >= end) break;
        int marker = *p++;
        if (marker == 0xD9) break;
        if (marker >= 0xD0 && marker <= 0xD7) continue;
        if (end - p < 2) return NULL;
        unsigned len = Be16(p);
        if (len < 2 || (size_t)(end - p) < len) return NULL;
        const uint8_t *body = p + 2;
        len -= 2;
        switch (marker) {
        case 0xC0: case 0xC1: if (!ReadFrame(body, len)) return NULL; break;
        case 0xC2: progressive_ = true; if (!ReadFrame(body, len)) return NULL; break;
        case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC9: case 0xCA: case 0xCB: case 0xCD:
        case 0xCE: case 0xCF: return NULL; /* lossless, hierarchical or arithmetic coding */
        case 0xC4: if (!ReadHuffman(body, len)) return NULL; break;
        case 0xDB: if (!ReadTables(body, len)) return NULL; break;
        case 0xDD: if (len < 2) return NULL; restart_ = Be16(body); break;
        case 0xEE:
            if (len >= 12 && memcmp(body, "Adobe", 5) == 0) {
                adobe_ = true;
                adobeTransform_ = body[11];
            }
            break;
        case 0xDA: {
            const uint8_t *next = ReadScan(body, len, end);
            if (!next) return NULL;
            scanned = true;
            p = next;
            continue;
        }
        default: break;
        }
        p = body + len;
    }
    if (!frame_ || !scanned) return NULL;
    try {
        InverseTransform();
        return Colours();
    } catch (...) {
        return NULL;
    }
}

}  // namespace

HGLOBAL DecodeJpegBytes(const BYTE *data, size_t size)
{
    if (!data) return NULL;
    try {
        std::unique_ptr<JpegDecoder> decoder(new JpegDecoder);
        return decoder->Decode(data, size);
    } catch (...) {
        return NULL;
    }
}
