/* Migration of designer formats made for other printer types to version
 * '4' formats for printer type 9, and the GS1 value parsing it uses. */
#pragma once
#include <windows.h>
#include "fmtfile.h"
#include "gs1ai.h"
#include "itembody.h"

/* Rewrites the format at source as a type-9 version '4' format at target
 * (source and target may be one file). 0, or -1 (0xFFFF) with the last
 * error: the reader's, 20075 when the result would exceed 500 items or
 * 0x20000 data bytes, 20079 for an item body outside the data area, 20078
 * when the target cannot be written. A type-9 source writes nothing. */
short MigrateFmtToType9FnSW(const char *source, const char *target);

/* Moves the printer settings of version '3' headers (bytes 964 to 989) into
 * the version '4' settings block (703 to 855). */
void MigrateHeaderSettingsFnV(FmtHeaderSt *hdr);
/* Converts the items (table of FMT_SERVER_MAX_ITEMS entries, data area of
 * FMT_MAX_DATA_SIZE bytes) in place for the target printer type. A result
 * that does not fit, or a body outside the data area, leaves them as they
 * were with the last error set (20075, 20079). */
void MigrateItemsFnV(FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data, WORD targetType);

/* Width and height percentages multiplied, rounded half up. */
void ScaleTextMagnificationFnV(TextItemSt *text, double xFactor, double yFactor);
/* The printer option bit and the printer type byte of a text-like item. */
void MarkTextOptionsFnV(TextItemSt *text, BOOL kanji, WORD printerType);
/* Number of item references (1-based item numbers, u16 each) an item
 * holds; *refs points at the first. 0 when it holds none. */
WORD GetItemRefsFnUW(int index, WORD **refs, const FmtHeaderSt *hdr, FmtItemSt *items, BYTE *data);
/* Offset of an item's value in its body, 0 for kinds without one. */
DWORD GetItemValuePosFnUL(int index, const FmtItemSt *items);

/* One part of a GS1 value as the designer stores it: the AI's record, and
 * per component its flag byte (bits 4-6 the component type), its length
 * byte and where its data lies within the part. */
typedef struct Gs1PartSt {
    int   iAiIndex;                     /* record in g_Gs1AiTable, -1 unknown */
    DWORD dwAi;
    int   nComponents;
    BYTE  bFlag[GS1AI_MAX_COMPONENTS];
    BYTE  bLength[GS1AI_MAX_COMPONENTS];
    DWORD dwDataAt[GS1AI_MAX_COMPONENTS];
    DWORD dwDataLength[GS1AI_MAX_COMPONENTS];
    DWORD dwPartLength;                 /* bytes of the whole part, 0 when it does not parse */
} Gs1PartSt;

#define GS1_PART_COMP_TYPE(flag) (((flag) >> 4) & 7)

/* Record index of an AI, -1 when the table has none. 3100 to 3939 are
 * taken down to their multiple of 10. */
int FindGs1AiFnI(DWORD ai);
/* Reads the part at part (room bytes available). The AI of an unknown or
 * unreadable part gives iAiIndex -1 and dwPartLength 0. */
void ParseGs1PartFnV(const BYTE *part, DWORD room, Gs1PartSt *out);
/* Data bytes of a component: its stored length for type 0, 20 for types 1
 * to 3, 2 for type 4, none for others. */
int GetGs1PartLengthFnI(BYTE flag, BYTE length);
/* Copies component k's data into dst (dstRoom bytes); bytes copied or -1. */
int CopyGs1PartDataFnI(const BYTE *part, const Gs1PartSt *parsed, int k, BYTE *dst, DWORD dstRoom);
