// The test thread's own log, as the main window's thread has one, read
// back.
#pragma once
#include "threadlog.h"
#include "testutil.h"
#include <string>

class ThreadLogFile {
public:
    ThreadLogFile() : dir_("tlog"), path_(dir_.file("main.log"))
    {
        ThreadLogCtrlFnBL(0, THREADLOG_CREATE_RECORD, 0);
        TqsLogSetFile(path_.c_str());
        TqsLogEnable(TRUE);
    }
    ~ThreadLogFile() { ThreadLogCtrlFnBL(0, THREADLOG_FREE_RECORD, 0); }
    std::string Text() const
    {
        std::string t;
        ReadBytes(path_, &t);
        return t;
    }
    // How many lines hold text.
    size_t Lines(const std::string &text) const
    {
        std::string all = Text();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) n++;
        return n;
    }

private:
    ScratchDir dir_;
    std::string path_;
};
