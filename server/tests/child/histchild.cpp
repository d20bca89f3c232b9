// Appends a printer history to a PC history and ends: the program that the
// history tests stop at random moments, to see that a conversion cut short
// never harms the stored history.
#include "convert/conversions.h"
#include <windows.h>

int main(int argc, char **argv)
{
    if (argc < 3) return 2;
    return ConvertHistoryToDbs(argv[1], argv[2], 1, NULL) == 1 ? 0 : 1;
}
