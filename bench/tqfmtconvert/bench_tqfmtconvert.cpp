// Times the label format conversions of the TQ5 and TQC2 printer forms in
// both directions over generated designer formats of 100 to 400 items of
// every kind the forms carry, beside CopyFileA of the same files in the
// same run. Run it under Wine:
//   tools/wine-session build cmake/wine-run build/bench/tqfmtconvert/bench_tqfmtconvert.exe [formats]
// Targets: 1,000 formats a second or more, at most four times the copy.
#include "convert/conversions.h"
#include "fmtfile.h"
#include "itembody.h"
#include "tqbarcode.h"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

double Now()
{
    // The counter frequency is queried only on the first call and kept in the static, so each
    // later call costs one counter read; the result is in seconds.
    static LARGE_INTEGER f;
    if (!f.QuadPart) QueryPerformanceFrequency(&f);
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

bool WriteAll(const std::string &path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, NULL);
    CloseHandle(h);
    return ok && put == bytes.size();
}

// Gives the struct's raw bytes followed by tail, so Rec(t, "PRODUCT NAME" plus a null) is a
// TextItemSt directly followed by its thirteen text bytes, the shape each item body takes here.
template <class T> std::string Rec(const T &t, const std::string &tail = "")
{
    return std::string((const char *)&t, sizeof t) + tail;
}

// Holds a designer format as three parts that Bytes joins in order: the header, the table of
// FmtItemSt entries, then the bodies, which Add stacks one after another.
struct Format {
    FmtHeaderSt h;
    std::vector<FmtItemSt> items;
    std::string data;
    explicit Format(unsigned type)
    {
        memset(&h, 0, sizeof h);
        h.cSign = 'F';
        h.cVersion = '3';
        h.wPrtType = (uint16_t)type;
        h.wLabelWidth = 800;
        h.wLabelLength = 600;
        h.sEndItem = -1;
    }
    void Add(unsigned kindSrc, const std::string &body, unsigned valueLength, unsigned flags = 0x80)
    {
        FmtItemSt it;
        memset(&it, 0, sizeof it);
        it.bKindSrc = (uint8_t)kindSrc;
        it.wFlags = (uint16_t)flags;
        it.wValueLength = (uint16_t)valueLength;
        it.wBodySize = (uint16_t)body.size();
        // Offsets count from the start of the body area, not the file: the first body is at 0 and
        // the second at the first body's size.
        it.dwBodyOffset = (uint32_t)data.size();
        items.push_back(it);
        data += body;
    }
    std::string Bytes()
    {
        // The counts and sizes are filled in here, from whatever has been added so far, so Bytes
        // must come after the last Add.
        h.wItemCount = (uint16_t)items.size();
        h.dwDataSize = (uint32_t)data.size();
        h.dwTotalSize = (uint32_t)(sizeof h + 16 * items.size() + data.size());
        std::string b((const char *)&h, sizeof h);
        b.append((const char *)items.data(), items.size() * sizeof(FmtItemSt));
        return b + data;
    }
};

// Items cycle through eight kinds by i % 8, and positions come from the seed, so the same
// arguments always give the same bytes; for seed 0 and i = 20, x = 740 % 700 = 40, y = 1060 % 500
// = 60, and the kind is case 4.
std::string MakeFormat(unsigned type, int count, unsigned seed)
{
    Format f(type);
    for (int i = 0; i < count; i++) {
        int x = (int)((seed + 37u * i) % 700), y = (int)((seed + 53u * i) % 500);
        switch (i % 8) {
        case 0: {
            TextItemSt t = {};
            t.sX = (short)x; t.sY = (short)y; t.wWidthPercent = 100; t.wHeightPercent = 100; t.wLength = 12;
            f.Add(ITEM_KIND_TEXT, Rec(t, std::string("PRODUCT NAME") + '\0'), 12);
            break;
        }
        case 1: {
            BarcodeItemSt b = {};
            b.sX = (short)x; b.sY = (short)y; b.bBarcodeType = BT_EAN13; b.wRatio = 25; b.wNarrowWidth = 250;
            b.wBarHeight = 100; b.wDataLength = 13; b.dwFlags = BCF_TEXT_BELOW;
            f.Add(ITEM_KIND_BARCODE, Rec(b, std::string("4901234567894") + '\0'), 13);
            break;
        }
        case 2: {
            ShapeItemSt s = {};
            s.dwFlags = SHF_BOX; s.sX = (short)x; s.sY = (short)y; s.sWidth = 100; s.sHeight = 50; s.wLineWidth = 3;
            f.Add(ITEM_KIND_LINE, Rec(s), 0);
            break;
        }
        case 3: {
            TextItemSt t = {};
            t.sX = (short)x; t.sY = (short)y; t.wWidthPercent = 100; t.wHeightPercent = 100; t.wLength = 10;
            t.date.bComposition = 1; t.date.wBaseYear = 2000; t.date.bLatinYearStyle = 2;
            f.Add(ITEM_KIND_DATE | ITEM_SRC_PRINTER, Rec(t), 10);
            break;
        }
        case 4: {
            TextItemSt t = {};
            t.sX = (short)x; t.sY = (short)y; t.wWidthPercent = 100; t.wHeightPercent = 100; t.wLength = 6;
            std::string tail(16, '\0');
            tail[4] = 1;
            tail[8] = 1;
            f.Add(ITEM_KIND_SERIAL | ITEM_SRC_ITEM, Rec(t, tail), 6);
            break;
        }
        case 5: {
            Code2DItemSt q = {};
            q.sX = (short)x; q.sY = (short)y; q.wCellWidth = 500; q.wModuleRatio = 10; q.wDataLength = 20;
            f.Add(ITEM_KIND_QR, Rec(q, std::string("HTTPS://EXAMPLE/0001") + '\0'), 20);
            break;
        }
        case 6: {
            TextItemSt t = {};
            t.sX = (short)x; t.sY = (short)y; t.wWidthPercent = 100; t.wHeightPercent = 100; t.wLength = 8;
            // Only this column-sourced text item passes 0x81 as its flags; every other item takes
            // the default 0x80.
            f.Add(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, Rec(t, std::string("NAME") + '\0'), 8, 0x81);
            break;
        }
        default: {
            ImageItemSt im = {};
            im.sX = (short)x; im.sY = (short)y; im.sWidth = 100; im.sHeight = 80;
            f.Add(ITEM_KIND_IMAGE, Rec(im, std::string("LOGO.BMP") + '\0'), 8);
            break;
        }
        }
    }
    return f.Bytes();
}

