// The font code compiled into the server finds a printer's external fonts
// in the folder of the machine that the calling session thread serves.
#include "serverfixture.h"
#include "tqdrw.h"
#include "tqlib.h"
#include <string.h>
#include <thread>

namespace {

// The header of a kanji font file: all the size lookup reads.
std::string FontHeader(WORD width, WORD height, const char *text)
{
    std::string h(64, '\0');
    memcpy(&h[0], "TQ-1500 PRINTER", 15);
    memcpy(&h[22], text, strlen(text));
    h[57] = (char)0x80;
    h[60] = (char)width;
    h[62] = (char)height;
    return h;
}

} // namespace

class ServerFonts : public ServerFixture {};

TEST_F(ServerFonts, EachSessionFindsItsMachinesExternalFont)
{
    ASSERT_TRUE(Start());
    PutSetting("System Data", "Directory", storeDir_.c_str());
    struct Folder { const char *name; WORD w, h; bool scrambled; } folders[] = {
        {"MAC01", 20, 22, false}, {"MAC03", 30, 32, true}, {"COMMON", 40, 42, false},
    };
    for (const Folder &f : folders) {
        std::string dir = storeDir_ + f.name;
        CreateDirectoryA(dir.c_str(), nullptr);
        std::string path = dir + "\\外部フォント１.fon";
        std::string bytes = FontHeader(f.w, f.h, f.name);
        if (f.scrambled) {
            ASSERT_TRUE(WriteBytes(path + ".plain", bytes));
            ASSERT_TRUE(EncodeFnBL((path + ".plain").c_str(), path.c_str()));
            DeleteFileA((path + ".plain").c_str());
        } else {
            ASSERT_TRUE(WriteBytes(path, bytes));
        }
    }

    // Slot 2 serves machine MAC03, slot 0 MAC01; slot 5 has no folder of
    // its own and finds COMMON; a thread without a session is machine 0.
    struct Thread { int slot; WORD want; short w, h; int wrong = 0; } threads[] = {
        {2, (30 << 8) | 32, 30, 32}, {0, (20 << 8) | 22, 20, 22}, {5, (40 << 8) | 42, 40, 42},
        {-1, (20 << 8) | 22, 20, 22},
    };
    std::vector<std::thread> running;
    for (Thread &t : threads) {
        running.emplace_back([&t] {
            SessionCtxSt ctx = {};
            ctx.wSlot = (WORD)(t.slot < 0 ? 0 : t.slot);
            ctx.wDrive = 1;
            if (t.slot >= 0) TlsSetValue(SessionTlsIndex, &ctx);
            for (int i = 0; i < 20; i++) {
                EnterConverterLock();
                if (GetKjDeviceFontSizeFnSW("外部フォント１", 8) != t.want) t.wrong++;
                char name[TQFONT_NAME_SIZE];
                short w = 0, h = 0;
                TransTQFontFnB(10, name, &w, &h, TRUE, 8);
                if (w != t.w || h != t.h || strcmp(name, "外部フォント１") != 0) t.wrong++;
                LeaveConverterLock();
            }
            TlsSetValue(SessionTlsIndex, nullptr);
        });
    }
    for (std::thread &r : running) r.join();
    for (const Thread &t : threads) EXPECT_EQ(t.wrong, 0) << "slot " << t.slot;

    // The lookups leave no decoded copy in the library's temp folder.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((std::string(GetTempPathFnPUB()) + "\\exf*").c_str(), &fd);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << fd.cFileName;
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
}
