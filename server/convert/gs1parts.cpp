/* Reading the parts of GS1 values that designer barcode bodies hold. */
#include "convert/migrate9.h"
#include <string.h>

int FindGs1AiFnI(DWORD ai)
{
    // Every AI from 3100 to 3939 shares the record of its group of ten, so the last digit is
    // dropped; for example, 3103 becomes 3100.
    if (ai >= 3100 && ai <= 3939) ai -= ai % 10;
    for (int i = 0; i < GS1AI_RECORDS; i++)
        if (g_Gs1AiTable[i].dwAi == ai) return i;
    return -1;
}

int GetGs1PartLengthFnI(BYTE flag, BYTE length)
{
    // The compression type in the flag decides the data length: type 0 uses the length byte, types
    // 1 to 3 take 20 bytes, type 4 takes 2, and any other type takes none.
    switch (GS1_PART_COMP_TYPE(flag)) {
    case 0: return length;
    case 1: case 2: case 3: return 20;
    case 4: return 2;
    default: return 0;
    }
}

/* A part is its AI as decimal text with a NUL, then per component of the
 * AI's record a flag byte, a length byte and the component's data. */
void ParseGs1PartFnV(const BYTE *part, DWORD room, Gs1PartSt *out)
{
    memset(out, 0, sizeof *out);
    // Any early return leaves iAiIndex at -1 and nComponents at 0, although dwAi may already be
    // set.
    out->iAiIndex = -1;
    if (!part || room == 0) return;
    const BYTE *nul = (const BYTE *)memchr(part, 0, room);
    DWORD textLen = nul ? (DWORD)(nul - part) : 0;
    // If no NUL is found, textLen is 0, so the part is refused just as it is for more than four
    // digits.
    if (textLen == 0 || textLen > 4) return;
    DWORD ai = 0;
    for (DWORD i = 0; i < textLen; i++) {
        if (part[i] < '0' || part[i] > '9') return;
        ai = ai * 10 + (part[i] - '0');
    }
    out->dwAi = ai;
    int index = FindGs1AiFnI(ai);
    if (index < 0) return;
    int count = (int)g_Gs1AiTable[index].dwComponents;
    if (count < 1 || count > GS1AI_MAX_COMPONENTS) return;
    DWORD pos = textLen + 1;
    for (int k = 0; k < count; k++) {
        // Each step checks before it advances, so pos never exceeds room and room - pos cannot
        // wrap. For example, with room 10 and "10": pos becomes 3, a type-0 flag with length 4
        // puts the data at 5, and dwPartLength ends at 9.
        if (room - pos < 2) return;
        BYTE flag = part[pos], length = part[pos + 1];
        pos += 2;
        DWORD dataLength = (DWORD)GetGs1PartLengthFnI(flag, length);
        if (room - pos < dataLength) return;
        out->bFlag[k] = flag;
        out->bLength[k] = length;
        out->dwDataAt[k] = pos;
        out->dwDataLength[k] = dataLength;
        pos += dataLength;
    }
    out->iAiIndex = index;
    out->nComponents = count;
    out->dwPartLength = pos;
}

int CopyGs1PartDataFnI(const BYTE *part, const Gs1PartSt *parsed, int k, BYTE *dst, DWORD dstRoom)
{
    // Returns -1 for an unparsed part, a k outside the parsed components, or a destination too
    // small for the data.
    if (!part || !parsed || !dst || parsed->iAiIndex < 0 || k < 0 || k >= parsed->nComponents) return -1;
    DWORD n = parsed->dwDataLength[k];
    if (n > dstRoom) return -1;
    memcpy(dst, part + parsed->dwDataAt[k], n);
    return (int)n;
}
