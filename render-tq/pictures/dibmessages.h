/* The two-colour palette and the DIB error messages of TQDrw. */
#pragma once
#include <windows.h>

#define DIBERR_NO_PALETTE 5   /* "パレットを作成できません。" */
#define DIBERR_COUNT      28

/* Text of a DIB error; any index outside the table gives the text of an
 * undefined error. */
const char *DibErrorText(int index);
/* Shows the text in an error box owned by the window with the keyboard
 * focus and returns when it is closed. */
void DibErrorMessage(int index);
/* A logical palette of black and then white; NULL (after error box 5) when
 * its memory cannot be had. */
HPALETTE CreateMonoPalette(void);
