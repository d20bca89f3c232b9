/* The common reader and writer of the printers' label format files: prefix
 * and preamble, header, item data area, item index and, in the TQ5 form,
 * the settings block. What differs between the forms is in tq3kfile.cpp,
 * tq5file.cpp and tqc2file.cpp. */
#include "tqfmtform.h"
#include "fileio.h"
#include "msgids.h"
#include "tqlib.h"
#include <string.h>

// Maps a form number to its table of sizes and handlers; any other number gives NULL, which every
// caller treats as a failure before touching the table.
static const TqFormSt *FormOf(int form)
{
    switch (form) {
    case TQFORM_TQ3K: return &g_Tq3KForm;
    case TQFORM_TQ5:  return &g_Tq5Form;
    case TQFORM_TQC2: return &g_TqC2Form;
    default:          return NULL;
    }
}

/* Sets the last error and, unless quiet, shows the message. */
static short Fail(UINT id, const char *extra, BOOL quiet)
{
    if (!quiet) ErrorMessageFnV(GetFocus(), id, extra);
    QvSetLastError(id);
    // Returning SW_ERROR lets a caller end with a single return Fail(...).
    return SW_ERROR;
}

// Empties the image but keeps nForm and the pointers into the working block; it dereferences the
// form table and pWork unchecked, so both must already be valid, as every caller ensures first.
static void ClearImage(TqFmtImageSt *img)
{
    const TqFormSt *form = FormOf(img->nForm);
    img->wItemCount = 0;
    img->dwDataSize = 0;
    img->bPrefix = FALSE;
    img->bPreamble = FALSE;
    img->bBlock = FALSE;
    img->dwOpenItem = 0;
    img->dwDirtyEnd = 0;
    memset(&img->prefix, 0, sizeof img->prefix);
    memset(img->abPreamble, 0, sizeof img->abPreamble);
    memset(&img->block, 0, sizeof img->block);
    memset(&img->header, 0, sizeof img->header);
    // Zeroing the whole block keeps the rule that the data area is zero beyond dwDataSize, which
    // both the body reader and BeginItem rely on.
    memset(img->pWork, 0, TQFMT_INDEX_ROOM + TQFMT_DATA_ROOM);
    // The form's fixed header fields go in only after the header was zeroed.
    form->InitHeader(img);
}

short InitTqFmtImageFnSW(TqFmtImageSt *img, int form, DWORD mode)
{
    // Zeroing first leaves pWork NULL on any failure below, so FreeTqFmtImageFnV is harmless
    // afterwards.
    memset(img, 0, sizeof *img);
    // An unknown form fails quietly whatever the mode.
    if (!FormOf(form)) return Fail(ZS_MSG_BAD_FORMAT_HEADER, NULL, TRUE);
    img->nForm = form;
    img->pWork = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, TQFMT_INDEX_ROOM + TQFMT_DATA_ROOM);
    if (!img->pWork) return Fail(ZS_MSG_NO_MEMORY, NULL, (mode & TQFMT_QUIET) != 0);
    // Both index pointers alias the start of the block and only the one matching nForm is used;
    // the data area begins right after the index room.
    img->pItems = (TqFmtItemSt *)img->pWork;
    img->pItems5 = (Tq5FmtItemSt *)img->pWork;
    img->pData = (BYTE *)img->pWork + TQFMT_INDEX_ROOM;
    ClearImage(img);
    QvSetLastError(0);
    return SW_OK;
}

void FreeTqFmtImageFnV(TqFmtImageSt *img)
{
    // A second call finds pWork NULL and only resets the fields again; a freed image is later
    // refused by the reader and writer as lacking memory.
    if (img->pWork) HeapFree(GetProcessHeap(), 0, img->pWork);
    img->pWork = NULL;
    img->pItems = NULL;
    img->pItems5 = NULL;
    img->pData = NULL;
    img->wItemCount = 0;
    img->dwDataSize = 0;
}

