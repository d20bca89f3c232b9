// Ports for the listeners of the test programs. ctest runs the programs,
// and the entries of one program, side by side, and the system gives every
// connection going out a local port of its own choosing: each program
// takes its ports from a window of its own that lies below the ranges from
// which Linux (32768-60999 unless set otherwise) and Windows (49152-65535)
// pick those, and tries each port before handing it out. A port found free
// and bound only later is then taken in between by no outgoing connection
// of any process and by no other program's test, only by a listener that
// binds it on purpose. The ctest entries that take ports of one window hold
// a RESOURCE_LOCK in common and so never run at once: two of them would try
// the same ports.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

struct TestPortWindowSt {
    unsigned first, count;
};

// The driver's tests and the programs beside them that drive a labeller:
// driver_tests, driver_engine_tests and print_label.run, which hold the
// lock labeller-files.
constexpr TestPortWindowSt kDriverTestPorts = {20000, 12000};
// The server's tests and benchmarks (within the 2000-32000 that the
// server's settings take): the entries of server_tests and server_push_peer,
// whose printer on the Linux side (push_peer.py) reads the window from this
// line, and which hold the lock server_tests.
constexpr TestPortWindowSt kServerTestPorts = {10000, 10000};

enum TestPortKind { TEST_PORT_TCP, TEST_PORT_UDP };

// A port of the window free on every address given (none given: every
// address), 0 when none was found. Each process starts at a place of its
// own in the window and each call goes on from the last, so that programs
// running side by side rarely try the same ports.
uint16_t FreeTestPort(const TestPortWindowSt &window, const std::vector<std::string> &addresses,
                      TestPortKind kind = TEST_PORT_TCP);

// The range from which the system picks the local port of an outgoing
// connection: the kernel's under Wine (read through drive Z:), else
// Windows' own. False when the kernel's file is there but tells no range.
bool OutgoingPortRange(unsigned *low, unsigned *high);
