// Drives the list window of Qvlist.dll as a user would, on the test's own
// thread: the list runs its modal dialog inside the export, and a timer of
// that dialog runs the test's steps one after another (clicks, combo
// choices, keys), each able to open the list's own dialogs in turn. The
// file dialogs, the sort dialog and the print set-up are answered as they
// appear; message boxes go to a BoxWatch.
#pragma once
#include "boxwatch.h"
#include "histlist.h"
#include "testutil.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Control ids of the system file dialog.
enum { FILE_NAME_EDIT = 0x480, FILE_NAME_COMBO = 0x47C, FILE_TYPE_COMBO = 0x470 };
// The print set-up's title edit and printer button.
enum { QVPRINT_TITLE = 101, QVPRINT_INDEX = 102, QVPRINT_CHOOSE = 104 };

class ListDriver {
public:
    typedef std::function<void(HWND dlg)> Step;
    ListDriver();
    ~ListDriver();

    // Runs the list on path with the steps; the list's result.
    LONG Run(const std::string &path, const std::vector<Step> &steps);
    // The same for a list that may end before every step ran (or before it
    // shows); StepsRun() tells how many did.
    LONG RunSome(const std::string &path, const std::vector<Step> &steps);
    size_t StepsRun() const { return next_; }
    BOOL Showing() { return showing_(); }
    LONG CallList(const std::string &path) { return list_(path.c_str(), nullptr, 0); }

    BoxWatch watch;
    HWND dialog = nullptr, grid = nullptr;
    // What the next file dialog gets: a name, or "" to cancel.
    std::vector<std::string> fileNames;
    // What the next sort dialog gets: key (field + 1, 0 none) and flags.
    std::vector<std::pair<int, BYTE>> sortKeys;
    // Answers of the print set-up: OK (true) or cancel.
    std::vector<bool> printSetups;
    std::string printTitleSeen;
    std::string newPrintTitle; // typed into the set-up when not empty

    // The working files of the running list in the library's temp folder.
    static std::vector<std::string> TempFiles();
    // The rows the grid shows now, from its shown-rows file.
    HistTable ShownRows() const;
    HistTable WorkingCopy() const;

    // Grid geometry for the history's working copy (font as the grid's).
    void Measure(const std::string &historyPath);
    POINT HeaderPoint(int column) const;      // index of the layout's columns, -1 the numbers
    POINT CellPoint(long row, int column) const;
    void Click(POINT p, WPARAM keys = 0);
    void DoubleClick(POINT p);
    void Key(WORD vk);
    void Choose(int comboId, int item);       // a combo choice as the user makes it
    void Press(int buttonId);                 // a button click
    // Writes the dialog as it shows now to a 24-bit BMP.
    bool Snapshot(const std::string &path);

private:
    static ListDriver *s_self;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    static void CALLBACK FileTick(HWND, UINT, UINT_PTR, DWORD);
    static void CALLBACK SortTick(HWND, UINT, UINT_PTR, DWORD);
    static void CALLBACK PrintTick(HWND, UINT, UINT_PTR, DWORD);
    bool Handle(HWND dlg);

    HMODULE lib_ = nullptr;
    LONG(WINAPI *list_)(const char *, HWND, LONG) = nullptr;
    BOOL(WINAPI *showing_)(void) = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    HistLayout layout_;
    HistGridMetrics m_;
    int ch_ = 16;
};
