/* The list dialog "DIALOG_LIST_HISTORY": the condition combos and
 * switches, the buttons, and the grid below them; and the sort dialog. */
#include "list.h"
#include <string.h>

// Control id of the grid window that InitDialog creates below the template's controls. WM_COMMAND
// from the grid is not expected under this id; only the dialog's own ids are routed in OnCommand.
#define GRID_CONTROL_ID 1100
#define NOTE_BLUE       RGB(0, 0, 0xFF)
#define NOTE_RED        RGB(0xFF, 0, 0)

// Text colour of the note control. ShowMode sets it and WM_CTLCOLORSTATIC reads it: red while
// subtotal mode is on, blue otherwise.
static COLORREF s_noteColour = NOTE_BLUE;

// The buffer starts empty, so a resource that writes nothing gives an empty string. Text longer
// than the 512-byte buffer is cut there.
static std::string LoadText(UINT id)
{
    char text[512] = "";
    LoadStringFnI(id, text, sizeof text);
    return text;
}

// Item 0 is the no-bound entry that FillBoundCombo adds. Selecting it, or having no selection
// (CB_GETCURSEL gives -1), both return "". An empty string therefore means the bound is not set.
static std::string ComboText(HWND combo)
{
    int sel = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (sel <= 0) return "";
    int n = (int)SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)sel, 0);
    if (n < 0) return "";
    // Room for the text plus its terminator. The resize below cuts at the first NUL, so the
    // returned string carries no trailing zero.
    std::string text((size_t)n + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)&text[0]);
    text.resize(strlen(text.c_str()));
    return text;
}

/* Fills one bound combo and selects the kept text (item 0 when there is
 * none or it is not listed). */
static void FillBoundCombo(HWND combo, const std::vector<std::string> &values, const std::string &kept)
{
    // Item 0 is the no-bound text, so list item i + 1 holds values[i]. That one-place offset is
    // why a match selects i + 1.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)HistNoBoundText(values).c_str());
    size_t longest = 0;
    int select = 0;
    for (size_t i = 0; i < values.size(); i++) {
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)values[i].c_str());
        // When a value appears twice, the later index wins. A kept text that matches nothing
        // leaves select at 0, the no-bound entry.
        if (values[i] == kept) select = (int)i + 1;
        if (values[i].size() > longest) longest = values[i].size();
    }
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)select, 0);
    // The combo's own font is measured so the dropped list fits the longest value. For example, an
    // average width of 7 and a longest value of 10 characters give (7 + 1) * (10 + 3) = 104
    // pixels.
    HDC dc = GetDC(combo);
    HFONT old = (HFONT)SelectObject(dc, (HFONT)SendMessageA(combo, WM_GETFONT, 0, 0));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(combo, dc);
    SendMessageA(combo, CB_SETDROPPEDWIDTH, (WPARAM)((tm.tmAveCharWidth + 1) * (longest + 3)), 0);
}

// Assigns fields to the condition rows, then refills each row's lower and upper combos from the
// working table's values for that field. The bounds are read back from the combos, so the view
// keeps only bounds still listed. A row with field < 0 gets empty combos and a disabled check.
void ListFillConditionsFnV(HWND dialog)
{
    HistAssignConditionFields(&g_list.view, g_list.work.fields);
    for (int k = 0; k < HIST_COND_ROWS; k++) {
        HistCondRow &c = g_list.view.cond[k];
        std::vector<std::string> values;
        if (c.field >= 0) values = HistBoundValues(g_list.work, c.field);
        /* A bound no longer listed is dropped with its selection. */
        FillBoundCombo(GetDlgItem(dialog, IDC_HL_LOWER_FIRST + k), values, c.lower);
        FillBoundCombo(GetDlgItem(dialog, IDC_HL_UPPER_FIRST + k), values, c.upper);
        // A kept bound that is no longer listed was left on item 0. Reading it back here therefore
        // clears it to "" in the view.
        c.lower = ComboText(GetDlgItem(dialog, IDC_HL_LOWER_FIRST + k));
        c.upper = ComboText(GetDlgItem(dialog, IDC_HL_UPPER_FIRST + k));
        HWND check = GetDlgItem(dialog, IDC_HL_GROUP_FIRST + k);
        SetWindowTextA(check, c.name.c_str());
        EnableWindow(check, c.field >= 0);
        SendMessageA(check, BM_SETCHECK, c.subtotal ? BST_CHECKED : BST_UNCHECKED, 0);
        EnableWindow(GetDlgItem(dialog, IDC_HL_LOWER_FIRST + k), c.field >= 0);
        EnableWindow(GetDlgItem(dialog, IDC_HL_UPPER_FIRST + k), c.field >= 0);
    }
}

