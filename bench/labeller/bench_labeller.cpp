// Times a label bitmap of 100 x 150 mm at 300 dpi (1200 x 1800 dots) sent to
// a simulated labeller on loopback through the driver's QvPrSendBmpData:
// as one whole-label request, and as rectangles covering half of the
// label. In the same run a raw Winsock loop sends the very bytes the driver
// sent to the same peer, reading the 13-byte reply of each request. Prints
// the median milliseconds a label for both ways, their ratios and how the
// 32-bit code runs. Run it under Wine:
//   tools/wine-session build cmake/wine-run build/bin/bench_labeller.exe [labels]
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "labellersim.h"
#include "prdriver.h"
#include "../benchutil.h"

extern "C" {
__declspec(dllimport) int WINAPI QvPrInitPrinter(int labeller, PrParaSt *para);
__declspec(dllimport) int WINAPI QvPrIoControl(int labeller, int code, char *value, int ignored);
__declspec(dllimport) int WINAPI QvPrSendBmpData(int labeller, HBITMAP bitmap, int ignored, PrRectListSt *rects,
                                                 int print);
}

namespace {

const int kWidth = 1200, kHeight = 1800;   // 100 x 150 mm at 12 dots/mm
const char *kLabeller = "127.0.0.11";

std::string Groups(const char *dotted)
{
    unsigned a, b, c, d;
    char out[16] = "";
    if (sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d) == 4) snprintf(out, sizeof out, "%03u%03u%03u%03u", a, b, c, d);
    return out;
}

// The settings that name the simulated labeller, beside the program.
void WriteSettings(uint16_t cmdPort, uint16_t listenPort)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    char *slash = strrchr(path, '\\');
    if (slash) strcpy(slash + 1, "ZoLabel.ini");
    char ports[32];
    snprintf(ports, sizeof ports, "%05u,%05u", cmdPort, listenPort);
    std::string v = Groups("127.0.0.1") + ",255255255000,000000000000," + ports + "," + Groups(kLabeller);
    for (int i = 1; i < PR_LABELLERS; i++) v += ",000000000000";
    WritePrivateProfileStringA("Print Condition", "Tcpip", v.c_str(), path);
}

// A label with some print on it: bars, a frame and a diagonal.
HBITMAP Label()
{
    const int stride = kWidth / 8;
    std::vector<uint8_t> bits((size_t)stride * kHeight, 0xFF);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            if (((y / 40) % 3 == 0 && (x / 9) % 2 == 0) || x == y / 2 || x < 8 || y < 8)
                bits[(size_t)y * stride + x / 8] &= (uint8_t)~(0x80 >> (x % 8));
    return CreateBitmap(kWidth, kHeight, 1, 1, bits.data());
}

// Half of the label in rectangles: bands of various widths and lefts.
std::vector<PrRectSt> HalfOfTheLabel()
{
    std::vector<PrRectSt> rects;
    for (int y = 0; y < kHeight; y += 200) {
        rects.push_back({0, y, kWidth / 2 - 1, y + 99});
        rects.push_back({kWidth / 2 + 3, y + 100, kWidth - 1, y + 199});
    }
    return rects;
}

// One label through the raw loop: each request sent, its reply read.
bool RawLabel(SOCKET s, const std::vector<std::string> &frames)
{
    for (const std::string &f : frames) {
        size_t done = 0;
        while (done < f.size()) {
            int n = send(s, f.data() + done, (int)(f.size() - done), 0);
            if (n <= 0) return false;
            done += (size_t)n;
        }
        char reply[13];
        int got = 0;
        while (got < 13) {
            int n = recv(s, reply + got, 13 - got, 0);
            if (n <= 0) return false;
            got += n;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    const int labels = argc > 1 ? atoi(argv[1]) : 30;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    const uint16_t cmdPort = FreeLoopbackPort({kLabeller}), listenPort = FreeLoopbackPort({"0.0.0.0"});
    LabellerSim sim(0, kLabeller);
    sim.SetDriver("127.0.0.1", listenPort);
    if (!cmdPort || !listenPort || !sim.Start(cmdPort)) {
        printf("no loopback port for the simulated labeller\n");
        return 1;
    }
    WriteSettings(cmdPort, listenPort);
    if (QvPrInitPrinter(0, nullptr) != 0) {
        printf("the driver did not set the labeller up\n");
        return 1;
    }
    char dpi = '1';
    QvPrIoControl(0, PRIO_SET_300DPI, &dpi, 0);
    HBITMAP bmp = Label();
    std::vector<PrRectSt> rects = HalfOfTheLabel();
    PrRectListSt list = {(int32_t)rects.size(), rects.data()};

    struct Way {
        const char *name;
        PrRectListSt *rects;
        std::vector<double> driver, raw;
        std::vector<std::string> frames;
    } ways[] = {{"whole label", nullptr, {}, {}, {}}, {"half in rectangles", &list, {}, {}, {}}};
    for (Way &w : ways) {
        sim.ClearRecords();
        if (!QvPrSendBmpData(0, bmp, 0, w.rects, 0)) {
            printf("%s: the driver failed\n", w.name);
            return 1;
        }
        for (const SimRecord &r : sim.Requests()) w.frames.push_back(r.bytes);
        for (int i = 0; i < labels; i++) {
            double t = Now();
            QvPrSendBmpData(0, bmp, 0, w.rects, 0);
            w.driver.push_back(Now() - t);
            if (i % 8 == 7) sim.ClearRecords();
        }
    }
    QvPrShutDown();
    sim.ClearRecords();

    // The raw loop on a command link of its own to the same peer.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr(kLabeller);
    to.sin_port = htons(cmdPort);
    if (connect(s, (sockaddr *)&to, sizeof to) != 0) {
        printf("the raw loop could not connect\n");
        return 1;
    }
    for (Way &w : ways) {
        for (int i = 0; i < labels; i++) {
            double t = Now();
            if (!RawLabel(s, w.frames)) {
                printf("%s: the raw loop failed\n", w.name);
                return 1;
            }
            w.raw.push_back(Now() - t);
            if (i % 8 == 7) sim.ClearRecords();
        }
    }
    closesocket(s);
    sim.Stop();
    DeleteObject(bmp);

    printf("%s\n", ExecutionNote());
    printf("label 100 x 150 mm at 300 dpi (%d x %d dots), %d labels each, loopback peer\n", kWidth, kHeight, labels);
    for (Way &w : ways) {
        size_t bytes = 0;
        for (const std::string &f : w.frames) bytes += f.size();
        const double d = Median(w.driver) * 1000, r = Median(w.raw) * 1000;
        printf("%-20s %2u requests %7u bytes: driver %8.2f ms, raw Winsock %8.2f ms, ratio %.2f\n", w.name,
               (unsigned)w.frames.size(), (unsigned)bytes, d, r, r > 0 ? d / r : 0.0);
    }
    printf("target: the driver within 1.5x of the raw loop both ways\n");
    WSACleanup();
    return 0;
}
