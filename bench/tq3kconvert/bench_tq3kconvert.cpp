// Generated designer formats of 50 to 400 items of every kind of the TQ3K
// form, texts in kanji and roman device fonts among them, converted with
// ConvertZoltoTq3KFmtFnSW; the same formats, as version '3' formats of a
// TQ5 and a TQC2 printer type, converted to those forms and back
// (ConvertZoltoTqFmtFnSW, ConvertTq5toZolFmtFnSW, ConvertZoltoTqC2FmtFnSW,
// ConvertTqC2toZolFmtFnSW), and in the TQ3K form back through
// ConvertTq3KtoZolFmtFnSW; in the same run each file converted is copied
// with CopyFileA. Prints both rates, their ratio and the targets for each:
// 1,000 formats a second or more, at most four times the copy's time.
#include "../benchutil.h"
#include "convert/conversions.h"
#include "fmtfile.h"
#include "itembody.h"
#include "tqlib.h"
#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

static const int kFormats = 40;
static const int kRounds = 5;

static void Put16(std::string &b, size_t at, unsigned v)
{
    if (b.size() < at + 2) b.resize(at + 2, '\0');
    b[at] = (char)v;
    b[at + 1] = (char)(v >> 8);
}

/* One item body of kind k (of the cycle below), varied by n. */
static std::string Body(int k, unsigned n, unsigned char *kindSrc, unsigned *valueLength)
{
    std::string b(64, '\0');
    *valueLength = 0;
    switch (k) {
    case 0: case 1: case 2: {               /* barcodes: Code 39, EAN-13, Code 128 */
        static const unsigned char codes[] = {0, 3, 8};
        std::string data = "A" + std::to_string(100000 + n);
        Put16(b, 4, 100 + n % 50);
        Put16(b, 6, 200 + n % 70);
        Put16(b, 8, 300);
        Put16(b, 10, 120);
        Put16(b, 12, n % 4);
        b[16] = (char)codes[k];
        Put16(b, 18, 25);
        Put16(b, 20, 250);
        Put16(b, 22, 100);
        Put16(b, 24, (unsigned)data.size());
        b[0] = 0x03;
        if (codes[k] == 8) Put16(b, 32, (unsigned)(64 + data.size() + 1));
        b += data;
        b += '\0';
        if (codes[k] == 8) b += data + std::string(1, '\0');
        *kindSrc = ITEM_KIND_BARCODE;
        *valueLength = (unsigned)data.size();
        break;
    }
    case 3: case 4: case 5:                 /* frame, filled box, line */
        b[0] = (char)(k == 3 ? 1 : k == 4 ? 3 : 2);
        Put16(b, 4, 10 + n % 300);
        Put16(b, 6, 20 + n % 400);
        Put16(b, 8, 100);
        Put16(b, 10, (unsigned)(k == 4 ? -50 : 80));
        Put16(b, 14, 3);
        *kindSrc = ITEM_KIND_LINE;
        break;
    case 6:                                 /* picture */
        b.resize(32);
        Put16(b, 12, 200);
        Put16(b, 14, 100);
        Put16(b, 20, n % 4);
        b += "LOGO" + std::to_string(n % 100) + ".BMP";
        b += '\0';
        *kindSrc = ITEM_KIND_IMAGE;
        break;
    case 7: case 8: {                       /* QR Code, PDF417 */
        std::string data = "DATA-" + std::to_string(n) + "-0123456789";
        Put16(b, 4, 300);
        Put16(b, 6, 300);
        Put16(b, 18, 30);
        Put16(b, 20, 250);
        Put16(b, 22, 100);
        Put16(b, 24, (unsigned)data.size());
        b[32] = 0x14;
        b[35] = 3;
        b += data;
        *kindSrc = k == 7 ? ITEM_KIND_QR : ITEM_KIND_PDF417;
        *valueLength = (unsigned)data.size();
        break;
    }
    case 9:                                 /* link to the first item */
        b.assign("\x01\x00LINK", 6);
        b += '\0';
        *kindSrc = ITEM_KIND_LINK;
        break;
    case 10:                                /* conditional text */
        b.assign(24, '\0');
        Put16(b, 0, 0x0100 | 4);
        Put16(b, 4, 1);
        b += std::string("\0YES\0RESULT-", 12) + std::to_string(n) + std::string(1, '\0');
        *kindSrc = ITEM_KIND_IFTEXT;
        break;
    case 11: case 12: case 13: case 14: {   /* texts, dates and counters in device fonts */
        static const unsigned char kinds[] = {ITEM_KIND_TEXT, ITEM_KIND_TEXT, ITEM_KIND_DATE, ITEM_KIND_COUNTER};
        std::string value = "TEXT" + std::to_string(n);
        b.assign(128, '\0');
        strcpy(&b[12], k == 11 ? "標準２４×２４" : "R1");
        Put16(b, 4, 100 + n % 200);
        Put16(b, 6, 100 + n % 300);
        Put16(b, 46, n % 4);
        Put16(b, 56, 100);
        Put16(b, 58, 100);
        Put16(b, 66, (unsigned)value.size());
        Put16(b, 79, 2000);
        if (k <= 12) b += value;
        *kindSrc = kinds[k - 11];
        *valueLength = (unsigned)value.size();
        break;
    }
    default:                                /* a kind without printer counterpart */
        *kindSrc = ITEM_KIND_DATAMATRIX;
        break;
    }
    return b;
}

