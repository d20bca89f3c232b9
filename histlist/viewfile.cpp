/* View-settings files: the sort keys, the condition bounds, the subtotal
 * switches and the condition fields of a list, saved for one history. */
#include "list.h"
#include "pathsep.h"
#include <string.h>

// Layout of a view file: the history path in a block of 256 bytes, then the sort keys as INT32s
// and their flags as single bytes, then the lower bound of each condition row followed by every
// upper bound, each HIST_BOUND_SIZE bytes, then the subtotal switches, the field numbers and the
// field names.
#define HSP_PATH        0
#define HSP_PATH_SIZE   256
#define HSP_KEYS        256
#define HSP_FLAGS       280
#define HSP_TEXTS       286
#define HSP_TEXT_SIZE   HIST_BOUND_SIZE
#define HSP_SWITCHES    10296
#define HSP_FIELDS      10320
#define HSP_NAMES       10340

#define LOAD_FAILED_TEXT  "Load file fail!"
#define OTHER_HISTORY_TEXT "The hsp file is not correspondence current hst file!"

static void PutI32(std::string &b, size_t at, INT32 v)
{
    // memcpy puts the value at any offset whatever its alignment, in the machine's byte order; the
    // caller's buffer must reach at + 4.
    memcpy(&b[at], &v, sizeof v);
}

static INT32 GetI32(const std::string &b, size_t at)
{
    INT32 v;
    memcpy(&v, &b[at], sizeof v);
    return v;
}

/* A text of its block, ending within it (the block's last byte is its
 * terminator). */
static std::string TextAt(const std::string &b, size_t at, size_t size)
{
    // strnlen stops at size - 1, so a block that has no terminator still gives at most size - 1
    // bytes and nothing past its block is read.
    return std::string(b.data() + at, strnlen(b.data() + at, size - 1));
}

static void PutText(std::string &b, size_t at, size_t size, const std::string &text)
{
    // At most size - 1 bytes are copied and the rest of the block stays zero from the buffer's
    // fill, so every text ends within its block; a longer text is cut short.
    memcpy(&b[at], text.data(), std::min(text.size(), size - 1));
}

std::string HistEncodeView(const HistView &view, const char *historyPath)
{
    // A zero-filled file, so slots and blocks left unset read back as empty.
    std::string b(HSP_FILE_SIZE, '\0');
    PutText(b, HSP_PATH, HSP_PATH_SIZE, historyPath ? historyPath : "");
    for (int i = 0; i < HIST_SORT_SLOTS; i++) {
        // Slots beyond HIST_SORT_KEYS are written as -1 with a flag of 0.
        PutI32(b, HSP_KEYS + 4 * (size_t)i, i < HIST_SORT_KEYS ? view.keys[i] : -1);
        b[HSP_FLAGS + (size_t)i] = (char)(i < HIST_SORT_KEYS ? view.flags[i] : 0);
    }
    for (int k = 0; k < HIST_COND_ROWS; k++) {
        const HistCondRow &c = view.cond[k];
        PutText(b, HSP_TEXTS + (size_t)k * HSP_TEXT_SIZE, HSP_TEXT_SIZE, c.lower);
        PutText(b, HSP_TEXTS + (size_t)(k + HIST_COND_ROWS) * HSP_TEXT_SIZE, HSP_TEXT_SIZE, c.upper);
        PutI32(b, HSP_SWITCHES + 4 * (size_t)k, c.subtotal ? 1 : 0);
        // Stored plus one, so a row with no field (-1) is written as 0, the same as a zero-filled
        // slot.
        PutI32(b, HSP_FIELDS + 4 * (size_t)k, c.field + 1);
        PutText(b, HSP_NAMES + (size_t)k * HIST_COND_NAME, HIST_COND_NAME, c.name);
    }
    return b;
}

HistViewResult HistDecodeView(const std::string &bytes, const char *historyPath, std::vector<DbsFieldSt> *fields,
                              HistView *view, std::vector<std::string> *missing)
{
    if (bytes.size() < HSP_PATH_SIZE) return HSP_SHORT;
    // The path is checked before the size, so a file of at least 256 bytes that names another
    // history is reported as another history even when its length is wrong.
    if (lstrcmpiA(TextAt(bytes, HSP_PATH, HSP_PATH_SIZE).c_str(), historyPath ? historyPath : "") != 0)
        return HSP_OTHER_HISTORY;
    if (bytes.size() != HSP_FILE_SIZE) return HSP_SHORT;

    int count = (int)fields->size();
    HistView v = *view;
    for (int i = 0; i < HIST_SORT_SLOTS; i++) {
        INT32 key = GetI32(bytes, HSP_KEYS + 4 * (size_t)i);
        // A key counts only if the slot before it is used, so a gap ends the keys: stored 2, -1, 3
        // decode to 2, -1, -1.
        bool ok = i < HIST_SORT_KEYS && key >= 0 && key < count && (i == 0 || v.keys[i - 1] >= 0);
        v.keys[i] = ok ? key : -1;
        // Only the numeric and descending bits of a stored flag are kept.
        v.flags[i] = ok ? (BYTE)(bytes[HSP_FLAGS + (size_t)i] & (SORT_KEY_NUMERIC | SORT_KEY_DESCENDING)) : 0;
    }
    // Every role except summed is cleared here, then each condition row found below sets its own
    // role again. The early returns above leave the fields untouched.
    for (auto &f : *fields) f.wHistRole = f.wHistRole == HIST_ROLE_SUMMED ? HIST_ROLE_SUMMED : 0;
    for (int k = 0; k < HIST_COND_ROWS; k++) {
        HistCondRow &c = v.cond[k];
        c.lower = TextAt(bytes, HSP_TEXTS + (size_t)k * HSP_TEXT_SIZE, HSP_TEXT_SIZE);
        c.upper = TextAt(bytes, HSP_TEXTS + (size_t)(k + HIST_COND_ROWS) * HSP_TEXT_SIZE, HSP_TEXT_SIZE);
        c.subtotal = GetI32(bytes, HSP_SWITCHES + 4 * (size_t)k) != 0;
        INT32 stored = GetI32(bytes, HSP_FIELDS + 4 * (size_t)k) - 1;
        std::string name = TextAt(bytes, HSP_NAMES + (size_t)k * HIST_COND_NAME, HIST_COND_NAME);
        c.field = -1;
        c.name.clear();
        // A row with neither a field number nor a name is empty: it is skipped and not reported as
        // missing.
        if (stored < 0 && name.empty()) continue;
        auto nameOf = [&](int i) {
            const DbsFieldSt &f = (*fields)[(size_t)i];
            return std::string(f.szName, strnlen(f.szName, sizeof f.szName));
        };
        int found = -1;
        // The stored number is used while its field still has the saved name; otherwise the first
        // field with that name is taken. For example, stored 4 where "Lot" is now field 2 gives
        // field 2.
        if (stored >= 0 && stored < count && nameOf(stored) == name) found = stored;
        for (int i = 0; found < 0 && i < count; i++)
            if (nameOf(i) == name) found = i;
        if (found < 0) {
            missing->push_back(name);
            continue;
        }
        /* A summed field keeps its sums; the row takes it all the same. */
        if ((*fields)[(size_t)found].wHistRole != HIST_ROLE_SUMMED) (*fields)[(size_t)found].wHistRole = (WORD)(k + 1);
        c.field = found;
        c.name = name;
    }
    *view = v;
    return HSP_OK;
}

