// Files of the storage tests, built byte by byte at the offsets of their
// layouts (not through the records under test), and the settings the
// storage routines read.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "dbsfile.h"
#include "sessionctx.h"
#include "filebytes.h"
#include "testutil.h"
#include "tqlib.h"

// A designer format made for a printer type: a label of 600 by 400, no end
// item, print flags 0x1001, the text "ABC" and a frame.
inline FmtBytes TextAndFrameFormat(unsigned type, char version = '3')
{
    FmtBytes f(version, type);
    PutU16(f.header, 36, 600);
    PutU16(f.header, 38, 400);
    PutU16(f.header, 86, 0xFFFF);
    PutU16(f.header, 870, 0x1000 | 0x01);
    std::string text(128, '\0');
    PutU16(text, 4, 100);
    PutU16(text, 6, 80);
    PutU16(text, 56, 100);
    PutU16(text, 58, 100);
    PutU16(text, 66, 3);
    f.Item(1, text + std::string("ABC", 4));
    PutU16(f.items.back(), 4, 3);
    std::string frame(64, '\0');
    PutU32(frame, 0, 1);
    PutU16(frame, 4, 20);
    PutU16(frame, 6, 30);
    PutU16(frame, 8, 200);
    PutU16(frame, 10, 100);
    PutU16(frame, 14, 4);
    f.Item(3, frame);
    return f;
}

// The whole of a file; empty when it cannot be read.
inline std::string Bytes(const std::string &path)
{
    std::string s;
    ReadBytes(path, &s);
    return s;
}

// The first n bytes of a file and its size; false when it cannot be read.
inline bool HeadOf(const std::string &path, size_t n, std::string *head, int64_t *size)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    head->assign(n, '\0');
    DWORD got = 0;
    LARGE_INTEGER sz;
    bool ok = ReadFile(f, &(*head)[0], (DWORD)n, &got, nullptr) && got == n && GetFileSizeEx(f, &sz);
    CloseHandle(f);
    if (ok) *size = sz.QuadPart;
    return ok;
}

// Makes the DbsFile at path (its records of one size) count as many records
// as fit below 2^31 bytes, less room records, in a sound header. The file
// takes that size; past the bytes it had, it is a hole of the file system,
// so that it takes little room on the disk.
inline bool MakeNearlyFull(const std::string &path, int room)
{
    std::string b = Bytes(path);
    DbsHeaderSt h;
    if (b.size() < sizeof h) return false;
    memcpy(&h, b.data(), sizeof h);
    int64_t at = DbsRecordsAtFnLL(&h);
    if (h.lRecordSize <= 0 || (int64_t)b.size() < at) return false;
    h.lRecordCount = (int32_t)((INT32_MAX - at) / h.lRecordSize) - room;
    h.lFileSize = (int32_t)DbsFileSizeFnLL(&h);
    memcpy(&b[0], &h, sizeof h);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    LARGE_INTEGER end;
    end.QuadPart = h.lFileSize;
    bool ok = WriteFile(f, b.data(), (DWORD)b.size(), &put, nullptr) && put == b.size() &&
              SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
    CloseHandle(f);
    return ok;
}

// Makes the calling thread a session of a server whose quit flag is set
// (or not) while the object lives.
struct SessionStopping {
    LONG quit;
    SessionCtxSt ctx = {};
    explicit SessionStopping(bool stopping) : quit(stopping ? 1 : 0)
    {
        ctx.pnQuit = &quit;
        TlsSetValue(SessionTlsIndex, &ctx);
    }
    ~SessionStopping() { TlsSetValue(SessionTlsIndex, nullptr); }
};

// The names of the files of a folder (with or without its trailing
// backslash) that match a pattern.
inline std::set<std::string> FilesIn(const std::string &folder, const char *pattern = "*")
{
    std::set<std::string> names;
    std::string where = folder;
    if (!where.empty() && where.back() != '\\') where += '\\';
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((where + pattern).c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(fd.cFileName);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    return names;
}

// An image item body (32 bytes of ImageItemSt) with its path behind it,
// padded to size bytes.
inline std::string ImageBody(const std::string &path, size_t size, unsigned flags = 0)
{
    std::string b(32, '\0');
    PutU32(b, 0, flags);
    b += path;
    b.resize(size, '\0');
    return b;
}

// Sets [SYSTEM DATA] Directory of the settings file (without its trailing
// backslash) for the life of the object and makes COMMON\ and MAC01\ to
// MAC15\ under it. The folder is a scratch folder, or a folder of the name
// given inside one.
class StorageRoot {
public:
    explicit StorageRoot(const char *name = nullptr) : dir_("store"), path_(dir_.path())
    {
        if (name) {
            path_ += std::string("\\") + name;
            CreateDirectoryA(path_.c_str(), nullptr);
        }
        Set("Directory", path_.c_str());
        CreateDirectoryA((path_ + "\\COMMON").c_str(), nullptr);
        for (int i = 1; i <= 15; i++) {
            char sub[16];
            snprintf(sub, sizeof sub, "\\MAC%02d", i);
            CreateDirectoryA((path_ + sub).c_str(), nullptr);
        }
    }
    ~StorageRoot()
    {
        for (auto &k : keys_) WritePrivateProfileStringA("SYSTEM DATA", k.c_str(), nullptr, ZOLGetIniFileName());
    }
    void Set(const char *key, const char *value)
    {
        WritePrivateProfileStringA("SYSTEM DATA", key, value, ZOLGetIniFileName());
        keys_.push_back(key);
    }
    // Directory with its backslash.
    std::string Dir() const { return path_ + "\\"; }
    std::string Common(const std::string &name = "") const { return Dir() + "COMMON\\" + name; }
    std::string Mac(int slot, const std::string &name = "") const
    {
        char sub[16];
        snprintf(sub, sizeof sub, "MAC%02d\\", slot + 1);
        return Dir() + sub + name;
    }

private:
    ScratchDir dir_;
    std::string path_;
    std::vector<std::string> keys_;
};
