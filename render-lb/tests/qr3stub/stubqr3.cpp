// A stand-in for the 2-D code maker qr3.dll in QvDrw's tests. It appends
// every call and the block it was given to the file named by the
// environment variable QR3STUB_LOG (a record: the entry's name, a zero
// byte, the block's size as 4 bytes, the block), and writes a BMP of the
// size the drawer expects: QR Code cell x (4 v + 17) + margin square, v
// the version asked for or QR3STUB_VERSION; PDF417 and Data Matrix
// (20 x 10 modules) + margin, turned by the rotation. The symbol is black,
// the margin white. QR3STUB_FAIL=1 makes every drawing fail; QR3STUB_NOFILE=1
// makes it succeed without writing. Which entries it has depends on its
// export list (the variants' .def files).
#include "qr3.h"
#include "monobmp.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

int g_version;

int EnvInt(const char *name, int fallback)
{
    char value[32];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? atoi(value) : fallback;
}

void Record(const char *entry, const void *block, DWORD size)
{
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("QR3STUB_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD done;
    WriteFile(h, entry, (DWORD)strlen(entry) + 1, &done, NULL);
    WriteFile(h, &size, 4, &done, NULL);
    if (size) WriteFile(h, block, size, &done, NULL);
    CloseHandle(h);
}

// A black rectangle of w x h dots inside a white margin.
int WriteBlack(const char *path, int w, int h, int margin)
{
    if (EnvInt("QR3STUB_FAIL", 0)) return QR3_FAILED;
    if (EnvInt("QR3STUB_NOFILE", 0)) return 0;
    if (margin < 0) margin = 0;
    int width = w + margin, height = h + margin;
    int rowBytes = (width + 31) / 32 * 4;
    std::vector<BYTE> file(kMonoBmpHeaderBytes + (size_t)rowBytes * height, 0xFF);
    WriteMonoBmpHeaders(&file[0], width, height, rowBytes, 0);
    for (int y = margin / 2; y < margin / 2 + h; y++)
        for (int x = margin / 2; x < margin / 2 + w; x++)
            file[kMonoBmpHeaderBytes + (size_t)(height - 1 - y) * rowBytes + x / 8] &= (BYTE) ~(0x80 >> (x % 8));
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE) return QR3_FAILED;
    DWORD done;
    WriteFile(f, file.data(), (DWORD)file.size(), &done, NULL);
    CloseHandle(f);
    return 0;
}

int WriteRect(const char *path, int module, int rotation, int margin)
{
    int w = 20 * module, h = 10 * module;
    return (rotation & 1) ? WriteBlack(path, h, w, margin) : WriteBlack(path, w, h, margin);
}

}  // namespace

extern "C" void WINAPI CreateObjectOCX(void)
{
    Record("CreateObjectOCX", NULL, 0);
}

extern "C" void WINAPI DeleteObjectOCX(int reserved)
{
    Record("DeleteObjectOCX", &reserved, 4);
}

extern "C" int WINAPI denso_DrawQR(QrMakerBlock *b)
{
    Record("denso_DrawQR", b, sizeof *b);
    g_version = EnvInt("QR3STUB_VERSION", b->lVersion);
    int side = b->wCell * (4 * g_version + 17);
    return WriteBlack(b->szPath, side, side, b->sMargin);
}

extern "C" int WINAPI GetQRversionEx(void)
{
    return g_version;
}

extern "C" int WINAPI denso_DrawPDF(PdfMakerBlock *b)
{
    Record("denso_DrawPDF", b, sizeof *b);
    return WriteRect(b->szPath, b->wModule, b->lRotation, (uint8_t)b->wMargin);
}

extern "C" int WINAPI denso_DrawDataMatrix(DmMakerBlock *b)
{
    Record("denso_DrawDataMatrix", b, sizeof *b);
    return WriteRect(b->szPath, b->wCell, b->lRotation, b->sMargin);
}
