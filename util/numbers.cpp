/* Numbers read from texts, such as the values of the settings file, without
 * the runtime's scanf (readnumbers.h). */
#include "internal.h"
#include "readnumbers.h"

int UtilReadNumbers(const char *text, int base, long *values, int max)
{
    return ReadNumbersText(text, base, ',', values, max);
}
