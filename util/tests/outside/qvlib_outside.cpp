// Runs the labeller build's arithmetic and text functions over the cases a
// Linux-side script wrote (qv_cases.txt) and writes what they gave
// (qv_results.txt), for the script to check with Python's own integers and
// its cp932 codec.
//   mod <digits> <divisor>  ->  mod <digits> <divisor> <result> <qverrno>
//   text <hex bytes>        ->  text <hex> then, per byte position n,
//                               "<n> <btom(n)> <nthctype_ex(n)> <getwordlength(n)>"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

static std::string FromHex(const char *hex)
{
    std::string out;
    for (const char *p = hex; p[0] && p[1]; p += 2) {
        char pair[3] = {p[0], p[1], 0};
        out += (char)strtol(pair, nullptr, 16);
    }
    return out;
}

int main()
{
    FILE *in = fopen("qv_cases.txt", "rb");
    FILE *out = fopen("qv_results.txt", "wb");
    if (!in || !out) {
        fprintf(stderr, "cannot open qv_cases.txt or qv_results.txt\n");
        return 1;
    }
    static char line[8192];
    int cases = 0;
    while (fgets(line, sizeof line, in)) {
        line[strcspn(line, "\r\n")] = '\0';
        char kind[8], arg[4096];
        int divisor = 0;
        if (sscanf(line, "mod %4095s %d", arg, &divisor) == 2) {
            // "-" stands for the empty text.
            const char *digits = strcmp(arg, "-") ? arg : "";
            int r = qvmod(digits, divisor);
            fprintf(out, "mod %s %d %d %d\n", arg, divisor, r, qverrno());
            cases++;
        } else if (sscanf(line, "%7s %4095s", kind, arg) == 2 && !strcmp(kind, "text")) {
            std::string text = FromHex(arg);
            fprintf(out, "text %s\n", arg);
            for (size_t n = 0; n <= text.size(); n++)
                fprintf(out, "%u %u %d %d\n", (unsigned)n,
                        btom((const BYTE *)text.c_str(), (WORD)n, TQ_CHARSET_SHIFTJIS),
                        nthctype_ex(text.c_str(), (WORD)n, TQ_CHARSET_SHIFTJIS),
                        getwordlength(text.c_str(), (int)n, TQ_CHARSET_SHIFTJIS));
            cases++;
        }
    }
    fclose(in);
    fclose(out);
    printf("%d cases\n", cases);
    return cases > 0 ? 0 : 1;
}
