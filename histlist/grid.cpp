/* The grid window of the list ("HstDllListClass"): painting, the mouse,
 * the keys (also through the thread's keyboard hook), scrolling, and the
 * in-place cell edit. */
#include "list.h"
#include <algorithm>
#include <string.h>

#define COLOUR_NAVY     RGB(0, 0, 0x80)
#define COLOUR_SUBTOTAL RGB(0xC0, 0xC0, 0xC0)
// Colour of summed fields in total rows.
#define COLOUR_SUMMED   RGB(0xFF, 0, 0)
#define COLOUR_HEADER   RGB(0x80, 0x80, 0x80)
#define COLOUR_LINE     RGB(0xA0, 0xA0, 0xA0)
// Vertical positions moved per page click; PAGE_COLUMNS is the horizontal equivalent in columns.
#define PAGE_POSITIONS  10
#define PAGE_COLUMNS    2
#define EDIT_CONTROL_ID 1101

// Both fonts are created on the first Measure and deleted in WM_DESTROY.
static HFONT s_font, s_heavy;
// Size of one character cell, taken from the extent of "8". These defaults hold until Measure
// succeeds.
static int s_cw = 8, s_ch = 16;
static HistGridMetrics s_m;

static std::vector<int> Columns()
{
    return g_list.layout.Columns();
}

// Whole rows that fit under the header, or 0 when nothing fits or the row height is unknown. For
// example, client 400, header 24 and row 20 give 376 / 20 = 18.
static int VisibleRows(HWND wnd)
{
    RECT rc;
    GetClientRect(wnd, &rc);
    int h = rc.bottom - s_m.headerHeight;
    return s_m.rowHeight > 0 && h > 0 ? h / s_m.rowHeight : 0;
}

// Fonts are made once. The metrics are recomputed on each call, since the layout and fields may
// have changed since the last reset.
static void Measure(HWND wnd)
{
    if (!s_font)
        s_font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH,
                             "ＭＳ ゴシック");
    if (!s_heavy)
        s_heavy = CreateFontA(-12, 0, 0, 0, 900, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, "ＭＳ ゴシック");
    HDC dc = GetDC(wnd);
    HFONT old = (HFONT)SelectObject(dc, s_font);
    SIZE size;
    if (GetTextExtentPoint32A(dc, "8", 1, &size)) {
        s_cw = size.cx;
        s_ch = size.cy;
    }
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    s_m = HistMeasureGrid(g_list.layout, g_list.work.fields, s_cw, s_ch);
}

// The vertical bar counts positions of HistScrollUnit rows each; its maximum is the rows beyond
// one screen, rounded up to whole units. For example, 1000 rows with 18 visible and a unit of 10
// give spare 982 and maximum 99. The horizontal bar has one position per scrolling column.
static void UpdateScrollBars(HWND wnd)
{
    long count = g_list.rows.table.Count();
    int unit = HistScrollUnit(count);
    long spare = count - VisibleRows(wnd);
    long maxPos = spare > 0 ? (spare + unit - 1) / unit : 0;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = (int)maxPos;
    si.nPos = (int)(g_list.firstRow / unit);
    SetScrollInfo(wnd, SB_VERT, &si, TRUE);
    si.nMax = std::max(0, (int)g_list.layout.scroll.size() - 1);
    si.nPos = g_list.firstColumn;
    SetScrollInfo(wnd, SB_HORZ, &si, TRUE);
}

// Does nothing until the grid exists. It returns to the top-left, sets current and anchor to the
// first row (or -1 when empty), re-measures, and repaints everything.
void ListGridReset(void)
{
    if (!g_list.grid) return;
    long count = g_list.rows.table.Count();
    g_list.firstRow = 0;
    g_list.firstColumn = 0;
    g_list.current = g_list.anchor = count > 0 ? 0 : -1;
    Measure(g_list.grid);
    UpdateScrollBars(g_list.grid);
    InvalidateRect(g_list.grid, NULL, TRUE);
}

/* Left edges of the shown columns (index into Columns(); -1 when the
 * column is scrolled out). */
static std::vector<int> ColumnLefts()
{
    std::vector<int> cols = Columns(), lefts(cols.size(), -1);
    int x = s_m.numberWidth;
    size_t nFixed = g_list.layout.fixed.size();
    for (size_t i = 0; i < cols.size(); i++) {
        if (i >= nFixed && (int)(i - nFixed) < g_list.firstColumn) continue;
        lefts[i] = x;
        x += s_m.widths[i];
    }
    return lefts;
}

