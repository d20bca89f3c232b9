// Conversions of lengths to printer dots at the head density.
#include "tqdrw_internal.h"

short DmmToDots(short v)
{
    double d = v * g_Drw.dHeadDpm * 0.1;
    // Rounds half away from zero; for example, a product of -12.8 becomes -13.
    d += v >= 0 ? 0.5 : -0.5;
    return (short)(int)d;
}

short DecimalToDots(short v, BYTE n)
{
    double scale = 1.0;
    for (BYTE i = 0; i < n; i++) scale *= 10.0;
    double d = v / scale * g_Drw.dHeadDpm;
    d += (v >= 0 ? 5.0 : -5.0) / scale;
    return (short)(int)d;
}

WORD BarModuleDots(WORD um)
{
    // Adding 999 before dividing by 1000 rounds up; for example, 2640 becomes 3.
    WORD sum = (WORD)(int)(um * g_Drw.dHeadDpm + 999);
    return (WORD)(sum / 1000);
}

int Code2DModuleDots(WORD um)
{
    return (int)(um * g_Drw.dHeadDpm * 0.001 + 0.5);
}
