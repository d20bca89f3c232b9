/* Text export of record files: the text format setting [System Data]
 * TextForm, its dialog, and the export of a table's records as text lines. */
#include "recordio.h"
#include "dbsvalid.h"
#include "res/textform.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(UTIL_ZSLIB)
#define IDC_TEXTFORM_HELP        IDC_TEXTFORM_HELP_ZS
#define IDC_TEXTFORM_SEP_FIRST   IDC_TEXTFORM_SEP_FIRST_ZS
#define IDC_TEXTFORM_SEP_USER    IDC_TEXTFORM_SEP_USER_ZS
#define IDC_TEXTFORM_QUOTE_FIRST IDC_TEXTFORM_QUOTE_FIRST_ZS
#define IDC_TEXTFORM_QUOTE_USER  IDC_TEXTFORM_QUOTE_USER_ZS
#define IDC_TEXTFORM_HEADING     IDC_TEXTFORM_HEADING_ZS
#else
#define IDC_TEXTFORM_HELP        IDC_TEXTFORM_HELP_TQ
#define IDC_TEXTFORM_SEP_FIRST   IDC_TEXTFORM_SEP_FIRST_TQ
#define IDC_TEXTFORM_SEP_USER    IDC_TEXTFORM_SEP_USER_TQ
#define IDC_TEXTFORM_QUOTE_FIRST IDC_TEXTFORM_QUOTE_FIRST_TQ
#define IDC_TEXTFORM_QUOTE_USER  IDC_TEXTFORM_QUOTE_USER_TQ
#define IDC_TEXTFORM_HEADING     IDC_TEXTFORM_HEADING_TQ
#endif

static const char TEXTFORM_SECTION[] = "System Data";
static const char TEXTFORM_KEY[] = "TextForm";

/* The two words of the setting; a missing or unreadable word is 0x003F
 * (TAB, double quote, no heading, '?' as the user's characters). */
static void ReadTextForm(WORD *w1, WORD *w2)
{
    char value[20];
    UtilIniGetString(TEXTFORM_SECTION, TEXTFORM_KEY, "", value, sizeof value);
    long v[2] = {0x3F, 0x3F};
    UtilReadNumbers(value, 16, v, 2);
    *w1 = (WORD)v[0];
    *w2 = (WORD)v[1];
}

/* The separator byte S: 1 stands for fixed widths with one record a line,
 * 0 for no separator and no line ends. */
static BYTE SeparatorOf(WORD w1)
{
    switch (w1 >> 8) {
    case TEXTFORM_SEP_TAB: return '\t';
    case TEXTFORM_SEP_COMMA: return ',';
    case TEXTFORM_SEP_SEMICOLON: return ';';
    case TEXTFORM_SEP_BLANK: return ' ';
    case TEXTFORM_SEP_FIXED: return 1;
    case TEXTFORM_SEP_USER: return (BYTE)w1;
    default: return 0;
    }
}

/* The quote byte Q, 0 for none. */
static BYTE QuoteOf(WORD w2)
{
    switch ((w2 >> 8) & 0x0F) {
    case TEXTFORM_QUOTE_DOUBLE: return '"';
    case TEXTFORM_QUOTE_SINGLE: return '\'';
    case TEXTFORM_QUOTE_BLANK: return ' ';
    case TEXTFORM_QUOTE_USER: return (BYTE)w2;
    default: return 0;
    }
}

/* ---- the text-format dialog ---- */

static void ShowUserChar(HWND dlg, int id, BYTE c)
{
    char text[2] = {(char)c, '\0'};
    SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 1, 0);
    SetDlgItemTextA(dlg, id, text);
}

static BYTE UserCharOf(HWND dlg, int id)
{
    char text[8] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return (BYTE)text[0];
}

