// What the server program does at start-up before any of its parts run:
// Winsock, the thread-log index and the session context slot. The listening
// socket of the tests binds to loopback only.
#include "net/tqserver.h"
#include "threadlog.h"
#include <gtest/gtest.h>

namespace {
class ServerEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        ThreadLogCtrlFnBL(0, THREADLOG_ALLOC_INDEX, 0);
        SessionTlsIndex = TlsAlloc();
        ASSERT_NE(SessionTlsIndex, TLS_OUT_OF_INDEXES);
        g_TqServerBindAddress = INADDR_LOOPBACK;
    }
    void TearDown() override
    {
        TlsFree(SessionTlsIndex);
        SessionTlsIndex = TLS_OUT_OF_INDEXES;
        ThreadLogCtrlFnBL(0, THREADLOG_FREE_INDEX, 0);
        WSACleanup();
    }
};
testing::Environment *const g_env = testing::AddGlobalTestEnvironment(new ServerEnvironment);
} // namespace