/* The column under x: an index into Columns(), -1 the row numbers, -2 none. */
static int ColumnAt(int x)
{
    if (x < s_m.numberWidth) return -1;
    std::vector<int> lefts = ColumnLefts();
    for (size_t i = 0; i < lefts.size(); i++)
        if (lefts[i] >= 0 && x >= lefts[i] && x < lefts[i] + s_m.widths[i]) return (int)i;
    return -2;
}

static long RowAt(int y)
{
    // Returns -1 above the header, when the row height is unknown, and below the last row.
    if (y < s_m.headerHeight || s_m.rowHeight <= 0) return -1;
    long r = g_list.firstRow + (y - s_m.headerHeight) / s_m.rowHeight;
    return r < g_list.rows.table.Count() ? r : -1;
}

// The picked column is drawn pressed: a sunken edge with its text shifted one pixel right and
// down.
static void DrawHeaderCell(HDC dc, RECT rc, const std::string &text, bool pressed)
{
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    RECT in = rc;
    InflateRect(&in, -1, -1);
    DrawEdge(dc, &in, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (pressed) OffsetRect(&in, 1, 1);
    DrawTextA(dc, text.c_str(), (int)text.size(), &in, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

static void DrawCell(HDC dc, RECT rc, const std::string &text, UINT align)
{
    // Each line of the cell gets a band s_ch + 10 high with half-character side margins, and is
    // centred vertically in that band.
    std::vector<std::string> lines = HistCellLines(text);
    int lineH = s_ch + 10;
    for (size_t i = 0; i < lines.size(); i++) {
        RECT line = {rc.left + s_cw / 2, rc.top + (int)i * lineH, rc.right - s_cw / 2, rc.top + (int)(i + 1) * lineH};
        DrawTextA(dc, lines[i].c_str(), (int)lines[i].size(), &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    }
}

static UINT AlignOf(const DbsFieldSt &f)
{
    // Same HIST_FF_ALIGN codes that HistPrintText maps: 1 is centre, 2 is right, and any other
    // value is left.
    switch (f.wFlags & HIST_FF_ALIGN) {
    case 1: return DT_CENTER;
    case 2: return DT_RIGHT;
    default: return DT_LEFT;
    }
}

/* The paint's device context and the brushes and pen it draws with, given
 * back however the paint ends (one that fails part-way included). */
struct GridPaint {
    HWND wnd;
    PAINTSTRUCT ps;
    HDC dc;
    HBRUSH navy, grey, header;
    HPEN pen;
    HFONT oldFont;
    HPEN oldPen;
    explicit GridPaint(HWND w) : wnd(w)
    {
        dc = BeginPaint(wnd, &ps);
        navy = CreateSolidBrush(COLOUR_NAVY);
        grey = CreateSolidBrush(COLOUR_SUBTOTAL);
        header = CreateSolidBrush(COLOUR_HEADER);
        pen = CreatePen(PS_SOLID, 1, COLOUR_LINE);
        oldFont = (HFONT)SelectObject(dc, s_font);
        oldPen = (HPEN)SelectObject(dc, pen);
    }
    ~GridPaint()
    {
        // The old font and pen are selected back before the pen is deleted, since a GDI object
        // still selected into a device context cannot be deleted.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        DeleteObject(navy);
        DeleteObject(grey);
        DeleteObject(header);
        EndPaint(wnd, &ps);
    }
    GridPaint(const GridPaint &) = delete;
    GridPaint &operator=(const GridPaint &) = delete;
};

static void Paint(HWND wnd)
{
    GridPaint p(wnd);
    HDC dc = p.dc;
    HBRUSH navy = p.navy, grey = p.grey, header = p.header;
    RECT client;
    GetClientRect(wnd, &client);
    // Navy fills the whole client area first. What shows navy afterwards is the area right of the
    // last column and below the last row.
    FillRect(dc, &client, navy);

    std::vector<int> cols = Columns(), lefts = ColumnLefts();
    // right ends at the last placed column; rows, row lines and inversion stop there.
    int right = s_m.numberWidth;
    for (size_t i = 0; i < cols.size(); i++)
        if (lefts[i] >= 0) right = lefts[i] + s_m.widths[i];
    RECT band = {0, 0, client.right, s_m.headerHeight};
    FillRect(dc, &band, header);
    char numberHead[64] = "";
    LoadStringFnI(IDS_HL_NUMBER, numberHead, sizeof numberHead);
    DrawHeaderCell(dc, {0, 0, s_m.numberWidth, s_m.headerHeight}, numberHead, g_list.column == -1);
    for (size_t i = 0; i < cols.size(); i++) {
        if (lefts[i] < 0) continue;
        const DbsFieldSt &f = g_list.work.fields[(size_t)cols[i]];
        DrawHeaderCell(dc, {lefts[i], 0, lefts[i] + s_m.widths[i], s_m.headerHeight},
                       std::string(f.szName, strnlen(f.szName, sizeof f.szName)), g_list.column == (int)i);
    }

    const HistTable &t = g_list.rows.table;
    long count = t.Count();
    /* Labels number the ordinary rows: counted up to the first row in view,
     * then made for the rows in view only. */
    long ordinal = 0;
    // Counts the ordinary rows scrolled out above, so the labels in view continue the numbering.
    for (long r = 0; r < g_list.firstRow && r < count; r++)
        if (g_list.rows.marks[(size_t)r] == ROW_MARK_RECORD) ordinal++;
    SetBkMode(dc, TRANSPARENT);
    for (long r = g_list.firstRow; r < count; r++) {
        int top = s_m.headerHeight + (int)(r - g_list.firstRow) * s_m.rowHeight;
        if (top >= client.bottom) break;
        RECT row = {0, top, right, top + s_m.rowHeight};
        BYTE mark = g_list.rows.marks[(size_t)r];
        // Any row marked other than an ordinary record is a total row: grey, heavy font, and red
        // text in summed fields.
        bool total = mark != ROW_MARK_RECORD;
        FillRect(dc, &row, total ? grey : (HBRUSH)GetStockObject(WHITE_BRUSH));
        SelectObject(dc, total ? s_heavy : s_font);
        SetTextColor(dc, RGB(0, 0, 0));
        if (mark == ROW_MARK_RECORD) ordinal++;
        DrawCell(dc, {0, top, s_m.numberWidth, row.bottom}, HistRowLabel(mark, ordinal), DT_RIGHT);
        for (size_t i = 0; i < cols.size(); i++) {
            if (lefts[i] < 0) continue;
            const DbsFieldSt &f = t.fields[(size_t)cols[i]];
            SetTextColor(dc, total && f.wHistRole == HIST_ROLE_SUMMED ? COLOUR_SUMMED : RGB(0, 0, 0));
            DrawCell(dc, {lefts[i], top, lefts[i] + s_m.widths[i], row.bottom}, HistDisplayValue(f, t.Record(r)),
                     AlignOf(f));
        }
        MoveToEx(dc, 0, row.bottom - 1, NULL);
        LineTo(dc, right, row.bottom - 1);
        // The selection spans anchor to current in either order. lo below 0 means nothing is
        // selected.
        long lo = std::min(g_list.anchor, g_list.current), hi = std::max(g_list.anchor, g_list.current);
        if (lo >= 0 && r >= lo && r <= hi) InvertRect(dc, &row);
    }
    int bottom = s_m.headerHeight + (int)std::max<long>(0, std::min<long>(count - g_list.firstRow, client.bottom)) *
                                       s_m.rowHeight;
    // Draws cols.size() + 1 dividers: the right edge of the number column, then the right edge of
    // each placed column. Columns scrolled out (left -1) are skipped.
    for (size_t i = 0; i <= cols.size(); i++) {
        int x = i == 0 ? s_m.numberWidth : (lefts[i - 1] >= 0 ? lefts[i - 1] + s_m.widths[i - 1] : -1);
        if (x < 0) continue;
        MoveToEx(dc, x - 1, s_m.headerHeight, NULL);
        LineTo(dc, x - 1, std::min<int>(bottom, client.bottom));
    }
}

/* Brings the current row into view by whole scroll positions. */
static void KeepCurrentInView(HWND wnd)
{
    int unit = HistScrollUnit(g_list.rows.table.Count());
    int visible = std::max(1, VisibleRows(wnd));
    // Moves by one unit only, like one scroll position, so firstRow stays a multiple of the unit
    // that UpdateScrollBars divides by.
    if (g_list.current < g_list.firstRow) g_list.firstRow = std::max<long>(0, g_list.firstRow - unit);
    else if (g_list.current >= g_list.firstRow + visible) g_list.firstRow += unit;
    UpdateScrollBars(wnd);
}

static void GridKey(HWND wnd, WPARAM vk)
{
    long count = g_list.rows.table.Count();
    if (count == 0) return;
    // Up and PageUp, Down and PageDown each move one row. The selection collapses onto the new
    // row. Other keys, left and right included, change nothing.
    long from = g_list.current < 0 ? 0 : g_list.current, to = from;
    switch (vk) {
    case VK_UP:
    case VK_PRIOR:
        to = from - 1;
        break;
    case VK_DOWN:
    case VK_NEXT:
        to = from + 1;
        break;
    default:
        return;
    }
    if (to < 0 || to >= count) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    g_list.current = g_list.anchor = to;
    KeepCurrentInView(wnd);
    InvalidateRect(wnd, NULL, FALSE);
}

/* A key whose handling failed is swallowed all the same. */
LRESULT CALLBACK ListKeyHookProc(int code, WPARAM wp, LPARAM lp)
try {
    // Bit 31 of lp is clear on key down. Keys from VK_LEFT to VK_DOWN are swallowed (returning 1)
    // while the grid has focus, left and right included, though GridKey ignores those two.
    bool down = (lp & 0x80000000) == 0;
    if (code == HC_ACTION && down && wp >= VK_LEFT && wp <= VK_DOWN && g_list.grid && GetFocus() == g_list.grid) {
        GridKey(g_list.grid, wp);
        return 1;
    }
    return CallNextHookEx(g_list.hook, code, wp, lp);
} catch (...) {
    ListTellFailure();
    return ExportFailed<LRESULT>(1);
}

static void PickColumn(int column)
{
    // Sets the picked column and its label. The cell text edit is cleared and limited to 6
    // characters for the number column, or to the field's length for a real column.
    g_list.column = column;
    HWND dlg = g_list.dialog;
    char prefix[64] = "", name[128] = "";
    LoadStringFnI(IDS_HL_COLUMN, prefix, sizeof prefix);
    int limit = 6;
    if (column < 0) {
        LoadStringFnI(IDS_HL_NUMBER, name, sizeof name);
    } else {
        const DbsFieldSt &f = g_list.work.fields[(size_t)Columns()[(size_t)column]];
        // The count allows szName's full block plus a terminator, so a name that fills its block
        // is copied whole.
        lstrcpynA(name, f.szName, (int)std::min(sizeof name, sizeof f.szName + 1));
        limit = (int)f.lLength;
    }
    SetDlgItemTextA(dlg, IDC_HL_COLUMN_NAME, (std::string(prefix) + name).c_str());
    HWND edit = GetDlgItem(dlg, IDC_HL_CELL_TEXT);
    SetWindowTextA(edit, "");
    SendMessageA(edit, EM_LIMITTEXT, (WPARAM)limit, 0);
}

static void MouseDown(HWND wnd, int x, int y, WPARAM keys)
{
    // Any open edit is committed before the press moves the selection or the picked column.
    ListCommitCellEditFnV(1);
    SetFocus(wnd);
    SetCapture(wnd);
    if (y < s_m.headerHeight) {
        int c = ColumnAt(x);
        // -2 (no column) picks nothing but still repaints.
        if (c >= -1) PickColumn(c);
        InvalidateRect(wnd, NULL, FALSE);
        return;
    }
    long r = RowAt(y);
    if (r < 0) return;
    // Only Shift, without Ctrl or other buttons, extends the range from the anchor.
    bool onlyShift = (keys & MK_SHIFT) && !(keys & (MK_CONTROL | MK_RBUTTON | MK_MBUTTON));
    HistPressRow(r, onlyShift, &g_list.anchor, &g_list.current);
    InvalidateRect(wnd, NULL, FALSE);
}

/* The edit's procedure before it was subclassed. */
static WNDPROC s_editProc;

/* A cell edit of several lines leaves Enter and Esc to the dialog, which
   commits or drops it, as with an edit of one line. A message whose
   handling failed is told and answered 0. */
static LRESULT CALLBACK CellEditProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
try {
    LRESULT r = CallWindowProcA(s_editProc, wnd, msg, wp, lp);
    // Without DLGC_WANTALLKEYS, the dialog turns Enter and Esc into IDOK and IDCANCEL, which
    // OnCommand uses to commit or drop the edit.
    if (msg == WM_GETDLGCODE) r &= ~(LRESULT)DLGC_WANTALLKEYS;
    return r;
} catch (...) {
    ListTellFailure();
    return ExportFailed<LRESULT>(0);
}

/* Lines a cell edit of the given width needs for text in the grid's font:
   1 unless the text is wider than the visible grid, then as many as the text
   takes when wrapped at the cell's width. */
static int CellEditLines(HWND wnd, const std::string &text, int width)
{
    RECT grid;
    GetClientRect(wnd, &grid);
    HDC dc = GetDC(wnd);
    HFONT old = (HFONT)SelectObject(dc, s_font);
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    int lines = 1;
    if (size.cx > grid.right - grid.left) {
        // The edit's border and margins take about a character's width.
        RECT rc = {0, 0, std::max(width - 2 * s_cw, s_cw), 0};
        DrawTextA(dc, text.c_str(), (int)text.size(), &rc,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        lines = std::max(1, (int)((rc.bottom - rc.top + s_ch - 1) / s_ch));
    }
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return lines;
}

/* An edit over the cell of an ordinary row, with the field's raw text: one
   row high, or as many lines as the text needs when it is wider than the
   visible grid. */
static void StartEdit(HWND wnd, int x, int y)
{
    long r = RowAt(y);
    int c = ColumnAt(x);
    // Only a real column of an ordinary record row is editable; total rows and the number column
    // are not.
    if (r < 0 || c < 0 || g_list.rows.marks[(size_t)r] != ROW_MARK_RECORD) return;
    int field = Columns()[(size_t)c];
    const DbsFieldSt &f = g_list.rows.table.fields[(size_t)field];
    std::vector<int> lefts = ColumnLefts();
    int top = s_m.headerHeight + (int)(r - g_list.firstRow) * s_m.rowHeight;
    g_list.editRow = r;
    g_list.editField = field;
    g_list.editChanged = false;
    g_list.current = g_list.anchor = r;
    std::string value = HistFieldValue(f, g_list.rows.table.Record(r));
    int width = s_m.widths[(size_t)c];
    int lines = CellEditLines(wnd, value, width);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    // One line takes the row height capped at s_ch + 10. Multi-line edits take lines * s_ch + 10,
    // for example 4 * 16 + 10 = 74.
    int height = std::min(s_m.rowHeight, s_ch + 10);
    if (lines > 1) {
        style |= ES_MULTILINE | ES_AUTOVSCROLL;
        height = lines * s_ch + 10;
    } else {
        style |= ES_AUTOHSCROLL;
    }
    g_list.edit = CreateWindowExA(0, "EDIT", value.c_str(), style, lefts[(size_t)c], top, width, height, wnd,
                                  (HMENU)(INT_PTR)EDIT_CONTROL_ID, g_list.res, NULL);
    if (!g_list.edit) return;
    if (lines > 1)
        s_editProc = (WNDPROC)SetWindowLongPtrA(g_list.edit, GWLP_WNDPROC, (LONG_PTR)CellEditProc);
    SendMessageA(g_list.edit, WM_SETFONT, (WPARAM)s_font, 0);
    // The edit accepts no more than the field's length; going beyond it raises EN_MAXTEXT in
    // GridProc.
    SendMessageA(g_list.edit, EM_LIMITTEXT, (WPARAM)f.lLength, 0);
    SendMessageA(g_list.edit, EM_SETSEL, 0, -1);
    SetFocus(g_list.edit);
    SetImeStateFnV(g_list.edit, (f.wFlags & HIST_FF_IME) ? 1 : 0);
}

/* Text rules of the cell edit, on each change. */
static void EditChanged(void)
{
    // Any change marks the edit for commit. For numeric fields, characters that isdigit2 rejects
    // are removed, and the caret goes to the end.
    g_list.editChanged = true;
    if (g_list.editField < 0) return;
    char text[1024] = "";
    GetWindowTextA(g_list.edit, text, sizeof text);
    const DbsFieldSt &f = g_list.rows.table.fields[(size_t)g_list.editField];
    std::string kept = HistFilterEditText(text, false, (f.wFlags & DBS_FF_NUMERIC) != 0);
    if (kept != text) {
        // Setting the text raises EN_CHANGE again. The filtered text then equals the kept text, so
        // this does not repeat.
        SetWindowTextA(g_list.edit, kept.c_str());
        SendMessageA(g_list.edit, EM_SETSEL, (WPARAM)kept.size(), (LPARAM)kept.size());
    }
}

static void Scroll(HWND wnd, int bar, int request)
{
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(wnd, bar, &si);
    int pos = si.nPos, page = bar == SB_VERT ? PAGE_POSITIONS : PAGE_COLUMNS;
    switch (request) {
    case SB_LINEUP: pos--; break;
    case SB_LINEDOWN: pos++; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
    }
    // Clamped to the bar's range. Any open edit is committed before the view moves under it.
    pos = std::max(si.nMin, std::min(si.nMax, pos));
    ListCommitCellEditFnV(1);
    // Positions map back to rows by the unit: position 3 with a unit of 10 shows row 30 first.
    if (bar == SB_VERT) g_list.firstRow = (long)pos * HistScrollUnit(g_list.rows.table.Count());
    else g_list.firstColumn = pos;
    UpdateScrollBars(wnd);
    InvalidateRect(wnd, NULL, FALSE);
}

static LRESULT GridProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        // Set here so ListGridReset and the dialog see the grid as soon as it exists.
        g_list.grid = wnd;
        Measure(wnd);
        return 0;
    case WM_SIZE:
        UpdateScrollBars(wnd);
        return 0;
    case WM_PAINT:
        Paint(wnd);
        return 0;
    case WM_ERASEBKGND:
        // Nothing is erased, since Paint covers the whole client area.
        return 1;
    case WM_LBUTTONDOWN:
        // The short casts keep coordinates negative when the mouse is left or above the window
        // while captured.
        MouseDown(wnd, (short)LOWORD(lp), (short)HIWORD(lp), wp);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == wnd) ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
        if (y < s_m.headerHeight) {
            int c = ColumnAt(x);
            // A double click on a header sorts by that field; a double click in the body opens an
            // edit.
            if (c >= 0) ListSortByColumnFnV(Columns()[(size_t)c], &g_list.current);
        } else {
            StartEdit(wnd, x, y);
        }
        return 0;
    }
    case WM_KEYDOWN:
        GridKey(wnd, wp);
        return 0;
    case WM_GETDLGCODE:
        // Keeps the arrow keys for the grid instead of the dialog's navigation.
        return DLGC_WANTARROWS;
    case WM_VSCROLL:
        Scroll(wnd, SB_VERT, LOWORD(wp));
        return 0;
    case WM_HSCROLL:
        Scroll(wnd, SB_HORZ, LOWORD(wp));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == EDIT_CONTROL_ID) {
            if (HIWORD(wp) == EN_CHANGE) EditChanged();
            else if (HIWORD(wp) == EN_MAXTEXT) ErrorMessageFnV(g_list.dialog, MSG_HL_NO_MEMORY, NULL);
        }
        return 0;
    case WM_DESTROY:
        // An open edit is dropped, not committed, as the grid goes.
        if (g_list.edit) ListCommitCellEditFnV(0);
        g_list.grid = NULL;
        if (s_font) DeleteObject(s_font);
        if (s_heavy) DeleteObject(s_heavy);
        s_font = s_heavy = NULL;
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

/* A message whose handling failed is left to the system's handling (a
 * paint that failed is validated there, and not asked for again). */
LRESULT CALLBACK ListGridWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
try {
    return GridProc(wnd, msg, wp, lp);
} catch (...) {
    ListTellFailure();
    return ExportFailed<LRESULT>(DefWindowProcA(wnd, msg, wp, lp));
}

void ListSortByColumnFnV(int field, long *current)
{
    // Nothing happens in subtotal mode. The next flags come from the last sort, so repeating a
    // field can give different flags.
    if (g_list.view.subtotalMode || field < 0) return;
    {
        ListWaitCursor wait;
        BYTE flags = HistNextSortFlags(g_list.lastSortField, g_list.lastSortFlags, field,
                                       g_list.rows.table.fields[(size_t)field]);
        // Only a sort that took place is remembered. The anchor follows the current row, and the
        // shown file is rewritten to the new order.
        if (HistSortByColumn(&g_list.rows, field, flags, current)) {
            g_list.lastSortField = field;
            g_list.lastSortFlags = flags;
            g_list.anchor = *current;
            if (!HistWriteTable(g_list.shownPath.c_str(), g_list.rows.table))
                ErrorMessageFnV(g_list.dialog, MSG_HL_NO_TEMP_FILE, g_list.shownPath.c_str());
        }
    }
    if (g_list.grid) InvalidateRect(g_list.grid, NULL, FALSE);
}
