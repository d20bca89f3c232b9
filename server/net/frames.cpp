/* Frames of the printer protocol. */
#include "net/frames.h"
#include "threadlog.h"
#include <string.h>

// Each entry gives a word's version (1, 2, or 3 for both) and class. Lookups scan the table in
// order and stop at the first entry whose 16-bit value matches.
static const TqsWordSt kWords[] = {
    {TQS_WORD_CP, 1, TQS_CLASS_CONTROL},  {TQS_WORD_DA, 1, TQS_CLASS_DOWNLOAD},
    {TQS_WORD_DD, 1, TQS_CLASS_DOWNLOAD}, {TQS_WORD_DF, 1, TQS_CLASS_DOWNLOAD},
    {TQS_WORD_DP, 1, TQS_CLASS_DOWNLOAD}, {TQS_WORD_DS, 1, TQS_CLASS_DOWNLOAD},
    {TQS_WORD_LA, 1, TQS_CLASS_LIST},     {TQS_WORD_LD, 1, TQS_CLASS_LIST},
    {TQS_WORD_LF, 1, TQS_CLASS_LIST},     {TQS_WORD_LP, 1, TQS_CLASS_LIST},
    {TQS_WORD_LS, 1, TQS_CLASS_LIST},     {TQS_WORD_UB, 1, TQS_CLASS_UPLOAD},
    {TQS_WORD_UD, 1, TQS_CLASS_UPLOAD},   {TQS_WORD_UF, 1, TQS_CLASS_UPLOAD},
    {TQS_WORD_UH, 1, TQS_CLASS_UPLOAD},   {TQS_WORD_UL, 1, TQS_CLASS_UPLOAD},
    {TQS_WORD_UP, 1, TQS_CLASS_UPLOAD},   {TQS_WORD_D2, 2, TQS_CLASS_DOWNLOAD},
    {TQS_WORD_L2, 2, TQS_CLASS_LIST},     {TQS_WORD_U2, 2, TQS_CLASS_UPLOAD},
    {TQS_WORD_ST, 2, TQS_CLASS_CONTROL},  {TQS_WORD_OK, 3, TQS_CLASS_CONTROL},
    {TQS_WORD_ED, 3, TQS_CLASS_CONTROL},  {TQS_WORD_NG, 3, TQS_CLASS_CONTROL},
    {TQS_WORD_EX, 3, TQS_CLASS_CONTROL},  {TQS_WORD_PP, 1, TQS_CLASS_CONTROL},
};

const TqsWordSt *TqsFindWord(WORD word)
{
    // A linear scan. The returned pointer points into the static table, so it stays valid for the
    // life of the program.
    for (const TqsWordSt &w : kWords)
        if (w.wWord == word) return &w;
    return NULL;
}

int TqsWordClassOf(WORD word)
{
    const TqsWordSt *w = TqsFindWord(word);
    // An unknown word falls to TQS_CLASS_NONE, which is 0.
    return w ? (int)w->byClass : (int)TQS_CLASS_NONE;
}

/* ---- building ---- */

BYTE XorSum(const void *bytes, size_t count)
{
    const BYTE *p = (const BYTE *)bytes;
    BYTE x = 0;
    // A count of 0 gives 0.
    for (size_t i = 0; i < count; i++) x ^= p[i];
    return x;
}

size_t BuildV1Frame(BYTE *out, const char *word, const char *machine, UINT n, const void *data)
{
    // The length is one byte, and 247 data bytes plus the 9 bytes of framing make 256. The out
    // buffer must hold n + 9 bytes. A null word or machine leaves those bytes of out as they were.
    if (!out || n > V1_SEGMENT_MAX) return 0;
    out[0] = TQ_STX;
    if (word) memcpy(out + V1_OFF_WORD, word, 2);
    if (machine) memcpy(out + V1_OFF_MACHINE, machine, 3);
    out[V1_OFF_LENGTH] = (BYTE)n;
    // memmove lets the data already lie inside out. Data that is null while n is above 0 becomes n
    // zero bytes.
    if (n && data) memmove(out + V1_OFF_DATA, data, n);
    else if (n) memset(out + V1_OFF_DATA, 0, n);
    out[V1_OFF_DATA + n] = TQ_ETX;
    // The BCC is the XOR of every byte from the word through the ETX, with STX left out. For n = 0
    // that is offsets 1 to 7, and the BCC sits at 8.
    out[V1_OFF_DATA + n + 1] = XorSum(out + 1, V1_OFF_DATA + n);
    return n + V1_FRAME_OVERHEAD;
}

