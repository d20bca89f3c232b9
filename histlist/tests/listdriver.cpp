/*
 * Runs Qvlist.dll's list export on the test's own thread and feeds it user actions. The
 * constructor loads the library and its two exports, and it hands every dialog that appears to
 * Handle. Handle picks the dialog by a control only it has and arms a one-shot timer. Tick then
 * runs the test's steps one per firing and posts a close after the last, while the file, sort and
 * print timers answer those dialogs from the queued answers. s_self is how the static timer
 * callbacks find the driver, and it is set only while RunSome waits in the export. Measure must
 * run before HeaderPoint or CellPoint, which place points from its grid metrics.
 */
#include "listdriver.h"
#include <cstring>

// Null outside a run, so a late timer runs no step: Tick stops, FileTick cancels and PrintTick
// presses OK.
ListDriver *ListDriver::s_self;

ListDriver::ListDriver()
{
    // When the library or an export is missing the pointers stay null, and RunSome records a
    // failure instead of calling them.
    lib_ = LoadLibraryA("Qvlist.dll");
    if (lib_) {
        list_ = (LONG(WINAPI *)(const char *, HWND, LONG))(void *)GetProcAddress(lib_, "ListHistoryItemFnSL");
        showing_ = (BOOL(WINAPI *)(void))(void *)GetProcAddress(lib_, "IsListWndinShowingFnBL");
    }
    watch.OnDialog([this](HWND dlg) { return Handle(dlg); });
}

ListDriver::~ListDriver()
{
    if (lib_) FreeLibrary(lib_);
}

LONG ListDriver::Run(const std::string &path, const std::vector<Step> &steps)
{
    LONG r = RunSome(path, steps);
    // Unlike RunSome, a list that closes before every step ran fails the test.
    EXPECT_EQ(next_, steps_.size()) << "the list closed before every step ran";
    return r;
}

LONG ListDriver::RunSome(const std::string &path, const std::vector<Step> &steps)
{
    steps_ = steps;
    next_ = 0;
    if (!list_ || !showing_) {
        ADD_FAILURE() << "Qvlist.dll or its exports are missing";
        return 0;
    }
    // The export returns only when the modal list closes, so the timers run the steps while it
    // waits here.
    s_self = this;
    LONG r = list_(path.c_str(), nullptr, 0);
    s_self = nullptr;
    return r;
}

bool ListDriver::Handle(HWND dlg)
{
    if (GetDlgItem(dlg, IDC_HL_SUBTOTAL)) {
        dialog = dlg;
        grid = FindWindowExA(dlg, nullptr, "HstDllListClass", nullptr);
        SetTimer(dlg, 0x4C49, 150, Tick);
        return true;
    }
    if (GetDlgItem(dlg, FILE_TYPE_COMBO)) {
        SetTimer(dlg, 0x4649, 200, FileTick);
        return true;
    }
    if (GetDlgItem(dlg, IDC_HS_KEY_FIRST)) {
        SetTimer(dlg, 0x534F, 100, SortTick);
        return true;
    }
    if (GetDlgItem(dlg, QVPRINT_TITLE) && GetDlgItem(dlg, QVPRINT_CHOOSE)) {
        SetTimer(dlg, 0x5052, 100, PrintTick);
        return true;
    }
    return false;
}

// One-shot: it kills itself and is re-armed only while steps remain. next_ moves before the step
// runs, so a step that ends the list still counts. A step that opens a modal dialog returns only
// after that dialog closes; meanwhile the timer Handle armed answers it.
void CALLBACK ListDriver::Tick(HWND dlg, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dlg, id);
    ListDriver *d = s_self;
    if (!d) return;
    if (d->next_ < d->steps_.size()) {
        Step step = d->steps_[d->next_++];
        step(dlg);
        PumpMessages(50);
    }
    // After the last step a Close click is posted, which ends the list and the export.
    if (d->next_ < d->steps_.size()) SetTimer(dlg, id, 100, Tick);
    else PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_HL_CLOSE, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDC_HL_CLOSE));
}

void CALLBACK ListDriver::FileTick(HWND dlg, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dlg, id);
    ListDriver *d = s_self;
    std::string name;
    // Answers come from the front of fileNames; an empty queue or an empty name cancels the
    // dialog.
    if (d && !d->fileNames.empty()) {
        name = d->fileNames.front();
        d->fileNames.erase(d->fileNames.begin());
    }
    if (!name.empty()) {
        HWND edit = GetDlgItem(dlg, FILE_NAME_EDIT);
        if (!edit) edit = GetDlgItem(dlg, FILE_NAME_COMBO);
        SetWindowTextA(edit, name.c_str());
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
    } else {
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDCANCEL));
    }
}

void CALLBACK ListDriver::SortTick(HWND dlg, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dlg, id);
    ListDriver *d = s_self;
    // All five keys are set: keys beyond sortKeys get item 0, text and ascending. BM_CLICK makes
    // each radio notify the dialog as a user click would.
    for (int k = 0; d && k < 5; k++) {
        int key = k < (int)d->sortKeys.size() ? d->sortKeys[(size_t)k].first : 0;
        BYTE flags = k < (int)d->sortKeys.size() ? d->sortKeys[(size_t)k].second : 0;
        SendDlgItemMessageA(dlg, IDC_HS_KEY_FIRST + k, CB_SETCURSEL, (WPARAM)key, 0);
        SendDlgItemMessageA(dlg, (flags & SORT_KEY_NUMERIC) ? IDC_HS_TYPE_NUMBER(k) : IDC_HS_TYPE_TEXT(k), BM_CLICK,
                            0, 0);
        SendDlgItemMessageA(dlg, (flags & SORT_KEY_DESCENDING) ? IDC_HS_ORDER_DOWN(k) : IDC_HS_ORDER_UP(k),
                            BM_CLICK, 0, 0);
    }
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
}

