// Rules of text lines shared by both renderers.
#include "textrules.h"

void VerticalBarsOf(char *text, UINT charset, LeadByteTestFn isLead)
{
    for (int i = 0; text[i];) {
        if (isLead((BYTE)text[i], charset) && text[i + 1]) {
            if ((BYTE)text[i] == 0x81 && (BYTE)text[i + 1] == 0x7C) text[i + 1] = 0x5C;
            i += 2;
        } else {
            i++;
        }
    }
}
