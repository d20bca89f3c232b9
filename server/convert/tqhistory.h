/* The printers' history file: the printers' own database form (a short
 * header for every printer type but 8 and 9, a long one for those two),
 * whose last three fields together hold a 10-byte tail: the printed
 * quantity (u16, high byte first) and the date and time of the job (year
 * of the century, month, day, hour, minute, second, one byte each).
 *
 * The routines here turn such a file into a PC history (DbsFile) whose last
 * two columns are the quantity and a readable time stamp, append a PC
 * history to the history database that its label format belongs to, and
 * serialise every history write of the server. */
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include "dbsfile.h"
#include "lockheld.h"

#define TQH_MAX_FIELDS   100
#define TQH_MAX_RECORDS  18000
#define TQH_TAIL_SIZE    10     /* quantity and time of a printer record */
#define TQH_QTY_LENGTH   8      /* PC quantity column */
#define TQH_STAMP_LENGTH 30     /* PC time-stamp column */

#pragma pack(push, 1)

/* Short header (32 bytes). The title and the counter values share bytes 8
 * to 18; a history carries its title there. */
typedef struct TqhShortHeaderSt {
    uint16_t wFieldCount;      /*  0 */
    uint16_t wRecordSize;      /*  2 sum of the field widths */
    uint16_t wRecordCount;     /*  4 */
    char     szTitle[24];      /*  6 */
    uint8_t  bFormatNameIndex; /* 30 */
    uint8_t  bEnd;             /* 31 0xFF */
} TqhShortHeaderSt;

/* Long header (36 bytes): a mark, then the short header. */
typedef struct TqhLongHeaderSt {
    uint16_t wMark;            /*  0 0xFFFF */
    uint8_t  bForm;            /*  2 1 */
    uint8_t  bReserved;        /*  3 0 */
    TqhShortHeaderSt h;        /*  4 */
} TqhLongHeaderSt;

typedef struct TqhShortFieldSt {
    uint8_t bType;             /*  0 printer field type */
    uint8_t bWidth;            /*  1 */
    uint8_t bNumber;           /*  2 */
    char    szName[21];        /*  3 */
} TqhShortFieldSt;

typedef struct TqhLongFieldSt {
    uint16_t wType;            /*  0 */
    uint16_t wWidth;           /*  2 */
    uint16_t wNumber;          /*  4 */
    char     szName[22];       /*  6 */
} TqhLongFieldSt;

#pragma pack(pop)

static_assert(sizeof(TqhShortHeaderSt) == 32, "TqhShortHeaderSt size");
static_assert(offsetof(TqhShortHeaderSt, szTitle) == 6, "short title");
static_assert(offsetof(TqhShortHeaderSt, bFormatNameIndex) == 30, "short format-name index");
static_assert(sizeof(TqhLongHeaderSt) == 36, "TqhLongHeaderSt size");
static_assert(offsetof(TqhLongHeaderSt, h.wFieldCount) == 4, "long field count");
static_assert(offsetof(TqhLongHeaderSt, h.szTitle) == 10, "long title");
static_assert(offsetof(TqhLongHeaderSt, h.bEnd) == 35, "long end byte");
static_assert(sizeof(TqhShortFieldSt) == 24, "TqhShortFieldSt size");
static_assert(offsetof(TqhShortFieldSt, szName) == 3, "short field name");
static_assert(sizeof(TqhLongFieldSt) == 28, "TqhLongFieldSt size");
static_assert(offsetof(TqhLongFieldSt, szName) == 6, "long field name");

/* For the first count columns: the PC column has the printer field's width
 * and a kind that agrees with its printer type. Null tables or a negative
 * count: false; count 0: true. */
BOOL HistoryColumnsMatchFnBL(const TqhShortFieldSt *printer, const DbsFieldSt *pc, int count);
BOOL HistoryColumnsMatchFnBL(const TqhLongFieldSt *printer, const DbsFieldSt *pc, int count);
/* Two short-form printer field tables agree in width, type and name
 * (without regard to case) over their first count records. */
BOOL CompareTqFieldTablesFnBL(const TqhShortFieldSt *a, const TqhShortFieldSt *b, int count);
/* Two DbsFile field tables agree in length, kind and name. */
BOOL CompareDbsFieldTablesFnBL(const DbsFieldSt *a, const DbsFieldSt *b, int count);
/* Makes the PC history at pcPath ready for the printer history's records:
 * kept when its columns fit, else moved to a unique name and started anew
 * with the header and field table only. 1 or 0. */
int PrepareHistoryDbsFnBL(const char *printerPath, const char *pcPath);

/* Merge of an uploaded PC history into the history database that lists its
 * key (see conversions.h for MergeUploadedHistory). 1 when a linked
 * database of the history lists the key; one that cannot be opened or read
 * lists none, and when no other lists the key it gets a line in the
 * thread's log. */
int FindKeyInLinkedDbs(const char *historyPath, const char *key, const struct SessionCtxSt *ctx);
/* Index of the first record whose format-name column holds key, or -1;
 * drive, when given, gets the drive of that value's prefix. */
int FindKeyRecord(const char *dbsPath, const char *key, int *drive);
/* Appends the records of source to the history target: all of them or,
 * when one cannot be read or written, none (the target stays as it was),
 * while the target is the file that was read (taking its turn, and made
 * again on a target another program replaced meanwhile). A failure for
 * another reason than the layout gets a line in the thread's log. 1 or 0. */
int AppendHistoryRecords(const char *source, const char *target);
/* Writes the merged history's staging file (WriteWhole); a test puts its
 * own here to make a write fail part-way. */
extern bool (*g_pfnHistoryStagingWrite)(HANDLE h, const void *buf, DWORD n);
/* Opens the staging file GetTempFileNameA made, for writing (the tests
 * replace it to make the open fail). */
extern HANDLE (*g_pfnHistoryStagingOpen)(const char *path);

/* One lock for every history write and its text export, across all
 * sessions. Re-entrant on one thread. */
void EnterHistoryLock(void);
void LeaveHistoryLock(void);
/* The history lock held for a scope. */
using HistoryLockHeld = LockHeld<EnterHistoryLock, LeaveHistoryLock>;
/* True while the thread holds the history lock or waits for it. */
BOOL IsHistoryLockHeldBy(DWORD threadId);
