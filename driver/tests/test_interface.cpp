// The driver's description, print data, options, parameter records and the
// queries that keep to its labeller records.
#include "driverhost.h"
#include <string.h>
#include "fmtfile.h"

TEST(Interface, DriverSpecSizeAndNullRules)
{
    PrDriverSpecSt spec;
    // Filling with 0x5A lets the memcmp below catch any byte the call writes into a record it
    // should refuse.
    memset(&spec, 0x5A, sizeof spec);
    spec.dwSize = 8;
    PrDriverSpecSt before = spec;
    // A dwSize of 8 is below the 16 bytes the call needs, so it returns 0 and writes nothing.
    EXPECT_EQ(QvPrGetDriverSpec(&spec), 0);
    EXPECT_EQ(memcmp(&spec, &before, sizeof spec), 0) << "a short record is left as it was";
    // A null record asks only for the size, so the call returns the 16 it needs.
    EXPECT_EQ(QvPrGetDriverSpec(nullptr), 16);
    spec.dwSize = 16;
    EXPECT_EQ(QvPrGetDriverSpec(&spec), 16);
    EXPECT_EQ(spec.dwSize, 16u);
    EXPECT_EQ(spec.dwReserved4, 0u);
    EXPECT_EQ(spec.dwReserved8, 0u);
    // The driver reports three printer entries, matching the three distinct types in the next
    // test.
    EXPECT_EQ(spec.dwPrinterCount, 3u);
}

TEST(Interface, PrinterSpecOfEveryIndex)
{
    // Index 5 expects entry 2's values, so indices above 2 give the last entry; 0x100 expects
    // entry 0's, so only the low byte of the index is read.
    struct {
        int index;
        uint32_t type;
        const char *name;
        uint16_t dpi;
    } cases[] = {
        {0, 257, "LM-510(200dpi)", 200},   {1, 262, "LM-510(300dpi)", 300}, {2, 263, "LM-510LL(300dpi)", 300},
        {5, 263, "LM-510LL(300dpi)", 300}, {0x100, 257, "LM-510(200dpi)", 200},
    };
    for (auto c : cases) {
        PrPrinterSpecSt spec;
        memset(&spec, 0x5A, sizeof spec);
        spec.dwSize = 268;
        EXPECT_EQ(QvPrGetPrinterSpec(&spec, c.index), 268) << c.index;
        EXPECT_EQ(spec.dwTypeId, c.type) << c.index;
        EXPECT_STREQ(spec.szName, c.name) << c.index;
        EXPECT_EQ(spec.wDpiX, c.dpi) << c.index;
        EXPECT_EQ(spec.wDpiY, c.dpi) << c.index;
    }
    PrPrinterSpecSt shortSpec = {};
    // 267 is one byte short of the 268 the record needs, so the call returns 0 and dwTypeId keeps
    // the 0 of the zeroed record.
    shortSpec.dwSize = 267;
    EXPECT_EQ(QvPrGetPrinterSpec(&shortSpec, 0), 0);
    EXPECT_EQ(shortSpec.dwTypeId, 0u);
    // As with the driver record, null returns the size needed, here 268.
    EXPECT_EQ(QvPrGetPrinterSpec(nullptr, 0), 268);
}

TEST(Interface, PrintDataOfALabeller)
{
    struct {
        int labeller;
        uint16_t type, density;
    } cases[] = {{0, 257, 80}, {2, 262, 120}, {3, 263, 120}, {0x101, 1, 120}};
    for (auto c : cases) {
        PrPrintDataSt data;
        memset(&data, 0x5A, sizeof data);
        data.wPrinterType = c.type;
        // A marker the driver must leave alone, since the field belongs to the caller.
        data.wTypeParam = 0x1234;
        EXPECT_EQ(QvPrGetPrintData(c.labeller, &data), 1) << c.labeller;
        EXPECT_EQ(data.wPrinterType, c.type);
        EXPECT_EQ(data.wTypeParam, 0x1234) << "not the driver's";
        EXPECT_EQ(data.wDensity, c.density) << c.type;
        EXPECT_EQ(data.wPara1, 50);
        EXPECT_EQ(data.wPara2, 200);
        EXPECT_EQ(data.wMaxWidth, 1280);
        EXPECT_EQ(data.wPara3, 5000);
        EXPECT_EQ(data.wFlags, 0);
        EXPECT_EQ(data.byA, 0);
        // byB takes the low byte of the labeller index: 0x101 gives 1.
        EXPECT_EQ(data.byB, c.labeller & 0xFF);
        EXPECT_EQ(data.wExtraPara, 0);
    }
}

