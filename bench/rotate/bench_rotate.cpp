// Rotates a label-size picture (2400 x 1600 dots by default) at 24 and 8
// bits per pixel, by 90 and 20 degrees, from a BMP file into a BMP file: on
// our side a program of its own (this one, started again with --file) that
// reads the file, calls RotateFile and writes the result, and on the other
// ImageMagick's "convert in.bmp -rotate angle out.bmp", in the same run.
// Both are timed from their start to their end, start-up included on both
// sides; each side's start-up alone (a run that rotates nothing) is printed
// beside it, and so is the time our program spends inside, from opening the
// file it reads to closing the file it writes. Run it under Wine:
//   tools/wine-session build tools/wine-run build/bin/bench_rotate.exe [width height]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "tqdrw.h"
#include "../benchutil.h"

namespace {

int RowBytes(int w, int bits) { return (w * bits + 31) / 32 * 4; }

// A label-like picture: white, with black bars, a grey frame and colour
// blocks (24 bits), or the same through a 256-colour palette (8 bits).
std::vector<BYTE> MakePicture(int w, int h, int bits, std::vector<RGBQUAD> *table)
{
    std::vector<BYTE> p((size_t)RowBytes(w, bits) * h);
    if (bits == 8)
        for (int i = 0; i < 256; i++) table->push_back({(BYTE)(i * 7), (BYTE)(i * 3), (BYTE)i, 0});
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int kind = (x / 40 % 3 == 0 && y > h / 3) ? 0 : (x < 20 || y < 20) ? 1 : ((x / 200 + y / 200) % 4 == 0) ? 2 : 3;
            BYTE *q = &p[(size_t)y * RowBytes(w, bits) + (size_t)x * bits / 8];
            if (bits == 24) {
                static const BYTE colours[4][3] = {{0, 0, 0}, {128, 128, 128}, {200, 80, 30}, {255, 255, 255}};
                q[0] = colours[kind][0];
                q[1] = colours[kind][1];
                q[2] = colours[kind][2];
            } else {
                static const BYTE indexes[4] = {0, 60, 170, 255};
                *q = indexes[kind];
            }
        }
    return p;
}

HPALETTE PaletteOf(const std::vector<RGBQUAD> &table)
{
    std::vector<BYTE> mem(sizeof(LOGPALETTE) + table.size() * sizeof(PALETTEENTRY));
    LOGPALETTE *lp = (LOGPALETTE *)mem.data();
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)table.size();
    for (size_t i = 0; i < table.size(); i++)
        lp->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return CreatePalette(lp);
}

// The file header, information header and colour table of a BMP file of
// image bytes of pixels.
std::string BmpHead(size_t image, int w, int h, int bits, const std::vector<RGBQUAD> &table)
{
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    DWORD tableBytes = (DWORD)(table.size() * sizeof(RGBQUAD));
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih + tableBytes;
    fh.bfSize = fh.bfOffBits + (DWORD)image;
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = (WORD)bits;
    ih.biClrUsed = (DWORD)table.size();
    std::string bytes((const char *)&fh, sizeof fh);
    bytes.append((const char *)&ih, sizeof ih);
    bytes.append((const char *)table.data(), tableBytes);
    return bytes;
}

std::string BmpFile(const BYTE *pixels, size_t size, int w, int h, int bits, const std::vector<RGBQUAD> &table)
{
    return BmpHead(size, w, h, bits, table).append((const char *)pixels, size);
}

// A whole file in one read into a buffer of its size; false when it cannot
// be read.
bool ReadWhole(const std::string &path, std::unique_ptr<BYTE[]> *bytes, size_t *size)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                           NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER n;
    DWORD got = 0;
    bool ok = GetFileSizeEx(h, &n) && n.QuadPart < 0x7FFFFFFF;
    if (ok) {
        bytes->reset(new (std::nothrow) BYTE[(size_t)n.QuadPart + 1]);
        ok = *bytes && ReadFile(h, bytes->get(), (DWORD)n.QuadPart, &got, NULL) && got == (DWORD)n.QuadPart;
    }
    CloseHandle(h);
    *size = got;
    return ok;
}

