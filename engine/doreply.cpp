// DoReply1: the driver's report of one printed label. The driver binds it
// when it is loaded and refuses to load without it.
#include "engine.h"
#include "prdriver.h"

QVPRTDLL_API void WINAPI DoReply1(PrintedInfoSt *info)
{
    // Counting the label against the labeller queue comes with the print
    // counts; until then the report is taken and dropped.
    (void)info;
}