/* A message whose handling failed is left to the dialog's default handling. */
static INT_PTR CALLBACK TextFormDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
try {
    switch (msg) {
    case WM_INITDIALOG: {
#if defined(UTIL_ZSLIB)
        LoadDialogItemsFnV("DIALOG_STOP", dlg);
#endif
        SetImeStateFnV(dlg, 0);
        WORD w1, w2;
        ReadTextForm(&w1, &w2);
        unsigned sep = w1 >> 8, quote = (w2 >> 8) & 0x0F;
        if (sep <= TEXTFORM_SEP_USER)
            CheckRadioButton(dlg, IDC_TEXTFORM_SEP_FIRST, IDC_TEXTFORM_SEP_FIRST + 6, IDC_TEXTFORM_SEP_FIRST + sep);
        if (quote <= TEXTFORM_QUOTE_USER)
            CheckRadioButton(dlg, IDC_TEXTFORM_QUOTE_FIRST, IDC_TEXTFORM_QUOTE_FIRST + 4,
                             IDC_TEXTFORM_QUOTE_FIRST + quote);
        ShowUserChar(dlg, IDC_TEXTFORM_SEP_USER, (BYTE)w1);
        ShowUserChar(dlg, IDC_TEXTFORM_QUOTE_USER, (BYTE)w2);
        CheckDlgButton(dlg, IDC_TEXTFORM_HEADING, (w2 & TEXTFORM_HEADING) ? BST_CHECKED : BST_UNCHECKED);
        CenterDialogFnV(dlg, GetParent(dlg));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            unsigned sep = 7, quote = TEXTFORM_QUOTE_USER;
            for (unsigned i = 0; i <= TEXTFORM_SEP_USER; i++) {
                if (IsDlgButtonChecked(dlg, IDC_TEXTFORM_SEP_FIRST + i) == BST_CHECKED) {
                    sep = i;
                    break;
                }
            }
            for (unsigned i = 0; i < TEXTFORM_QUOTE_USER; i++) {
                if (IsDlgButtonChecked(dlg, IDC_TEXTFORM_QUOTE_FIRST + i) == BST_CHECKED) {
                    quote = i;
                    break;
                }
            }
            unsigned w1 = sep << 8 | UserCharOf(dlg, IDC_TEXTFORM_SEP_USER);
            unsigned w2 = quote << 8 | UserCharOf(dlg, IDC_TEXTFORM_QUOTE_USER);
            if (IsDlgButtonChecked(dlg, IDC_TEXTFORM_HEADING) == BST_CHECKED) w2 |= TEXTFORM_HEADING;
            char value[20];
            snprintf(value, sizeof value, "%04X,%04X", w1, w2);
            UtilIniWriteString(TEXTFORM_SECTION, TEXTFORM_KEY, value);
            EndDialog(dlg, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, 0);
            return TRUE;
        case IDC_TEXTFORM_HELP: {
            char help[MAX_PATH];
            UtilIniGetString("Help Path", "TQSHELP", "", help, sizeof help);
            if (help[0]) WinHelpA(dlg, help, HELP_CONTEXT, HELP_CONTEXT_TEXTFORM);
            return TRUE;
        }
        }
        break;
    }
    return FALSE;
} catch (...) {
    return ExportFailed<INT_PTR>(FALSE);
}

TQLIB_API int WINAPI SetTextSeparaterFnV(HWND owner)
try {
    return (int)DialogBoxParamA(g_UtilFrame.hResource, "DIALOG_STOP", owner, TextFormDlgProc, 0);
} catch (...) {
    return ExportFailed<int>(0);
}

/* ---- the export ---- */

namespace {

/* The text file, written through a buffer. Every LF goes out as CR LF, as a
 * file written in text mode has it. */
class TextSink {
public:
    explicit TextSink(HANDLE h) : h_(h) {}
    void Byte(BYTE c)
    {
        if (c == '\n') Put('\r');
        Put(c);
    }
    void Bytes(const char *s)
    {
        while (*s) Byte((BYTE)*s++);
    }
    bool Flush()
    {
        if (n_ && !failed_ && !RecWriteExact(h_, buf_, n_)) failed_ = true;
        n_ = 0;
        return !failed_;
    }
    bool Failed() const { return failed_; }

private:
    void Put(BYTE c)
    {
        if (n_ == sizeof buf_) Flush();
        buf_[n_++] = c;
    }
    HANDLE h_;
    DWORD n_ = 0;
    bool failed_ = false;
    BYTE buf_[0x8000];
};

/* The export reads only what the table describes: every field inside the
 * record, and as many records as the records file holds. */
bool TableIsSound(const HstExportSt &t)
{
    const DbsHeaderSt &h = t.header;
    if (h.wFieldCount > HST_EXPORT_MAX_FIELDS || h.lRecordSize < 0 || h.lRecordCount < 0) return false;
    if (!DbsFieldsAreSoundFnB(&h, t.fields)) return false;
    if (h.lRecordCount == 0 || h.lRecordSize == 0) return true;
    if (t.hRecords == 0 || t.hRecords == HFILE_ERROR) return false;
    LARGE_INTEGER size;
    return GetFileSizeEx(RecHandleOf(t.hRecords), &size) &&
           size.QuadPart >= (INT64)h.lRecordCount * h.lRecordSize;
}

/* The text file, opened for the export: where the rows begin (its old end
 * when appending, 0 when truncated) and whether the export made it. */
struct TextFile {
    HANDLE h = INVALID_HANDLE_VALUE;
    LARGE_INTEGER start = {};
    bool made = false;
};

bool OpenTextFile(const char *path, bool truncate, TextFile *f)
{
    f->h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f->h == INVALID_HANDLE_VALUE) return false;
    f->made = GetLastError() != ERROR_ALREADY_EXISTS;
    LARGE_INTEGER zero = {};
    if (truncate || !SetFilePointerEx(f->h, zero, &f->start, FILE_END)) f->start.QuadPart = 0;
    return true;
}