static std::string DefaultViewName(void)
{
    std::string name = g_list.historyPath;
    const char *slash = PathLastSeparator(name.c_str());
    size_t dot = name.rfind('.'), stem = slash ? (size_t)(slash - name.c_str()) + 1 : 0;
    // Only a dot inside the last path part is cut: "C:\a\PROD.hdt" gives "C:\a\PROD", but
    // "C:\d.x\PROD" stays as it is.
    if (dot != std::string::npos && dot >= stem) name.resize(dot);
    return name;
}

short ListSaveViewFnSW(void)
{
    char path[MAX_PATH + 16];
    lstrcpynA(path, DefaultViewName().c_str(), MAX_PATH);
    if (GetFileNameSFnSW(path, IDS_HL_VIEW_FILTER, NULL) != SW_OK) return SW_ERROR;
    // An existing file is written over only after a yes; any other answer returns without writing.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES &&
        ConfirmMessageFnSW(g_list.dialog, MSG_HL_OVERWRITE, path, 0) != IDYES)
        return SW_ERROR;
    std::string bytes = HistEncodeView(g_list.view, g_list.historyPath.c_str());
    HFILE hf = CreateFileFnHF(path);
    if (hf == HFILE_ERROR) return SW_ERROR;
    HANDLE h = (HANDLE)(INT_PTR)hf;
    DWORD put = 0;
    // A short write counts as a failure; the handle is closed before the message shows.
    bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, NULL) && put == bytes.size();
    CloseHandle(h);
    if (!ok) {
        ErrorMessageFnV(g_list.dialog, MSG_HL_VIEW_WRITE, path);
        return SW_ERROR;
    }
    return SW_OK;
}

short ListLoadViewFnSW(void)
{
    if (ConfirmMessageFnSW(g_list.dialog, MSG_HL_LOAD_VIEW, NULL, 0) != IDYES) return SW_ERROR;
    char path[MAX_PATH + 16] = "";
    if (GetFileNameFnSW(path, IDS_HL_VIEW_FILTER, NULL) != SW_OK) return SW_ERROR;
    HFILE hf = OpenFileFnHF(path, TQ_OPEN_READ);
    if (hf == HFILE_ERROR) return SW_ERROR;
    std::string bytes;
    DWORD got = 0, total = 0;
    {
        HistFileCloser closer{(HANDLE)(INT_PTR)hf};
        /* One byte more than a view file has, so that a longer file shows. */
        bytes.assign(HSP_FILE_SIZE + 1, '\0');
        // Reading stops at the end of the file (got is 0), on a read error, or once the buffer is
        // full.
        while (total < bytes.size() && ReadFile(closer.h, &bytes[total], (DWORD)bytes.size() - total, &got, NULL) &&
               got)
            total += got;
    }
    // A file longer than a view file keeps HSP_FILE_SIZE + 1 bytes here, so the decode finds the
    // wrong size and reports it as short.
    bytes.resize(total);
    std::vector<std::string> missing;
    HistViewResult r = HistDecodeView(bytes, g_list.historyPath.c_str(), &g_list.work.fields, &g_list.view, &missing);
    if (r != HSP_OK) {
        MessageBoxA(g_list.dialog, r == HSP_SHORT ? LOAD_FAILED_TEXT : OTHER_HISTORY_TEXT, "ERROR",
                    MB_OK | MB_ICONSTOP);
        return SW_ERROR;
    }
    // Missing names are told only after the view has been applied; their rows are left with no
    // field.
    for (auto &name : missing) ErrorMessageFnV(g_list.dialog, MSG_HL_FIELD_MISSING, name.c_str());
    for (int k = 0; k < HIST_COND_ROWS; k++)
        CheckDlgButton(g_list.dialog, IDC_HL_GROUP_FIRST + k, g_list.view.cond[k].subtotal ? BST_CHECKED : BST_UNCHECKED);
    return SW_OK;
}
