// Function items and check characters.
#include "engine.h"
#include "funcitem.h"
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "barcore.h"
#include "engineres.h"
#include "itembody.h"
#include "tqlib.h"
#include "valuefmt.h"
#include "valuegen.h"

// Fills g_Engine's machine number and name from the settings file named by ZOLGetIniFileName. A
// missing entry gives the default text, and an entry longer than its buffer is cut to fit with the
// terminator kept. Codes 13 and 14 of TextFunctionFnV copy these two texts into an item.
void ReadMachineNamesFnV()
{
    GetPrivateProfileStringA(MACHINE_SECTION, MACHINE_NUMBER_KEY, MACHINE_NUMBER_DEFAULT, g_Engine.MachineNumber,
                             sizeof g_Engine.MachineNumber, ZOLGetIniFileName());
    GetPrivateProfileStringA(MACHINE_SECTION, MACHINE_NAME_KEY, MACHINE_NAME_DEFAULT, g_Engine.MachineName,
                             sizeof g_Engine.MachineName, ZOLGetIniFileName());
}

/* ---- check characters ---- */

static int DigitValueFnI(uint8_t c)
{
    // Only '0' to '9' have values; any other byte gives -1, which makes every digit method refuse
    // the whole text.
    return (c >= '0' && c <= '9') ? c - '0' : -1;
}

// Code 39 values with the start and stop character '*' as 43.
static int Mod43ValueFnI(uint8_t c)
{
    return c == '*' ? barcore::CODE39_START_STOP : barcore::Code39Value(c);
}

// The NW-7 value of a byte from barcore, used only by the modulus-16 method; a negative value
// refuses the text.
static int Nw7ValueFnI(uint8_t c)
{
    return barcore::Nw7Value(c);
}

// The first character from space (0x20) upward whose Code 39 value is
// value.
static char Code39CharFnC(int value)
{
    // Scans the printable bytes 0x20 to 0x7E in order, so where two characters share a value the
    // lower byte wins. A return of 0 leaves the check text empty.
    for (int c = 0x20; c < 0x7F; c++)
        if (barcore::Code39Value((uint8_t)c) == value)
            return (char)c;
    return 0;
}

