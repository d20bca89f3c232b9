// The engine's inner operations, linked in from QvPrtCore: the slot and
// notify writers, the state the front-end functions keep, attach.
#include "host.h"
#include <string.h>
#include "boxwatch.h"
#include "engine.h"
#include "engineres.h"
#include "tqlib.h"

namespace {

class EngineCore : public testing::Test {
protected:
    void SetUp() override
    {
        QvUsbHookReset();
        EngineAttachFnV(GetModuleHandleA(nullptr));
        memset(MessageSlotTable, 0, sizeof MessageSlotTable);
    }
    void TearDown() override
    {
        VB_SetWindow(nullptr, VBW_NOTIFY);
        VB_SetWindow(nullptr, VBW_AUX);
        EngineDetachFnV();
        QvUsbHookReset();
    }
};

std::string Repeat(const std::string &s, int n)
{
    std::string r;
    while (n-- > 0)
        r += s;
    return r;
}

TEST_F(EngineCore, SlotWritersCutAtACharacterBoundary)
{
    const std::string kanji = "\x8a\xbf";
    struct { std::string text, want; } cases[] = {
        {"ABC", "ABC"},
        {"", ""},
        {Repeat("a", 255), Repeat("a", 255)},
        {Repeat("a", 300), Repeat("a", 255)},
        {Repeat("a", 253) + kanji, Repeat("a", 253) + kanji},
        {Repeat("a", 254) + kanji, Repeat("a", 254)},
        {Repeat(kanji, 255) + "z", Repeat(kanji, 127)},        // an event text of 511 bytes
        {"a" + Repeat(kanji, 200), "a" + Repeat(kanji, 127)},
        {Repeat("\xb1", 300), Repeat("\xb1", 255)},            // half-width kana are single bytes
    };
    for (int slot : {0, 22}) {
        for (auto &c : cases) {
            SetMessageSlotFnV(slot, c.text.c_str());
            char buffer[VB_MESSAGE_SLOT_SIZE + 8];
            memset(buffer, 'x', sizeof buffer);
            EXPECT_EQ(VB_GetMessageString(slot, buffer, VB_MESSAGE_SLOT_SIZE), 1);
            EXPECT_EQ(std::string(buffer), c.want) << "slot " << slot << ", " << c.text.size() << " bytes";
        }
    }
    // Writes outside the table go nowhere.
    SetMessageSlotFnV(-1, "lost");
    SetMessageSlotFnV(23, "lost");
    for (int slot = 1; slot < 22; slot++)
        EXPECT_STREQ(MessageSlotTable[slot], "") << slot;
}

TEST_F(EngineCore, BoundedCopiesIntoSmallBuffers)
{
    struct { const char *text; size_t size; const char *want; } cases[] = {
        {"abc", 1, ""},
        {"\x8a\xbf" "A", 2, ""},
        {"\x8a\xbf" "A", 3, "\x8a\xbf"},
        {"A\x8a\xbf", 3, "A"},
        {"ab\x8a", 8, "ab\x8a"},      // a lead byte at the end stands alone
        {nullptr, 4, ""},
    };
    for (auto c : cases) {
        char dest[16];
        memset(dest, 'x', sizeof dest);
        CopyTextCutFnV(dest, c.size, c.text);
        EXPECT_STREQ(dest, c.want) << (c.text ? c.text : "null") << " into " << c.size;
    }
}

TEST_F(EngineCore, NamesComparedRegardlessOfAsciiCase)
{
    struct { const char *a, *b; size_t n; bool same; } cases[] = {
        {"Price.DBS", "price.dbs", (size_t)-1, true},
        {"abc", "abcd", (size_t)-1, false},       // a prefix is not the name
        {"", "", (size_t)-1, true},
        {"a_b", "A_B", (size_t)-1, true},
        {"a@", "A`", (size_t)-1, false},          // only letters fold
        {"\xe9t\xe9", "\xc9T\xc9", (size_t)-1, false},  // bytes above 0x7F are compared as they are
        {"abcX", "ABCy", 3, true},                // up to the bound only
        {"abc", "abd", 0, true},
        // A double-byte character is compared whole: its second byte is
        // not an ASCII letter even where it has the code of one.
        {"\x83\x43", "\x83\x63", (size_t)-1, false},               // i / tsu (katakana)
        {"\x83\x4e", "\x83\x6e", (size_t)-1, false},               // ku / ha
        {"\x83\x52\x81\x5b\x83\x68", "\x83\x72\x81\x5b\x83\x68", (size_t)-1, false},  // ko-do / bi-do
        {"\x95\x69\x96\xbc\x83\x47", "\x95\x69\x96\xbc\x83\x67", (size_t)-1, false},  // hinmei e / to
        {"\x89\xbf\x8a\x69", "\x89\xbf\x8a\x49", (size_t)-1, false},  // kakaku / ka-kani
        {"\x89\xbf\x8a\x69", "\x89\xbf\x8a\x69", (size_t)-1, true},
        {"\x8f\xa4\x95\x69" "ID", "\x8f\xa4\x95\x69" "id", (size_t)-1, true},  // letters after kanji fold
        {"a\x83\x43", "A\x83\x63", 2, true},                       // the bound ends on a lead byte
        {"a\x83\x43", "A\x83\x63", 3, false},
        {"\x83", "\x83", (size_t)-1, true},                           // a lead byte at the end
    };
    for (auto &c : cases)
        EXPECT_EQ(SameAsciiTextFnB(c.a, c.b, c.n), c.same) << c.a << " / " << c.b << " over " << c.n;
}

TEST_F(EngineCore, FileNameOfPathIsAfterTheLastBackslash)
{
    struct { const char *path, *name; } cases[] = {
        {"C:\\x\\list.dbs", "list.dbs"},
        {"list.dbs", "list.dbs"},
        {"\\list.dbs", "list.dbs"},
        {"C:\\x\\", ""},
        {"", ""},
        // Second bytes with the code of a backslash (表, ソ) are no separator.
        {"C:\\帳票\\表.dbs", "表.dbs"},
        {"C:\\表\\ソ", "ソ"},
        {"C:\\表\\", ""},
    };
    for (auto &c : cases)
        EXPECT_STREQ(FileNameOfPathFnP(c.path), c.name) << c.path;
}

TEST_F(EngineCore, SlotCopiesPadWithNulsAndStopAtTheSize)
{
    SetMessageSlotFnV(3, "ABCDE");
    struct { int size; std::string want; } cases[] = {
        {0, ""},
        {1, "A"},
        {5, "ABCDE"},                           // not terminated
        {6, std::string("ABCDE\0", 6)},
        {10, std::string("ABCDE\0\0\0\0\0", 10)},
        {300, "ABCDE" + std::string(295, '\0')},
    };
    for (auto &c : cases) {
        std::string buffer(320, 'x');
        EXPECT_EQ(VB_GetMessageString(3, &buffer[0], c.size), 1) << c.size;
        EXPECT_EQ(buffer.substr(0, c.size), c.want) << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "written past " << c.size;
    }
}

TEST_F(EngineCore, NotifyCodes)
{
    struct { int source, event, flag; const char *code; } cases[] = {
        {0, 0, 0, "00000"}, {0, 23, 4, "00234"}, {99, 30, 1, "99301"}, {6, 2, 0, "06020"},
        {3, 4, 1, "03041"}, {21, 5, 0, "21050"}, {33, 5, 0, "33050"}, {2, 10, 1, "02101"},
    };
    // Dropped while no notify window is registered.
    for (auto c : cases)
        NotifyFnV(c.source, c.event, c.flag);

    FrontWindow notify;
    VB_SetWindow(notify.hwnd, VBW_NOTIFY);
    EXPECT_TRUE(notify.reached.empty());
    for (auto c : cases) {
        NotifyFnV(c.source, c.event, c.flag);
        EXPECT_EQ(notify.Text(), c.code);
    }
    EXPECT_EQ(notify.reached.size(), sizeof cases / sizeof cases[0]);
}

TEST_F(EngineCore, WindowKindsAreKeptWhereTheEngineLooks)
{
    FrontWindow w;
    struct { int kind; HWND EngineStateSt::*field; } kept[] = {
        {VBW_OWNER, &EngineStateSt::OwnerWindow},
        {VBW_CTRL_VALUE, &EngineStateSt::CtrlValueWindow},
        {VBW_CTRL_START, &EngineStateSt::CtrlStartWindow},
        {VBW_CTRL_TEXT, &EngineStateSt::CtrlTextWindow},
        {VBW_CTRL_RELAY, &EngineStateSt::CtrlRelayWindow},
    };
    for (auto k : kept) {
        EngineStateSt before = g_Engine;
        EXPECT_EQ(VB_SetWindow(w.hwnd, k.kind), 1);
        EXPECT_EQ(g_Engine.*k.field, w.hwnd) << k.kind;
        g_Engine.*k.field = before.*k.field;
        EXPECT_EQ(memcmp(&before, &g_Engine, sizeof before), 0) << "kind " << k.kind << " changed more";
        EXPECT_TRUE(w.CarriesOwnProc()) << k.kind;
    }
    // The library's message window and unknown kinds change nothing here.
    for (int kind : {VBW_LIBMESSAGE, 3, 9, 15, -1}) {
        EngineStateSt before = g_Engine;
        EXPECT_EQ(VB_SetWindow(w.hwnd, kind), 1) << kind;
        EXPECT_EQ(memcmp(&before, &g_Engine, sizeof before), 0) << kind;
        EXPECT_TRUE(w.CarriesOwnProc()) << kind;
    }
    EXPECT_TRUE(QvUsbHookCalls().empty());
}

TEST_F(EngineCore, ALabellersNoticeIsRefusedWhileTheMachineWorks)
{
    FrontWindow notify;
    VB_SetWindow(notify.hwnd, VBW_NOTIFY);
    g_Engine.MachineMode = TRUE;
    g_Engine.MachineWorkFlag = 1;
    {
        BoxWatch watch;
        EXPECT_EQ(VB_SendMessage(VBCMD_NOTICE, 1, 0), 0);
        ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
        char text[256];
        ASSERT_GT(LoadStringA(GetModuleHandleA("QvRes.dll"), IDS_QVE_MACHINE_WORKING, text, sizeof text), 0);
        EXPECT_NE(watch.seen[0].text.find(text), std::string::npos) << Describe(watch);
        // The library was given slot 9 for the texts of its boxes.
        EXPECT_EQ(MessageSlotTable[9], watch.seen[0].text);
    }
    EXPECT_EQ(notify.Text(), "");

    g_Engine.MachineWorkFlag = 0;
    VB_SendMessage(VBCMD_NOTICE, 1, 0);
    EXPECT_EQ(notify.Text(), "21050");
}

TEST_F(EngineCore, AttachReadsTheConditionFlags)
{
    const char *ini = ZOLGetIniFileName();
    struct { const char *value; uint32_t flags; } cases[] = {
        {nullptr, 0}, {"", 0}, {"1F", 0x1F}, {"40000200", 0x40000200}, {"ffffffff", 0xFFFFFFFF},
        {"zz", 0}, {"123456789", 0x12345678},
    };
    for (auto c : cases) {
        WritePrivateProfileStringA("Print Condition", "CondFlag", c.value, ini);
        EngineDetachFnV();
        EngineAttachFnV(GetModuleHandleA(nullptr));
        EXPECT_EQ(g_Engine.CondFlags, c.flags) << (c.value ? c.value : "absent");
    }
    WritePrivateProfileStringA("Print Condition", "CondFlag", nullptr, ini);
}

}  // namespace
