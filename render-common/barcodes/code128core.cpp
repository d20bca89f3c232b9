// Code 128 and GS1-128: caret escapes, the GS1-128 code-set preparation and
// the encoder into symbol values with the mod 103 check character.
#include "barcore.h"
#include <string.h>

namespace barcore {

const char *const kCode128Patterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

namespace {

enum { SET_A, SET_B, SET_C };
enum {
    V_FNC3 = 96, V_FNC2 = 97, V_SHIFT = 98, V_CODE_C = 99, V_CODE_B = 100, V_CODE_A = 101, V_FNC1 = 102,
    V_START_A = 103, V_START_B = 104, V_START_C = 105, V_STOP = 106
};

// Letters that make an escape after a caret.
bool EscapeLetter(char c) { return c && strchr("abc1234ABCSs", c) != NULL; }

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void DeriveCode128Control(const uint8_t *data, int n, char placeholder, std::string *dataOut,
                          std::string *control)
{
    dataOut->clear();
    control->clear();
    for (int i = 0; i < n; i++) {
        if (data[i] == '^' && i + 1 < n) {
            char c = (char)data[i + 1];
            if (c == '^') {
                dataOut->push_back('^');
                control->push_back(placeholder);
                i++;
                continue;
            }
            if (EscapeLetter(c)) {
                control->push_back('^');
                control->push_back(c);
                i++;
                continue;
            }
            dataOut->push_back('^');
            dataOut->push_back(c);
            control->push_back(placeholder);
            control->push_back(placeholder);
            i++;
            continue;
        }
        dataOut->push_back((char)data[i]);
        control->push_back(placeholder);
    }
}

bool PrepareGs1128(char *text, int bufferSize)
{
    std::string s = text, out;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (!(Digit(c) || c == '^')) {
            out += c;
            i++;
            continue;
        }
        // The run: digits, parentheses, and escapes at an even count.
        size_t j = i;
        int count = 0;
        std::vector<size_t> digitPos;
        while (j < s.size()) {
            char d = s[j];
            if (Digit(d)) {
                digitPos.push_back(j);
                count++;
                j++;
            } else if (d == '(' || d == ')') {
                j++;
            } else if (d == '^' && j + 1 < s.size() && EscapeLetter(s[j + 1]) && count % 2 == 0) {
                count += 2;
                j += 2;
            } else {
                break;
            }
        }
        std::string run = s.substr(i, j - i);
        if (digitPos.size() >= 4 && j > i) {
            bool atEnd = j >= s.size();
            if (count % 2 == 0) {
                out += "^C" + run;
                if (!atEnd) out += "^B";
            } else {
                // The last digit goes in code set B.
                size_t last = digitPos.back() - i;
                out += "^C" + run.substr(0, last) + "^B" + run.substr(last);
            }
            i = j;
        } else if (j > i) {
            out += run;
            i = j;
        } else {
            out += c;
            i++;
        }
    }
    if (out.compare(0, 2, "^C") == 0) out.replace(0, 2, "^c");
    else if (out.compare(0, 3, "(^C") == 0) out.replace(0, 3, "(^c");
    else if (!(out.compare(0, 2, "^a") == 0 || out.compare(0, 2, "^b") == 0 || out.compare(0, 2, "^c") == 0))
        out = "^b" + out;
    if (bufferSize <= 0 || out.size() + 1 > (size_t)bufferSize) return false;
    memcpy(text, out.c_str(), out.size() + 1);
    return true;
}

namespace {

// GS1-128: the parentheses of the data are for the eye only. Drops each with
// its placeholder from the data d and control ctl, and gives the position
// in the original data of every data character kept.
void DropGs1Parentheses(std::string &d, std::string &ctl, std::vector<int> &shownPos)
{
    std::string nd, nc;
    size_t di = 0;
    for (size_t ci = 0; ci < ctl.size();) {
        if (ctl[ci] == '^' && ci + 1 < ctl.size() && ctl[ci + 1] != '^') {
            nc += ctl.substr(ci, 2);
            ci += 2;
            continue;
        }
        size_t width = ctl[ci] == '^' ? 2 : 1;
        if (di < d.size()) {
            if (d[di] != '(' && d[di] != ')') {
                nd += d[di];
                nc += ctl.substr(ci, width);
                shownPos.push_back((int)di);
            }
            di++;
        }
        ci += width;
    }
    for (; di < d.size(); di++)
        if (d[di] != '(' && d[di] != ')') {
            nd += d[di];
            nc += ' ';
            shownPos.push_back((int)di);
        }
    d = nd;
    ctl = nc;
}

// One encoding under way: the data and its control text, the symbol values
// so far, the read positions in both texts, the code set and the shift.
struct Code128Run {
    const std::string &d, &ctl;
    const Code128Options &opt;
    std::vector<int> &v;
    size_t cp = 0, di = 0;
    int set = SET_B;
    bool shift = false, afterShift = false;

    // The escape letter at a control position; '?' for a caret that makes
    // no escape; 0 for a placeholder ("^^" holds the place of a data caret).
    char EscapeAt(size_t pos) const
    {
        if (pos + 1 >= ctl.size() || ctl[pos] != '^' || ctl[pos + 1] == '^') return 0;
        return EscapeLetter(ctl[pos + 1]) ? ctl[pos + 1] : '?';
    }
    size_t Placeholder(size_t pos) const { return pos + 1 < ctl.size() && ctl[pos] == '^' ? 2 : 1; }
    bool RoomLeft() const { return (int)v.size() + 3 <= opt.maxValues; }