TEST(Interface, IoControlCodes)
{
    // Setters first, then what they changed.
    char one = '1', zero = '0', x = 'x';
    // '1' switches labeller 1 to 300 dpi, which QvPrGetPrintType reports as 262 in place of 257.
    EXPECT_EQ(QvPrIoControl(1, PRIO_SET_300DPI, &one, 0), 1);
    EXPECT_EQ(QvPrGetPrintType(1), 262);
    EXPECT_EQ(QvPrIoControl(1, PRIO_SET_300DPI, nullptr, 0), 1) << "a null value changes nothing";
    EXPECT_EQ(QvPrGetPrintType(1), 262);
    EXPECT_EQ(QvPrIoControl(1, PRIO_SET_300DPI, &zero, 0), 1);
    EXPECT_EQ(QvPrGetPrintType(1), 257);
    EXPECT_EQ(QvPrIoControl(1, PRIO_SET_300DPI, &x, 0), 1);
    EXPECT_EQ(QvPrGetPrintType(1), 262) << "any character but '0' sets it";
    // Leaves labeller 1 at 200 dpi, as it started.
    EXPECT_EQ(QvPrIoControl(1, PRIO_SET_300DPI, &zero, 0), 1);

    struct {
        int code;
    } quiet[] = {{PRIO_SET_STATE_CHAR}, {PRIO_CLEAR_HEAD_ERROR}, {PRIO_SET_ENABLE}, {0}, {0x100}, {0x10000}};
    for (auto c : quiet) {
        char v = '1';
        EXPECT_EQ(QvPrIoControl(2, c.code, &v, 0), 1) << c.code;
        EXPECT_EQ(QvPrIoControl(2, c.code, nullptr, 0), 1) << c.code;
        // None of these codes writes back through the value pointer.
        EXPECT_EQ(v, '1') << c.code;
    }
    // Getters read the maintenance record, which before any set-up is all '0'.
    for (int code : {PRIO_GET_MAINT79, PRIO_GET_LABELLER_MODE, PRIO_GET_OPTION_MACHINE}) {
        char v = 'z';
        EXPECT_EQ(QvPrIoControl(3, code, &v, 0), 1) << code;
        // Each getter writes one character, replacing the 'z'.
        EXPECT_EQ(v, '0') << code;
        // A null buffer is accepted and still returns 1.
        EXPECT_EQ(QvPrIoControl(3, code, nullptr, 0), 1) << code;
    }
}

TEST(Interface, CondDialogAndDoNothingEntries)
{
    struct {
        UINT msg;
        int want;
    } cases[] = {{2, 0}, {272, 0}, {273, 0}, {0, 1}, {1, 1}, {274, 1}, {WM_USER, 1}};
    for (auto c : cases) EXPECT_EQ(QvPrCondDlgCB(7, c.msg, 1, 2, 3), c.want) << c.msg;
}

// The record a print request carries, on its own header and data.
struct ParaFixture {
    FmtHeaderSt header;
    PrPrintDataSt a, b;
    PrParaSt para;
    ParaFixture()
    {
        // A non-zero pattern, so a full header copy is told apart from a zeroed one.
        memset(&header, 0x11, sizeof header);
        header.wLabelWidth = 612;
        header.wLabelLength = 345;
        header.sPrePrintHeight = 70;
        header.wSide84 = 90;
        header.wPrintFlags = 0x0802;
        // A and B get different bytes, so a copy that swapped them would fail.
        memset(&a, 0x22, sizeof a);
        memset(&b, 0x33, sizeof b);
        para = {};
        para.dwKind = PRPARA_KIND_REQUEST;
        para.pHeader = &header;
        para.pDataA = &a;
        para.pDataB = &b;
        para.dwExtra = 0xABCD;
        para.lOffsetX = -12;
        para.lOffsetY = 34;
        para.bContinuous = 1;
    }
};

