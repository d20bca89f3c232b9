/* Text items of the labeller-side renderer: inline style tags, the length
 * of a tagged text and the line-breaking rule of half-width characters.
 *
 * Tags inside a text: ^B bold, ^I italic, ^U underline, ^H raised small
 * characters, ^F lowered small characters (each toggles), ^R a line break
 * before the next character, ^^ one caret. A caret before any other byte
 * is text. */
#pragma once
#include "api.h"

/* Bytes of the text once its tags are stripped: a tag counts 0, a doubled
 * caret 1, any other caret 1. */
QVDRW_API WORD WINAPI GetTagStringLengthFnUW(const char *text);
/* TRUE when line-breaking rules are on ([System Data] DoReturn, default 1,
 * read once) and the half-width character ch may not begin a line: a blank,
 * a double quote or one of ! ' ) , . ; > ? ]. */
QVDRW_API BOOL WINAPI IsNoReturnCharFnBL(int ch);
/* Forgets the DoReturn value read, so that the next rule test reads the
 * settings file again. */
QVDRW_API void WINAPI ChangeReturnCharFlagFnV(void);