/* Wraps the L payload bytes already at out + 4 into a V2 frame. */
static size_t CloseV2Frame(BYTE *out, BYTE type, UINT payload)
{
    out[0] = TQ_STX;
    out[V2_OFF_TYPE] = type;
    // L is stored low byte first: a payload of 260 (0x0104) is stored as 04 01.
    out[V2_OFF_LENGTH] = (BYTE)(payload & 0xFF);
    out[V2_OFF_LENGTH + 1] = (BYTE)(payload >> 8);
    out[V2_OFF_PAYLOAD + payload] = TQ_ETX;
    // The XOR covers the type, both length bytes, the payload and the ETX, so the frame is L + 6
    // bytes long.
    out[V2_OFF_PAYLOAD + payload + 1] = XorSum(out + 1, V2_OFF_PAYLOAD + payload);
    return payload + V2_FRAME_OVERHEAD;
}

size_t BuildV2WordFrame(BYTE *out, const char *word, const void *data, UINT n)
{
    // L is n + 2 and must fit in 16 bits, so the largest n is 65533, which gives L 65535. The
    // buffer must hold n + 8 bytes.
    if (!out || n > 0xFFFF - 2) return 0;
    // The data is moved before the two word bytes are written, so a source that overlaps them is
    // read before they change.
    if (n && data) memmove(out + V2_OFF_PAYLOAD + 2, data, n);
    else if (n) memset(out + V2_OFF_PAYLOAD + 2, 0, n);
    if (word) memcpy(out + V2_OFF_PAYLOAD, word, 2);
    return CloseV2Frame(out, V2_TYPE_WORD, n + 2);
}

size_t BuildV2DataFrame(BYTE *out, WORD counter, const void *data, UINT n)
{
    if (!out || n > 0xFFFF - 2) return 0;
    if (n && data) memmove(out + V2_OFF_PAYLOAD + 2, data, n);
    else if (n) memset(out + V2_OFF_PAYLOAD + 2, 0, n);
    // The counter takes the first two payload bytes, low byte first.
    out[V2_OFF_PAYLOAD] = (BYTE)(counter & 0xFF);
    out[V2_OFF_PAYLOAD + 1] = (BYTE)(counter >> 8);
    return CloseV2Frame(out, V2_TYPE_DATA, n + 2);
}

size_t BuildV2RequestFrame(BYTE *out, UINT n)
{
    if (!out || n > 0xFFFF - 2) return 0;
    // The payload must already be at out + 4, and n is its length less 2. The push request passes
    // 293, which gives L 295.
    return CloseV2Frame(out, V2_TYPE_REQUEST, n + 2);
}

/* ---- checking ---- */

int CheckV2Frame(const BYTE *frame, size_t received)
{
    if (!frame || received < V2_FRAME_OVERHEAD) return V2_CHECK_LENGTH;
    size_t l = frame[V2_OFF_LENGTH] | ((size_t)frame[V2_OFF_LENGTH + 1] << 8);
    // Any byte more or fewer than L + 6 counts as a length error.
    if (received != l + V2_FRAME_OVERHEAD) return V2_CHECK_LENGTH;
    // Because the BCC is the XOR of the bytes before it, the XOR of offsets 1 through the BCC is 0
    // only when it matches.
    return XorSum(frame + 1, l + V2_FRAME_OVERHEAD - 1) ? V2_CHECK_BCC : V2_CHECK_SOUND;
}

BOOL CheckV1Frame(const BYTE *frame, size_t received)
{
    if (!frame || received < V1_FRAME_OVERHEAD) return FALSE;
    size_t n = frame[V1_OFF_LENGTH];
    if (received != n + V1_FRAME_OVERHEAD) return FALSE;
    return XorSum(frame + 1, n + V1_FRAME_OVERHEAD - 1) == 0;
}

