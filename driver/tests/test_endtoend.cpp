// The print engine and the labeller driver together, as a host runs them:
// the real QvPrtDll.dll and QVPRVTR.dll beside this program, the engine
// binding the driver with command 6 and setting up a simulated labeller
// from its own label conditions; a label sent through the bound driver,
// its image kept for the outside check, the labeller's printed report
// counted; and driver events handled by the engine's notify procedure.
#include "driverhost.h"
#include "engineres.h"
#include <stdio.h>
#include <string.h>
#include "fmtfile.h"
#include "qvprtdll.h"
#include "testutil.h"
#include "dibhelpers.h"

namespace {

// The text of the host's notify window: the engine's notify code.
std::string WindowText(HWND w)
{
    char t[64] = "";
    GetWindowTextA(w, t, sizeof t);
    return t;
}

// A label of 480 x 96 dots: a frame, a bar code of stripes and a line of
// text, drawn by GDI into a 1-bit DIB section.
HBITMAP DrawLabel(int w, int h)
{
    HBITMAP bmp = MonoDibSection(w, h);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, w, h);
    SelectObject(dc, oldBrush);
    for (int x = 8; x < 200; x += (x / 8) % 3 + 2) PatBlt(dc, x, 8, 1 + (x % 3), 40, BLACKNESS);
    HFONT font = CreateFontA(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                             "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    TextOutA(dc, 220, 14, "LM-510 2029", 11);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

class EngineAndDriver : public DriverTest {};

}  // namespace

TEST_F(EngineAndDriver, CommandSixSetsUpALabellerThatPrintsAndCounts)
{
    // Label conditions of labeller 0 (fields 23 to 27): 60 x 40 mm, values
    // 2 and 3 mm, paste mode 1.
    SetKey("Labeller0", std::string(22, ',') + "060,040,02,03,1");
    Rig rig(1);
    const std::string folder = ProgramFolder() + "sent_images";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    rig[0].SetImageFolder(folder);
    // The host's windows, which the engine subclasses; they record what
    // the engine passes on.
    EventWindow notify, aux;
    ASSERT_EQ(VB_SetWindow(notify.hwnd, VBW_NOTIFY), 1);
    ASSERT_EQ(VB_SetWindow(aux.hwnd, VBW_AUX), 1);

    // The engine finds this folder's driver and sets the labeller up with
    // its own conditions.
    ASSERT_EQ(VB_SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
    char driver[MAX_PATH] = "";
    GetModuleFileNameA(GetModuleHandleA("QVPRVTR.dll"), driver, sizeof driver);
    EXPECT_EQ(_stricmp(driver, (ProgramFolder() + "QVPRVTR.dll").c_str()), 0) << driver;
    EXPECT_EQ(rig[0].RequestCodes(), (std::vector<std::string>{"0090", "0095", "0010", "0020", "0011"}))
        << DriverLog();
    std::string para;
    for (const SimRecord &r : rig[0].Requests())
        if (r.Code() == "0020") para = r.Payload();
    EXPECT_EQ(para.substr(0, 19), "0600400203100000000");
    ASSERT_TRUE(rig[0].WaitStatusLinked(5000));

    // A label through the driver the engine bound: its bitmap, then the
    // print request.
    rig[0].ClearRecords();
    HBITMAP label = DrawLabel(480, 96);
    ASSERT_NE(WriteBitmapFile(label, (folder + "\\label.bmp").c_str(), nullptr, DIB_MASKS_AS_COLOURS), 0);
    ASSERT_EQ(QvPrSendBmpData(0, label, 0, nullptr, 1), 1);
    EXPECT_EQ(rig[0].RequestCodes(), (std::vector<std::string>{"0021", "0025"}));
    ASSERT_TRUE(WriteBytes(folder + "\\images.txt", "sim0_0.pbm label.bmp 0 0 479 95\n"));
    DeleteObject(label);

    // The labeller reports the label printed, its supply near the end: the
    // driver acknowledges it, counts it and hands the report to the engine,
    // which shows the near end.
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2029", "0100320")));
    EXPECT_TRUE(PumpUntil([&] { return rig[0].Acks().size() >= 1; }, 5000));
    Pump(150);
    ASSERT_EQ(rig[0].Acks().size(), 1u);
    EXPECT_EQ(rig[0].Acks()[0].Code(), "3029");
    EXPECT_EQ(GetKey("PrintedNum0"), "1");
    EXPECT_EQ(WindowText(notify.hwnd), "00120");
    char slot[VB_MESSAGE_SLOT_SIZE] = "";
    ASSERT_EQ(VB_GetMessageString(12, slot, sizeof slot), 1);
    EXPECT_EQ(std::string(slot), ResText(IDS_QVE_NEAR_END, {}));

    // A cassette put in: the engine's notify procedure turns the driver's
    // event into its notify code, and its answer to the bitmap request
    // (no label drawn yet) prints nothing.
    rig[0].ClearRecords();
    rig[0].SetReplyPayload("0042", "0");
    char text[256] = "";
    EXPECT_EQ(QvPrGetCasseteInsertResult(0, text), 1);
    EXPECT_EQ(std::string(text), ResText(60129, {1}));
    EXPECT_EQ(WindowText(notify.hwnd), "00130");
    EXPECT_EQ(notify.Count(PRTEV_GET_BITMAP), 0) << "the engine answers it";
    EXPECT_EQ(Frames(rig[0]), (std::vector<std::string>{"0042:", "0027:1"}));

    VB_SetWindow(nullptr, VBW_NOTIFY);
}
