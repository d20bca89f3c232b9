// The windows of ports that the test programs take for their listeners.
#include "testports.h"
#include <gtest/gtest.h>
#include <set>

// ctest runs the programs side by side: no two windows share a port, and
// none reaches into the range from which the system picks the local ports
// of outgoing connections (the kernel's under Wine and Windows' own, for
// the programs run there). Each window hands out free ports of its own.
TEST(TestPorts, EachProgramHasAWindowOfItsOwnBelowOutgoingConnections)
{
    unsigned low, high;
    ASSERT_TRUE(OutgoingPortRange(&low, &high)) << "the kernel's range of local ports cannot be read";
    const unsigned windowsLow = 49152;
    struct {
        const char *program;
        TestPortWindowSt window;
    } cases[] = {
        {"driver", kDriverTestPorts},
        {"server", kServerTestPorts},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.program);
        const unsigned first = c.window.first, last = c.window.first + c.window.count - 1;
        EXPECT_GE(first, 1024u);
        EXPECT_TRUE(last < low || first > high) << first << "-" << last << " of " << low << "-" << high;
        EXPECT_LT(last, windowsLow);
        for (auto &other : cases) {
            if (&other == &c) continue;
            const unsigned oFirst = other.window.first, oLast = other.window.first + other.window.count - 1;
            EXPECT_TRUE(last < oFirst || first > oLast) << "shares ports with the " << other.program << "'s";
        }
        std::set<uint16_t> seen;
        for (TestPortKind kind : {TEST_PORT_TCP, TEST_PORT_UDP, TEST_PORT_TCP, TEST_PORT_UDP}) {
            const uint16_t port = FreeTestPort(c.window, {"127.0.0.1"}, kind);
            EXPECT_GE(port, first);
            EXPECT_LE(port, last);
            EXPECT_TRUE(seen.insert(port).second) << port << " handed out twice";
        }
    }
}
