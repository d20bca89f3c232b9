/*
 * Finds free listener ports in a test window by trial binds, and reads the kernel's outgoing port
 * range through drive Z:.
 */
#include "testports.h"
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <atomic>

uint16_t FreeTestPort(const TestPortWindowSt &window, const std::vector<std::string> &addresses, TestPortKind kind)
{
    // Atomic so that threads share one sequence. Example: window {20000, 12000} with next at 5
    // gives 20005.
    static std::atomic<unsigned> next(GetCurrentProcessId() * 7919u + GetTickCount());
    WSADATA wsa;
    // Each call starts and ends its own Winsock use, so callers need no WSAStartup.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 0;
    const std::vector<std::string> on = addresses.empty() ? std::vector<std::string>{"0.0.0.0"} : addresses;
    uint16_t found = 0;
    // Up to 1000 tries. Each socket is closed right after its bind, so a port found free is left
    // unbound for the caller.
    for (int attempt = 0; attempt < 1000 && !found; attempt++) {
        const uint16_t port = (uint16_t)(window.first + next++ % window.count);
        bool free = true;
        for (size_t i = 0; i < on.size() && free; i++) {
            SOCKET s = kind == TEST_PORT_UDP ? socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
                                             : socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = inet_addr(on[i].c_str());
            a.sin_port = htons(port);
            free = s != INVALID_SOCKET && bind(s, (sockaddr *)&a, sizeof a) == 0;
            if (s != INVALID_SOCKET) closesocket(s);
        }
        if (free) found = port;
    }
    WSACleanup();
    return found;
}

bool OutgoingPortRange(unsigned *low, unsigned *high)
{
    *low = 49152;
    *high = 65535;
    // (The file tells no size: it is read as far as it goes.)
    HANDLE file = CreateFileA("Z:\\proc\\sys\\net\\ipv4\\ip_local_port_range", GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    // Without the file, as off Wine, the Windows defaults set above stay.
    if (file == INVALID_HANDLE_VALUE) return true;
    char range[64] = "";
    DWORD got = 0;
    ReadFile(file, range, sizeof range - 1, &got, nullptr);
    CloseHandle(file);
    // got is at most 63, so the terminating NUL stays inside range.
    range[got] = 0;
    unsigned l, h;
    if (sscanf(range, "%u %u", &l, &h) != 2) return false;
    *low = l;
    *high = h;
    return true;
}
