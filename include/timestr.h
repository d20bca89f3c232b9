/* Date and time records and the date template (TimeStrTemplate) shared by
 * the label designer, the printer server and both renderers.
 *
 * A template is a u16 total length in bytes (counting the word itself)
 * followed by its text: ESC (0x1B) and one code character insert a field
 * (TF_ codes below), a Shift-JIS lead byte and its trail byte are one
 * character, any other byte stands for itself. A length word below 3 is an
 * empty template. Little-endian, byte-packed. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#define TIMESTR_ESC          0x1B
#define TIMESTR_HEAD_SIZE    2     /* the length word */
/* The text of a template, directly after its length word. */
#define TIMESTR_TEXT(t)      ((uint8_t *)(t) + TIMESTR_HEAD_SIZE)
#define TIMESTR_TEXT_C(t)    ((const uint8_t *)(t) + TIMESTR_HEAD_SIZE)
/* One field expands to at most this many bytes, so an expansion needs at
 * most 5 x (text length) bytes plus the terminator. */
#define TIMESTR_FIELD_MAX    10
#define TIMESTR_OUT_SIZE(textLen) (5 * (size_t)(textLen) + 1)

/* Field codes: the character after ESC. */
#define TF_YEAR4             '0'   /* "%04d" */
#define TF_YEAR2_Z           '1'   /* last two digits, no leading zero */
#define TF_YEAR2             '2'
#define TF_ERA_YEAR_Z        '3'
#define TF_ERA_YEAR          '4'
#define TF_YEAR4_KANJI       '5'   /* digit by digit */
#define TF_YEAR2_KANJI       '6'   /* tens form */
#define TF_ERA_YEAR_KANJI    '7'   /* tens form, leading zero by the caller's flag */
#define TF_MONTH_Z           '8'
#define TF_MONTH             '9'
#define TF_YEAR2_KANJI0      0x40  /* tens form, leading zero as a kanji zero */
#define TF_MONTH_NAME        'A'
#define TF_MONTH_ABBR        'B'
#define TF_MONTH_CODE        'C'
#define TF_MONTH_KANJI       'D'
#define TF_DAY_Z             'E'
#define TF_DAY               'F'
#define TF_DAY_ORDINAL       'G'
#define TF_DAY_KANJI         'H'
#define TF_WEEKDAY_NAME      'J'
#define TF_WEEKDAY_ABBR      'K'
#define TF_WEEKDAY_KANJI     'L'
#define TF_HOUR_Z            'M'
#define TF_HOUR              'N'
#define TF_HOUR_KANJI        'O'
#define TF_MINUTE_Z          'P'
#define TF_MINUTE            'Q'
#define TF_MINUTE_KANJI      'R'
#define TF_SECOND_Z          'S'
#define TF_SECOND            'T'
#define TF_SECOND_KANJI      'U'
#define TF_AMPM_KANJI        'V'   /* 'V' to 'Z' switch the hour fields to 12 hours */
#define TF_AMPM_DOTTED       'W'
#define TF_AMPM_DOTTED_LOWER 'X'
#define TF_AMPM              'Y'
#define TF_AMPM_LOWER        'Z'
#define TF_ERA_NAME          '['
#define TF_HOUR_SPACE        '\\'  /* two digits, a leading zero as a blank */
#define TF_JULIAN            ']'   /* day of the year */
#define TF_JULIAN_KANJI      '^'   /* day of the year, hundreds form */

/* ShiftDateTimeFnV modes; every other value shifts by days. */
#define SHIFT_MONTHS         1
#define SHIFT_YEARS          2
#define SHIFT_HOURS          3
#define SHIFT_DAYS           0

#define DATETIME_YEAR_MAX    3999
#define ERA_NAME_SIZE        10
#define ERA_NAME_SHOWN       8

#pragma pack(push, 1)

typedef struct TimeStrTemplate {
    uint16_t wLength;              /* 0 total length, the text follows */
} TimeStrTemplate;

/* Eight fields; the labeller side keeps only the first seven. */
typedef struct DateTimeSt {
    uint16_t wDay;                 /*  0 1-31 */
    uint16_t wMonth;               /*  2 1-12 */
    uint16_t wYear;                /*  4 0-3999 */
    uint16_t wWeekday;             /*  6 0 Sunday to 6 Saturday */
    uint16_t wHour;                /*  8 0-23 */
    uint16_t wMinute;              /* 10 */
    uint16_t wSecond;              /* 12 */
    uint16_t wJulian;              /* 14 day of the year, 1-366 */
} DateTimeSt;

typedef struct DateTimeEraSt {
    DateTimeSt dt;                 /*  0 */
    uint16_t   wEraBase;           /* 16 the era year is year - base */
    char       szEra[ERA_NAME_SIZE]; /* 18 era name, zero-terminated */
} DateTimeEraSt;

#pragma pack(pop)

#ifdef __cplusplus
#define TS_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define TS_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
TS_STATIC_ASSERT(sizeof(TimeStrTemplate) == 2, "TimeStrTemplate head");
TS_STATIC_ASSERT(sizeof(DateTimeSt) == 16, "DateTimeSt size");
TS_STATIC_ASSERT(offsetof(DateTimeSt, wWeekday) == 6, "wWeekday");
TS_STATIC_ASSERT(offsetof(DateTimeSt, wHour) == 8, "wHour");
TS_STATIC_ASSERT(offsetof(DateTimeSt, wJulian) == 14, "wJulian");
TS_STATIC_ASSERT(sizeof(DateTimeEraSt) == 28, "DateTimeEraSt size");
TS_STATIC_ASSERT(offsetof(DateTimeEraSt, wEraBase) == 16, "wEraBase");
TS_STATIC_ASSERT(offsetof(DateTimeEraSt, szEra) == 18, "szEra");