    // The start character (with GS1-128's FNC1) from the control text's
    // first escape; false when that escape cannot start a symbol.
    bool Start()
    {
        char first = EscapeAt(0);
        if (first == 'a' || first == 'b' || first == 'c') {
            set = first == 'a' ? SET_A : first == 'b' ? SET_B : SET_C;
            v.push_back(V_START_A + set);
            cp = 2;
            if (opt.gs1) {
                v.push_back(V_FNC1);
                if (EscapeAt(cp) == '1') cp += 2;
            }
        } else if (opt.gs1 && opt.gs1StartFnc1 && first == '1') {
            // The FNC1 that GS1-128 puts after its start anyway.
            set = SET_B;
            v.push_back(V_START_B);
            v.push_back(V_FNC1);
            cp = 2;
        } else if (first) {
            return false;   // no other escape can start a symbol
        } else {
            set = SET_B;
            v.push_back(V_START_B);
            if (opt.gs1) v.push_back(V_FNC1);
        }
        return true;
    }

    // An escape other than the end mark.
    bool Escape(char e)
    {
        bool wasShift = afterShift;
        afterShift = false;
        switch (e) {
        case '1': v.push_back(V_FNC1); return true;
        case '2': if (set == SET_C) return false; v.push_back(V_FNC2); return true;
        case '3': if (set == SET_C) return false; v.push_back(V_FNC3); return true;
        case '4': if (set == SET_C) return false; v.push_back(set == SET_A ? V_CODE_A : V_CODE_B); return true;
        case 'A': if (set == SET_A) return false; v.push_back(V_CODE_A); set = SET_A; return true;
        case 'B': if (set == SET_B) return false; v.push_back(V_CODE_B); set = SET_B; return true;
        case 'C': if (set == SET_C) return false; v.push_back(V_CODE_C); set = SET_C; return true;
        case 'S':
            if (set == SET_C || wasShift) return false;
            v.push_back(V_SHIFT);
            shift = true;
            afterShift = true;
            return true;
        default: return false;
        }
    }

    // The data with the escapes between, up to its end or the end mark
    // ("^s"); di ends at the first data byte not encoded.
    bool Data()
    {
        while (di < d.size()) {
            char e = EscapeAt(cp);
            if (e) {
                cp += 2;
                if (e == 's') break;
                if (!Escape(e) || !RoomLeft()) return false;
                continue;
            }
            afterShift = false;
            int cur = shift ? (set == SET_A ? SET_B : SET_A) : set;
            if (cur == SET_C) {
                if (di + 1 >= d.size() || !Digit(d[di]) || !Digit(d[di + 1])) return false;
                v.push_back((d[di] - '0') * 10 + (d[di + 1] - '0'));
                di += 2;
                cp += Placeholder(cp);
                cp += Placeholder(cp);
            } else {
                uint8_t c = (uint8_t)d[di];
                if (c < 0x20 || c > 0x7F) return false;
                // In code set A the values from 64 on are control characters:
                // lower-case bytes there would scan as controls under a text
                // showing letters.
                if (cur == SET_A && opt.setARefusesLower && c >= 0x60) return false;
                v.push_back(c - 0x20);
                di++;
                cp += Placeholder(cp);
                shift = false;
            }
            if (!RoomLeft()) return false;
        }
        return true;
    }

    // Controls behind the last data byte (or the end mark) still belong to
    // the symbol: they go before the check character, which a scanner takes
    // from the place right before the stop.
    bool TrailingControls()
    {
        for (;;) {
            char e = EscapeAt(cp);
            if (!e) return true;
            cp += 2;
            if (e == 's') continue;
            if (!Escape(e) || !RoomLeft()) return false;
        }
    }

    // The mod 103 check character and the stop.
    bool Finish()
    {
        long sum = v[0];
        for (size_t i = 1; i < v.size(); i++) sum += (long)i * v[i];
        v.push_back((int)(sum % 103));
        v.push_back(V_STOP);
        return (int)v.size() <= opt.maxValues;
    }
};

// The text for under the bars: the data as far as it was encoded (for
// GS1-128 from the data as given, its parentheses kept).
std::string ShownText(bool gs1, const std::string &d, size_t encoded, const std::string &shown,
                      const std::vector<int> &shownPos)
{
    if (!gs1) return d.substr(0, encoded);
    size_t cut = encoded ? (size_t)shownPos[encoded - 1] + 1 : 0;
    if (cut < shown.size() && shown[cut] == ')') cut++;
    else if (cut + 1 < shown.size() && shown[cut] == '(' && shown[cut + 1] == ')') cut += 2;
    return shown.substr(0, cut);
}

}  // namespace

bool EncodeCode128(const uint8_t *data, int n, const char *controlIn, const Code128Options &opt,
                   std::vector<int> *values, std::string *shownOut)
{
    std::string d, ctl;
    if (!controlIn || !*controlIn) {
        DeriveCode128Control(data, n, ' ', &d, &ctl);
    } else {
        d.assign((const char *)data, n);
        ctl = controlIn;
    }
    // GS1-128 keeps a copy of the data with its parentheses for the text.
    std::string shown = d;
    std::vector<int> shownPos;   // position in shown of each data character kept
    if (opt.gs1) DropGs1Parentheses(d, ctl, shownPos);

    values->clear();
    Code128Run run{d, ctl, opt, *values};
    if (!run.Start() || !run.Data() || !run.TrailingControls() || !run.Finish()) return false;
    if (shownOut) *shownOut = ShownText(opt.gs1, d, run.di, shown, shownPos);
    return true;
}

}  // namespace barcore
