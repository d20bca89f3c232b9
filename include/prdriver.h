/* Records of the printer driver interface that several modules share.
 * The printer server fills PrPrintDataSt for its format conversions; the
 * labeller engine and its driver pass the same record with every request. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
/* Printer data record: what a conversion or a print request needs to know
 * about the printer. */
struct PrPrintDataSt {
    uint16_t wPrinterType;  /* PRT_TYPE_ value (or a labeller type id) */
    uint16_t wTypeParam;    /* type field 1, from a hexadecimal setting */
    uint16_t wDensity;      /* head density in dots per 10 mm (80 or 120) */
    uint16_t wPara1;        /* parameter 1 */
    uint16_t wPara2;        /* parameter 2 */
    uint16_t wMaxWidth;     /* width limit (maximum label width) */
    uint16_t wPara3;        /* parameter 3 */
    uint16_t wFlags;        /* low 14 bits from the settings, top two bits the caller's */
    uint8_t  byA;           /* byte A (reserved on the labeller side) */
    uint8_t  byB;           /* byte B (the labeller index on the labeller side) */
    uint16_t wExtraPara;    /* extra parameter */
};
#pragma pack(pop)

static_assert(sizeof(PrPrintDataSt) == 20, "PrPrintDataSt size");
static_assert(offsetof(PrPrintDataSt, wTypeParam) == 2, "PrPrintDataSt.wTypeParam");
static_assert(offsetof(PrPrintDataSt, wDensity) == 4, "PrPrintDataSt.wDensity");
static_assert(offsetof(PrPrintDataSt, wPara1) == 6, "PrPrintDataSt.wPara1");
static_assert(offsetof(PrPrintDataSt, wPara2) == 8, "PrPrintDataSt.wPara2");
static_assert(offsetof(PrPrintDataSt, wMaxWidth) == 10, "PrPrintDataSt.wMaxWidth");
static_assert(offsetof(PrPrintDataSt, wPara3) == 12, "PrPrintDataSt.wPara3");
static_assert(offsetof(PrPrintDataSt, wFlags) == 14, "PrPrintDataSt.wFlags");
static_assert(offsetof(PrPrintDataSt, byA) == 16, "PrPrintDataSt.byA");
static_assert(offsetof(PrPrintDataSt, byB) == 17, "PrPrintDataSt.byB");
static_assert(offsetof(PrPrintDataSt, wExtraPara) == 18, "PrPrintDataSt.wExtraPara");

/* Bits of wFlags that belong to the caller, not to the settings. */
#define PRDATA_FLAGS_SETTINGS_MASK 0x3FFF