BOOL GetTqFmtEntryFnBL(const TqFmtImageSt *img, int i, TqFmtEntrySt *entry)
{
    // On FALSE the entry is left untouched.
    if (!img->pWork || i < 0 || i >= (int)img->wItemCount) return FALSE;
    // TQ5 entries hold byte-sized fields, widened here, so a TQ5 body size is at most 255.
    if (img->nForm == TQFORM_TQ5) {
        const Tq5FmtItemSt &e = img->pItems5[i];
        entry->bKind = e.bKind;
        entry->wSource = e.bSource;
        entry->wValueLength = e.bValueLength;
        entry->dwBodySize = e.bBodySize;
        entry->dwBodyOffset = e.wBodyOffset;
    } else {
        const TqFmtItemSt &e = img->pItems[i];
        entry->bKind = e.bKind;
        entry->wSource = e.wSource;
        entry->wValueLength = e.wValueLength;
        entry->dwBodySize = e.wBodySize;
        entry->dwBodyOffset = e.wBodyOffset;
    }
    return TRUE;
}

const BYTE *GetTqFmtBodyFnPUB(const TqFmtImageSt *img, int i, DWORD *size)
{
    TqFmtEntrySt e;
    // The offset is not checked here; the reader and writer check every entry against the data
    // area through CheckIndex.
    if (!GetTqFmtEntryFnBL(img, i, &e)) return NULL;
    if (size) *size = e.dwBodySize;
    return img->pData + e.dwBodyOffset;
}

BOOL CheckTqGsStructFnBL(const BYTE *gs, DWORD room)
{
    // The room is checked before the head is copied, so the memcpy stays within room; copying also
    // avoids reading the head unaligned.
    if (room < sizeof(Tq5GsStructSt)) return FALSE;
    Tq5GsStructSt head;
    memcpy(&head, gs, sizeof head);
    // The stated length must cover the head and fit the room; every later search is bounded by it.
    if (head.wLength < sizeof head || head.wLength > room) return FALSE;
    for (const Tq5GsPartSt &part : head.aPart) {
        if (!part.bPresent) continue;
        if (part.wOffset < sizeof head || part.wOffset >= head.wLength) return FALSE;
        // The NUL is searched only from the part's offset to the stated length: with length 40 and
        // offset 30, ten bytes.
        if (!memchr(gs + part.wOffset, 0, head.wLength - part.wOffset)) return FALSE;
    }
    return TRUE;
}

BOOL TqBarcodeBodyFits(const BYTE *body, DWORD size)
{
    const TqBarcodeBodySt *b = (const TqBarcodeBodySt *)body;
    // GS1 symbologies carry a value structure from TQ_BODY_VALUE on, checked against the rest of
    // the body; a body no longer than that offset is refused.
    if (b->bSymbology == TQSYM_GS1_128 || b->bSymbology == TQSYM_DATABAR ||
        b->bSymbology == TQSYM_DATABAR_EXP)
        return size > TQ_BODY_VALUE && CheckTqGsStructFnBL(body + TQ_BODY_VALUE, size - TQ_BODY_VALUE);
    // Code 128 needs only its human-readable text within the body; every other symbology passes.
    if (b->bSymbology == TQSYM_CODE128) return TqHriInBody(size, b->bHriOffset, b->wLength);
    return TRUE;
}

/* Index entries within the data area, bodies readable as their kinds. */
static BOOL CheckIndex(const TqFmtImageSt *img, const TqFormSt *form)
{
    for (int i = 0; i < (int)img->wItemCount; i++) {
        TqFmtEntrySt e = {};
        // i is always in range here, so the result need not be tested.
        GetTqFmtEntryFnBL(img, i, &e);
        // Offsets and sizes come from fields of at most 16 bits, so this sum cannot wrap.
        if (e.dwBodyOffset + e.dwBodySize > img->dwDataSize) return FALSE;
        // Empty bodies are not handed to the form's check.
        if (e.dwBodySize > 0 && !form->CheckBody(&e, img->pData + e.dwBodyOffset)) return FALSE;
    }
    return TRUE;
}

/* The optional settings block of a TQ5 file behind a prefix. Whatever is
 * wrong with it is passed over: the file reads without it. */
