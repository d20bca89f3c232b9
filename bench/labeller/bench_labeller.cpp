// Times a label bitmap of 100 x 150 mm at 300 dpi (1200 x 1800 dots) sent to
// a simulated labeller on loopback through the driver's QvPrSendBmpData:
// as one whole-label request, and as rectangles covering half of the
// label. Beside it a raw Winsock loop sends the very bytes the driver sent
// to a second simulated labeller of the same kind, reading the reply of
// each request; the two take turns label by label, so that both meet the
// same load of the machine. The driver's first label is checked against
// the picture's pixels, and every label each peer received against that
// first one, byte for byte: the program fails when they differ or a peer
// is missing. Prints the median milliseconds a label for
// both ways, their ratios and how the 32-bit code runs. Run it under Wine:
//   tools/wine-session build tools/wine-run build/bin/bench_labeller.exe [labels]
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
const char *kLabeller = "127.0.0.11", *kRawPeer = "127.0.0.12";

// The settings that name the simulated labeller, beside the program; the
// driver's debug log off for the run (it is read once a process), the
// switch as it was returned by the caller.
std::string WriteSettings(uint16_t cmdPort, uint16_t listenPort)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    char *slash = strrchr(path, '\\');
    if (slash) strcpy(slash + 1, "ZoLabel.ini");
    const std::string v = LabellerTcpipSetting("127.0.0.1", cmdPort, listenPort, {kLabeller});
    WritePrivateProfileStringA("Print Condition", "Tcpip", v.c_str(), path);
    char was[16] = "";
    GetPrivateProfileStringA("QVUSB", "LOG", "", was, sizeof was, "QVUSB.INI");
    WritePrivateProfileStringA("QVUSB", "LOG", "0", "QVUSB.INI");
    return was;
}

// A label with some print on it: bars, a frame and a diagonal.
bool Black(int x, int y) { return ((y / 40) % 3 == 0 && (x / 9) % 2 == 0) || x == y / 2 || x < 8 || y < 8; }

HBITMAP Label()
{
    const int stride = kWidth / 8;
    std::vector<uint8_t> bits((size_t)stride * kHeight, 0xFF);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            if (Black(x, y)) bits[(size_t)y * stride + x / 8] &= (uint8_t)~(0x80 >> (x % 8));
    return CreateBitmap(kWidth, kHeight, 1, 1, bits.data());
}

// The pixels a request must carry for the rectangle, after its 29 bytes of
// header and fields: a set bit black, from the left edge, rows padded with
// clear bits.
std::string Pixels(const PrRectSt &r)
{
    const int rowBytes = (r.lRight - r.lLeft + 8) / 8;
    std::string data;
    for (int y = r.lTop; y <= r.lBottom; y++) {
        std::string row((size_t)rowBytes, '\0');
        for (int x = r.lLeft; x <= r.lRight; x++)
            if (Black(x, y)) row[(size_t)(x - r.lLeft) / 8] |= (char)(0x80 >> ((x - r.lLeft) % 8));
        data += row;
    }
    return data;
}