// The wait cursor is scoped so it ends before the grid is redrawn. The grid is reset to the top
// only when the conditions applied with result 0; otherwise it keeps its positions.
short ListApplyConditionsFnSW(void)
{
    short r;
    {
        ListWaitCursor wait;
        r = HistApplyConditions(&g_list.view, g_list.workPath.c_str(), g_list.shownPath.c_str(), &g_list.rows);
    }
    if (r == 0) ListGridReset();
    return r;
}

// The button label, the note text and the note colour all follow subtotalMode. Invalidating the
// note repaints it, which sends WM_CTLCOLORSTATIC and picks up the new colour.
static void ShowMode(HWND dlg)
{
    bool on = g_list.view.subtotalMode;
    SetDlgItemTextA(dlg, IDC_HL_SUBTOTAL, LoadText(on ? IDS_HL_SUBTOTAL_ON : IDS_HL_SUBTOTAL).c_str());
    SetDlgItemTextA(dlg, IDC_HL_NOTE, LoadText(on ? IDS_HL_NOTE_SUBTOTAL : IDS_HL_NOTE_LIST).c_str());
    s_noteColour = on ? NOTE_RED : NOTE_BLUE;
    InvalidateRect(GetDlgItem(dlg, IDC_HL_NOTE), NULL, TRUE);
}

// The client height is taken before the grid exists: the grid sits 9 pixels below it here and in
// WM_SIZE. The conditions are applied before the grid is created, and the grid's WM_CREATE sets
// g_list.grid, so the ListGridReset below has a window to reset.
static void InitDialog(HWND dlg)
{
    g_list.dialog = dlg;
    LoadDialogItemsFnV("DIALOG_LIST_HISTORY", dlg);
    RECT client;
    GetClientRect(dlg, &client);
    g_list.dialogHeight = client.bottom;

    HWND limit = GetDlgItem(dlg, IDC_HL_ROW_LIMIT);
    // Adds each string id from IDS_HL_LIMIT_ALL up to IDS_HL_LIMIT_100, so those ids must be
    // consecutive. Combo index i is then the choice HistRowLimit maps: 1 to 10, 2 to 50, 3 to 100,
    // and 0 to 100000.
    for (UINT id = IDS_HL_LIMIT_ALL; id <= IDS_HL_LIMIT_100; id++)
        SendMessageA(limit, CB_ADDSTRING, 0, (LPARAM)LoadText(id).c_str());
    /* The export counts what the combo shows from the start. */
    SendMessageA(limit, CB_SETCURSEL, 0, 0);
    g_list.rowLimitChoice = 0;

    g_list.view.details = true;
    CheckDlgButton(dlg, IDC_HL_DETAILS, BST_CHECKED);
    ListFillConditionsFnV(dlg);
    // The result is not checked here. The grid is created and reset below whatever it was.
    HistApplyConditions(&g_list.view, g_list.workPath.c_str(), g_list.shownPath.c_str(), &g_list.rows);

    // The height of 100 holds only until the MoveWindow at the end of this function. That move
    // resizes the dialog, and the WM_SIZE it causes stretches the grid over the rest of the client
    // area.
    CreateWindowExA(0, LIST_GRID_CLASS, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP, 0,
                    g_list.dialogHeight + 9, client.right, 100, dlg, (HMENU)(INT_PTR)GRID_CONTROL_ID, g_list.self,
                    NULL);
    ListGridReset();
    EnableWindow(GetDlgItem(dlg, IDC_HL_SELECT), FALSE);
    UpdateWindowTitleFnV(dlg, IDS_HL_TITLE, g_list.historyPath.c_str());
    ShowMode(dlg);

    RECT frame;
    // Takes the owner's frame when there is an owner wider than 100 pixels. Otherwise the dialog
    // takes the full screen width and three quarters of its height: on a 1920x1080 screen that is
    // 1920x810 at the top left.
    if (g_list.owner && GetWindowRect(g_list.owner, &frame) && frame.right - frame.left > 100)
        MoveWindow(dlg, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    else
        MoveWindow(dlg, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) * 3 / 4, TRUE);
}

