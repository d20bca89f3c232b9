// QR Code encoder: the command read (structured-append header, level,
// mask, and automatic or manual segments) or the data taken as it is, and
// the symbol built from the segments stage by stage (qrint.h).
#include "qrint.h"

#include <cstring>

using namespace qrenc;

QrWorkArea g_qr;

namespace {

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

// The tables of the error correction and the masks, made at the first
// encoding.
void PrepareTables()
{
    static bool ready;
    if (ready) return;
    PrepareErrorCorrection();
    PrepareMaskRows();
    ready = true;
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
