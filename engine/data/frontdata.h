// The front end's data functions: browsing a database file, the input
// items, the batch files as the front end numbers their columns, and the
// service functions and switches. Thin: they check their arguments, call
// the engine part that does the work and give the result in the front
// end's form.
#pragma once
#include <windows.h>
#include <oleauto.h>
#include <stdint.h>
#include "qvprtdll.h"

// The records of the front end (qvprtdll.h), as they cross the boundary.
static_assert(sizeof(FrontStructureSt) == 12, "FrontStructureSt size");
static_assert(sizeof(FrontFieldInfoSt) == 264, "FrontFieldInfoSt size");
static_assert(sizeof(FrontInputInfoSt) == 268, "FrontInputInfoSt size");

// The message of a database slot with no database (40835 + slot).
#define IDS_QVE_SLOT_NO_DATABASE 40835

// Switches the front end sets for other parts of the engine.
extern int32_t FrontRowNo;               // the row number of the row call-up (2 at first)
extern BOOL FrontScaleConnected;         // VB_SetConnectScale(0)
extern BOOL FrontContinue;               // VB_Continue
extern BOOL FrontBarcodeCheck[3];        // VB_SetBarCodeCheckFnV: (a = 0), (b = 0), (c = 0)

// The batch field behind a front-end column number: 0 the last field, 1
// the one before it; 2 and on by column sequence. -1 without a batch.
int BatchFieldOfColumnFnI(int column);
// The range test that once went with a two-argument VB_GetBthStatNoFnI:
// 0 when a < 3, else whether 0 <= b < 4.
int BthStatRangeFnI(int a, int b);

// Where the labeller side keeps its configuration; VB_ClearHdtFile empties
// it of history files.
#define FRONT_CONFIG_FOLDER "C:\\LM-510\\config"