long ExpectedFrameLength(const BYTE *buf, size_t have, int version2)
{
    if (!buf || have == 0) return 0;
    if (buf[0] != TQ_STX) return -1;
    if (version2) {
        // Four bytes are needed before the length is known. For example, 02 '1' 04 01 announces
        // 260 + 6 = 266 bytes.
        if (have < V2_HEADER_SIZE) return 0;
        return (long)(buf[V2_OFF_LENGTH] | ((unsigned)buf[V2_OFF_LENGTH + 1] << 8)) +
               V2_FRAME_OVERHEAD;
    }
    if (have < V1_HEADER_SIZE) return 0;
    // A length byte of 10 announces 19 bytes.
    return (long)buf[V1_OFF_LENGTH] + V1_FRAME_OVERHEAD;
}

/* ---- printer kinds ---- */

WORD V1PrinterType(const char *machine)
{
    // Only the first of the three machine characters is looked at. '0' gives 1 and '1' gives 0;
    // '5' is not in the table and counts as unknown.
    static const struct { char code; WORD type; } kKinds[] = {
        {'0', 1}, {'1', 0}, {'2', 2}, {'3', 3}, {'4', 4},
        {'6', 5}, {'A', 6}, {'B', 7}, {'C', 8}, {'D', 9},
    };
    if (machine) {
        for (auto &k : kKinds)
            if (k.code == machine[0]) return k.type;
    }
    // A null or unmatched code is logged with up to three characters and gives 51.
    TqsLog("Unknown MacNo(%.3s)\r\n", machine ? machine : "");
    return TQS_PRT_UNKNOWN_V1;
}

WORD V2PrinterType(const char *kind)
{
    // A null kind switches on 0 and falls to unknown. The letters A and M are taken in either
    // case.
    switch (kind ? *kind : 0) {
    case '0': return 4;
    case '1': return 3;
    case 'A': case 'a': return TQS_PRT_FAMILY_A;
    case 'M': case 'm': return TQS_PRT_FAMILY_M;
    }
    TqsLog("Unknown MacNo(%.2s)\r\n", kind ? kind : "");
    return TQS_PRT_UNKNOWN_V2;
}

/* ---- reply payloads ---- */

WORD SegmentCount(DWORD bytes)
{
    // This is a ceiling division done in 64 bits, so sizes near 4 GiB do not wrap. For example, 0
    // gives 0, 1016 gives 1 and 1017 gives 2.
    return (WORD)(((unsigned long long)bytes + V2_SEGMENT_MAX - 1) / V2_SEGMENT_MAX);
}

static void PutU32(BYTE *p, DWORD v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
}

size_t BuildDownloadReply(BYTE *payload, const char *name, size_t nameLength, DWORD fileSize)
{
    if (!payload) return 0;
    // The payload buffer must hold 262 bytes. The zeroing pads a short name; a name of 256 bytes
    // or more fills the field with no terminator.
    memset(payload, 0, DOWNLOAD_REPLY_SIZE);
    if (name) {
        if (nameLength > DOWNLOAD_REPLY_NAME) nameLength = DOWNLOAD_REPLY_NAME;
        memcpy(payload, name, nameLength);
    }
    // The size goes at offsets 256 to 259 and the segment count at 260 to 261, both low byte
    // first. For example, 3000 bytes gives 3 segments.
    PutU32(payload + 256, fileSize);
    WORD segments = SegmentCount(fileSize);
    payload[260] = (BYTE)segments;
    payload[261] = (BYTE)(segments >> 8);
    return DOWNLOAD_REPLY_SIZE;
}

size_t BuildListReply(BYTE *payload, DWORD listLength)
{
    if (!payload) return 0;
    memset(payload, 0, LIST_REPLY_SIZE);
    // Offsets 4 to 25 stay zero, the length goes at 26 and the segment count at 30.
    memcpy(payload, "LIST", 4);
    PutU32(payload + 26, listLength);
    WORD segments = SegmentCount(listLength);
    payload[30] = (BYTE)segments;
    payload[31] = (BYTE)(segments >> 8);
    return LIST_REPLY_SIZE;
}
