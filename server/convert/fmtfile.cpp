/* Reading, writing and stripping label format files. */
#include "convert/fmtfileio.h"
#include "fileio.h"
#include "itembody.h"
#include "msgids.h"
#include "tqlib.h"
#include <shlwapi.h>
#include <string.h>
#include <vector>

// A header is accepted only with the signature character, item and data counts within the file
// limits, and version 3 or 4. Version 4 files read here are written back as version 3 by
// WriteZolFmtFileFnSW.
static bool HeaderIsAcceptable(const FmtHeaderSt *hdr)
{
    return hdr->cSign == FMT_SIGN_CHAR && hdr->wItemCount <= FMT_MAX_ITEMS_FILE &&
           hdr->dwDataSize <= FMT_MAX_DATA_SIZE &&
           (hdr->cVersion == FMT_VER_3 || hdr->cVersion == FMT_VER_4);
}

short ReadZolFmtFileFnSW(const char *path, FmtHeaderSt *hdr, FmtItemSt *items, UINT itemCapacity,
                         BYTE *data, DWORD dataCapacity)
{
    if (!path || !hdr || !items || !data) return -1;
    HFILE hf = OpenFileFnHF(path, TQ_OPEN_READ);
    if (hf == HFILE_ERROR) {
        QvSetLastError(GetLastError());
        return -1;
    }
    HANDLE h = HandleOf(hf);
    DWORD error = 0;
    // The checks run in order and stop at the first failure, so error stays 0 only when every part
    // was read. The counts are compared with the caller's capacities before anything is read into
    // items or data.
    if (!ReadWhole(h, hdr, FMT_HEADER_SIZE))
        error = ZS_MSG_SHORT_READ;
    else if (!HeaderIsAcceptable(hdr))
        error = ZS_MSG_BAD_FORMAT_HEADER;
    else if (hdr->wItemCount > itemCapacity || hdr->dwDataSize > dataCapacity)
        error = ZS_MSG_OVERFLOW;
    else if (!ReadWhole(h, items, (DWORD)hdr->wItemCount * FMT_ITEM_SIZE) ||
             !ReadWhole(h, data, hdr->dwDataSize))
        error = ZS_MSG_SHORT_READ;
    CloseHandle(h);
    // On success this sets the last error to 0, which clears any earlier value.
    QvSetLastError(error);
    return error ? -1 : 0;
}

short WriteZolFmtFileFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data)
{
    return WriteZolFmtFileVerFnSW(path, hdr, items, data, FMT_VER_3);
}

short WriteZolFmtFileVerFnSW(const char *path, FmtHeaderSt *hdr, const FmtItemSt *items, const BYTE *data,
                             char version)
{
    // A null items or data pointer is allowed only when its count in the header is zero.
    if (!path || !hdr || (hdr->wItemCount && !items) || (hdr->dwDataSize && !data)) return -1;
    if (hdr->wItemCount > FMT_MAX_ITEMS_FILE || hdr->dwDataSize > FMT_MAX_DATA_SIZE) return -1;
    HFILE hf = OpenFileFnHF(path, TQ_OPEN_CREATE);
    if (hf == HFILE_ERROR) return -1;
    HANDLE h = HandleOf(hf);
    // The caller's header is updated in memory before it is written. For example, 2 items and 100
    // data bytes give dwTotalSize = FMT_HEADER_SIZE + 2 * FMT_ITEM_SIZE + 100.
    hdr->cSign = FMT_SIGN_CHAR;
    hdr->cVersion = version;
    hdr->dwTotalSize = FMT_HEADER_SIZE + (DWORD)hdr->wItemCount * FMT_ITEM_SIZE + hdr->dwDataSize;
    bool ok = WriteWhole(h, hdr, FMT_HEADER_SIZE) &&
              WriteWhole(h, items, (DWORD)hdr->wItemCount * FMT_ITEM_SIZE) &&
              WriteWhole(h, data, hdr->dwDataSize);
    CloseHandle(h);
    if (!ok) QvSetLastError(ZS_MSG_SHORT_WRITE);
    return ok ? 0 : -1;
}

