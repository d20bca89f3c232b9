/* Lengths in tenths of a millimetre and printer dots; r is the printer's
 * resolution in dots per 10 mm (80 for 8 dots/mm, 120 for 12 dots/mm). */
#pragma once
#include "api.h"

TQLIB_API short WINAPI dmm2dot(short v, short r);    /* half away from zero */
TQLIB_API short WINAPI dmm2dot_rd(short v, short r); /* toward zero */
TQLIB_API short WINAPI dmm2dot_ru(short v, short r); /* one dot away from zero, then toward zero */
TQLIB_API short WINAPI dot2dmm(short v, short r);    /* half away from zero */
TQLIB_API short WINAPI dot2dmm_rd(short v, short r); /* toward zero */
TQLIB_API short WINAPI dot2dmm_ru(short v, short r); /* dot2dmm, at least 1 */
TQLIB_API int WINAPI qv_round(double x);             /* half away from zero */