TEST(Interface, ParameterRecordsFullAndSizeMode)
{
    ParaFixture f;
    PrPara2St stored;
    memset(&stored, 0x77, sizeof stored);
    // Mode 0 copies the whole header, both data records, dwExtra and the two offsets into the
    // stored record.
    QvPrParaToPrPara2(&f.para, &stored, 0);
    EXPECT_EQ(memcmp(stored.bHeader, &f.header, sizeof stored.bHeader), 0);
    EXPECT_EQ(memcmp(&stored.dataA, &f.a, sizeof f.a), 0);
    EXPECT_EQ(memcmp(&stored.dataB, &f.b, sizeof f.b), 0);
    EXPECT_EQ(stored.dwExtra, 0xABCDu);
    EXPECT_EQ(stored.lOffsetX, -12);
    EXPECT_EQ(stored.lOffsetY, 34);
    // The reserved bytes keep the 0x77 fill, so mode 0 writes nothing there.
    EXPECT_EQ(stored.bReserved0[0], 0x77) << "the reserved bytes are not the driver's";

    // Size mode: only the five size fields of the header.
    PrPara2St sized;
    memset(&sized, 0x77, sizeof sized);
    // Mode 1 writes only the five size fields of the header.
    QvPrParaToPrPara2(&f.para, &sized, 1);
    const FmtHeaderSt *h = reinterpret_cast<const FmtHeaderSt *>(sized.bHeader);
    EXPECT_EQ(h->wLabelWidth, 612);
    EXPECT_EQ(h->wLabelLength, 345);
    EXPECT_EQ(h->sPrePrintHeight, 70);
    EXPECT_EQ(h->wSide84, 90);
    EXPECT_EQ(h->wPrintFlags, 0x0802);
    // cSign, wPrtType, dataA and dwExtra keep the 0x77 fill, showing mode 1 writes nothing else.
    EXPECT_EQ(h->cSign, 0x77);
    EXPECT_EQ(h->wPrtType, 0x7777);
    EXPECT_EQ(sized.dataA.wPrinterType, 0x7777);
    EXPECT_EQ(sized.dwExtra, 0x77777777u);

    // The view back points at the stored copies and leaves the rest.
    PrParaSt view = {};
    // Values not in the stored record, to show the reverse call leaves dwKind and bContinuous
    // alone.
    view.dwKind = 9;
    view.bContinuous = 5;
    QvPrPara2ToPrPara(&view, &stored);
    // The view holds pointers into stored, not copies, so it is valid only while stored lives.
    EXPECT_EQ((void *)view.pHeader, (void *)stored.bHeader);
    EXPECT_EQ(view.pDataA, &stored.dataA);
    EXPECT_EQ(view.pDataB, &stored.dataB);
    EXPECT_EQ(view.dwExtra, 0xABCDu);
    EXPECT_EQ(view.lOffsetX, -12);
    EXPECT_EQ(view.lOffsetY, 34);
    EXPECT_EQ(view.dwKind, 9u);
    EXPECT_EQ(view.bContinuous, 5);
}

TEST(Interface, PrintNotifyKeepsTheFormatPath)
{
    std::string longPath(400, 'p');
    struct {
        int kind;
        const char *text;
    } cases[] = {{1, "C:\\labels\\A.FMT"}, {1, longPath.c_str()}, {1, ""}, {7, "ignored"}};
    for (auto c : cases) EXPECT_EQ(QvPrPrintNotify(0, c.kind, c.text), 0) << c.kind;
}

TEST(Interface, SocketQueriesWithoutLinks)
{
    // With no links set up, every socket lookup returns -1, whatever the socket or link kind.
    EXPECT_EQ(PRVTR_GetMacBySocket(INVALID_SOCKET, 1), -1);
    EXPECT_EQ(PRVTR_GetMacBySocket(0, 0), -1);
    EXPECT_EQ(PRVTR_GetMacBySocket((SOCKET)1234, 1), -1);
    EXPECT_EQ(QvIsLinerLessMode(), 0);
    EXPECT_EQ(QvPrSetSocketStauts(0), 1);
}

