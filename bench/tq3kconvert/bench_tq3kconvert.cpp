// Generated designer formats of 50 to 400 items of every kind of the TQ3K
// form, texts in kanji and roman device fonts among them, converted with
// ConvertZoltoTq3KFmtFnSW;
// in the same run each format file is copied with CopyFileA. The upload
// direction takes the same formats in the TQ3K form through
// ConvertTq3KtoZolFmtFnSW against CopyFileA of those files. Prints both
// rates of each direction, their ratio and the targets: 1,000 formats a
// second or more, at most four times the copy's time.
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

static double Now()
{
    static LARGE_INTEGER freq;
    if (!freq.QuadPart) QueryPerformanceFrequency(&freq);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)freq.QuadPart;
}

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

/* A designer format of count items. */
static std::string Format(int count, unsigned seed)
{
    FmtHeaderSt hdr;
    memset(&hdr, 0, sizeof hdr);
    hdr.cSign = 'F';
    hdr.cVersion = '4';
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

    std::vector<double> convertRates, copyRates;
    for (int r = 0; r < kRounds; r++) {
        double t0 = Now();
        for (const std::string &p : paths) ConvertZoltoTq3KFmtFnSW(p.c_str(), out.c_str(), 0);
        double t1 = Now();
        for (const std::string &p : paths) CopyFileA(p.c_str(), copy.c_str(), FALSE);
        double t2 = Now();
        convertRates.push_back(kFormats / (t1 - t0));
        copyRates.push_back(kFormats / (t2 - t1));
    }
    std::vector<double> uploadRates, uploadCopyRates;
    for (int r = 0; r < kRounds; r++) {
        double t0 = Now();
        for (const std::string &p : printerPaths) ConvertTq3KtoZolFmtFnSW(p.c_str(), out.c_str());
        double t1 = Now();
        for (const std::string &p : printerPaths) CopyFileA(p.c_str(), copy.c_str(), FALSE);
        double t2 = Now();
        uploadRates.push_back(kFormats / (t1 - t0));
        uploadCopyRates.push_back(kFormats / (t2 - t1));
    }
    std::sort(uploadRates.begin(), uploadRates.end());
    std::sort(uploadCopyRates.begin(), uploadCopyRates.end());
    std::sort(convertRates.begin(), convertRates.end());
    std::sort(copyRates.begin(), copyRates.end());
    double convert = convertRates[kRounds / 2], copied = copyRates[kRounds / 2];
    double ratio = copied / convert;

    printf("formats: %d, %zu items (50 to 400 a format), %zu bytes of designer files\n", kFormats, items, bytes);
    printf("ConvertZoltoTq3KFmtFnSW: %8.0f formats/s  (median of %d rounds)\n", convert, kRounds);
    printf("CopyFileA:               %8.0f formats/s\n", copied);
    printf("conversion time / copy time: %.2f\n", ratio);
    printf("target 1,000 formats/s or more: %s\n", convert >= 1000 ? "met" : "NOT met");
    printf("target at most 4 x the copy's time: %s\n", ratio <= 4.0 ? "met" : "NOT met");
    double upload = uploadRates[kRounds / 2], uploadCopy = uploadCopyRates[kRounds / 2];
    double uploadRatio = uploadCopy / upload;
    printf("upload, the same formats in the TQ3K form:\n");
    printf("ConvertTq3KtoZolFmtFnSW: %8.0f formats/s  (median of %d rounds)\n", upload, kRounds);
    printf("CopyFileA:               %8.0f formats/s\n", uploadCopy);
    printf("conversion time / copy time: %.2f\n", uploadRatio);
    printf("target 1,000 formats/s or more: %s\n", upload >= 1000 ? "met" : "NOT met");
    printf("target at most 4 x the copy's time: %s\n", uploadRatio <= 4.0 ? "met" : "NOT met");

    for (const std::string &p : paths) DeleteFileA(p.c_str());
    for (const std::string &p : printerPaths) DeleteFileA(p.c_str());
    DeleteFileA(out.c_str());
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
