// The picture steps of a GS1 DataBar item (databarpicture.h).
#include "databarpicture.h"
#include "rss.h"

HBITMAP MakeDataBarBitmap(DataBarMakerFn maker, BarcodeItemSt *item, const char *data, const DataBarSideSt &side,
                           int *w, int *h)
{
    *w = *h = 0;
    if (!maker) return NULL;
    item->sDataBarParam1 = side.toDots(item->sDataBarParam1);
    item->sDataBarParam2 = side.toDots(item->sDataBarParam2);
    item->sDataBarParam3 = side.toDots(item->sDataBarParam3);

    char path[MAX_PATH] = "";
    if (!side.tempPath(path)) {
        if (side.noTempFile) side.noTempFile();
        return NULL;
    }
    // The file is deleted however the steps end, a loader's failed
    // allocation included.
    struct DeletedFile {
        const char *path;
        ~DeletedFile() { DeleteFileA(path); }
    } file = {path};
    short r = maker(item, path, RSS_PICTURE_BMP, data);
    HBITMAP picture = NULL;
    if (r < 0) {
        if (side.makerFailed) side.makerFailed(r);
    } else {
        picture = side.load(path, item->wDirection);
        if (picture) {
            BITMAP info = {};
            GetObject(picture, sizeof info, &info);
            *w = info.bmWidth;
            *h = info.bmHeight;
        }
    }
    return picture;
}
