// Appends a printer history to a PC history and ends: the program that the
// history tests stop at random moments, to see that a conversion cut short
// never harms the stored history.
//   histchild PRINTER_HISTORY PC_HISTORY [STARTED ENDED]
// STARTED and ENDED name events the program sets as the conversion starts
// and once it has ended, so that the test can time its stops from the start.
#include "convert/conversions.h"
#include <windows.h>

int main(int argc, char **argv)
{
    if (argc < 3) return 2;
    HANDLE started = argc > 4 ? OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]) : NULL;
    HANDLE ended = argc > 4 ? OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]) : NULL;
    if (argc > 4 && (!started || !ended)) return 3;
    if (started) SetEvent(started);
    int converted = ConvertHistoryToDbs(argv[1], argv[2], 1, NULL);
    if (ended) SetEvent(ended);
    return converted == 1 ? 0 : 1;
}
