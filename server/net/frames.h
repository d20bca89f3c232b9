/* Frames of the printer protocol, version 1 and version 2: building,
 * checking, the words and the printer kind codes. Pure byte work. */
#pragma once
#include <windows.h>
#include <stddef.h>

#define TQ_STX 0x02
#define TQ_ETX 0x03

/* Version 1: STX, word[2], machine[3], n, data[n], ETX, BCC. */
#define V1_SEGMENT_MAX     247
#define V1_FRAME_OVERHEAD  9
#define V1_HEADER_SIZE     7     /* up to and including the length byte */
#define V1_OFF_WORD        1
#define V1_OFF_MACHINE     3
#define V1_OFF_LENGTH      6
#define V1_OFF_DATA        7

/* Version 2: STX, packet type, L (u16 LE), payload[L], ETX, BCC. */
#define V2_SEGMENT_MAX     1016
#define V2_FRAME_OVERHEAD  6
#define V2_HEADER_SIZE     4
#define V2_OFF_TYPE        1
#define V2_OFF_LENGTH      2
#define V2_OFF_PAYLOAD     4
#define V2_TYPE_REQUEST    '0'
#define V2_TYPE_WORD       '1'
#define V2_TYPE_DATA       '2'
#define V2_DATA_PAYLOAD_MAX (V2_SEGMENT_MAX + 2)

/* The largest frame a session takes in; longer frames are length errors. */
#define TQS_FRAME_MAX      1056

/* Result of CheckV2Frame. */
#define V2_CHECK_SOUND     0
#define V2_CHECK_BCC       1
#define V2_CHECK_LENGTH    2

/* Request payload (packet type '0') sent by a printer. */
#define V2REQ_VERSION      0     /* "02" */
#define V2REQ_KIND         2     /* printer kind character */
#define V2REQ_TQNO         7     /* two decimal digits, slot + 1 */
#define V2REQ_LETTER       33    /* 'D', 'L', 'U', or "STAT" at 33-36 */
#define V2REQ_LIST_KIND    34    /* three characters of a list request */
#define V2REQ_NAME         37    /* name, list name or status character */
#define V2REQ_MIN          37

/* Request payload sent by the server to a printer (push). */
#define V2PUSH_WORD        33
#define V2PUSH_NAME        37
#define V2PUSH_NAME_SIZE   256
#define V2PUSH_PAYLOAD     295

/* Fixed reply payloads of the server. */
#define DOWNLOAD_REPLY_SIZE 262   /* name[256], u32 size, u16 segments */
#define DOWNLOAD_REPLY_NAME 256
#define LIST_REPLY_SIZE     32    /* "LIST", zeros, u32 length at 26, u16 segments at 30 */

/* A word as the 16-bit value of its two letters, first letter in the low
 * byte ("DF" is 0x4644), the form the logs print. */
#define TQS_WORD(a, b) ((WORD)((BYTE)(a) | ((WORD)(BYTE)(b) << 8)))
#define TQS_WORD_OF(p) TQS_WORD((p)[0], (p)[1])

#define TQS_WORD_CP TQS_WORD('C', 'P')
#define TQS_WORD_DA TQS_WORD('D', 'A')
#define TQS_WORD_DD TQS_WORD('D', 'D')
#define TQS_WORD_DF TQS_WORD('D', 'F')
#define TQS_WORD_DP TQS_WORD('D', 'P')
#define TQS_WORD_DS TQS_WORD('D', 'S')
#define TQS_WORD_LA TQS_WORD('L', 'A')
#define TQS_WORD_LD TQS_WORD('L', 'D')
#define TQS_WORD_LF TQS_WORD('L', 'F')
#define TQS_WORD_LP TQS_WORD('L', 'P')
#define TQS_WORD_LS TQS_WORD('L', 'S')
#define TQS_WORD_UB TQS_WORD('U', 'B')
#define TQS_WORD_UD TQS_WORD('U', 'D')
#define TQS_WORD_UF TQS_WORD('U', 'F')
#define TQS_WORD_UH TQS_WORD('U', 'H')
#define TQS_WORD_UL TQS_WORD('U', 'L')
#define TQS_WORD_UP TQS_WORD('U', 'P')
#define TQS_WORD_D2 TQS_WORD('D', '2')
#define TQS_WORD_L2 TQS_WORD('L', '2')
#define TQS_WORD_U2 TQS_WORD('U', '2')
#define TQS_WORD_ST TQS_WORD('S', 'T')
#define TQS_WORD_OK TQS_WORD('O', 'K')
#define TQS_WORD_ED TQS_WORD('E', 'D')
#define TQS_WORD_NG TQS_WORD('N', 'G')
#define TQS_WORD_EX TQS_WORD('E', 'X')
#define TQS_WORD_PP TQS_WORD('P', 'P')

/* What a word asks for. */
enum TqsWordClass {
    TQS_CLASS_NONE = 0,     /* not a word of the protocol */
    TQS_CLASS_DOWNLOAD,     /* DA DD DF DP DS D2 */
    TQS_CLASS_LIST,         /* LA LD LF LP LS L2 */
    TQS_CLASS_UPLOAD,       /* UB UD UF UH UL UP U2 */
    TQS_CLASS_CONTROL,      /* CP OK ED NG EX PP ST */
};

struct TqsWordSt {
    WORD  wWord;
    BYTE  byVersion;        /* 1, 2, or 3 for both */
    BYTE  byClass;          /* TqsWordClass */
};

/* The word's entry in the word table, or NULL for an unknown word. */
const TqsWordSt *TqsFindWord(WORD word);
/* TqsWordClass of a word. */
int TqsWordClassOf(WORD word);

/* Printer types (PRT_TYPE_ values) that the kind codes give. */
#define TQS_PRT_UNKNOWN_V1  51
#define TQS_PRT_UNKNOWN_V2  255
#define TQS_PRT_FAMILY_A    0x81
#define TQS_PRT_FAMILY_M    0x82

/* Frame building. */
size_t BuildV1Frame(BYTE *out, const char *word, const char *machine, UINT n, const void *data);
size_t BuildV2WordFrame(BYTE *out, const char *word, const void *data, UINT n);
size_t BuildV2DataFrame(BYTE *out, WORD counter, const void *data, UINT n);
size_t BuildV2RequestFrame(BYTE *out, UINT n);

/* Frame checking. */
BYTE XorSum(const void *bytes, size_t count);
int CheckV2Frame(const BYTE *frame, size_t received);
/* A V1 frame is sound when it is n + 9 bytes long and the XOR of bytes 1 to
 * 8 + n, its BCC included, is 0. */
BOOL CheckV1Frame(const BYTE *frame, size_t received);
/* Length of the frame that starts at buf, from its header: > 0 the whole
 * frame length, 0 when the header is not complete yet, -1 when buf does not
 * start with STX. */
long ExpectedFrameLength(const BYTE *buf, size_t have, int version2);

/* Printer kind codes. V1PrinterType takes the three machine characters;
 * V2PrinterType the request's kind character (two characters are logged). */
WORD V1PrinterType(const char *machine);
WORD V2PrinterType(const char *kind);

/* Reply payloads (packet type '1', word "OK"). */
WORD SegmentCount(DWORD bytes);
size_t BuildDownloadReply(BYTE *payload, const char *name, size_t nameLength, DWORD fileSize);
size_t BuildListReply(BYTE *payload, DWORD listLength);