/* A designer format of count items, of version '4' or of version '3' for a
 * printer type. */
static std::string Format(int count, unsigned seed, char version = '4', unsigned printerType = 0)
{
    FmtHeaderSt hdr;
    memset(&hdr, 0, sizeof hdr);
    hdr.cSign = 'F';
    hdr.cVersion = version;
    hdr.wPrtType = (uint16_t)printerType;
    hdr.wLabelWidth = 1000;
    hdr.wLabelLength = 1500;
    hdr.sEndItem = (int16_t)(count - 1);
    strcpy(hdr.v4.szDbsFile12[0], "SALE.DBS");
    std::string items, data;
    for (int i = 0; i < count; i++) {
        FmtItemSt it = {};
        unsigned char kindSrc = ITEM_KIND_END;
        unsigned vl = 0;
        std::string body;
        if (i < count - 1) body = Body(i % 16, seed * 1000 + i, &kindSrc, &vl);
        it.bKindSrc = kindSrc;
        it.wFlags = ITEM_FLAG_PRINT | (i % 16 == 11 ? 0x20 : 0);   /* 0x20: a kanji font */
        it.wValueLength = (uint16_t)vl;
        it.wBodySize = (uint16_t)body.size();
        it.dwBodyOffset = (uint32_t)data.size();
        items.append((const char *)&it, sizeof it);
        data += body;
    }
    hdr.wItemCount = (uint16_t)count;
    hdr.dwDataSize = (uint32_t)data.size();
    hdr.dwTotalSize = (uint32_t)(sizeof hdr + items.size() + data.size());
    return std::string((const char *)&hdr, sizeof hdr) + items + data;
}

static bool WriteFileBytes(const std::string &path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, NULL) && done == bytes.size();
    CloseHandle(h);
    return ok != 0;
}

