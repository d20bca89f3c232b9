/* Text items beyond the single device-font item: one line of a device-font
 * text, Windows fonts for text items and the real size of a text in them,
 * and text items rasterised the way the TQ3K printers build them. */
#pragma once
#include "api.h"
#include "strtag.h"
#include "../itembody.h"

/* Lays one line of the item out along its box (x or y the start, w and h
 * the box in dots) and draws it character by character in the open device
 * font, with the decorations of the tag record when it has tags. The item's
 * fields are restored on return. 0 or -1. */
TQDRW_API short WINAPI DrawLineStringExFnSW(HDC dc, TextItemSt *item, char *text, short *printerType, StrInfoSt *info);
TQDRW_API short WINAPI DrawLineStringFnSW(HDC dc, TextItemSt *item, char *text, short *printerType);

/* Creates the item's Windows font at its size, scale, direction, weight and
 * slant and leaves it selected into dc. 0, or -1 when no font could be made. */
TQDRW_API short WINAPI CreateWindowFontFnSW(HDC dc, TextItemSt *item);
TQDRW_API short WINAPI CreateWindowFontTQ3KFnSW(HDC dc, TextItemSt *item);
/* The printed size in device units of lineCount lines of the item's text in
 * the Windows font selected into dc; lines of chars-per-line characters when
 * perLine is set (the item's length is then left at the last line's). The
 * POINT comes back in registers. {0, 0} when no buffer could be had. */
TQDRW_API POINT WINAPI GetStringRealSizeFnPT(HDC dc, TextItemSt *item, const char *text, short lineCount,
                                             BOOL perLine);

/* A text item rasterised as the TQ3K printers build it, in a roman or a
 * kanji device font, copied to dc at its anchor. The text buffer is changed
 * in place and must hold the item's length plus a terminator. 0 or -1. */
TQDRW_API short WINAPI DrawStringTQ3K_ROMA_FnSW(HDC dc, TextItemSt *item, char *text, DWORD reserved, BOOL numeric,
                                                short *printerType);
TQDRW_API short WINAPI DrawStringTQ3K_KANJI_FnSW(HDC dc, TextItemSt *item, char *text, DWORD reserved1,
                                                 DWORD reserved2, DWORD reserved3, short *printerType);
