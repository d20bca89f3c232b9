// The print-data records, the print parameters that go with every driver
// request, a labeller's print conditions, the unit conversions of the bound
// density, and the two front-end commands that bind the driver and send
// label sizes.
#include "engine.h"
#include "driver.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "fmtfile.h"
#include "lmserver.h"
#include "macrec.h"
#include "readnumbers.h"
#include "scopeundo.h"
#include "tqlib.h"

PrPrintDataSt g_PrintDataA;
PrPrintDataSt g_PrintDataB;

// The working density of a labeller printer after its data is loaded.
#define WORKING_DENSITY 80

// Head density and widest label of the printer types 0 to 16 where the
// settings give less.
struct PrinterDefaultSt {
    uint16_t density;
    uint16_t maxWidth;
};
static const PrinterDefaultSt kPrinterDefaults[] = {
    {80, 1280}, {120, 1280}, {120, 2160}, {80, 800}, {120, 1280}, {120, 2160}, {120, 1280}, {160, 1020},
    {120, 1280}, {80, 800}, {160, 1020}, {120, 2160}, {240, 1080}, {240, 1080}, {80, 1080}, {120, 1280},
    {120, 1040},
};

// The other printer types below 128 take type 0's values.
static PrinterDefaultSt PrinterDefaultFn(unsigned type)
{
    return type < sizeof kPrinterDefaults / sizeof kPrinterDefaults[0] ? kPrinterDefaults[type] : kPrinterDefaults[0];
}

static void ReadPrinterDataKeyFnV(const char *format, unsigned type, char *text, DWORD size)
{
    char key[32];
    snprintf(key, sizeof key, format, type);
    GetPrivateProfileStringA("Printer Data", key, "", text, size, ZOLGetIniFileName());
}

void LoadPrinterDataFnV(PrPrintDataSt *record)
{
    unsigned type = record->wPrinterType;
    // A labeller index outside 0 to 3 would reach past the driver's arrays.
    if (type >= 256 && record->byB < ENGINE_LABELLERS && DrvHasEntryFnBL(DRV_GET_PRINT_DATA) &&
        DrvGetPrintDataFnI(record->byB, record))
        return;
    if (type < 128) {
        char text[51];
        // The type word in hexadecimal, then the flags.
        long typeParam = 0, flags = 0;
        ReadPrinterDataKeyFnV("Type%d", type, text, sizeof text);
        const char *at = text;
        int got = 0;
        if (ReadNumberAt(&at, 16, &typeParam)) got = ReadNumberAt(&at, 10, &flags) ? 2 : 1;
        record->wTypeParam = (uint16_t)(got >= 1 ? typeParam : 0);
        int settingsFlags = got >= 2 ? ((int)flags | (IsWindowsNTFnB() ? 1 : 0)) : 0;
        record->wFlags = (uint16_t)((record->wFlags & ~PRDATA_FLAGS_SETTINGS_MASK) |
                                    (settingsFlags & PRDATA_FLAGS_SETTINGS_MASK));

        PrinterDefaultSt def = PrinterDefaultFn(type);
        long para[5] = {10, 1000, 5000, def.density, def.maxWidth};
        ReadPrinterDataKeyFnV("Para%d", type, text, sizeof text);
        ReadNumbersText(text, 10, ' ', para, 5);
        record->wPara1 = (uint16_t)para[0];
        record->wPara2 = (uint16_t)para[1];
        record->wPara3 = (uint16_t)para[2];
        record->wDensity = (uint16_t)para[3];
        record->wMaxWidth = (uint16_t)para[4];

        long extra = 7;
        ReadPrinterDataKeyFnV("ParaEx%d", type, text, sizeof text);
        ReadNumbersText(text, 10, ' ', &extra, 1);
        record->wExtraPara = (uint16_t)(extra > 7 ? 7 : extra);
    }
    g_PrintDataB.wDensity = WORKING_DENSITY;
}

void FillPrintRequestFnV(int labeller, PrParaSt *para)
{
    memset(para, 0, sizeof *para);
    para->dwKind = PRPARA_KIND_REQUEST;
    para->pHeader = (labeller >= 0 && labeller < ENGINE_LABELLERS) ? &g_MacRecords[labeller].Header : nullptr;
    para->pDataA = &g_PrintDataA;
    para->pDataB = &g_PrintDataB;
}

