// The bytes of device font files kept in memory, so that opening a font
// for an item costs no opening and closing of its file, and its glyphs and
// glyph entries are read without a file call per character. A file is kept
// under its path, size and last write time once it has been unchanged for
// FILE_SETTLE_SECONDS; a font of the same path then takes the kept bytes
// while the file still has that size and time, and a file that changed is
// read anew. No kept file stays open. A file that is not kept (a fresh or
// decoded copy, a file that changed while it was read) is opened for its
// font alone and read through its handle. Every thread of the process
// shares the kept files; each open font holds a reference to its image, so
// a file dropped from the set stays readable until the font is closed.
#include "fontint.h"
#include "modulelock.h"
#include <string.h>
#include <new>

namespace {

// Kept bytes beyond this drop the files used longest ago.
const size_t kKeptBytes = 32u << 20;

ModuleLock s_lock;
std::vector<FontImageSt *> *s_images;
size_t s_keptBytes;
ULONGLONG s_useClock;

// Under the lock.
void Drop(FontImageSt *image)
{
    if (--image->refs == 0) delete image;
}

void Unlist(size_t i)
{
    FontImageSt *image = (*s_images)[i];
    s_keptBytes -= image->bytes.size();
    s_images->erase(s_images->begin() + (long)i);
    Drop(image);
}

// The path of an image; FALSE when there is no memory for it.
BOOL NameImage(FontImageSt *image, const char *path)
{
    try {
        image->path = path;
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

// The whole file of h into bytes; FALSE when it does not read as size bytes.
BOOL ReadWhole(HANDLE h, std::vector<BYTE> &bytes, size_t size)
{
    try {
        bytes.resize(size);
    } catch (...) {
        return FALSE;
    }
    if (SetFilePointer(h, 0, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return FALSE;
    size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(h, bytes.data() + done, (DWORD)(size - done), &got, NULL) || got == 0) return FALSE;
        done += got;
    }
    BYTE extra;
    DWORD got = 0;
    return ReadFile(h, &extra, 1, &got, NULL) && got == 0;
}

BOOL HandleHasStamp(HANDLE h, const FileStampSt &stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return FALSE;
    FileStampSt own = {((ULONGLONG)info.nFileSizeHigh << 32) | info.nFileSizeLow, info.ftLastWriteTime};
    return SameFileStamp(own, stamp);
}

}  // namespace

const FontImageSt *OpenKeptFontFile(const char *path, HANDLE *h)
{
    *h = INVALID_HANDLE_VALUE;
    FileStampSt stamp;
    BOOL settled = GetFileStamp(path, &stamp) && IsFileStampSettled(stamp) && stamp.size <= kKeptBytes;
    if (settled) {
        ModuleLock::Hold guard(s_lock);
        for (size_t i = 0; s_images && i < s_images->size(); i++) {
            FontImageSt *image = (*s_images)[i];
            if (image->path != path) continue;
            if (SameFileStamp(image->stamp, stamp)) {
                image->refs++;
                image->lastUse = ++s_useClock;
                return image;
            }
            Unlist(i);
            break;
        }
    }
    *h = OpenFontFileForRead(path);
    if (*h == INVALID_HANDLE_VALUE || !settled) return NULL;
    // The handle must be the file that the path names now, unchanged from
    // before the read to after it.
    if (!HandleHasStamp(*h, stamp)) return NULL;
    // A file that cannot be kept for want of memory is read through its
    // handle, as one that has not settled.
    FontImageSt *image = new (std::nothrow) FontImageSt;
    if (!image) return NULL;
    image->refs = 2;
    image->stamp = stamp;
    if (!NameImage(image, path) || !ReadWhole(*h, image->bytes, (size_t)stamp.size) || !HandleHasStamp(*h, stamp)) {
        delete image;
        return NULL;
    }
    CloseHandle(*h);
    *h = INVALID_HANDLE_VALUE;
    ModuleLock::Hold guard(s_lock);
    if (!s_images) s_images = new (std::nothrow) std::vector<FontImageSt *>;
    if (!s_images) {
        image->refs = 1;
        return image;
    }
    image->lastUse = ++s_useClock;
    for (size_t i = 0; i < s_images->size(); i++)
        if ((*s_images)[i]->path == path) {
            Unlist(i);
            break;
        }
    try {
        s_images->push_back(image);
    } catch (...) {
        // Not kept: the caller's reference is its only one.
        image->refs = 1;
        return image;
    }
    s_keptBytes += image->bytes.size();
    while (s_keptBytes > kKeptBytes && s_images->size() > 1) {
        size_t oldest = 0;
        for (size_t i = 1; i < s_images->size(); i++)
            if ((*s_images)[i]->lastUse < (*s_images)[oldest]->lastUse) oldest = i;
        Unlist(oldest);
    }
    return image;
}

void ReleaseFontImage(const FontImageSt *image)
{
    if (!image) return;
    ModuleLock::Hold guard(s_lock);
    Drop(const_cast<FontImageSt *>(image));
}

void FreeFontImages(void)
{
    ModuleLock::Hold guard(s_lock);
    while (s_images && !s_images->empty()) Unlist(s_images->size() - 1);
    delete s_images;
    s_images = NULL;
}

BOOL DevFontIsOpen(void)
{
    return g_DevFont.image || g_DevFont.hFile != INVALID_HANDLE_VALUE;
}

BOOL DevFontSeek(DWORD pos)
{
    if (g_DevFont.image) {
        // What SetFilePointer says of a position before the start.
        if ((LONG)pos < 0) {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return FALSE;
        }
        g_DevFont.dwImagePos = pos;
        return TRUE;
    }
    return SetFilePointer(g_DevFont.hFile, (LONG)pos, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

BOOL DevFontRead(void *buf, DWORD want, DWORD *got)
{
    if (!g_DevFont.image) return ReadFile(g_DevFont.hFile, buf, want, got, NULL);
    const std::vector<BYTE> &bytes = g_DevFont.image->bytes;
    DWORD pos = g_DevFont.dwImagePos;
    DWORD n = pos < bytes.size() ? (DWORD)(bytes.size() - pos) : 0;
    if (n > want) n = want;
    if (n) memcpy(buf, bytes.data() + pos, n);
    g_DevFont.dwImagePos = pos + n;
    *got = n;
    return TRUE;
}

BOOL DevFontReadAt(DWORD pos, void *buf, DWORD n)
{
    if (!DevFontIsOpen() || !DevFontSeek(pos)) return FALSE;
    DWORD got = 0;
    return DevFontRead(buf, n, &got) && got == n;
}

FontFileSt DevFontFile(void)
{
    FontFileSt file = FontFileOfHandle(g_DevFont.hFile);
    if (g_DevFont.image) {
        file.pbBytes = g_DevFont.image->bytes.data();
        file.dwBytes = (DWORD)g_DevFont.image->bytes.size();
    }
    return file;
}

BOOL DevFontRomanEntry(BYTE code, RmGlyphEntrySt *entry)
{
    const FontFileSt file = DevFontFile();
    return DevFontIsOpen() && ReadRomanFontGlyphEntry(&file, g_DevFont.nRomanFont, code, entry);
}