void CALLBACK ListDriver::PrintTick(HWND dlg, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dlg, id);
    ListDriver *d = s_self;
    bool ok = true;
    if (d) {
        // The title the set-up showed is kept before any new title is typed; with no queued answer
        // the set-up gets OK.
        d->printTitleSeen = WindowText(GetDlgItem(dlg, QVPRINT_TITLE));
        if (!d->newPrintTitle.empty()) SetDlgItemTextA(dlg, QVPRINT_TITLE, d->newPrintTitle.c_str());
        if (!d->printSetups.empty()) {
            ok = d->printSetups.front();
            d->printSetups.erase(d->printSetups.begin());
        }
    }
    int button = ok ? IDOK : IDCANCEL;
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dlg, button));
}

std::vector<std::string> ListDriver::TempFiles()
{
    std::vector<std::string> found;
    std::string folder = GetTempPathFnPUB();
    // Any matching file in the folder is listed, not only the running list's.
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    for (const char *pattern : {"*_temp.hdt", "*_temp.gsh"}) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((folder + pattern).c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) continue;
        do found.push_back(folder + fd.cFileName);
        while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return found;
}

static HistTable ReadEnding(const char *suffix)
{
    HistTable t;
    // 9 is the length of both suffixes. Every match is read into the same table, so the last one
    // found wins, and none leaves it empty.
    for (auto &f : ListDriver::TempFiles())
        if (f.size() > 9 && f.substr(f.size() - 9) == suffix) {
            EXPECT_TRUE(HistReadTable(f.c_str(), &t)) << f;
        }
    return t;
}

HistTable ListDriver::ShownRows() const
{
    return ReadEnding("_temp.gsh");
}

HistTable ListDriver::WorkingCopy() const
{
    return ReadEnding("_temp.hdt");
}

// Builds the layout from the widened working copy and measures a digit in the grid's font; a
// failed measurement keeps the 8 by 16 default. ASSERT_TRUE returns early when the history cannot
// be read.
void ListDriver::Measure(const std::string &historyPath)
{
    HistTable in, work;
    ASSERT_TRUE(HistReadTable(historyPath.c_str(), &in));
    HistWidenSummed(in, &work);
    layout_ = HistBuildLayout(work.fields);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, "ＭＳ ゴシック");
    HFONT old = (HFONT)SelectObject(dc, font);
    SIZE size = {8, 16};
    GetTextExtentPoint32A(dc, "8", 1, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    ch_ = size.cy;
    m_ = HistMeasureGrid(layout_, work.fields, size.cx, size.cy);
}

// numberWidth 40 and widths 60 and 80 put column 2's left edge at 180.
static int ColumnLeft(const HistGridMetrics &m, int column)
{
    int x = m.numberWidth;
    for (int i = 0; i < column; i++) x += m.widths[(size_t)i];
    return x;
}

POINT ListDriver::HeaderPoint(int column) const
{
    if (column < 0) return {m_.numberWidth / 2, m_.headerHeight / 2};
    return {ColumnLeft(m_, column) + m_.widths[(size_t)column] / 2, m_.headerHeight / 2};
}

POINT ListDriver::CellPoint(long row, int column) const
{
    // Half of ch_ + 10 below the row's top: headerHeight 20, rowHeight 26, ch_ 16 and row 2 give
    // 20 + 52 + 13 = 85.
    int y = m_.headerHeight + (int)row * m_.rowHeight + (ch_ + 10) / 2;
    if (column < 0) return {m_.numberWidth / 2, y};
    return {ColumnLeft(m_, column) + m_.widths[(size_t)column] / 2, y};
}

void ListDriver::Click(POINT p, WPARAM keys)
{
    // Sent straight to the grid, not through the input queue; keys such as MK_SHIFT go with both
    // messages.
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
    SendMessageA(grid, WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
}

void ListDriver::DoubleClick(POINT p)
{
    // Repeats the order Windows reports a double click in: down, up, double-click, up.
    Click(p);
    SendMessageA(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

void ListDriver::Key(WORD vk)
{
    // Unlike Click, SendInput reaches whichever window has the keyboard focus.
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    PumpMessages(100);
}

void ListDriver::Choose(int comboId, int item)
{
    HWND combo = GetDlgItem(dialog, comboId);
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would send is
    // sent here.
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)item, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), (LPARAM)combo);
}

void ListDriver::Press(int buttonId)
{
    SendMessageA(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

bool ListDriver::Snapshot(const std::string &path)
{
    // Pixels are copied from the screen, so anything lying over the dialog is captured too.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    PumpMessages(200);
    RECT r;
    GetWindowRect(dialog, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    // BMP rows are padded to 4 bytes: width 101 gives 303 bytes, padded to 304. A positive
    // biHeight stores rows bottom up.
    int stride = (w * 3 + 3) & ~3;
    std::string pixels((size_t)stride * h, '\0');
    GetDIBits(mem, bmp, 0, (UINT)h, &pixels[0], (BITMAPINFO *)&bi, DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER fh = {};
    // 0x4D42 is the "BM" signature; the pixels start right after the two headers.
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi;
    fh.bfSize = fh.bfOffBits + (DWORD)pixels.size();
    std::string bytes((const char *)&fh, sizeof fh);
    bytes += std::string((const char *)&bi, sizeof bi) + pixels;
    return WriteBytes(path, bytes);
}
