/* Input method helpers (first cut: switching the input method of a window). */
#include "internal.h"
#include <imm.h>

TQLIB_API void WINAPI SetImeStateFnV(HWND wnd, int open)
{
    HIMC imc = ImmGetContext(wnd);
    if (!imc) return;
    ImmSetOpenStatus(imc, open ? TRUE : FALSE);
    ImmReleaseContext(wnd, imc);
}