// The pending cell edit is committed first, so a typed change reaches the working file before the
// rows are rebuilt from it.
static void Rebuild(void)
{
    ListCommitCellEditFnV(1);
    ListApplyConditionsFnSW();
}

static void OnCommand(HWND dlg, int id, int code, HWND ctl)
{
    // Lower and upper combos are treated as one id range of 2 * HIST_COND_ROWS, which reads
    // IDC_HL_UPPER_FIRST as IDC_HL_LOWER_FIRST + HIST_COND_ROWS. Offset k below HIST_COND_ROWS is
    // a lower bound, otherwise an upper one, and k % HIST_COND_ROWS picks the row. With 4 rows,
    // offset 5 is the upper bound of row 1.
    if (id >= IDC_HL_LOWER_FIRST && id < IDC_HL_LOWER_FIRST + 2 * HIST_COND_ROWS) {
        if (code != CBN_SELCHANGE) return;
        int k = id - IDC_HL_LOWER_FIRST;
        HistCondRow &c = g_list.view.cond[k % HIST_COND_ROWS];
        (k < HIST_COND_ROWS ? c.lower : c.upper) = ComboText(ctl);
        Rebuild();
        return;
    }
    // Any click re-reads every subtotal check and the details switch. The rows are rebuilt only in
    // subtotal mode; in list mode the new switches are just kept for the next rebuild.
    if ((id >= IDC_HL_GROUP_FIRST && id < IDC_HL_GROUP_FIRST + HIST_COND_ROWS) || id == IDC_HL_DETAILS) {
        if (code != BN_CLICKED) return;
        for (int k = 0; k < HIST_COND_ROWS; k++)
            g_list.view.cond[k].subtotal = IsDlgButtonChecked(dlg, IDC_HL_GROUP_FIRST + k) == BST_CHECKED;
        g_list.view.details = IsDlgButtonChecked(dlg, IDC_HL_DETAILS) == BST_CHECKED;
        if (g_list.view.subtotalMode) Rebuild();
        return;
    }
    switch (id) {
    // Without an open cell edit, IDOK does nothing, so Enter never closes the dialog.
    case IDOK:
        /* Enter in a cell edit commits it; the dialog has no default button. */
        if (g_list.edit) ListCommitCellEditFnV(1);
        break;
    // Esc during a cell edit drops the edit and keeps the dialog open. Without an edit it closes
    // the dialog like the Close button.
    case IDCANCEL:
        if (g_list.edit) {
            ListCommitCellEditFnV(0);
            break;
        }
        /* fall through */
    case IDC_HL_CLOSE:
        // The edit is committed before EndDialog, so a typed change is written before the dialog
        // goes. The IME is switched off on the way out.
        ListCommitCellEditFnV(1);
        SetImeStateFnV(dlg, 0);
        EndDialog(dlg, 0);
        break;
    case IDC_HL_ROW_LIMIT:
        if (code == CBN_SELCHANGE) {
            // The combo index is stored as the row-limit choice that HistRowLimit reads at export.
            // The grid is then repainted.
            g_list.rowLimitChoice = (int)SendMessageA(ctl, CB_GETCURSEL, 0, 0);
            if (g_list.grid) InvalidateRect(g_list.grid, NULL, FALSE);
        }
        break;
    case IDC_HL_SUBTOTAL:
        // The mode is flipped, and ShowMode relabels before the rebuild so the label matches while
        // the rebuild runs.
        g_list.view.subtotalMode = !g_list.view.subtotalMode;
        ShowMode(dlg);
        Rebuild();
        break;
    case IDC_HL_SORT:
        ListCommitCellEditFnV(1);
        ListSortDialogFnV();
        break;
    case IDC_HL_SAVE_VIEW:
        // Only the subtotal checks are re-read before saving; the details switch is saved as the
        // view last took it.
        for (int k = 0; k < HIST_COND_ROWS; k++)
            g_list.view.cond[k].subtotal = IsDlgButtonChecked(dlg, IDC_HL_GROUP_FIRST + k) == BST_CHECKED;
        ListSaveViewFnSW();
        break;
    case IDC_HL_LOAD_VIEW:
        // After a successful load the combos are refilled, which drops bounds no longer listed,
        // and then the rows are rebuilt.
        if (ListLoadViewFnSW() == 0) {
            ListFillConditionsFnV(dlg);
            Rebuild();
        }
        break;
    case IDC_HL_EXPORT:
        ListCommitCellEditFnV(1);
        ListExportTextFnSW();
        break;
    case IDC_HL_PRINT:
        ListCommitCellEditFnV(1);
        // Prints rows 0 through Count() - 1. With no rows, last is -1 and HistPrintText's row loop
        // adds nothing after the heading line.
        ListPrintRowsFnSW(0, g_list.rows.table.Count() - 1);
        break;
    case IDC_HL_CELL_TEXT:
        if (code == EN_SETFOCUS) {
            // The IME is turned on only when a real column is picked and its field carries
            // HIST_FF_IME. Column -1, the row numbers, keeps it off.
            bool ime = g_list.column >= 0 &&
                       (g_list.work.fields[(size_t)g_list.layout.Columns()[(size_t)g_list.column]].wFlags & HIST_FF_IME);
            SetImeStateFnV(ctl, ime ? 1 : 0);
        } else if (code == EN_KILLFOCUS) {
            SetImeStateFnV(ctl, 0);
        }
        break;
    }
}

