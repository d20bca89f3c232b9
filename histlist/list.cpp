/* The two exports of the list window: the entry that makes the working
 * copy, runs the dialog and removes every temporary file again, and the
 * question whether the grid is showing. */
#include "list.h"
#include <locale.h>
#include <string.h>

ListSt g_list;

/* The resource library's own answer to who it is. */
extern "C" __declspec(dllimport) HINSTANCE WINAPI GetResInstance(void);

void ListDllAttach(HINSTANCE self)
{
    g_list.self = self;
    /* QvRes is linked at load time, so it is attached already. */
    g_list.res = GetResInstance();
    IfChangePathFnV(1);
    setlocale(LC_ALL, "");
}

/* The grid's class is the list's own, in its own instance, while a list
 * shows: a class left in an instance that outlives the library would keep
 * a procedure that is gone once the library is unloaded. */
bool ListRegisterClass(void)
{
    if (g_list.classRegistered) return true;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ListGridWndProc;
    wc.hInstance = g_list.self;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = LIST_GRID_CLASS;
    g_list.classRegistered = RegisterClassA(&wc) != 0;
    return g_list.classRegistered;
}

static void UnregisterGridClass(void) noexcept
{
    if (g_list.classRegistered) UnregisterClassA(LIST_GRID_CLASS, g_list.self);
    g_list.classRegistered = false;
}

void ListTellFailure(void) noexcept
{
    /* A procedure that fails again while the message shows (a paint under
     * it) is not told twice. */
    static bool telling = false;
    if (telling) return;
    telling = true;
    ErrorMessageFnV(g_list.dialog ? g_list.dialog : g_list.owner, MSG_HL_NO_MEMORY, NULL);
    telling = false;
}

QVLIST_API BOOL WINAPI IsListWndinShowingFnBL(void)
try {
    return g_list.grid != NULL;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

long ListResultRow(long row)
{
    int key = HistKeyField(g_list.rows.table);
    if (key < 0 || row < 0 || row >= g_list.rows.table.Count()) return -1;
    std::string value = HistFieldValue(g_list.rows.table.fields[(size_t)key], g_list.rows.table.Record(row));
    HistTable work;
    if (!HistReadTable(g_list.workPath.c_str(), &work)) return -1;
    for (long r = 0; r < work.Count(); r++)
        if (HistFieldValue(work.fields[(size_t)key], work.Record(r)) == value) return r;
    return -1;
}

static void ResetState(const char *path, HWND owner)
{
    HINSTANCE self = g_list.self, res = g_list.res;
    g_list = ListSt();
    g_list.self = self;
    g_list.res = res;
    g_list.owner = owner;
    g_list.historyPath = path ? path : "";
}

static void RemoveTemporaries(void) noexcept
{
    if (!g_list.workPath.empty()) DeleteFileA(g_list.workPath.c_str());
    if (!g_list.shownPath.empty()) DeleteFileA(g_list.shownPath.c_str());
    g_list.work = HistTable();
    g_list.rows = HistRows();
}

/* Everything a list leaves behind it, on every way out. */
static void EndList(void) noexcept
{
    if (g_list.hook) UnhookWindowsHookEx(g_list.hook);
    g_list.hook = NULL;
    UnregisterGridClass();
    RemoveTemporaries();
    g_list.dialog = NULL;
    g_list.grid = NULL;
}

static LONG ShowList(const char *path, HWND owner)
{
    ResetState(path, owner);

    HistTable history;
    if (!HistReadTable(path, &history)) return -1;
    g_list.workPath = HistMakeTempFile("_temp.hdt");
    g_list.shownPath = HistMakeTempFile("_temp.gsh");
    long result = -1;
    if (!g_list.workPath.empty() && !g_list.shownPath.empty()) {
        HistTable work;
        bool widened = HistWidenSummed(history, &work);
        if (!widened) ListTellFailure();
        if (widened && HistWriteTable(g_list.workPath.c_str(), work) &&
            HistReadTable(g_list.workPath.c_str(), &g_list.work)) {
            g_list.layout = HistBuildLayout(g_list.work.fields);
            if (ListRegisterClass()) {
                g_list.hook = SetWindowsHookExA(WH_KEYBOARD, ListKeyHookProc, NULL, GetCurrentThreadId());
                INT_PTR chosen = ListRunDialog();
                if (g_list.hook) UnhookWindowsHookEx(g_list.hook);
                g_list.hook = NULL;
                if (chosen > 0) result = ListResultRow(g_list.current);
            }
            UnregisterGridClass();
        }
    } else {
        ErrorMessageFnV(owner, MSG_HL_NO_TEMP_FILE, NULL);
    }
    EndList();
    return result;
}

QVLIST_API LONG WINAPI ListHistoryItemFnSL(const char *path, HWND owner, LONG)
try {
    /* One list at a time. */
    if (g_list.grid || g_list.dialog) return -1;
    if (!path || !path[0]) return -1;
    return ShowList(path, owner);
} catch (...) {
    ListTellFailure();
    EndList();
    return ExportFailed<LONG>(-1);
}
