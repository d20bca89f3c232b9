// Encodes one set of payloads (short addresses, ASCII texts of 100 to 1000
// bytes, long digit strings) as QR Code module matrices and PDF417 images at
// fixed levels and as Data Matrix ECC 200 symbols of the smallest square
// size, and in the same run has zint's command line encode the same lines
// in batch mode, natively through Wine's "start /unix". Prints the time per
// symbol of both and their ratio.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <random>
#include "qrencode.h"
#include "pdf417kit.h"
#include "dmencode.h"
#include "../benchutil.h"

namespace {

std::vector<std::string> Payloads()
{
    std::mt19937 rng(2026);
    std::vector<std::string> out;
    const char *printable = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;-/+*()";
    for (int i = 0; i < 100; i++) out.push_back("HTTP://127.0.0.1/ITEM/" + std::to_string(100000 + rng() % 900000));
    for (int i = 0; i < 100; i++) {
        std::string s;
        int n = 100 + rng() % 901;
        for (int k = 0; k < n; k++) s += printable[rng() % 73];
        out.push_back(s);
    }
    for (int i = 0; i < 100; i++) {
        std::string s;
        int n = 50 + rng() % 750;
        for (int k = 0; k < n; k++) s += char('0' + rng() % 10);
        out.push_back(s);
    }
    return out;
}

// Runs a shell command natively and returns the wall time it took in
// seconds, measured on the Unix side, or -1.
double TimeNative(const std::string &dir, const std::string &command)
{
    std::string out = RunNativeScript(dir,
                                      "command -v zint >/dev/null || exit 1\n"
                                      "a=$(date +%s%N)\n" + command + " >/dev/null 2>&1\n"
                                      // zint's exit codes below 5 are warnings (a height
                                      // off the standard's), from 5 on errors.
                                      "[ $? -lt 5 ] || exit 1\n"
                                      "b=$(date +%s%N)\n"
                                      "echo $((b - a)) > result.tmp",
                                      120000);
    return out.empty() ? -1 : atof(out.c_str()) / 1e9;
}

double TimeQr(const std::vector<std::string> &payloads)
{
    double best = 1e9;
    for (int round = 0; round < 3; round++) {
        double t0 = Now();
        for (const std::string &p : payloads) {
            std::string cmd = "MA," + p + "\xFF";
            if (QrEncodeCommand((int)cmd.size(), (const uint8_t *)cmd.data()) != QR_OK) return -1;
        }
        double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

double TimePdf(const std::vector<std::string> &payloads)
{
    double best = 1e9;
    for (int round = 0; round < 3; round++) {
        double t0 = Now();
        for (const std::string &p : payloads) {
            PdfKitSetup(1, 0, 2, 0, 0, ":", 0, 0, 0, 0);
            HGLOBAL image = NULL;
            if (PdfKitEncode((int)p.size(), (const BYTE *)p.data(), &image) < 0) return -1;
            GlobalFree(image);
        }
        double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

double TimeDm(const std::vector<std::string> &payloads)
{
    double best = 1e9;
    for (int round = 0; round < 3; round++) {
        double t0 = Now();
        for (const std::string &p : payloads) {
            DmSymbol symbol;
            if (DmEncode((const uint8_t *)p.data(), (int)p.size(), DM_SIZE_AUTO, DM_ENCODE_AUTO, &symbol) != DM_OK)
                return -1;
        }
        double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

}  // namespace

int main()
{
    std::vector<std::string> payloads = Payloads();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "bench_2dcodes";
    CreateDirectoryA(dir.c_str(), NULL);
    std::string lines;
    for (const std::string &p : payloads) lines += p + "\n";
    if (!WriteAll(dir + "\\payloads.txt", lines)) {
        printf("cannot write %s\n", dir.c_str());
        return 1;
    }
    size_t n = payloads.size();
    printf("%u payloads: 100 short addresses, 100 texts of 100-1000 bytes, 100 digit strings of 50-800 digits\n",
           (unsigned)n);
    printf("%s; zint runs natively.\n", ExecutionNote());

    double qr = TimeQr(payloads), pdf = TimePdf(payloads), dm = TimeDm(payloads);
    double zqr = -1, zpdf = -1, zdm = -1;
    for (int round = 0; round < 3; round++) {
        double a = TimeNative(dir, "zint -b 58 --secure=2 --batch --dump -i payloads.txt");
        double b = TimeNative(dir, "zint -b 55 --secure=2 --batch --dump -i payloads.txt");
        double c = TimeNative(dir, "zint -b 71 --square --batch --dump -i payloads.txt");
        if (a > 0 && (zqr < 0 || a < zqr)) zqr = a;
        if (b > 0 && (zpdf < 0 || b < zpdf)) zpdf = b;
        if (c > 0 && (zdm < 0 || c < zdm)) zdm = c;
    }
    // Each side must have done its work: a failed encoding here, or zint
    // missing or failing there, ends the run with an error.
    bool complete = true;
    auto row = [&](const char *what, double ours, double theirs) {
        if (ours < 0) {
            printf("%-11s encoding failed\n", what);
            complete = false;
            return;
        }
        printf("%-11s %8.1f us a symbol", what, ours / n * 1e6);
        if (theirs > 0) {
            printf("   zint %8.1f us a symbol   ratio %.2f\n", theirs / n * 1e6, ours / theirs);
        } else {
            printf("   zint did not run (it must be installed, and Wine's start /unix must work)\n");
            complete = false;
        }
    };
    row("QR Code", qr, zqr);
    row("PDF417", pdf, zpdf);
    row("Data Matrix", dm, zdm);
    if (!complete) return 1;
    return 0;
}
