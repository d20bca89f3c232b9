/* The date template builder: a designer date or shifted-date item keeps the
 * printer-style date fields of its body (TextDateAreaSt, bytes 70 to 87);
 * the builder turns them into the item's TimeStrTemplate (timestr.h). */
#pragma once
#include <windows.h>
#include "itembody.h"
#include "timestr.h"

/* Template forms. */
#define TIMESTR_MODE_LATIN        0  /* 0, 2: Latin date, or time when bTimeItem is set */
#define TIMESTR_MODE_KANJI        1  /* 1, 3: kanji date, or kanji time */
#define TIMESTR_MODE_LATIN_TIME   2
#define TIMESTR_MODE_KANJI_TIME   3
#define TIMESTR_MODE_LATIN_DT     4  /* Latin date and time */
#define TIMESTR_MODE_KANJI_DT     5  /* kanji date and time */

/* Writes the template of the item's date fields at out (the callers pass
 * the template position of the same body: TEXT_AT_VALUE, or
 * TEXT_AT_SHIFTDATE_TMPL for shifted dates). A mode above 5 writes an
 * empty template. printerType matters only for the separators of style 5.
 * Always 0. */
short MakeTimeStrFnSW(const TextItemSt *item, TimeStrTemplate *out, int mode, int printerType);

/* SetDateEraFromItemFnV modes. */
#define ERA_FROM_ITEM_BASE  0  /* the base year */
#define ERA_FROM_ITEM_NAME  1  /* the era name */
#define ERA_FROM_ITEM_BOTH  2

/* Fills the era part of out from the item's date fields. */
void SetDateEraFromItemFnV(const TextItemSt *item, DateTimeEraSt *out, int mode);