// Fields 23 to 27 of [Print Condition] Labeller<n>: label width and length,
// the two values at +82 and +84 (all tenths of a millimetre, given in
// millimetres), and the paste mode.
void LoadLabellerCondFnV(int labeller, PrParaSt *para)
{
    if (!para || !para->pHeader)
        return;
    char key[32], text[1025];
    snprintf(key, sizeof key, "Labeller%d", labeller);
    GetPrivateProfileStringA("Print Condition", key, "", text, sizeof text, ZOLGetIniFileName());
    if (!text[0])
        return;
    FmtHeaderSt *header = para->pHeader;
    struct { int field, width; uint16_t *target; } sizes[] = {
        {23, 3, &header->wLabelWidth},
        {24, 3, &header->wLabelLength},
        {25, 2, (uint16_t *)&header->sPrePrintHeight},
        {26, 2, &header->wSide84},
    };
    char value[8];
    for (auto &s : sizes)
        if (SeparateString(text, ',', s.field, value, s.width, '0') > 0)
            *s.target = (uint16_t)(atoi(value) * 10);
    if (SeparateString(text, ',', 27, value, 1, '0') > 0) {
        header->wPrintFlags &= (uint16_t)~(FMT_PF_PASTE_1 | FMT_PF_PASTE_2);
        if (value[0] == '1')
            header->wPrintFlags |= FMT_PF_PASTE_1;
        else if (value[0] == '2')
            header->wPrintFlags |= FMT_PF_PASTE_2;
    }
}

// Rounds the product, kept as a double (not in the FPU's wider registers),
// half away from zero and keeps 16 bits.
static int16_t RoundToShortFn(double x, bool negative)
{
    volatile double rounded = negative ? x - 0.5 : x + 0.5;
    return (int16_t)(int32_t)rounded;
}

int16_t UnitToDotFnSW(int16_t units)
{
    volatile double scaled = (double)units * g_PrintDataB.wDensity;
    return RoundToShortFn(scaled * 0.01, units < 0);
}

int16_t DotToUnitFnSW(int16_t dots)
{
    // No printer data yet: no density to divide by.
    if (g_PrintDataB.wDensity == 0)
        return 0;
    volatile double ratio = (double)dots / g_PrintDataB.wDensity;
    return RoundToShortFn(ratio * 100, dots < 0);
}

BOOL IsColorPrintFnBL(uint32_t printerType)
{
    switch (GetPrivateProfileIntA("System Data", "ColorFlag", 0, ZOLGetIniFileName())) {
    case 1:
        return FALSE;
    case 2:
        return TRUE;
    default:
        return printerType == 128 || printerType == 129;
    }
}

int BindDriverCommandFnI(int printerType, int labeller)
{
    // However the command ends, the library holds itself while a driver
    // is bound and not otherwise: a search that fails on the way
    // (memory that cannot be had) after the old driver was let go leaves
    // none bound.
    ScopeUndo holdMatches([] { HoldLibraryForDriverFnV(); });
    // Another type: a library offers several, and a line may mix labellers
    // of the types one library serves. When the bound library offers the
    // new type it goes on serving, with the labellers it set up and their
    // links; labeller n is set up beside them. Otherwise the bound driver
    // is shut down (each labeller told, its links and status window gone)
    // before it is let go, whether another library offers the type or none
    // does: its reports would go on arriving else.
    if (g_Driver.module && g_Driver.printerType != (uint32_t)printerType &&
        !KeepPrinterDriverForTypeFnBL((uint32_t)printerType, &g_Driver))
        GiveDriverBackFnV(ShutDownPrinterDriverFnH(&g_Driver));
    if (!g_Driver.module)
        FindPrinterDriverFnBL((uint32_t)printerType, &g_Driver);
    // The print data take the new type once the search is over: a command
    // that fails before leaves them as they were.
    g_PrintDataA.wPrinterType = (uint16_t)printerType;
    g_PrintDataB.wPrinterType = (uint16_t)printerType;
    g_PrintDataB.byB = (uint8_t)labeller;
    holdMatches.UndoNow();
    if (g_Driver.module) {
        // The driver checks no labeller range: one outside 0 to 3 is not
        // set up at all.
        if (labeller >= 0 && labeller < ENGINE_LABELLERS) {
            PrParaSt para;
            FillPrintRequestFnV(labeller, &para);
            LoadLabellerCondFnV(labeller, &para);
            DrvInitPrinterFnI(labeller, &para);
        }
        DrvSetMainWndFnI(g_Engine.NotifyWindow, WM_EX_PRTEVENT);
        LMS_SetMainWnd(g_Engine.AuxWindow, WM_EX_PRTEVENT);
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            char dpi300[2] = {g_Driver.printerSpecs[0].dwTypeId == PRT_TYPE_LM510_200 ? '0' : '1', '\0'};
            DrvIoControlFnI(n, PRIO_SET_300DPI, dpi300, 0);
        }
    }
    // A labeller index outside 0 to 3 loads the settings' data, not the
    // driver's.
    LoadPrinterDataFnV(&g_PrintDataB);
    return 1;
}

int SendLabelSizesCommandFnI(int labeller)
{
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return 0;
    PrParaSt para;
    FillPrintRequestFnV(labeller, &para);
    QvPrSetPrtPara(labeller, &para, 1);
    return 1;
}