// A BMP file written from its head and its pixels, two writes.
bool WriteBmp(const std::string &path, const std::string &head, const BYTE *pixels, size_t size)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0, putPixels = 0;
    bool ok = WriteFile(h, head.data(), (DWORD)head.size(), &put, NULL) && put == head.size() &&
              WriteFile(h, pixels, (DWORD)size, &putPixels, NULL) && putPixels == size;
    return CloseHandle(h) && ok;
}

// Runs "convert" natively through Wine's "start /unix" with the arguments
// given, best of rounds, timed on the Unix side; seconds or -1.
double TimeConvert(const std::string &dir, const std::string &args, int rounds)
{
    std::string out = RunNativeScript(dir,
                                      "best=0\n"
                                      "for i in $(seq " + std::to_string(rounds) + "); do\n"
                                      "  a=$(date +%s%N)\n"
                                      "  convert " + args + " || exit 1\n"
                                      "  b=$(date +%s%N)\n"
                                      "  t=$((b - a)); if [ $best = 0 ] || [ $t -lt $best ]; then best=$t; fi\n"
                                      "done\n"
                                      "echo $best > result.tmp",
                                      180000);
    return out.empty() ? -1 : atof(out.c_str()) / 1e9;
}

// Our side's whole job: a BMP file read, rotated and written, each file in
// one go. Returns 0,
// or a code that says which step failed.
int RotateBmpFile(const std::string &from, const std::string &to, int angle)
{
    std::unique_ptr<BYTE[]> in;
    size_t size = 0;
    if (!ReadWhole(from, &in, &size) || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return 2;
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    memcpy(&fh, in.get(), sizeof fh);
    memcpy(&ih, in.get() + sizeof fh, sizeof ih);
    int bits = ih.biBitCount, w = ih.biWidth, h = ih.biHeight;
    if (fh.bfType != 0x4D42 || (bits != 24 && bits != 8) || w <= 0 || h <= 0) return 3;
    size_t colours = bits == 8 ? (ih.biClrUsed ? ih.biClrUsed : 256) : 0;
    size_t tableAt = sizeof fh + ih.biSize;
    if (tableAt + colours * sizeof(RGBQUAD) > fh.bfOffBits ||
        (size_t)fh.bfOffBits + (size_t)RowBytes(w, bits) * h > size)
        return 3;
    std::vector<RGBQUAD> table(colours);
    if (colours) memcpy(table.data(), in.get() + tableAt, colours * sizeof(RGBQUAD));
    HPALETTE pal = colours ? PaletteOf(table) : NULL;
    BYTE *out = NULL;
    INT32 ow = 0, oh = 0;
    WORD r = RotateFile(in.get() + fh.bfOffBits, w, h, &out, &ow, &oh, bits, pal, angle);
    if (pal) DeleteObject(pal);
    if (r != 0) return 4;
    size_t image = (size_t)RowBytes(ow, bits) * oh;
    bool written = WriteBmp(to, BmpHead(image, ow, oh, bits, table), out, image);
    VirtualFree(out, 0, MEM_RELEASE);
    return written ? 0 : 5;
}

// Runs this program with the arguments given, best of rounds, timed from
// the start of the process to its end; seconds or -1.
double TimeOwnProgram(const std::string &args, int rounds)
{
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, sizeof self);
    double best = -1;
    for (int i = 0; i < rounds; i++) {
        std::string cmd = std::string("\"") + self + "\" " + args;
        std::vector<char> line(cmd.begin(), cmd.end());
        line.push_back('\0');
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        double t0 = Now();
        if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return -1;
        WaitForSingleObject(pi.hProcess, INFINITE);
        double t = Now() - t0;
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (code != 0) return -1;
        if (best < 0 || t < best) best = t;
    }
    return best;
}