/* An export that failed takes back what it wrote and closes the file: the
 * file is cut back to where its rows began, and a file the export made is
 * removed, so that no part of a row is left for the next export to append
 * to. A file that can be neither cut back nor removed ends inside a row:
 * the log says so. The last error is kept. */
void TakeBack(const TextFile &f, const char *path)
{
    DWORD ec = GetLastError();
    bool cut = SetFilePointerEx(f.h, f.start, NULL, FILE_BEGIN) && SetEndOfFile(f.h);
    DWORD cutError = GetLastError();
    CloseHandle(f.h);
    if (!(f.made && DeleteFileA(path)) && !cut)
        s_printd("[SaveTextDB]SetEndOfFile(%s) failed, LE=%li: the text file ends inside a row\r\n", path,
                 (long)cutError);
    SetLastError(ec);
}

class Exporter {
public:
    Exporter(const HstExportSt &t, TextSink &out, BYTE sep, BYTE quote)
        : t_(t), out_(out), sep_(sep), quote_(quote)
    {
        for (int b = 0; b < 256; b++) lead_[b] = iskanji((BYTE)b) ? 1 : 0;
    }
    void Heading();
    void Record(const BYTE *rec, char *scratch);

private:
    void Text(const BYTE *t, INT32 n);
    const HstExportSt &t_;
    TextSink &out_;
    BYTE sep_, quote_;
    BYTE lead_[256];
};

void Exporter::Heading()
{
    for (unsigned f = 0; f < t_.header.wFieldCount; f++) {
        const DbsFieldSt &fd = t_.fields[f];
        char cell[sizeof fd.szName + 16];
        snprintf(cell, sizeof cell, "%.*s[%dB]", (int)sizeof fd.szName, fd.szName, (int)fd.lLength);
        if (quote_) out_.Byte(quote_);
        out_.Bytes(cell);
        if (quote_) out_.Byte(quote_);
        if (sep_ > 1 && f + 1 < t_.header.wFieldCount) out_.Byte(sep_);
    }
    out_.Byte('\n');
}

/* A field's text: double-byte characters as pairs, the quote doubled when
 * there are separators. */
void Exporter::Text(const BYTE *t, INT32 n)
{
    for (INT32 j = 0; j < n;) {
        if (lead_[t[j]] && j + 1 < n) {
            out_.Byte(t[j]);
            out_.Byte(t[j + 1]);
            j += 2;
            continue;
        }
        out_.Byte(t[j]);
        if (sep_ > 1 && quote_ && t[j] == quote_) out_.Byte(t[j]);
        j++;
    }
}

void Exporter::Record(const BYTE *rec, char *scratch)
{
    const INT32 size = t_.header.lRecordSize;
    for (unsigned f = 0; f < t_.header.wFieldCount; f++) {
        const DbsFieldSt &fd = t_.fields[f];
        const BYTE *v = rec + fd.lOffset;
        const INT32 len = fd.lLength;
        /* The text runs to the field's end or a NUL; a double-byte
         * character that starts in the last byte is taken whole when its
         * second byte is in the record. */
        INT32 n = 0;
        while (n < len && v[n]) {
            if (!lead_[v[n]]) {
                n++;
            } else if (n + 1 < len) {
                if (!v[n + 1]) {
                    n++;
                    break;
                }
                n += 2;
            } else {
                n += (fd.lOffset + len < size && v[len]) ? 2 : 1;
                break;
            }
        }
        const BYTE *text = v;
        if (sep_ == ',') {
            memcpy(scratch, v, n);
            scratch[n] = '\0';
            TrimTailFnV(scratch, n);
            n = (INT32)strlen(scratch);
            text = (const BYTE *)scratch;
        }
        if (quote_) out_.Byte(quote_);
        Text(text, n);
        if (sep_ <= 1)
            for (INT32 k = n; k < len; k++) out_.Byte(' ');
        if (quote_) out_.Byte(quote_);
        if (sep_ > 1 && f + 1 < t_.header.wFieldCount) out_.Byte(sep_);
    }
    if (sep_) out_.Byte('\n');
}

/* Records read at a time. */
const DWORD EXPORT_READ_BYTES = 0x10000;

} // namespace

TQLIB_API short WINAPI SaveTextDatabaseFnSW(HWND owner, HstExportSt *table, char *path,
                                            BYTE overwrite, int askName)