// The driver's first label against the picture: one request a rectangle
// (or one for the whole label), each carrying its pixels.
bool Carries(const std::vector<std::string> &frames, const PrRectListSt *rects)
{
    std::vector<PrRectSt> want;
    if (rects)
        want.assign(rects->pRects, rects->pRects + rects->lCount);
    else
        want.push_back({0, 0, kWidth - 1, kHeight - 1});
    if (frames.size() != want.size()) return false;
    for (size_t i = 0; i < want.size(); i++)
        if (frames[i].size() < 29 || frames[i].compare(29, std::string::npos, Pixels(want[i])) != 0) return false;
    return true;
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

// What a peer received since it was last cleared, against the frames.
bool Same(LabellerSim &sim, const std::vector<std::string> &frames)
{
    const std::vector<SimRecord> got = sim.Requests();
    if (got.size() != frames.size()) return false;
    for (size_t i = 0; i < got.size(); i++)
        if (got[i].bytes != frames[i]) return false;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    const int labels = argc > 1 ? atoi(argv[1]) : 30;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    const uint16_t cmdPort = FreeLoopbackPort({kLabeller, kRawPeer}), listenPort = FreeLoopbackPort({"0.0.0.0"});
    // Both peers answer as labeller 0, so that their replies are the same bytes.
    LabellerSim sim(0, kLabeller), rawPeer(0, kRawPeer);
    sim.SetDriver("127.0.0.1", listenPort);
    if (!cmdPort || !listenPort || !sim.Start(cmdPort) || !rawPeer.Start(cmdPort)) {
        printf("no loopback port for the simulated labellers\n");
        return 1;
    }
    const std::string logWas = WriteSettings(cmdPort, listenPort);
    if (QvPrInitPrinter(0, nullptr) != 0) {
        printf("the driver did not set the labeller up\n");
        return 1;
    }
    char dpi = '1';
    QvPrIoControl(0, PRIO_SET_300DPI, &dpi, 0);
    // The raw loop on a command link of its own to the second peer.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr(kRawPeer);
    to.sin_port = htons(cmdPort);
    if (connect(s, (sockaddr *)&to, sizeof to) != 0) {
        printf("the raw loop could not connect\n");
        return 1;
    }
    HBITMAP bmp = Label();
    std::vector<PrRectSt> rects = HalfOfTheLabel();
    PrRectListSt list = {(int32_t)rects.size(), rects.data()};

    struct Way {
        const char *name;
        PrRectListSt *rects;
        std::vector<double> driver, raw;
        std::vector<std::string> frames;
    } ways[] = {{"whole label", nullptr, {}, {}, {}}, {"half in rectangles", &list, {}, {}, {}}};
    int failed = 0;
    for (Way &w : ways) {
        sim.ClearRecords();
        if (!QvPrSendBmpData(0, bmp, 0, w.rects, 0)) {
            printf("%s: the driver failed\n", w.name);
            return 1;
        }
        for (const SimRecord &r : sim.Requests()) w.frames.push_back(r.bytes);
        if (!Carries(w.frames, w.rects)) {
            printf("%s: the driver's requests do not carry the label's pixels\n", w.name);
            return 1;
        }
        for (int i = 0; i < labels && !failed; i++) {
            sim.ClearRecords();
            rawPeer.ClearRecords();
            // The two take turns at going first.
            for (int turn = 0; turn < 2; turn++) {
                const bool driver = (turn == 0) == (i % 2 == 0);
                const double t = Now();
                const bool ok = driver ? QvPrSendBmpData(0, bmp, 0, w.rects, 0) != 0 : RawLabel(s, w.frames);
                (driver ? w.driver : w.raw).push_back(Now() - t);
                if (!ok) {
                    printf("%s: the %s failed\n", w.name, driver ? "driver" : "raw loop");
                    failed = 1;
                }
            }
            if (!failed && (!Same(sim, w.frames) || !Same(rawPeer, w.frames))) {
                printf("%s, label %d: a peer received other bytes than the driver's first label\n", w.name, i);
                failed = 1;
            }
        }
    }
    closesocket(s);
    QvPrShutDown();
    sim.Stop();
    rawPeer.Stop();
    DeleteObject(bmp);
    WritePrivateProfileStringA("QVUSB", "LOG", logWas.empty() ? nullptr : logWas.c_str(), "QVUSB.INI");
    if (failed) return 1;

    printf("%s\n", ExecutionNote());
    printf("label 100 x 150 mm at 300 dpi (%d x %d dots), %d labels each, loopback peers, taking turns\n", kWidth,
           kHeight, labels);
    for (Way &w : ways) {
        size_t bytes = 0;
        for (const std::string &f : w.frames) bytes += f.size();
        const double d = Median(w.driver) * 1000, r = Median(w.raw) * 1000;
        printf("%-20s %2u requests %7u bytes: driver %8.2f ms, raw Winsock %8.2f ms, ratio %.2f\n", w.name,
               (unsigned)w.frames.size(), (unsigned)bytes, d, r, r > 0 ? d / r : 0.0);
    }
    printf("target: the driver within 1.2x of the raw loop both ways\n");
    WSACleanup();
    return 0;
}
