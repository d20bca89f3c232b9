/* Text export of the shown rows in the installation's text format. */
#include "list.h"
#include "readnumbers.h"
#include <stdio.h>
#include <string.h>

// Used for both words when the setting is absent or does not yield exactly two numbers.
#define TEXTFORM_DEFAULT 0x3F

// The first word picks the separator kind from bits 8 to 15, with its low byte as a user-chosen
// separator character. The second word picks the quote kind from bits 8 to 11, with its low byte
// as a user quote, and its TEXTFORM_HEADING bit turns on the heading line. For example, in a first
// word of 0x0312 the kind is 0x03 and the user character 0x12.
HistTextForm HistParseTextForm(const char *setting)
{
    long words[2] = {TEXTFORM_DEFAULT, TEXTFORM_DEFAULT};
    if (!setting || ReadNumbersText(setting, 16, ',', words, 2) != 2) words[0] = words[1] = TEXTFORM_DEFAULT;
    unsigned sep = (unsigned)words[0], quote = (unsigned)words[1];
    HistTextForm f;
    f.separator = (int)((sep >> 8) & 0xFF);
    switch (f.separator) {
    case TEXTFORM_SEP_COMMA: f.sepChar = ','; break;
    case TEXTFORM_SEP_SEMICOLON: f.sepChar = ';'; break;
    case TEXTFORM_SEP_BLANK: f.sepChar = ' '; break;
    case TEXTFORM_SEP_FIXED:
    // Fixed-width and no-separator output write no separator character between values.
    case TEXTFORM_SEP_NONE: f.sepChar = 0; break;
    case TEXTFORM_SEP_USER: f.sepChar = (char)(sep & 0xFF); break;
    default:
        // Any separator kind not listed falls back to tab, both in the kind kept and in the
        // character.
        f.separator = TEXTFORM_SEP_TAB;
        f.sepChar = '\t';
        break;
    }
    switch ((quote >> 8) & 0x0F) {
    case TEXTFORM_QUOTE_DOUBLE: f.quote = '"'; break;
    case TEXTFORM_QUOTE_SINGLE: f.quote = '\''; break;
    case TEXTFORM_QUOTE_BLANK: f.quote = ' '; break;
    case TEXTFORM_QUOTE_USER: f.quote = (char)(quote & 0xFF); break;
    default: f.quote = 0; break;
    }
    f.heading = (quote & TEXTFORM_HEADING) != 0;
    return f;
}

HistTextForm HistReadTextForm(void)
{
    char text[64] = "";
    GetPrivateProfileStringA("System Data", "TextForm", "", text, sizeof text, ZOLGetIniFileName());
    // An empty setting is passed as NULL, which takes the defaults.
    return HistParseTextForm(text[0] ? text : NULL);
}

long HistRowLimit(int choice)
{
    // Choice 0 and any unknown index give the cap of 100000 rows.
    switch (choice) {
    case 1: return 10;
    case 2: return 50;
    case 3: return 100;
    default: return 100000;
    }
}

/* A value as the export and the print file write it: the field's bytes,
 * dates in their shown form. */
static std::string ExportValue(const DbsFieldSt &f, const char *record)
{
    std::string v = HistFieldValue(f, record);
    // Only a non-empty date that passes the check for its flags is converted to its shown form. An
    // invalid date is written as stored.
    if (!v.empty() && HistIsDateField(f) && ChkDateTimeFmtFnBL(v.c_str(), f.wFlags)) {
        char shown[128] = "";
        ConvertDateTimeFmtFnV(v.c_str(), shown, f.wFlags, f.wTimeFormat);
        v = shown;
    }
    return v;
}

// Wraps the value in the quote character and doubles any quote inside it, unless the separator
// kind is none. For example, with quote " the value a"b becomes "a""b". With no quote character,
// the value passes unchanged.
static std::string Quoted(const HistTextForm &form, const std::string &value)
{
    std::string out;
    if (form.quote) out += form.quote;
    for (size_t i = 0; i < value.size(); i++) {
        /* Double-byte characters pass whole: a trail byte is never a quote. */
        if (iskanji((BYTE)value[i]) && i + 1 < value.size()) {
            out += value.substr(i, 2);
            i++;
            continue;
        }
        if (form.quote && value[i] == form.quote && form.separator != TEXTFORM_SEP_NONE) out += form.quote;
        out += value[i];
    }
    if (form.quote) out += form.quote;
    return out;
}