static INT_PTR ListDialogMessage(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        InitDialog(dlg);
        return TRUE;
    case WM_SIZE:
        if (g_list.grid) {
            int top = g_list.dialogHeight + 9;
            // The grid's height is the client height below its top, or 0 when the dialog is
            // shorter. For example, with dialogHeight 200 and a client 600 high, top is 209 and
            // the height 391.
            int h = HIWORD(lp) > top ? HIWORD(lp) - top : 0;
            MoveWindow(g_list.grid, 0, top, LOWORD(lp), h, TRUE);
        }
        return TRUE;
    case WM_CTLCOLORSTATIC:
        if (GetDlgCtrlID((HWND)lp) == IDC_HL_NOTE) {
            HDC dc = (HDC)wp;
            SetTextColor(dc, s_noteColour);
            SetBkMode(dc, TRANSPARENT);
            // Transparent text over the 3D-face system brush lets the note blend with the dialog
            // face. A system colour brush is not deleted.
            return (INT_PTR)GetSysColorBrush(COLOR_3DFACE);
        }
        return FALSE;
    case WM_COMMAND:
        OnCommand(dlg, LOWORD(wp), HIWORD(wp), (HWND)lp);
        return TRUE;
    case WM_DESTROY:
        // Cleared so code that checks g_list.dialog after the dialog is gone sees no window.
        g_list.dialog = NULL;
        return FALSE;
    }
    return FALSE;
}

// An exception never leaves the dialog procedure: it is reported and the message answered FALSE.
static INT_PTR CALLBACK ListDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
try {
    return ListDialogMessage(dlg, msg, wp, lp);
} catch (...) {
    ListTellFailure();
    return ExportFailed<INT_PTR>(FALSE);
}

// Modal: returns after EndDialog, with 0 from the Close path.
INT_PTR ListRunDialog(void)
{
    return DialogBoxParamA(g_list.res, "DIALOG_LIST_HISTORY", g_list.owner, ListDialogProc, 0);
}

/* ---- the sort dialog ---- */

