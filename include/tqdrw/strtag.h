/* Tagged strings: a caret and one upper-case letter in the text of a text
 * item switch a character attribute on or off. The parser strips the tags
 * and keeps one attribute word per byte of the remaining text in a
 * StrInfoSt, which the device-font measuring and drawing code reads. */
#pragma once
#include "api.h"
#include <stddef.h>

/* Attribute words, one per byte of the stripped text (both bytes of a
 * double-byte character carry the same word). */
#define STRTAG_BOLD         0x0001  /* ^B */
#define STRTAG_ITALIC       0x0002  /* ^I */
#define STRTAG_UNDERLINE    0x0004  /* ^U, pinned on by item flag 0x1000 */
#define STRTAG_H            0x0008  /* ^H half-size character */
#define STRTAG_F            0x0010  /* ^F half-size character */
#define STRTAG_RETURN       0x0020  /* ^R line-break mark on the next byte */
#define STRTAG_M            0x0040  /* ^M, pinned on by item flag 0x80000 */
#define STRTAG_D            0x0080  /* ^D */
#define STRTAG_K            0x0100  /* ^K frame, pinned on by item flag 0x40000 */
#define STRTAG_X            0x0200  /* ^X reversed cell, pinned on by item flag 0x20 */
#define STRTAG_S            0x0400  /* ^S */
#define STRTAG_BREAKS       0xF000  /* further line breaks of a repeated ^R */
#define STRTAG_BREAK_STEP   0x1000
#define STRTAG_ONE_BYTE     (STRTAG_RETURN | STRTAG_BREAKS) /* marks that last one byte */

#define STRINFO_MAX_WORDS   1000

#pragma pack(push, 1)
typedef struct StrInfoSt {
    uint32_t dwHasTags;                  /*  0 1: the words below are valid */
    uint32_t dwReserved4;                /*  4 always 0 */
    uint32_t dwIndex;                    /*  8 byte being measured or drawn */
    uint32_t dwReserved12;               /* 12 */
    uint16_t awTags[STRINFO_MAX_WORDS];  /* 16 STRTAG_ word per stripped byte */
} StrInfoSt;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(StrInfoSt) == 2016, "StrInfoSt size");
static_assert(offsetof(StrInfoSt, dwIndex) == 8, "dwIndex");
static_assert(offsetof(StrInfoSt, awTags) == 16, "awTags");
#else
_Static_assert(sizeof(StrInfoSt) == 2016, "StrInfoSt size");
_Static_assert(offsetof(StrInfoSt, awTags) == 16, "awTags");
#endif

/* Printed length in bytes of the first len bytes of a tagged text (len < 0:
 * the whole text): tags count 0, a doubled caret 1. */
TQDRW_API WORD WINAPI GetTagStringLengthFnUW(const char *text, short len);
/* Copies count attribute words (at most STRINFO_MAX_WORDS) into the
 * library's own StrInfoSt. */
TQDRW_API void WINAPI SetStrTagFlagFnV(const WORD *words, WORD count);
