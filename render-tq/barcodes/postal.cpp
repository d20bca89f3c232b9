// Postal customer barcode: four-state bars, a start code, 20 data
// positions, a check code and a stop code.
#include "barcode.h"

namespace {

// How far each bar reaches: whole height, upper two thirds, lower two thirds, middle third, or no
// bar.
enum { BAR_NONE, BAR_LONG, BAR_UPPER, BAR_LOWER, BAR_TIMING };
// Unused data positions are padded with CODE_FILL; CODE_START and CODE_STOP are the last two rows
// of kBars.
enum { CODE_FILL = 14, CODE_START = 19, CODE_STOP = 20, POSITIONS = 20 };

// Three bars a code: 0-18, then start and stop.
const BYTE kBars[21][3] = {
    {BAR_LONG, BAR_TIMING, BAR_TIMING}, {BAR_LONG, BAR_LONG, BAR_TIMING},  {BAR_LONG, BAR_LOWER, BAR_UPPER},  {BAR_LOWER, BAR_LONG, BAR_UPPER},
    {BAR_LONG, BAR_UPPER, BAR_LOWER},   {BAR_LONG, BAR_TIMING, BAR_LONG},  {BAR_LOWER, BAR_UPPER, BAR_LONG},  {BAR_UPPER, BAR_LONG, BAR_LOWER},
    {BAR_UPPER, BAR_LOWER, BAR_LONG},   {BAR_TIMING, BAR_LONG, BAR_LONG},  {BAR_TIMING, BAR_LONG, BAR_TIMING}, {BAR_LOWER, BAR_UPPER, BAR_TIMING},
    {BAR_LOWER, BAR_TIMING, BAR_UPPER}, {BAR_UPPER, BAR_LOWER, BAR_TIMING}, {BAR_TIMING, BAR_LOWER, BAR_UPPER}, {BAR_UPPER, BAR_TIMING, BAR_LOWER},
    {BAR_TIMING, BAR_UPPER, BAR_LOWER}, {BAR_TIMING, BAR_TIMING, BAR_LONG}, {BAR_LONG, BAR_LONG, BAR_LONG},   {BAR_NONE, BAR_LONG, BAR_LOWER},
    {BAR_LOWER, BAR_LONG, BAR_NONE},
};

}  // namespace

int EncodePostal(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p)
{
    BYTE codes[POSITIONS + 1];
    int k = 0;
    // The loop stops once 20 positions are used, but a letter writes two, so k can reach 21; codes
    // has that extra place.
    for (int i = 0; i < n && k < POSITIONS; i++) {
        BYTE c = data[i];
        // Lower-case letters are folded to upper case before being looked up.
        if (c >= 'a' && c <= 'z') c = (BYTE)(c - 'a' + 'A');
        if (c >= '0' && c <= '9') {
            codes[k++] = (BYTE)(c - '0');
        } else if (c == '-') {
            codes[k++] = 10;
        } else if (c >= 'A' && c <= 'Z') {
            // A letter is a control code and a digit; begun at the last
            // position it still writes both.
            int off = c - 'A';
            // The control code comes from off / 10 and the digit from off % 10; for example, 'A'
            // gives 11, 0, 'K' gives 12, 0 and 'Z' gives 13, 5.
            codes[k++] = (BYTE)(11 + off / 10);
            codes[k++] = (BYTE)(off % 10);
        } else {
            return 0;
        }
    }
    // All 21 codes are kept when a letter spilled over; otherwise the rest up to 20 is filled.
    int used = k > POSITIONS ? POSITIONS + 1 : k;
    while (used < POSITIONS) codes[used++] = CODE_FILL;
    p->stop = 0;
    p->price = 0;
    p->check = 0;
    int m = 0;
    p->codes[m++] = CODE_START;
    int check = -1;
    if (item->dwFlags & BCF_CHECK) {
        int sum = 0;
        for (int i = 0; i < used; i++) sum += codes[i];
        // The check brings the code sum to a multiple of 19; for example, a sum of 40 has 40 % 19
        // = 2, so the check is 17.
        check = (19 - sum % 19) % 19;
        // Only checks 0-10 have a text character; codes 11 and above leave p->check at 0.
        p->check = check <= 9 ? (char)('0' + check) : check == 10 ? '-' : 0;
    }
    // BCF_CHECK_FIRST puts the check code right after the start code instead of after the data.
    if (check >= 0 && (item->dwFlags & BCF_CHECK_FIRST)) p->codes[m++] = (BYTE)check;
    memcpy(p->codes + m, codes, used);
    m += used;
    if (check >= 0 && !(item->dwFlags & BCF_CHECK_FIRST)) p->codes[m++] = (BYTE)check;
    p->codes[m++] = CODE_STOP;
    p->n = m;
    // Each code is three bars at a pitch of two narrow widths, so 6 narrow widths; at most 24
    // codes are written.
    long width = 6L * m * item->wNarrowWidth;
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return m;
}

void DrawPostalBars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars)
{
    int n = item->wNarrowWidth, h = item->wBarHeight;
    // Bars start at 0, with no quiet zone added.
    int pos = 0;
    for (int i = 0; i < p->n; i++)
        for (int b = 0; b < 3; b++, pos += 2 * n) {
            switch (kBars[p->codes[i]][b]) {
            case BAR_LONG: bars->Add(pos, n, 0, h); break;
            // With h = 30, upper bars span 0-20, lower bars 10-30 and timing bars 10-20.
            case BAR_UPPER: bars->Add(pos, n, 0, 2 * h / 3); break;
            case BAR_LOWER: bars->Add(pos, n, h / 3, 2 * h / 3); break;
            case BAR_TIMING: bars->Add(pos, n, h / 3, h / 3); break;
            default: break;
            }
        }
}
