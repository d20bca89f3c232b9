/* Per-printer-type numbers that the format conversions need. */
#pragma once
#include "prdriver.h"

/* Fills rec for the printer type the caller set in rec->wPrinterType, from
 * the built-in table and the [Printer Data] keys Type<n> and Para<n> of the
 * settings file; fields the settings do not supply keep the caller's values. */
void GetPrinterParams(PrPrintDataSt *rec);
/* The head density of a printer type in dots per 10 mm, the one field of
 * the record that the settings never change: the conversions that need no
 * other field take it from here without reading the settings file. */
uint16_t GetPrinterDensity(unsigned printerType);
