// Times RotateFile on a label-size picture (2400 x 1600 dots by default) at
// 24 and 8 bits per pixel, at 90 and 20 degrees, and ImageMagick's
// "convert -rotate" on the same picture written as a BMP file, in the same
// run (ImageMagick's time includes reading and writing its files). Run it
// under Wine:
//   tools/wine-session build cmake/wine-run build/bin/bench_rotate.exe [width height]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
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

std::string BmpFile(const std::vector<BYTE> &pixels, int w, int h, int bits, const std::vector<RGBQUAD> &table)
{
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    DWORD tableBytes = (DWORD)(table.size() * sizeof(RGBQUAD));
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih + tableBytes;
    fh.bfSize = fh.bfOffBits + (DWORD)pixels.size();
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = (WORD)bits;
    ih.biClrUsed = (DWORD)table.size();
    std::string bytes((const char *)&fh, sizeof fh);
    bytes.append((const char *)&ih, sizeof ih);
    bytes.append((const char *)table.data(), tableBytes);
    bytes.append((const char *)pixels.data(), pixels.size());
    return bytes;
}

// Runs "convert in.bmp -rotate angle out.bmp" natively through Wine's
// "start /unix", best of rounds, timed on the Unix side; seconds or -1.
double TimeConvert(const std::string &dir, const std::string &name, int angle, int rounds)
{
    std::string out = RunNativeScript(dir,
                                      "best=0\n"
                                      "for i in $(seq " + std::to_string(rounds) + "); do\n"
                                      "  a=$(date +%s%N)\n"
                                      "  convert " + name + " -rotate " + std::to_string(angle) +
                                          " BMP3:magick_out.bmp || exit 1\n"
                                      "  b=$(date +%s%N)\n"
                                      "  t=$((b - a)); if [ $best = 0 ] || [ $t -lt $best ]; then best=$t; fi\n"
                                      "done\n"
                                      "echo $best > result.tmp",
                                      180000);
    return out.empty() ? -1 : atof(out.c_str()) / 1e9;
}

double TimeRotateFile(const std::vector<BYTE> &pixels, int w, int h, int bits, HPALETTE pal, int angle, int rounds,
                      int *ow, int *oh)
{
    double best = -1;
    for (int i = 0; i < rounds; i++) {
        BYTE *out = NULL;
        INT32 rw = 0, rh = 0;
        double t0 = Now();
        WORD r = RotateFile(pixels.data(), w, h, &out, &rw, &rh, bits, pal, angle);
        double t = Now() - t0;
        if (r != 0) return -1;
        VirtualFree(out, 0, MEM_RELEASE);
        *ow = rw;
        *oh = rh;
        if (best < 0 || t < best) best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    int w = argc > 2 ? atoi(argv[1]) : 2400, h = argc > 2 ? atoi(argv[2]) : 1600;
    if (w < 8 || h < 8) w = 2400, h = 1600;
    const int rounds = 3;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "bench_rotate_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), NULL);

    printf("%s.\n", ExecutionNote());
    printf("Picture: %d x %d pixels; best of %d rounds each. RotateFile runs as 32-bit code under\n"
           "Wine; ImageMagick runs natively and its time includes reading and writing the BMP files.\n\n", w, h, rounds);
    printf("%-6s %-6s %14s %14s %16s %8s\n", "bits", "angle", "RotateFile s", "ImageMagick s", "result size", "ratio");
    bool allWithin = true;
    for (int bits : {24, 8}) {
        std::vector<RGBQUAD> table;
        std::vector<BYTE> pixels = MakePicture(w, h, bits, &table);
        HPALETTE pal = bits == 8 ? PaletteOf(table) : NULL;
        std::string name = "in" + std::to_string(bits) + ".bmp";
        if (!WriteAll(dir + "\\" + name, BmpFile(pixels, w, h, bits, table))) {
            printf("cannot write %s in %s\n", name.c_str(), dir.c_str());
            return 1;
        }
        for (int angle : {90, 20}) {
            int ow = 0, oh = 0;
            double ours = TimeRotateFile(pixels, w, h, bits, pal, angle, rounds, &ow, &oh);
            double theirs = TimeConvert(dir, name, angle, rounds);
            char size[32];
            snprintf(size, sizeof size, "%d x %d", ow, oh);
            if (ours < 0 || theirs <= 0) {
                printf("%-6d %-6d %14s %14s %16s %8s\n", bits, angle, ours < 0 ? "failed" : "", theirs <= 0 ? "failed" : "",
                       size, "-");
                allWithin = false;
                continue;
            }
            double ratio = ours / theirs;
            if (ratio > 2.0) allWithin = false;
            printf("%-6d %-6d %14.3f %14.3f %16s %7.2fx\n", bits, angle, ours, theirs, size, ratio);
        }
        if (pal) DeleteObject(pal);
    }
    printf("\nTarget: RotateFile within 2x of ImageMagick: %s\n", allWithin ? "met" : "NOT met");
    for (const char *f : {"in24.bmp", "in8.bmp", "magick_out.bmp", "run.sh", "elapsed.txt"})
        DeleteFileA((dir + "\\" + f).c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