try {
    (void)owner;
    if (!table || !path) return SW_ERROR;
    s_printd("[SaveTextDB](%s), OverWriteUB=%i...\r\n", path, overwrite);
    if (!TableIsSound(*table)) {
        ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_READ_ERROR, NULL);
        return SW_ERROR;
    }
    if (askName == 1) {
        BYTE options = FILEDLG_OVERWRITE_ENABLED;
        if (GetFileNameSFnSW(path, MSG_TEXT_FILTER, &options) != SW_OK) return SW_ERROR;
        overwrite = (options & FILEDLG_OVERWRITE_CHECKED) ? 1 : 0;
    }
    WORD w1, w2;
    ReadTextForm(&w1, &w2);
    BYTE sep = SeparatorOf(w1), quote = QuoteOf(w2);

    TextFile text;
    if (!OpenTextFile(path, overwrite == 1, &text)) {
        s_printd("[SaveTextDB]fopen(%s) failed, LE=%li, delay 2s and retry....\r\n", path,
                   (long)GetLastError());
        Sleep(2000);
        if (!OpenTextFile(path, overwrite == 1, &text)) {
            s_printd("[SaveTextDB]fopen(%s) failed, LE=%li\r\n", path, (long)GetLastError());
            ErrorMessageFnV(UtilFocusOwner(), MSG_TEXT_FILE_OPEN_ERROR, path);
            return SW_ERROR;
        }
    }
    SetWaitCursorFnV(1);

    const DbsHeaderSt &h = table->header;
    const INT32 size = h.lRecordSize;
    INT32 chunk = size == 0 ? h.lRecordCount : (INT32)(EXPORT_READ_BYTES / (DWORD)size);
    if (chunk < 1) chunk = 1;
    if (chunk > h.lRecordCount) chunk = h.lRecordCount > 0 ? h.lRecordCount : 1;

    HANDLE file = text.h;
    TextSink out(file);
    Exporter exporter(*table, out, sep, quote);
    UINT failure = 0;
    BYTE *records = NULL;
    char *scratch = NULL;
    if (sep && (w2 & TEXTFORM_HEADING)) exporter.Heading();
    if (out.Failed()) {
        s_printd("[SaveTextDB]fprintf() failed, LE=%li\r\n", (long)GetLastError());
        failure = MSG_FILE_WRITE_ERROR;
    }
    if (!failure) {
        /* One record past the block's end reads as NUL: the pool block has a
         * spare zero byte. */
        records = (BYTE *)GetTmpBufFnPV(chunk * size);
        scratch = records ? (char *)GetTmpBufFnPV(size + 1) : NULL;
        if (!scratch) {
            s_printd("[SaveTextDB]GetTmpBuf failed, LE=%li\r\n", (long)GetLastError());
            failure = MSG_FILE_WRITE_ERROR;
        }
    }
    if (!failure) {
        s_printd("[SaveTextDB]dump data, itemnum=%i...\r\n", (int)h.lRecordCount);
        HANDLE in = RecHandleOf(table->hRecords);
        if (h.lRecordCount > 0 && size > 0 && !RecSeek(in, 0)) failure = MSG_FILE_READ_ERROR;
        for (INT32 first = 0; !failure && first < h.lRecordCount; first += chunk) {
            INT32 n = h.lRecordCount - first < chunk ? h.lRecordCount - first : chunk;
            if (size > 0 && !RecReadExact(in, records, (DWORD)n * (DWORD)size)) {
                s_printd("[SaveTextDB]for - _lread(%i) failed, LE=%li\r\n", (int)size,
                           (long)GetLastError());
                failure = MSG_FILE_READ_ERROR;
                break;
            }
            for (INT32 r = 0; r < n; r++) exporter.Record(records + (size_t)r * size, scratch);
            if (out.Failed()) {
                s_printd("[SaveTextDB]for - fputs(%s) failed, LE=%li\r\n", path, (long)GetLastError());
                failure = MSG_FILE_WRITE_ERROR;
            }
        }
    }
    if (!failure && !out.Flush()) failure = MSG_FILE_WRITE_ERROR;
    DWORD ec = GetLastError();
    FreeTmpBufFnV(scratch);
    FreeTmpBufFnV(records);
    if (failure) {
        TakeBack(text, path);
    } else if (!CloseHandle(file)) {
        ec = GetLastError();
        failure = MSG_FILE_WRITE_ERROR;
    }
    if (failure) {
        ErrorMessageFnV(UtilFocusOwner(), failure, failure == MSG_FILE_WRITE_ERROR ? path : NULL);
        SetWaitCursorFnV(0);
        /* The caller learns why from the last error, whatever the message
         * did with it. */
        SetLastError(ec);
        return SW_ERROR;
    }
    SetWaitCursorFnV(0);
    s_printd("[SaveTextDB]return OK.\r\n");
    return SW_OK;
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}