BYTE *GetFmtItemBodyFnPUB(const FmtHeaderSt *hdr, const FmtItemSt *item, BYTE *data)
{
    if (!hdr || !item || !data) return NULL;
    // Returns a pointer into the caller's data only when FmtItemBodyInside accepts the item's
    // extent for dwDataSize.
    if (!FmtItemBodyInside(hdr->dwDataSize, item)) return NULL;
    return data + item->dwBodyOffset;
}

/* Cuts the folder part off the picture path of a fixed image item and
 * clears its embedded flag, since the rewritten file carries no pictures.
 * False when the body does not lie in the data area or its path runs past
 * the body: such a file is refused rather than rewritten. */
static bool StripImageItem(const FmtHeaderSt *hdr, const FmtItemSt *item, BYTE *data)
{
    BYTE *body = GetFmtItemBodyFnPUB(hdr, item, data);
    // The body must be at least IMAGE_ITEM_SIZE bytes before it is treated as an ImageItemSt.
    if (!body || item->wBodySize < IMAGE_ITEM_SIZE) return false;
    ImageItemSt *image = (ImageItemSt *)body;
    image->dwFlags &= ~(uint32_t)IMF_EMBEDDED;

    char *path = (char *)body + IMAGE_AT_PATH;
    // room counts the bytes from the path to the end of the body, so strnlen never reads past the
    // body.
    size_t room = item->wBodySize - IMAGE_AT_PATH;
    if (room == 0) return true;
    size_t len = strnlen(path, room);
    // If there is no NUL within the body, the path is unterminated and the item is refused.
    if (len == room) return false;
    const char *name = PathFindFileNameA(path);
    size_t folder = (size_t)(name - path);
    // A folder length of 0 means the path is already a bare file name.
    if (folder == 0 || folder >= item->wBodySize) return true;
    size_t nameLen = len - folder;
    // For "a\b.bmp": len is 7, folder is 2 and nameLen is 5. Six bytes move, including the NUL,
    // and then indices 6 and 7 are zeroed, so no part of the old path is left after the new NUL.
    memmove(path, name, nameLen + 1);
    memset(path + nameLen + 1, 0, len - nameLen);
    return true;
}

short StripFmtImagePathFnSW(const char *source, const char *target)
{
    FmtHeaderSt hdr;
    // The buffers are sized to the server limits, and the read refuses a file with more items than
    // FMT_SERVER_MAX_ITEMS.
    std::vector<FmtItemSt> items(FMT_SERVER_MAX_ITEMS);
    std::vector<BYTE> data(FMT_MAX_DATA_SIZE);
    if (ReadZolFmtFileFnSW(source, &hdr, items.data(), FMT_SERVER_MAX_ITEMS, data.data(),
                           FMT_MAX_DATA_SIZE) != 0)
        return -1;
    for (unsigned i = 0; i < hdr.wItemCount; i++) {
        const FmtItemSt *item = &items[i];
        /* Every body must lie in the data area, as the conversions require:
         * a file that points past it could not be sent to any printer. */
        bool inside = item->wBodySize == 0 || GetFmtItemBodyFnPUB(&hdr, item, data.data());
        // Bodies that are inside but not fixed images are kept byte for byte.
        if (inside && (FMT_ITEM_KIND(item) != ITEM_KIND_IMAGE || FMT_ITEM_SRC(item) != ITEM_SRC_FIXED)) continue;
        if (!inside || !StripImageItem(&hdr, item, data.data())) {
            QvSetLastError(ZS_MSG_BAD_FORMAT_HEADER);
            return -1;
        }
    }
    // The target is always written as version 3, even when the source was version 4.
    return WriteZolFmtFileFnSW(target, &hdr, items.data(), data.data());
}