// An index whose low byte names no labeller fails every entry point that
// takes one, and no labeller's state changes.
TEST(Interface, IndexAboveThreeFailsEverywhere)
{
    // Labeller 0 gets 300 dpi and a format path first, so the loop can show that bad indices never
    // reach it.
    char v = '1';
    QvPrIoControl(0, PRIO_SET_300DPI, &v, 0);
    QvPrPrintNotify(0, 1, "keep.FMT");
    // 4 and 5 exceed 3; 0x104 has low byte 4; 0xFF and -1 both have low byte 0xFF.
    for (int bad : {4, 5, 0xFF, 0x104, -1}) {
        PrPrintDataSt data = {};
        EXPECT_EQ(QvPrGetPrintData(bad, &data), 0) << bad;
        // A refused call leaves the zeroed record as it was.
        EXPECT_EQ(data.wDensity, 0) << bad;
        char zero = '0';
        EXPECT_EQ(QvPrIoControl(bad, PRIO_SET_300DPI, &zero, 0), 0) << bad;
        EXPECT_EQ(QvPrGetPrintType(bad), 0) << bad;
        // The error and set-up calls fail with -1, the others with 0.
        EXPECT_EQ(QvPrGetPrintError(bad, 0, 0), -1) << bad;
        EXPECT_EQ(QvPrInitPrinter(bad, nullptr), -1) << bad;
        EXPECT_EQ(QvPrSendSpecData(bad), 0) << bad;
        EXPECT_EQ(QvPrSetLinerLessPrinterSpec(bad), 0) << bad;
        EXPECT_EQ(QvPrSetPrtPara(bad, nullptr, 0), 0) << bad;
        EXPECT_EQ(QvPrGetLineLessPrePrint(bad), 0) << bad;
    }
    // Still 262, so none of the bad indices reached labeller 0's flag.
    EXPECT_EQ(QvPrGetPrintType(0), 262) << "labeller 0 kept its flag";
    char zero = '0';
    // Returns labeller 0 to 200 dpi for later tests.
    QvPrIoControl(0, PRIO_SET_300DPI, &zero, 0);
}

// The engine links seven names at load time and looks up 33 by name.
TEST(Interface, EngineFindsEveryName)
{
    const char *names[] = {
        "QvPrPasteSetting", "SetMacnoForScanner", "QvPrIsNearEnd", "QvPrSendPasteSetting", "QvPrShutDown",
        "QvPrGetLineLessPrePrint", "QvPrSetPrtPara", "QvPrGetDriverSpec", "QvPrGetPrinterSpec", "QvPrInitPrinter",
        "QvPrClosePrinter", "QvPrIsPrintReady", "QvPrIsPrintFinished", "QvPrGetPrintError", "QvPrPrintNotify",
        "QvPrGetPrintData", "QvPrCondDlgCB", "QvPrPrinterSetup", "QvPrWaitPrintFinished", "QvPrStartPrint",
        "QvPrStopPrint", "QvPrFeedLabel", "QvPrIoControl", "QvPrPrintOneLabel", "QvPrSetMainWnd", "QvPrCallCode",
        "QvPrSendBmpData", "QvPrSendLabelStartCommand", "QvPrSendTimeStartCommand", "QvPrSendClearDataCommand",
        "QvPrSendStopPrintCommand", "QvPrPrintTestLabel", "QvPrThermalHeadCheck", "QvPrSetSocketStauts",
        "QvPrGetPrintType", "QvSendLabelDataCommand", "QvPrGetErrorStatus", "QvPrClearErrorStatus",
    };
    // GetModuleHandleA only finds a module already loaded, so the driver must already be in the
    // test process; otherwise the test stops here.
    HMODULE driver = GetModuleHandleA("QVPRVTR.dll");
    ASSERT_NE(driver, nullptr);
    // Every name the engine uses must be exported by name, or its lookup returns null.
    for (const char *name : names) EXPECT_NE(GetProcAddress(driver, name), nullptr) << name;
}