static void ReadSettingsBlock(HANDLE h, TqFmtImageSt *img)
{
    // The current position is the end of the index; a block offset pointing back before it is
    // ignored, as is any block without a prefix.
    DWORD here = SetFilePointer(h, 0, NULL, FILE_CURRENT);
    if (!img->bPrefix || here == INVALID_SET_FILE_POINTER || img->prefix.dwTqpOffset < here) return;
    if (SetFilePointer(h, (LONG)img->prefix.dwTqpOffset, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return;
    TqpBlockSt block;
    if (!ReadWhole(h, &block, sizeof block)) return;
    /* The eight setting bytes are read only when the block says it has them. */
    if (memcmp(block.achMagic, TQP_MAGIC, 3) != 0 || block.bVersion != TQP_VERSION ||
        block.wLength < TQP_DATA_LENGTH)
        return;
    // Copied only once every check passed, so a rejected block leaves img->block zero from
    // ClearImage.
    img->block = block;
    img->bBlock = TRUE;
}

static HANDLE OpenForReading(const char *path, BOOL quiet)
{
    // Either path sets only ZS_MSG_CANNOT_OPEN on failure; no message is shown by this function
    // for it.
    if (!quiet) return (HANDLE)(INT_PTR)OpenFileFnHF(path, TQ_OPEN_READ);
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

short ReadTqFmtImageFnSW(const char *path, TqFmtImageSt *img, DWORD mode)
{
    BOOL quiet = (mode & TQFMT_QUIET) != 0;
    const TqFormSt *form = FormOf(img->nForm);
    // A missing form table or a freed working block is reported as lack of memory.
    if (!form || !img->pWork) return Fail(ZS_MSG_NO_MEMORY, NULL, quiet);
    // Emptied before the open, so even a file that cannot be opened leaves an empty image.
    ClearImage(img);

    HANDLE h = OpenForReading(path, quiet);
    if (h == INVALID_HANDLE_VALUE) {
        QvSetLastError(ZS_MSG_CANNOT_OPEN);
        return SW_ERROR;
    }

    UINT failure = 0;
    DWORD count = 0, dataSize = 0;
    // Only the low two bits choose the reading; TQFMT_READ_BARE and the unused value 3 read the
    // header from offset 0.
    switch (mode & TQFMT_READ_MODE_MASK) {
    case TQFMT_READ_PREFIX:
        if (!ReadWhole(h, &img->prefix, sizeof img->prefix)) {
            failure = ZS_MSG_SHORT_READ;
        } else if (memcmp(img->prefix.achMagic, TQF_MAGIC, 3) == 0 && img->prefix.bVersion == TQF_VERSION) {
            img->bPrefix = TRUE;
        } else {
            /* No prefix: the header starts the file. */
            memset(&img->prefix, 0, sizeof img->prefix);
            SetFilePointer(h, 0, NULL, FILE_BEGIN);
        }
        break;
    case TQFMT_READ_PREAMBLE:
        if (!ReadWhole(h, img->abPreamble, sizeof img->abPreamble))
            failure = ZS_MSG_SHORT_READ;
        else
            img->bPreamble = TRUE;
        break;
    default:
        break;
    }

    if (!failure && !ReadWhole(h, &img->header, form->dwHeaderSize)) failure = ZS_MSG_SHORT_READ;
    if (!failure) failure = form->CheckHeader(img);
    if (!failure) {
        form->GetCounts(img, &count, &dataSize);
        // The count is limited before the index read so that it cannot run past the index room of
        // the working block.
        if (count > TQFMT_MAX_ITEMS) failure = ZS_MSG_OVERFLOW;
    }
    // The data area follows the header and the index follows the data, the order the writer uses.
    if (!failure && !ReadWhole(h, img->pData, dataSize)) failure = ZS_MSG_SHORT_READ;
    if (!failure && !ReadWhole(h, img->pWork, count * form->dwEntrySize)) failure = ZS_MSG_SHORT_READ;
    if (!failure) {
        // The counts are set before CheckIndex because GetTqFmtEntryFnBL bounds its index by
        // wItemCount.
        img->wItemCount = (WORD)count;
        img->dwDataSize = dataSize;
        // An entry or body out of bounds is reported as a short read (20077).
        if (!CheckIndex(img, form)) failure = ZS_MSG_SHORT_READ;
    }
    if (!failure && img->nForm == TQFORM_TQ5) ReadSettingsBlock(h, img);
    CloseHandle(h);

    if (failure) {
        /* Nothing of a refused file is left for the caller to use. */
        ClearImage(img);
        // Only the overflow message is shown without the path.
        return Fail(failure, failure == ZS_MSG_OVERFLOW ? NULL : path, quiet);
    }
    QvSetLastError(0);
    return SW_OK;
}

short WriteTqFmtImageFnSW(const char *path, TqFmtImageSt *img)
{
    const TqFormSt *form = FormOf(img->nForm);
    if (!form || !img->pWork) return Fail(ZS_MSG_NO_MEMORY, NULL, TRUE);
    // Refused while an item is begun and not ended, beyond the limits, or with an entry outside
    // the data area.
    if (img->dwOpenItem || img->wItemCount > TQFMT_MAX_ITEMS || img->dwDataSize > TQFMT_MAX_DATA ||
        !CheckIndex(img, form))
        return Fail(ZS_MSG_OVERFLOW, NULL, FALSE);
    // The form fills the item count, data size and its marks before the header is written.
    form->PrepareHeader(img);

    DWORD indexSize = img->wItemCount * form->dwEntrySize;
    BOOL block = img->bPrefix && img->bBlock && img->nForm == TQFORM_TQ5;
    if (img->bPrefix) {
        memcpy(img->prefix.achMagic, TQF_MAGIC, 3);
        img->prefix.bVersion = TQF_VERSION;
        // The block is written right after the index, so its offset is prefix, header, data and
        // index sizes added up; without a block it is 0.
        img->prefix.dwTqpOffset =
            block ? sizeof(TqfPrefixSt) + form->dwHeaderSize + img->dwDataSize + indexSize : 0;
        memset(img->prefix.abReserved, 0, sizeof img->prefix.abReserved);
    }
    if (block) {
        // Only the block's head is set here; its setting bytes are kept as read or filled by the
        // caller.
        memcpy(img->block.achMagic, TQP_MAGIC, 3);
        img->block.bVersion = TQP_VERSION;
        img->block.wLength = TQP_DATA_LENGTH;
        img->block.wReserved = 0;
        img->block.bReserved15 = 0;
    }

    HFILE hf = CreateFileFnHF(path);
    if (hf == HFILE_ERROR) {
        // A file that cannot be created leaves the system's error code, not a message number.
        QvSetLastError(GetLastError());
        return SW_ERROR;
    }
    HANDLE h = (HANDLE)(INT_PTR)hf;
    // Written in the reader's order; the chain stops at the first failed write.
    BOOL ok = (!img->bPrefix || WriteWhole(h, &img->prefix, sizeof img->prefix)) &&
              WriteWhole(h, &img->header, form->dwHeaderSize) &&
              WriteWhole(h, img->pData, img->dwDataSize) &&
              WriteWhole(h, img->pWork, indexSize) &&
              (!block || WriteWhole(h, &img->block, sizeof img->block));
    CloseHandle(h);
    if (!ok) return Fail(ZS_MSG_SHORT_WRITE, path, FALSE);
    QvSetLastError(0);
    return SW_OK;
}

/* Opens the next entry with a room of give bytes (all of them zero, and
 * whatever an earlier room left beyond them cleared too); *room is told
 * the room the caller may use. */
static BYTE *BeginItem(TqFmtImageSt *img, DWORD want, DWORD *room, BOOL wholeRest)
{
    const TqFormSt *form = FormOf(img->nForm);
    // Only one item may be open at a time, and the index must have a free entry.
    if (!form || !img->pWork || img->dwOpenItem || img->wItemCount >= TQFMT_MAX_ITEMS) {
        Fail(ZS_MSG_OVERFLOW, NULL, FALSE);
        return NULL;
    }
    DWORD offset = img->dwDataSize;
    if (img->nForm == TQFORM_TQ5) {
        Tq5FmtItemSt &e = img->pItems5[img->wItemCount];
        memset(&e, 0, sizeof e);
        e.wBodyOffset = (WORD)offset;
    } else {
        TqFmtItemSt &e = img->pItems[img->wItemCount];
        memset(&e, 0, sizeof e);
        e.wBodyOffset = (WORD)offset;
    }
    /* The room is zero throughout, so that no byte written for an earlier
     * item reaches this body. */
    DWORD available = TQFMT_DATA_ROOM - offset;
    DWORD give = available < want ? available : want;
    DWORD clearEnd = offset + give;
    // Clearing reaches the end of any larger earlier room: after a room ending at 256 whose item
    // used 12, a want of 40 clears bytes 12 to 256 and sets the dirty end to 52.
    if (img->dwDirtyEnd > clearEnd) clearEnd = img->dwDirtyEnd;
    memset(img->pData + offset, 0, clearEnd - offset);
    img->dwDirtyEnd = offset + give;
    // Stored as index plus one, so 0 means no open item.
    img->dwOpenItem = img->wItemCount + 1u;
    // The whole rest may be offered though only give bytes were cleared, because everything beyond
    // dwDirtyEnd is already zero.
    if (room) *room = wholeRest ? available : give;
    return img->pData + offset;
}

BYTE *BeginTqFmtItemFnPUB(TqFmtImageSt *img, DWORD *room)
{
    /* Room for the largest body the form can hold. */
    const TqFormSt *form = FormOf(img->nForm);
    // Without a form the want is 0 and BeginItem fails on the missing table.
    return BeginItem(img, form ? form->dwMaxBody + 4 : 0, room, TRUE);
}

BYTE *BeginTqFmtItemWithinFnPUB(TqFmtImageSt *img, DWORD need, DWORD *room)
{
    return BeginItem(img, need, room, FALSE);
}

short EndTqFmtItemFnSW(TqFmtImageSt *img, BYTE kind, WORD source, WORD valueLength, DWORD used)
{
    const TqFormSt *form = FormOf(img->nForm);
    if (!form || !img->pWork || img->dwOpenItem != img->wItemCount + 1u)
        return Fail(ZS_MSG_OVERFLOW, NULL, FALSE);
    // Closed before the checks, so a refused entry is simply left out: count and data size stay,
    // and the next begin reuses the same entry and offset.
    img->dwOpenItem = 0;
    DWORD offset = img->dwDataSize;
    // Made up to a multiple of 4: 13 becomes 16, 0 stays 0.
    DWORD size = (used + 3) & ~3u;
    // Testing used as well as size catches a used near 2^32, where the rounding wraps to a small
    // size.
    if (used > form->dwMaxBody || size > form->dwMaxBody || offset + size > TQFMT_MAX_DATA ||
        (img->nForm == TQFORM_TQ5 && (valueLength > 0xFF || source > 0xFF)))
        return Fail(ZS_MSG_OVERFLOW, NULL, FALSE);
    // The padding bytes are zeroed, since the caller may have written beyond used in the room.
    memset(img->pData + offset + used, 0, size - used);
    if (img->nForm == TQFORM_TQ5) {
        Tq5FmtItemSt &e = img->pItems5[img->wItemCount];
        e.bKind = kind;
        e.bSource = (BYTE)source;
        e.bValueLength = (BYTE)valueLength;
        e.bBodySize = (BYTE)size;
    } else {
        TqFmtItemSt &e = img->pItems[img->wItemCount];
        // The reserved byte is zeroed.
        e.bReserved = 0;
        e.bKind = kind;
        e.wSource = source;
        e.wValueLength = valueLength;
        e.wBodySize = (WORD)size;
    }
    img->wItemCount++;
    // Every body size is a multiple of 4, so each next body offset stays 4-byte aligned.
    img->dwDataSize = offset + size;
    return SW_OK;
}
