/* Rules of text lines shared by the printer-family renderer and the
 * labeller-side renderer. Plain code over buffers: the lead-byte test of
 * the calling library's utility build is passed in, so both compile it. */
#pragma once
#include <windows.h>

/* The lead-byte test of a character set (the utility library's iskanjiex). */
typedef BOOL(WINAPI *LeadByteTestFn)(BYTE b, UINT charset);

/* Vertical lines draw the full-width minus (Shift-JIS 0x817C) as the
 * full-width bar (0x815C): rewrites text in place, character by character. */
void VerticalBarsOf(char *text, UINT charset, LeadByteTestFn isLead);