BOOL MakeCheckCharFnBL(int method, const char *text, size_t n, char *out)
{
    // Both bytes are cleared first, so every FALSE return, and every method that writes no
    // character, leaves an empty, terminated text.
    out[0] = out[1] = '\0';
    if (!text)
        return FALSE;
    char work[CHECK_WORK_SIZE];
    size_t m = strnlen(text, n);
    // A text of CHECK_WORK_SIZE bytes or more is refused, because work needs room for the
    // terminator and values holds one byte per character.
    if (m >= sizeof work)
        return FALSE;
    // A terminated copy is made because text may run the full n bytes without a zero byte, and
    // qvmod reads a terminated string.
    memcpy(work, text, m);
    work[m] = '\0';
    // NW-7 values serve modulus 16 and Code 39 values serve modulus 43. The other methods get
    // digit values, but modulus 7 and 9 never use the map: they pass the whole text to qvmod.
    int (*valueOf)(uint8_t) = method == CHECK_MOD16 ? Nw7ValueFnI : method == CHECK_MOD43 ? Mod43ValueFnI : DigitValueFnI;
    uint8_t values[CHECK_WORK_SIZE];
    uint32_t sum = 0;
    // Only methods 0 to 4 work on per-character values. One character outside the method's set
    // fails the call before any check is made. The sum is used by moduli 16 and 43.
    if (method >= CHECK_MOD10_DOUBLED && method <= CHECK_MOD43) {
        for (size_t k = 0; k < m; k++) {
            int v = valueOf((uint8_t)work[k]);
            if (v < 0)
                return FALSE;
            values[k] = (uint8_t)v;
            sum += (uint32_t)v;
        }
    }
    switch (method) {
    case CHECK_MOD10_DOUBLED:
        out[0] = (char)('0' + barcore::CheckLuhn((unsigned)m, values));
        return TRUE;
    case CHECK_MOD10_W3:
        out[0] = (char)('0' + barcore::CheckMod10W31((unsigned)m, values));
        return TRUE;
    case CHECK_MOD11: {
        // Weights 2 to 7 and again, from the leftmost character.
        uint32_t s = 0;
        // Worked example for "123": 2·1 + 3·2 + 4·3 = 20, and 20 % 11 = 9, so the check is 11 − 9
        // = 2 and the result is '2'. From the seventh character on, the weights start again at 2.
        for (size_t k = 0; k < m; k++)
            s += (uint32_t)(2 + k % 6) * values[k];
        uint32_t r = s % 11, check = r == 0 ? 0 : 11 - r;
        // A check of 10 has no digit: out stays empty, yet the call still returns TRUE.
        if (check < 10)
            out[0] = (char)('0' + check);
        return TRUE;
    }
    case CHECK_MOD16:
        // The check value raises the sum to a multiple of 16; for example, a sum of 35 gives index
        // 13. The outer % 16 turns 16 − 0 into index 0.
        out[0] = barcore::kNw7Text[(16 - sum % 16) % 16];
        return TRUE;
    case CHECK_MOD43:
        // Worked example: a sum of 50 gives 50 % 43 = 7, so the result is the first character
        // whose Code 39 value is 7.
        out[0] = Code39CharFnC((int)(sum % 43));
        return TRUE;
    case CHECK_MOD7: case CHECK_MOD7_INVERSE: case CHECK_MOD9: case CHECK_MOD9_INVERSE: {
        // This relies on the method numbers: 5 and 6 divide by 7, and 7 and 8 divide by 9.
        int divisor = method <= CHECK_MOD7_INVERSE ? 7 : 9;
        // qvmod works on the text itself rather than a converted number. An error reported by
        // qverrno, or a remainder outside 0 to divisor − 1, fails the call.
        int r = qvmod(work, divisor);
        if (qverrno() || r < 0 || r >= divisor)
            return FALSE;
        bool inverse = method == CHECK_MOD7_INVERSE || method == CHECK_MOD9_INVERSE;
        // In the inverse methods a remainder of 0 gives the divisor itself, '7' or '9', not '0'.
        // For example, divisor 7 with remainder 3 gives '4'.
        out[0] = (char)('0' + (inverse ? divisor - r : r));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

/* ---- the item ---- */

#define FUNC_TEXT_KEEP     12  // the value stays as it was
#define FUNC_MACHINE_NO    13
#define FUNC_MACHINE_NAME  14
// Codes of 12 and above take no source item, so their source text stays "", and the
// check-character path refuses them.
#define FUNC_SOURCE_CODES  12  // codes below it read the source item

#define FUNC_NUM_ABS       0
#define FUNC_NUM_WHOLE     1
#define FUNC_NUM_TO_HEX    2
#define FUNC_NUM_FROM_HEX  3
#define FUNC_NUM_TO_36     4
#define FUNC_NUM_FROM_36   5

// Writes into item i's own buffer, cut to its length L. Codes 0 to 11 transform the source text s;
// codes 13 and 14 write the machine texts and ignore s.
static void TextFunctionFnV(MacRecSt &rec, int i, int code, const char *s)
{
    char *dst = rec.GetItemValueFnP(i);
    int len = rec.GetItemEntryFnP(i)->wValueLength;
    switch (code) {
    case 0: TrimLeftPadFnV(dst, s, len); break;
    case 1: TrimRightFnV(dst, s, len); break;
    case 2: ZeroPadFnV(dst, s, len); break;
    case 3: ZeroPadNulFnV(dst, s, len); break;
    case 4: AddThousandSepFnV(dst, s, len); break;
    case 5: DelThousandSepFnV(dst, s, len); break;
    // The text is copied and cut first, then its case is changed in place in the item's buffer.
    case 6: CopyNFnV(dst, s, len); CharUpperA(dst); break;
    case 7: CopyNFnV(dst, s, len); CharLowerA(dst); break;
    case 8: ToHalfWidthFnV(dst, s, len); break;
    case 9: ToFullWidthFnV(dst, s, len); break;
    case 10: RightJustifyFnV(dst, s, len); break;
    case 11: LeftJustifyFnV(dst, s, len); break;
    case FUNC_MACHINE_NO:  // cut to the item's length
        rec.SetItemTextFnU(i, g_Engine.MachineNumber);
        break;
    case FUNC_MACHINE_NAME:
        rec.SetItemTextFnU(i, g_Engine.MachineName);
        break;
    default:  // 12 and the codes above 14 leave the value as it is
        break;
    }
}

// An empty s passes, because the loop finds no character outside the set.
static bool AllCharsInFnB(const char *s, const char *set)
{
    for (; *s; s++)
        if (!strchr(set, *s))
            return false;
    return true;
}

// A run of '#', one per character of s.
static void HashRunFnV(char *out, size_t size, const char *s)
{
    // A source the function cannot convert is shown as one '#' per character, cut to size − 1 so
    // the terminator fits.
    size_t n = strlen(s);
    if (n >= size)
        n = size - 1;
    memset(out, '#', n);
    out[n] = '\0';
}

static void NumericFunctionFnV(MacRecSt &rec, int i, const FuncItemSt *body, const char *s)
{
    // Decimals are capped at 9, the most FormatDecimalsFnPCH writes.
    int decimals = body->bDecimals > 9 ? 9 : body->bDecimals;
    char out[VALUE_NUMBER_TEXT] = "";
    switch (body->bCode) {
    case FUNC_NUM_ABS: {
        // Scaling by 10^decimals makes the rounding fall on the last kept decimal. For example,
        // 1.25 with 1 decimal becomes 12.5; ROUND_HALF gives 13, shown as "1.3". Any other mode
        // leaves y unrounded.
        double p = pow(10.0, decimals), y = fabs(atof(s)) * p;
        switch (body->bRounding) {
        case ROUND_HALF: y = qvfloor(y + 0.5); break;
        case ROUND_DOWN: y = qvfloor(y); break;
        case ROUND_UP: y = qvceil(y); break;
        }
        FormatDecimalsFnPCH(y / p, decimals, out, sizeof out);
        break;
    }
    case FUNC_NUM_WHOLE:
        // The value is rounded to a whole number before formatting, so the decimals always show as
        // zeros. For example, −2.5 with ROUND_HALF and 2 decimals gives "-3.00".
        FormatDecimalsFnPCH(RoundByModeFnD(atof(s), body->bRounding), decimals, out, sizeof out);
        break;
    case FUNC_NUM_TO_HEX:
        // Plain digits only: a sign, point or space turns the whole value into '#'s.
        if (!AllCharsInFnB(s, "0123456789")) {
            HashRunFnV(out, sizeof out, s);
        } else {
            // strtod, not scanf: the runtime's scanf takes memory for the
            // number and ends the process when it has none.
            double x = strtod(s, nullptr);
            DblToHexFnPCH(qvfloor(x), out, sizeof out);
        }
        break;
    case FUNC_NUM_FROM_HEX:
        if (!AllCharsInFnB(s, "0123456789abcdefABCDEF"))
            HashRunFnV(out, sizeof out, s);
        else
            snprintf(out, sizeof out, "%.0lf", HexToDblFnD(s));
        break;
    case FUNC_NUM_TO_36: {
        char *end;
        double x = strtod(s, &end);
        // A text with no number, or one that gives infinity or NaN, counts as 0.
        if (end == s || !isfinite(x))
            x = 0;
        // The whole number taken modulo 2^32, as a 32-bit integer is.
        double whole = fmod(qvfloor(x), 4294967296.0);
        // fmod keeps the sign of its first argument, so a negative whole number is moved up by
        // 2^32; for example, −1 becomes 4294967295.
        if (whole < 0)
            whole += 4294967296.0;
        ToBase36FnPCH((uint32_t)whole, out, sizeof out);
        break;
    }
    case FUNC_NUM_FROM_36:
        snprintf(out, sizeof out, "%lu", (unsigned long)FromBase36FnI(s));
        break;
    default:  // codes 6 and above leave the value as it is
        // Returns without storing, so the item keeps its previous value.
        return;
    }
    rec.SetItemTextFnU(i, out);
}

// Returns 0 or 0xFFFF. The ITEM_FLAG_FUNC_GROUP bits choose the family: no bits means text, the
// numeric bit means numeric, and any other bits mean check character. Only codes below 12 read a
// source item first.
uint16_t MacRecSt::FuncItemFnSW(int i)
{
    const FuncItemSt *body = (const FuncItemSt *)ItemBodyFnP(i, sizeof(FuncItemSt));
    // With no body inside the item data, or no value buffer, the call returns 0xFFFF and leaves
    // the item untouched.
    if (!body || !ValuePtr[i])
        return 0xFFFF;
    int group = Items[i].wFlags & ITEM_FLAG_FUNC_GROUP;
    const char *s = "";
    if (body->bCode < FUNC_SOURCE_CODES) {
        unsigned n = body->wSourceItem;
        // wSourceItem counts from 1, so n − 1 indexes Items. A number refused here clears this
        // item and reports the error with this item's index.
        if (!ValidItemNoFnB(n)) {
            ValueErrorMessageFnV(*this, IDS_QVE_BAD_ITEM_NO, i);
            ClearItemTextFnV(i);
            return 0xFFFF;
        }
        // An empty source empties this item too, and the call still counts as a success, returning
        // 0.
        if (IsEmptyStrFnB(GetItemValueFnP(n - 1), Items[n - 1].wValueLength)) {
            ClearItemTextFnV(i);
            return 0;
        }
        s = ItemFirstPartFnPCH(*this, n - 1);
    }
    if (group == 0) {
        TextFunctionFnV(*this, i, body->bCode, s);
    } else if (group & FUNC_GROUP_NUMERIC) {
        NumericFunctionFnV(*this, i, body, s);
    } else {
        char check[2];
        // The code doubles as the check method number, and at most the source's L bytes are read.
        // The error below carries no item number.
        size_t n = body->bCode < FUNC_SOURCE_CODES ? Items[body->wSourceItem - 1].wValueLength : 0;
        if (body->bCode >= FUNC_SOURCE_CODES || !MakeCheckCharFnBL(body->bCode, s, n, check)) {
            ValueErrorMessageFnV(*this, IDS_QVE_NO_CHECK_CHAR, -1);
            return 0xFFFF;
        }
        SetItemTextFnU(i, check);
    }
    return 0;
}
