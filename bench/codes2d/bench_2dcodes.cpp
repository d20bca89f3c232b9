// Encodes one set of payloads (short addresses, ASCII texts of 100 to 1000
// bytes, long digit strings) as QR Code module matrices and as PDF417 images
// at fixed levels, and in the same run has zint's command line encode the
// same lines in batch mode, natively through Wine's "start /unix". Prints
// the time per symbol of both and their ratio.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <random>
#include "qrencode.h"
#include "pdf417kit.h"

namespace {

double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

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

bool WriteAll(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

typedef char *(CDECL *UnixNameFn)(const WCHAR *);

std::string UnixPath(const std::string &path)
{
    UnixNameFn fn = (UnixNameFn)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!fn) return "";
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char *unix = fn(wide);
    if (!unix) return "";
    std::string s = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return s;
}

// Runs a shell command natively and returns the wall time it took in
// seconds, measured on the Unix side, or -1.
double TimeNative(const std::string &dir, const std::string &command)
{
    std::string udir = UnixPath(dir);
    if (udir.empty()) return -1;
    std::string script = "#!/bin/sh\ncd '" + udir + "' || exit 1\n"
                         "command -v zint >/dev/null || exit 1\n"
                         "a=$(date +%s%N)\n" + command + " >/dev/null 2>&1\n"
                         "b=$(date +%s%N)\n"
                         "echo $((b - a)) > elapsed.tmp && mv elapsed.tmp elapsed.txt\n";
    if (!WriteAll(dir + "\\run.sh", script)) return -1;
    DeleteFileA((dir + "\\elapsed.txt").c_str());
    std::string cmd = "start.exe /unix /bin/sh " + udir + "/run.sh";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int waited = 0; waited < 1200; waited++) {
        FILE *f = fopen((dir + "\\elapsed.txt").c_str(), "rb");
        if (f) {
            char buf[64] = "";
            size_t got = fread(buf, 1, sizeof buf - 1, f);
            fclose(f);
            buf[got] = '\0';
            return atof(buf) / 1e9;
        }
        Sleep(100);
    }
    return -1;
}

// Whether 32-bit code runs under an emulator registered with the kernel.
bool Emulated()
{
    FILE *f = fopen("Z:\\proc\\sys\\fs\\binfmt_misc\\qemu-i386", "rb");
    if (!f) return false;
    char buf[16] = "";
    size_t got = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[got] = '\0';
    return strncmp(buf, "enabled", 7) == 0;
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
    if (Emulated()) printf("32-bit code runs under an emulator on this machine; zint runs natively.\n");

    double qr = TimeQr(payloads), pdf = TimePdf(payloads);
    double zqr = -1, zpdf = -1;
    for (int round = 0; round < 3; round++) {
        double a = TimeNative(dir, "zint -b 58 --secure=2 --batch --dump -i payloads.txt");
        double b = TimeNative(dir, "zint -b 55 --secure=2 --batch --dump -i payloads.txt");
        if (a > 0 && (zqr < 0 || a < zqr)) zqr = a;
        if (b > 0 && (zpdf < 0 || b < zpdf)) zpdf = b;
    }
    auto row = [&](const char *what, double ours, double theirs) {
        if (ours < 0) {
            printf("%-8s encoding failed\n", what);
            return;
        }
        printf("%-8s %8.1f us a symbol", what, ours / n * 1e6);
        if (theirs > 0)
            printf("   zint %8.1f us a symbol   ratio %.2f\n", theirs / n * 1e6, ours / theirs);
        else
            printf("   zint not run (needs zint and Wine's start /unix)\n");
    };
    row("QR Code", qr, zqr);
    row("PDF417", pdf, zpdf);
    return 0;
}