int main()
{
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    std::string dir = std::string(tmp) + "bench_tq3k_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), NULL);
    std::vector<std::string> paths;
    size_t items = 0, bytes = 0;
    for (int f = 0; f < kFormats; f++) {
        int count = 50 + (f * 350) / (kFormats - 1);     /* 50 to 400 items */
        std::string fmt = Format(count, (unsigned)f);
        std::string path = dir + "\\F" + std::to_string(f) + ".FMT";
        if (!WriteFileBytes(path, fmt)) {
            printf("cannot write %s\n", path.c_str());
            return 1;
        }
        paths.push_back(path);
        items += (size_t)count;
        bytes += fmt.size();
    }
    const std::string out = dir + "\\OUT.TQF";
    const std::string copy = dir + "\\COPY.FMT";

    /* Warm-up, and every format must convert; the TQ3K files are kept
     * for the upload direction. */
    std::vector<std::string> printerPaths;
    for (const std::string &p : paths) {
        std::string tq = p.substr(0, p.size() - 4) + ".TQF";
        if (ConvertZoltoTq3KFmtFnSW(p.c_str(), tq.c_str(), 0) != 0) {
            printf("conversion of %s failed: %lu\n", p.c_str(), (unsigned long)QvGetLastError());
            return 1;
        }
        printerPaths.push_back(tq);
        if (ConvertTq3KtoZolFmtFnSW(tq.c_str(), copy.c_str()) != 0) {
            printf("upload conversion of %s failed: %lu\n", tq.c_str(), (unsigned long)QvGetLastError());
            return 1;
        }
        CopyFileA(p.c_str(), copy.c_str(), FALSE);
    }

    /* Median rates of a conversion over the files and of CopyFileA of the
     * same files, and the verdicts. Every conversion's result is checked as
     * it is timed: a failure ends the run (false). */
    auto measure = [&](const char *name, const std::vector<std::string> &from, const std::string &to,
                       short (*convert)(const char *, const char *, int), int arg) {
        std::vector<double> convertRates, copyRates;
        for (int r = 0; r < kRounds; r++) {
            double t0 = Now();
            for (const std::string &p : from)
                if (convert(p.c_str(), to.c_str(), arg) != 0) {
                    printf("%s %s failed in round %d: %lu\n", name, p.c_str(), r + 1,
                           (unsigned long)QvGetLastError());
                    return false;
                }
            double t1 = Now();
            for (const std::string &p : from) CopyFileA(p.c_str(), copy.c_str(), FALSE);
            double t2 = Now();
            convertRates.push_back(kFormats / (t1 - t0));
            copyRates.push_back(kFormats / (t2 - t1));
        }
        std::sort(convertRates.begin(), convertRates.end());
        std::sort(copyRates.begin(), copyRates.end());
        double rate = convertRates[kRounds / 2], copied = copyRates[kRounds / 2];
        double ratio = copied / rate;
        printf("%-24s %8.0f formats/s  (median of %d rounds)\n", name, rate, kRounds);
        printf("%-24s %8.0f formats/s\n", "CopyFileA:", copied);
        printf("conversion time / copy time: %.2f\n", ratio);
        printf("target 1,000 formats/s or more: %s\n", rate >= 1000 ? "met" : "NOT met");
        printf("target at most 4 x the copy's time: %s\n", ratio <= 4.0 ? "met" : "NOT met");
        return true;
    };

    printf("%s; CopyFileA runs in the same program.\n", ExecutionNote());
    printf("formats: %d, %zu items (50 to 400 a format), %zu bytes of designer files\n", kFormats, items, bytes);
    if (!measure("ConvertZoltoTq3KFmtFnSW:", paths, out, ConvertZoltoTq3KFmtFnSW, 0)) return 1;
    printf("\nupload, the same formats in the TQ3K form:\n");
    if (!measure("ConvertTq3KtoZolFmtFnSW:", printerPaths, out,
                 +[](const char *from, const char *to, int) { return ConvertTq3KtoZolFmtFnSW(from, to); }, 0))
        return 1;

    /* The same formats for a TQ5 printer (type 0) and a TQC2 printer (type
     * 3), down to the printer form and back. */
    struct Family {
        const char *down, *up;
        unsigned type;
        short (*toPrinter)(const char *, const char *, int);
        short (*toDesigner)(const char *, const char *, int);
        int prefix;
    } families[] = {
        {"ConvertZoltoTqFmtFnSW:", "ConvertTq5toZolFmtFnSW:", 0, ConvertZoltoTqFmtFnSW, ConvertTq5toZolFmtFnSW, 1},
        {"ConvertZoltoTqC2FmtFnSW:", "ConvertTqC2toZolFmtFnSW:", 3, ConvertZoltoTqC2FmtFnSW, ConvertTqC2toZolFmtFnSW, 0},
    };
    for (const Family &fam : families) {
        std::vector<std::string> designers, printers;
        for (int f = 0; f < kFormats; f++) {
            int count = 50 + (f * 350) / (kFormats - 1);
            std::string d = dir + "\\D" + std::to_string(f) + ".FMT", p = dir + "\\P" + std::to_string(f) + ".TQF";
            if (!WriteFileBytes(d, Format(count, (unsigned)f, '3', fam.type)) ||
                fam.toPrinter(d.c_str(), p.c_str(), fam.prefix) != 0 ||
                fam.toDesigner(p.c_str(), out.c_str(), (int)fam.type) != 0) {
                printf("%s of format %d failed: %lu\n", fam.down, f, (unsigned long)QvGetLastError());
                return 1;
            }
            designers.push_back(d);
            printers.push_back(p);
        }
        printf("\n");
        if (!measure(fam.down, designers, out, fam.toPrinter, fam.prefix)) return 1;
        printf("\n");
        if (!measure(fam.up, printers, out, fam.toDesigner, (int)fam.type)) return 1;
        for (const std::string &p : designers) DeleteFileA(p.c_str());
        for (const std::string &p : printers) DeleteFileA(p.c_str());
    }

    for (const std::string &p : paths) DeleteFileA(p.c_str());
    for (const std::string &p : printerPaths) DeleteFileA(p.c_str());
    DeleteFileA(out.c_str());
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
