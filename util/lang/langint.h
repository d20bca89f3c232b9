/* Private to the language layer: the language table and the text look-up
 * that the string, dialog and menu functions share. */
#pragma once
#include "../internal.h"

/* One language: the resource library's own texts (entry 0) or a ".lng" file. */
struct LangEntrySt {
    char  szPath[MAX_PATH]; /* the language file; empty for entry 0 */
    char  szName[32];       /* shown in the language menu */
    DWORD dwLangId;
};

/* Kinds of text of GetLangTextFnI. */
#define LANG_TEXT_STRING 1
#define LANG_TEXT_DIALOG 2
#define LANG_TEXT_MENU   3

/* Results of GetLangTextFnI that mean "no text from the language file". */
#define LANG_RESERVED_STRING (-1) /* string ids 39000-39999 */
#define LANG_RESERVED_DIALOG (-2) /* control ids 29000-29999 */
#define LANG_BAD_ARGUMENT    (-3)
#define LANG_RESOURCE_TEXTS  (-4) /* entry 0 is current */

/* The text of id from the current language file into out (size bytes, always
 * terminated), with the escapes \t, \r and \n replaced; its length, or one of
 * the negative results above. A missing key gives an empty text. */
int GetLangTextFnI(WORD id, const char *section, char *out, INT32 size, int kind);

/* Index of the current entry; 0 stands for the resource library's texts. */
WORD LangCurrentIndex(void);

/* The dialog font of the current language (NULL when it could not be made). */
HFONT LangDialogFont(void);

/* Builds the language table; part of the library's load. */
int LoadLanguageListFnV(void);

/* Deletes the two fonts and makes them for the current language. */
void CreateLangFontFnV(void);