// The width and height a BMP file says it holds ("-" when unreadable).
std::string SizeOfBmp(const std::string &path)
{
    std::string bytes;
    if (!ReadAll(path, &bytes) || bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return "-";
    BITMAPINFOHEADER ih;
    memcpy(&ih, bytes.data() + sizeof(BITMAPFILEHEADER), sizeof ih);
    return std::to_string(ih.biWidth) + " x " + std::to_string(labs(ih.biHeight));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[1], "--file") == 0) return RotateBmpFile(argv[2], argv[3], atoi(argv[4]));
    if (argc == 2 && strcmp(argv[1], "--none") == 0) return 0;
    int w = argc > 2 ? atoi(argv[1]) : 2400, h = argc > 2 ? atoi(argv[2]) : 1600;
    if (w < 8 || h < 8) w = 2400, h = 1600;
    const int rounds = 3;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "bench_rotate_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), NULL);

    printf("%s.\n", ExecutionNote());
    printf("Picture: %d x %d pixels; best of %d rounds each. Both sides rotate a BMP file into a BMP file\n"
           "as programs of their own, timed from start to end: ours (RotateFile) as 32-bit code under Wine,\n"
           "ImageMagick natively.\n\n", w, h, rounds);
    double ownStart = TimeOwnProgram("--none", rounds);
    double theirStart = TimeConvert(dir, "-size 1x1 xc:white BMP3:tiny.bmp", rounds);
    printf("start-up alone (a run that rotates nothing): ours %.3f s, ImageMagick %.3f s\n\n", ownStart, theirStart);
    printf("%-5s %-6s %12s %14s %12s %16s %16s %8s\n", "bits", "angle", "ours s", "(inside) s", "ImageMagick s",
           "our result", "its result", "ratio");
    bool failed = ownStart < 0 || theirStart <= 0, allWithin = !failed;
    for (int bits : {24, 8}) {
        std::vector<RGBQUAD> table;
        std::vector<BYTE> pixels = MakePicture(w, h, bits, &table);
        std::string name = "in" + std::to_string(bits) + ".bmp";
        if (!WriteAll(dir + "\\" + name, BmpFile(pixels.data(), pixels.size(), w, h, bits, table))) {
            printf("cannot write %s in %s\n", name.c_str(), dir.c_str());
            return 1;
        }
        for (int angle : {90, 20}) {
            std::string in = dir + "\\" + name, out = dir + "\\ours_out.bmp";
            double ours = TimeOwnProgram("--file \"" + in + "\" \"" + out + "\" " + std::to_string(angle), rounds);
            double inside = -1;
            for (int i = 0; i < rounds; i++) {
                double t0 = Now();
                if (RotateBmpFile(in, out, angle) != 0) break;
                double t = Now() - t0;
                if (inside < 0 || t < inside) inside = t;
            }
            double theirs = TimeConvert(dir, name + " -rotate " + std::to_string(angle) + " BMP3:magick_out.bmp", rounds);
            std::string ourSize = SizeOfBmp(out), theirSize = SizeOfBmp(dir + "\\magick_out.bmp");
            if (ours < 0 || inside < 0 || theirs <= 0) {
                printf("%-5d %-6d %12s %14s %12s %16s %16s %8s\n", bits, angle, ours < 0 || inside < 0 ? "failed" : "",
                       "", theirs <= 0 ? "failed" : "", ourSize.c_str(), theirSize.c_str(), "-");
                failed = true;
                allWithin = false;
                continue;
            }
            double ratio = ours / theirs;
            if (ratio > 2.0) allWithin = false;
            printf("%-5d %-6d %12.3f %14.3f %12.3f %16s %16s %7.2fx\n", bits, angle, ours, inside, theirs,
                   ourSize.c_str(), theirSize.c_str(), ratio);
        }
    }
    printf("\nTarget: our program within 2x of ImageMagick's: %s\n", allWithin ? "met" : "NOT met");
    for (const char *f : {"in24.bmp", "in8.bmp", "ours_out.bmp", "magick_out.bmp", "tiny.bmp", "run.sh", "result.txt"})
        DeleteFileA((dir + "\\" + f).c_str());
    RemoveDirectoryA(dir.c_str());
    return failed ? 1 : 0;
}