std::string HistExportText(const HistTextForm &form, const HistRows &rows, const HistLayout &layout, long limit)
{
    // Fixed and no-separator forms pad values to their field length. The no-separator form also
    // ends no lines, so consecutive rows run together.
    bool fixed = form.separator == TEXTFORM_SEP_FIXED || form.separator == TEXTFORM_SEP_NONE;
    bool lineEnds = form.separator != TEXTFORM_SEP_NONE;
    std::string sep = form.sepChar ? std::string(1, form.sepChar) : "";
    std::vector<int> cols = layout.Columns();
    const HistTable &t = rows.table;
    std::string out;
    // The heading line has the number label, then each column as name[lengthB]; a field "Code" of
    // length 8 gives Code[8B].
    if (lineEnds && form.heading) {
        /* The heading of the row labels keeps the headings over their columns. */
        char number[64] = "";
        LoadStringFnI(IDS_HL_NUMBER, number, sizeof number);
        out += Quoted(form, number) + sep;
        for (size_t i = 0; i < cols.size(); i++) {
            const DbsFieldSt &f = t.fields[(size_t)cols[i]];
            char head[80];
            snprintf(head, sizeof head, "%.*s[%ldB]", (int)sizeof f.szName, f.szName, (long)f.lLength);
            out += Quoted(form, head);
            if (i + 1 < cols.size()) out += sep;
        }
        out += "\r\n";
    }
    std::vector<std::string> labels = HistRowLabels(rows.marks);
    // The limit caps the rows written; choice 1 gives the first 10 rows.
    for (long r = 0; r < t.Count() && r < limit; r++) {
        out += Quoted(form, labels[(size_t)r]) + sep;
        for (size_t i = 0; i < cols.size(); i++) {
            const DbsFieldSt &f = t.fields[(size_t)cols[i]];
            std::string v = ExportValue(f, t.Record(r));
            // Padding counts bytes. A value longer than lLength is not cut.
            if (fixed && v.size() < (size_t)f.lLength) v.append((size_t)f.lLength - v.size(), ' ');
            out += Quoted(form, v);
            if (i + 1 < cols.size()) out += sep;
        }
        if (lineEnds) out += "\r\n";
    }
    return out;
}

// Asks for a path and confirms before overwriting an existing file. The whole text is written in a
// single WriteFile. The closer and wait cursor are scoped so the file is closed before any error
// message, and ok holds only when every byte was written.
short ListExportTextFnSW(void)
{
    char path[MAX_PATH + 16] = "";
    BYTE options = 0;
    if (GetFileNameSFnSW(path, IDS_HL_TEXT_FILTER, &options) != SW_OK) return SW_ERROR;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES &&
        ConfirmMessageFnSW(g_list.dialog, MSG_HL_OVERWRITE, path, 0) != IDYES)
        return SW_ERROR;
    HistTextForm form = HistReadTextForm();
    HANDLE h = CreateFileFnHL(path);
    if (h == INVALID_HANDLE_VALUE) {
        ErrorMessageFnV(g_list.dialog, MSG_HL_CREATE_FAILED, path);
        return SW_ERROR;
    }
    bool ok;
    {
        HistFileCloser closer{h};
        ListWaitCursor wait;
        std::string text = HistExportText(form, g_list.rows, g_list.layout, HistRowLimit(g_list.rowLimitChoice));
        DWORD put = 0;
        ok = WriteFile(h, text.data(), (DWORD)text.size(), &put, NULL) && put == text.size();
    }
    if (!ok) {
        ErrorMessageFnV(g_list.dialog, MSG_HL_WRITE_FAILED, path);
        return SW_ERROR;
    }
    return SW_OK;
}

// Builds the print text: cells on a line are separated by BEL, and lines end in '\n'. widths and
// aligns get one entry per printed column. The number column is width 5, align 4; a field's
// HIST_FF_ALIGN value 1 maps to 8, 2 to 4, and anything else to 0.
void HistPrintText(const HistRows &rows, const HistLayout &layout, long first, long last, bool numbers,
                   std::string *text, std::vector<int> *widths, std::vector<int> *aligns)
{
    const HistTable &t = rows.table;
    std::vector<int> cols = layout.Columns();
    text->clear();
    widths->clear();
    aligns->clear();
    const char bel = '\x07';
    if (numbers) {
        char head[64] = "";
        LoadStringFnI(IDS_HL_PRINT_NUMBER, head, sizeof head);
        *text += head;
        widths->push_back(5);
        aligns->push_back(4);
    }
    for (size_t i = 0; i < cols.size(); i++) {
        const DbsFieldSt &f = t.fields[(size_t)cols[i]];
        // BEL goes before every cell but the first on the line; the first is the number cell when
        // numbers is set.
        if (numbers || i) *text += bel;
        *text += std::string(f.szName, strnlen(f.szName, sizeof f.szName));
        widths->push_back((int)f.lLength);
        unsigned a = f.wFlags & HIST_FF_ALIGN;
        aligns->push_back(a == 1 ? 8 : a == 2 ? 4 : 0);
    }
    *text += '\n';
    std::vector<std::string> labels = HistRowLabels(rows.marks);
    // A last index past the table is clipped to its final row.
    for (long r = first; r <= last && r < t.Count(); r++) {
        if (numbers) *text += labels[(size_t)r];
        for (size_t i = 0; i < cols.size(); i++) {
            if (numbers || i) *text += bel;
            *text += ExportValue(t.fields[(size_t)cols[i]], t.Record(r));
        }
        *text += '\n';
    }
}
