/* Conversions between tenths of a millimetre and printer dots. Printers and
 * stored formats depend on the exact figures, so the arithmetic is plain IEEE
 * double arithmetic (each product and quotient rounded to double, never kept
 * at the x87's extended precision), with the constants 0.01 and 100. */
#include "internal.h"

/* Every function of this file computes with SSE2 doubles. */
#pragma GCC target("sse2,fpmath=sse")

/* v x r x 0.01 */
static double DotsOf(short v, short r)
{
    return (double)((int)v * (int)r) * 0.01;
}

/* v / r x 100; a resolution of 0 gives 0. */
static double TenthsOf(short v, short r)
{
    if (r == 0) return 0.0;
    return (double)v / (double)r * 100.0;
}

/* Adds step away from zero (the sign taken from v) and truncates. */
static int AwayFromZero(double x, short v, double step)
{
    return (int)(v >= 0 ? x + step : x - step);
}

TQLIB_API short WINAPI dmm2dot(short v, short r)
try {
    return (short)AwayFromZero(DotsOf(v, r), v, 0.5);
} catch (...) {
    return ExportFailed<short>(0);
}

TQLIB_API short WINAPI dmm2dot_rd(short v, short r)
try {
    return (short)AwayFromZero(DotsOf(v, r), v, 0.0);
} catch (...) {
    return ExportFailed<short>(0);
}

TQLIB_API short WINAPI dmm2dot_ru(short v, short r)
try {
    return (short)AwayFromZero(DotsOf(v, r), v, 1.0);
} catch (...) {
    return ExportFailed<short>(0);
}

TQLIB_API short WINAPI dot2dmm(short v, short r)
try {
    return (short)AwayFromZero(TenthsOf(v, r), v, 0.5);
} catch (...) {
    return ExportFailed<short>(0);
}

TQLIB_API short WINAPI dot2dmm_rd(short v, short r)
try {
    return (short)AwayFromZero(TenthsOf(v, r), v, 0.0);
} catch (...) {
    return ExportFailed<short>(0);
}

TQLIB_API short WINAPI dot2dmm_ru(short v, short r)
try {
    short tenths = dot2dmm(v, r);
    return tenths < 1 ? (short)1 : tenths;
} catch (...) {
    return ExportFailed<short>(0);
}

TQLIB_API int WINAPI qv_round(double x)
try {
    return (int)(x >= 0 ? x + 0.5 : x - 0.5);
} catch (...) {
    return ExportFailed<int>(0);
}
