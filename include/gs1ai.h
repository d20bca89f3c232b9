/* The table of GS1 Application Identifiers that the server's format
 * migration reads: per AI its title, its data components and their lengths
 * and character types, the longest element string and its flags. Titles
 * and labels are Shift-JIS. */
#pragma once
#include <stdint.h>
#include "recordcheck.h"

#define GS1AI_RECORDS        126
#define GS1AI_RECORD_SIZE    540
#define GS1AI_MAX_COMPONENTS 3

/* Gs1AiTableSt.wFlags */
#define GS1AI_F_CHECK_DIGIT  0x01  /* a check digit is computed and appended */
#define GS1AI_F_VARIABLE     0x10  /* variable length: a separator follows */

/* Gs1AiComponentSt.wCharType */
#define GS1AI_T_DIGITS_FIXED 1
#define GS1AI_T_DIGITS_VAR   2
#define GS1AI_T_ALNUM_VAR    10

#pragma pack(push, 1)

typedef struct Gs1AiComponentSt {
    char     szLabel[128];        /*   0 input label */
    uint16_t wChars;              /* 128 number of characters (the most) */
    uint16_t wCharType;           /* 130 GS1AI_T_ */
} Gs1AiComponentSt;

typedef struct Gs1AiTableSt {
    uint32_t dwAi;                /*   0 AI; n = 0 for those with a decimal digit */
    char     szTitle[128];        /*   4 ends in the AI in parentheses */
    uint32_t dwComponents;        /* 132 1 to 3 */
    uint16_t wMaxLength;          /* 136 AI and data together, characters */
    uint16_t wReserved138;        /* 138 0 */
    uint16_t wFlags;              /* 140 GS1AI_F_ */
    uint16_t wReserved142;        /* 142 0 */
    Gs1AiComponentSt comp[GS1AI_MAX_COMPONENTS]; /* 144 unused slots zero */
} Gs1AiTableSt;

#pragma pack(pop)

RECORD_SIZE(Gs1AiComponentSt, 132);
RECORD_OFFSET(Gs1AiComponentSt, wChars, 128);
RECORD_OFFSET(Gs1AiComponentSt, wCharType, 130);
RECORD_SIZE(Gs1AiTableSt, GS1AI_RECORD_SIZE);
RECORD_OFFSET(Gs1AiTableSt, szTitle, 4);
RECORD_OFFSET(Gs1AiTableSt, dwComponents, 132);
RECORD_OFFSET(Gs1AiTableSt, wMaxLength, 136);
RECORD_OFFSET(Gs1AiTableSt, wFlags, 140);
RECORD_OFFSET(Gs1AiTableSt, comp, 144);
RECORD_OFFSET(Gs1AiTableSt, comp[1], 276);
RECORD_OFFSET(Gs1AiTableSt, comp[2], 408);

extern const Gs1AiTableSt g_Gs1AiTable[GS1AI_RECORDS];