// Calls run with 0 to n-1 in turn and returns the elapsed seconds, or -1 as soon as one call
// fails, which Report prints as failed.
template <class Run> double Time(int n, Run run)
{
    double t0 = Now();
    for (int i = 0; i < n; i++)
        if (!run(i)) return -1;
    return Now() - t0;
}

void Report(const char *what, int n, double seconds, double copySeconds)
{
    if (seconds < 0) {
        printf("%-28s failed\n", what);
        return;
    }
    // For n = 200, 0.4 s gives 500 formats/s, and a copy time of 0.1 s gives 4.00x the copy; a
    // copy time of zero or less prints both copy figures as 0.
    printf("%-28s %8.3f s  %9.0f formats/s  copy %9.0f formats/s  %5.2fx the copy\n", what, seconds,
           n / seconds, copySeconds > 0 ? n / copySeconds : 0.0, copySeconds > 0 ? seconds / copySeconds : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // A missing, non-numeric or non-positive argument falls back to 200 formats.
    int n = argc > 1 ? atoi(argv[1]) : 200;
    if (n < 1) n = 200;
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    std::string dir = std::string(tmp) + "bench_tqfmt\\";
    CreateDirectoryA(dir.c_str(), NULL);
    // Builds the stem plus a four-digit index, so ("D", 7) gives D0007.TSF in the temporary
    // folder; D holds the generated formats, P the converted ones, B those converted back, and C
    // the copies.
    auto path = [&](const char *stem, int i) {
        char name[32];
        snprintf(name, sizeof name, "%s%04d.TSF", stem, i);
        return dir + name;
    };
    // type goes into each generated header and is also passed to up; prefix is passed as down's
    // third argument, 1 for TQ5 and 0 for TQC2.
    struct Family {
        const char *name;
        unsigned type;
        short (*down)(const char *, const char *, int);
        short (*up)(const char *, const char *, int);
        int prefix;
    } families[] = {
        {"TQ5", 0, ConvertZoltoTqFmtFnSW, ConvertTq5toZolFmtFnSW, 1},
        {"TQC2", 3, ConvertZoltoTqC2FmtFnSW, ConvertTqC2toZolFmtFnSW, 0},
    };
    printf("%d generated formats of 100 to 400 items each\n", n);
    for (auto &fam : families) {
        size_t bytes = 0;
        for (int i = 0; i < n; i++) {
            // The item count runs from 100 to 400: for i = 3 it is 100 + 111 % 301 = 211.
            std::string b = MakeFormat(fam.type, 100 + (i * 37) % 301, (unsigned)i);
            bytes += b.size();
            if (!WriteAll(path("D", i), b)) {
                printf("cannot write the formats\n");
                return 1;
            }
        }
        // Each copy is timed over the same files its conversion reads, so the ratio compares equal
        // inputs; copyUp reads the P files, so it must come after down has written them.
        double copyDown = Time(n, [&](int i) { return CopyFileA(path("D", i).c_str(), path("C", i).c_str(), FALSE) != 0; });
        // A conversion counts as done only when it returns 0; any other value stops the loop and
        // marks the direction failed.
        double down = Time(n, [&](int i) { return fam.down(path("D", i).c_str(), path("P", i).c_str(), fam.prefix) == 0; });
        double copyUp = Time(n, [&](int i) { return CopyFileA(path("P", i).c_str(), path("C", i).c_str(), FALSE) != 0; });
        double up = Time(n, [&](int i) { return fam.up(path("P", i).c_str(), path("B", i).c_str(), (int)fam.type) == 0; });
        printf("%s, printer type %u, %.1f MB of designer formats\n", fam.name, fam.type, bytes / 1048576.0);
        std::string what = std::string(fam.name) + " designer to printer";
        Report(what.c_str(), n, down, copyDown);
        what = std::string(fam.name) + " printer to designer";
        Report(what.c_str(), n, up, copyUp);
    }
    // The two families reuse the same file names, so the second overwrites the first, and cleanup
    // happens only once here; CopyFileA's FALSE lets each copy overwrite C files left by earlier
    // ones.
    for (int i = 0; i < n; i++)
        for (const char *stem : {"D", "C", "P", "B"}) DeleteFileA(path(stem, i).c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