static INT_PTR SortDialogMessage(HWND dlg, UINT msg, WPARAM wp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        LoadDialogItemsFnV("DIALOG_SORT2", dlg);
        SetImeStateFnV(dlg, 0);
        // In each key combo, item 0 is the none text and field i is item i + 1. A key of -1
        // therefore selects item 0.
        for (int k = 0; k < HIST_SORT_KEYS; k++) {
            HWND combo = GetDlgItem(dlg, IDC_HS_KEY_FIRST + k);
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)LoadText(IDS_HL_SORT_NONE).c_str());
            for (auto &f : g_list.work.fields) {
                // szName may fill its block with no terminator; strnlen keeps the copy inside the
                // array.
                std::string name(f.szName, strnlen(f.szName, sizeof f.szName));
                SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name.c_str());
            }
            SendMessageA(combo, CB_SETCURSEL, (WPARAM)(g_list.view.keys[k] + 1), 0);
            BYTE fl = g_list.view.flags[k];
            CheckRadioButton(dlg, IDC_HS_TYPE_TEXT(k), IDC_HS_TYPE_NUMBER(k),
                             (fl & SORT_KEY_NUMERIC) ? IDC_HS_TYPE_NUMBER(k) : IDC_HS_TYPE_TEXT(k));
            CheckRadioButton(dlg, IDC_HS_ORDER_UP(k), IDC_HS_ORDER_DOWN(k),
                             (fl & SORT_KEY_DESCENDING) ? IDC_HS_ORDER_DOWN(k) : IDC_HS_ORDER_UP(k));
        }
        // Centres the dialog on its parent, or on the desktop when there is none. For example, a
        // parent spanning 0 to 800 and a dialog 300 wide give left = (0 + 800 - 300) / 2 = 250.
        RECT r, parent;
        GetWindowRect(dlg, &r);
        GetWindowRect(GetParent(dlg) ? GetParent(dlg) : GetDesktopWindow(), &parent);
        SetWindowPos(dlg, NULL, (parent.left + parent.right - (r.right - r.left)) / 2,
                     (parent.top + parent.bottom - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            for (int k = 0; k < HIST_SORT_KEYS; k++) {
                int sel = (int)SendDlgItemMessageA(dlg, IDC_HS_KEY_FIRST + k, CB_GETCURSEL, 0, 0);
                // Item 0 (none) and no selection (-1) both store key -1. Any other item maps back
                // to field sel - 1.
                g_list.view.keys[k] = sel > 0 ? sel - 1 : -1;
                BYTE fl = 0;
                if (IsDlgButtonChecked(dlg, IDC_HS_TYPE_NUMBER(k)) == BST_CHECKED) fl |= SORT_KEY_NUMERIC;
                if (IsDlgButtonChecked(dlg, IDC_HS_ORDER_DOWN(k)) == BST_CHECKED) fl |= SORT_KEY_DESCENDING;
                g_list.view.flags[k] = fl;
            }
            // Marks the end of the key list after the last combo, so keys holds HIST_SORT_KEYS + 1
            // entries.
            g_list.view.keys[HIST_SORT_KEYS] = -1;
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case IDC_HS_HELP: {
            char help[MAX_PATH] = "";
            // The help file path comes from the INI file. An empty entry shows no help.
            GetPrivateProfileStringA("Help Path", "DbsHelp", "", help, sizeof help, ZOLGetIniFileName());
            if (help[0]) WinHelpA(dlg, help, HELP_CONTEXT, HELP_CONTEXT_SORT2);
            return TRUE;
        }
        }
        break;
    }
    return FALSE;
}

static INT_PTR CALLBACK SortDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
try {
    return SortDialogMessage(dlg, msg, wp);
} catch (...) {
    ListTellFailure();
    return ExportFailed<INT_PTR>(FALSE);
}

// Nothing happens in subtotal mode, on cancel, or when the first key is none (an OK with no first
// key still stores the keys). The shown file is sorted on disk and read back, and the rows are
// replaced only when that read succeeds. Otherwise the grid keeps its current rows.
void ListSortDialogFnV(void)
{
    if (g_list.view.subtotalMode) return;
    INT_PTR r = DialogBoxParamA(g_list.res, "DIALOG_SORT2", g_list.dialog, SortDialogProc, 0);
    if (r != IDOK || g_list.view.keys[0] < 0) return;
    HistSortFile(g_list.shownPath.c_str(), g_list.view.keys, g_list.view.flags);
    HistTable sorted;
    if (HistReadTable(g_list.shownPath.c_str(), &sorted)) {
        g_list.rows.table = std::move(sorted);
        ListGridReset();
    }
}
