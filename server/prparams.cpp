/* Printer parameters for the format conversions. */
#include "prparams.h"
#include "tqlib.h"
#include <stdio.h>

struct TableRowSt { uint16_t density, width; };

/* The built-in head density and width limit of a printer type. */
static TableRowSt TableOf(unsigned type)
{
    static const TableRowSt kTable[10] = {
        {80, 800},  {120, 1280}, {80, 800},  {80, 800},   {120, 1280},
        {80, 800},  {80, 800},   {120, 1280}, {120, 800}, {120, 1280},
    };
    static const TableRowSt kOther = {80, 800};
    return type < 10 ? kTable[type] : kOther;
}

uint16_t GetPrinterDensity(unsigned printerType)
{
    return TableOf(printerType).density;
}

void GetPrinterParams(PrPrintDataSt *rec)
{
    if (!rec) return;
    const char *ini = ZOLGetIniFileName();
    const unsigned type = rec->wPrinterType;
    char key[32], text[50];

    snprintf(key, sizeof key, "Type%u", type);
    GetPrivateProfileStringA("Printer Data", key, "", text, sizeof text, ini);
    unsigned typeField = 0;
    int flags = 0, byteValue = 0;
    int got = sscanf(text, "%x %d %d", &typeField, &flags, &byteValue);
    if (got < 2) flags = 0;
    if (got < 3) byteValue = 0;
    if (got == 3) rec->wTypeParam = (uint16_t)typeField;

    snprintf(key, sizeof key, "Para%u", type);
    GetPrivateProfileStringA("Printer Data", key, "", text, sizeof text, ini);
    int p1, p2, p3;
    if (sscanf(text, "%d %d %d", &p1, &p2, &p3) == 3) {
        rec->wPara1 = (uint16_t)p1;
        rec->wPara2 = (uint16_t)p2;
        rec->wPara3 = (uint16_t)p3;
    }

    if (IsWindowsNTFnB()) flags |= 1;
    rec->wFlags = (uint16_t)((rec->wFlags & ~PRDATA_FLAGS_SETTINGS_MASK) |
                             (flags & PRDATA_FLAGS_SETTINGS_MASK));
    rec->wExtraPara = 7;

    rec->wDensity = TableOf(type).density;
    rec->wMaxWidth = TableOf(type).width;

    switch (type) {
    case 0: case 2: case 3: case 8: case 9:
        rec->byA = (uint8_t)(byteValue & 0xFF);
        rec->byB = (uint8_t)((byteValue >> 8) & 0xFF);
        break;
    case 1: case 4:
        rec->byA = (uint8_t)((rec->byA & ~7) | (byteValue & 7));
        break;
    default:
        break;
    }
}
