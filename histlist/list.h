/* The module state of the list window, and the parts of the dialog and the
 * grid that the entry and each other call. All of it lives on the caller's
 * thread, inside one modal dialog at a time. */
#pragma once
#include "histlist.h"
#include "exportboundary.h"

struct ListSt {
    HINSTANCE self = nullptr;
    HINSTANCE res = nullptr;
    bool classRegistered = false;

    HWND owner = nullptr;
    HWND dialog = nullptr;
    HWND grid = nullptr;
    HWND edit = nullptr;          /* the cell edit, while one runs */
    HHOOK hook = nullptr;

    std::string historyPath;      /* as the caller gave it */
    std::string workPath;         /* "_temp.hdt" */
    std::string shownPath;        /* "_temp.gsh" */
    HistTable work;               /* the working copy */
    HistLayout layout;
    HistRows rows;
    HistView view;

    long anchor = -1, current = -1; /* selection: rows anchor..current */
    int column = -1;              /* current column: index into the layout's columns, -1 the numbers */
    long firstRow = 0;            /* first row in view */
    int firstColumn = 0;          /* first scrolling column in view */
    int lastSortField = -1;
    BYTE lastSortFlags = 0;
    int rowLimitChoice = -1;      /* no change of the row limit combo yet */
    int dialogHeight = 0;         /* client height of the template's own area */

    long editRow = -1;
    int editField = -1;
    bool editChanged = false;
};

extern ListSt g_list;

/* Tells a failure that ended an operation of the list part-way (a buffer
 * that could not be had): the no-memory message, one at a time. The
 * exports of the list and its window, dialog and hook procedures are each
 * one function-try-block (include/exportboundary.h): a C++ exception cannot
 * pass the system's frames between the list and its host (it would end the
 * host), so none leaves them; their handler tells it here and answers the
 * procedure's failure through ExportFailed. */
void ListTellFailure(void) noexcept;

#define LIST_GRID_CLASS "HstDllListClass"

/* The wait cursor while an operation of the list runs, the cursor before it
 * given back however the operation ends (a buffer that cannot be had
 * included): a cursor left waiting would stay so over the list. */
class ListWaitCursor {
public:
    ListWaitCursor() : previous_(SetCursor(LoadCursor(NULL, IDC_WAIT))) {}
    ~ListWaitCursor() { SetCursor(previous_); }
    ListWaitCursor(const ListWaitCursor &) = delete;
    ListWaitCursor &operator=(const ListWaitCursor &) = delete;

private:
    HCURSOR previous_;
};

void ListDllAttach(HINSTANCE self);
/* Registers the grid's class in the list library's instance, for the
 * time a list shows. */
bool ListRegisterClass(void);
/* Runs "DIALOG_LIST_HISTORY"; its result. */
INT_PTR ListRunDialog(void);
/* The row of the working copy that the shown row `row` stands for. */
long ListResultRow(long row);
/* Rebuilds the shown rows from the conditions; 0 or -1. */
short ListApplyConditionsFnSW(void);
/* Ends a cell edit, committing its text when asked and changed. */
void ListCommitCellEditFnV(int commit);
void ListSortByColumnFnV(int field, long *current);
void ListSortDialogFnV(void);
short ListExportTextFnSW(void);
short ListSaveViewFnSW(void);
short ListLoadViewFnSW(void);
short ListPrintRowsFnSW(long first, long last);
void ListFillConditionsFnV(HWND dialog);
/* Grid: after the rows changed. */
void ListGridReset(void);
LRESULT CALLBACK ListGridWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ListKeyHookProc(int code, WPARAM wp, LPARAM lp);
