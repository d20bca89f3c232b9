/* Reading designer bodies for the TQ3K conversions: every read stays within
 * the body, and what lies past a short body reads as 0. */
#include "tq3kbody.h"
#include "msgids.h"
#include "tqlib.h"
#include <string.h>

void FmtBodyReadFnV(const FmtBodyViewSt *body, DWORD off, void *out, DWORD n)
{
    BYTE *dst = (BYTE *)out;
    // have is what the body holds from off, clipped to n. Example: dwSize 100, off 96, n 8 copies
    // 4 bytes and zeroes the other 4; an off past the end zeroes all n.
    DWORD have = off < body->dwSize ? body->dwSize - off : 0;
    if (have > n) have = n;
    if (have) memcpy(dst, body->pCopy + off, have);
    if (have < n) memset(dst + have, 0, n - have);
}

DWORD FmtBodyTextLenFnDW(const FmtBodyViewSt *body, DWORD off)
{
    if (off >= body->dwSize) return 0;
    const BYTE *p = body->pCopy + off;
    // An unterminated text runs to the end of the body.
    const BYTE *nul = (const BYTE *)memchr(p, 0, body->dwSize - off);
    return nul ? (DWORD)(nul - p) : body->dwSize - off;
}

short Tq3KRefuseFnSW(void)
{
    QvSetLastError(ZS_MSG_OVERFLOW);
    return -1;
}

int Tq3KValueSourceFnI(const FmtItemSt *item)
{
    switch (item->bKindSrc & ITEM_SRC_MASK) {
    case ITEM_SRC_FIXED:    return PSRC_FIXED;
    // For a database column, the slot code from the ITEM_FLAG_NIBBLE bits of wFlags is added to
    // PSRC_DBCOLUMN.
    case ITEM_SRC_DBCOLUMN: return PSRC_DBCOLUMN + PsrcSlotCodeFnUB((BYTE)(item->wFlags & ITEM_FLAG_NIBBLE), 0);
    case ITEM_SRC_JOIN:     return PSRC_JOIN;
    case ITEM_SRC_PRINTER:  return PSRC_PRINTER;
    default:                return -1;
    }
}

short Tq3KCopyColumnFnSW(const FmtBodyViewSt *body, DWORD off, BYTE *dst)
{
    DWORD n = FmtBodyTextLenFnDW(body, off);
    // One byte of the field is kept for the terminator written below.
    if (n > TQ_COLUMN_SIZE - 1) return Tq3KRefuseFnSW();
    FmtBodyReadFnV(body, off, dst, n);
    dst[n] = 0;
    return 0;
}

short Tq3KFileRefFnSW(const FmtBodyViewSt *body, DWORD off, const char *ext, char *dst)
{
    char path[MAX_PATH];
    DWORD n = FmtBodyTextLenFnDW(body, off);
    // n must stay below MAX_PATH so that the terminator fits in path.
    if (n >= sizeof path) return Tq3KRefuseFnSW();
    FmtBodyReadFnV(body, off, path, n);
    path[n] = '\0';
    return Tq3KNormalizeRefFnSW(path, ext, dst);
}

short Tq3KNormalizeRefFnSW(const char *ref, const char *ext, char *dst)
{
    // out starts as the 0: prefix. When NormalizePrinterFileRef fails, the refusal sets the error
    // and dst is left unwritten.
    char out[TQ_REF_SIZE] = "0:";
    if (!NormalizePrinterFileRef(out, ref, ext, 1, 1, 0, 0, 0, 0, 0)) return Tq3KRefuseFnSW();
    size_t n = strnlen(out, TQ_REF_SIZE - 1);
    // dst is zero-filled to TQ_REF_SIZE before the copy, so the field ends NUL-padded with at most
    // TQ_REF_SIZE - 1 text bytes.
    memset(dst, 0, TQ_REF_SIZE);
    memcpy(dst, out, n);
    return 0;
}
