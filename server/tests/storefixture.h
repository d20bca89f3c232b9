// Files of the storage tests, built byte by byte at the offsets of their
// layouts (not through the records under test), and the settings the
// storage routines read.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "testutil.h"
#include "tqlib.h"

// A database record file: 2272-byte header, 656-byte field entries
// (kind at 0, length at 4, offset at 8, name at 12), records.
struct DbsBytes {
    struct Field {
        std::string name;
        unsigned kind;
        long length, offset;
    };
    char version = '3';
    std::vector<Field> fields;
    std::vector<std::string> records;
    long recordSize = 0;
    long declaredCount = -1;  // record count in the header; -1: as many as there are

    DbsBytes &Add(const std::string &name, long length, unsigned kind = 1)
    {
        fields.push_back({name, kind, length, recordSize});
        recordSize += length;
        return *this;
    }
    DbsBytes &Row(const std::string &bytes)
    {
        std::string r = bytes;
        r.resize((size_t)recordSize, '\0');
        records.push_back(r);
        return *this;
    }
    std::string Header() const
    {
        std::string b(2272, '\0');
        b[0] = 'D';
        b[1] = version;
        long count = declaredCount >= 0 ? declaredCount : (long)records.size();
        PutU32(b, 4, 2272 + 656 * fields.size() + (unsigned long)(count * recordSize));
        PutU32(b, 72, (unsigned long)recordSize);
        PutU32(b, 76, (unsigned long)count);
        PutU16(b, 92, (unsigned)fields.size());
        return b;
    }
    std::string FieldTable() const
    {
        std::string b;
        for (size_t i = 0; i < fields.size(); i++) {
            std::string f(656, '\0');
            PutU16(f, 0, fields[i].kind);
            PutU32(f, 4, (unsigned long)fields[i].length);
            PutU32(f, 8, (unsigned long)fields[i].offset);
            PutText(f, 12, fields[i].name);
            b += f;
        }
        return b;
    }
    std::string Records() const
    {
        std::string b;
        for (auto &r : records) b += r;
        return b;
    }
    std::string Bytes() const { return Header() + FieldTable() + Records(); }
};

// A label format file: 1024-byte header (item count at 2, total size at 4,
// data size at 32, printer type at 856), 16-byte items (kind and source at
// 0, flags at 2, value length at 4, body size at 6, body offset at 8), the
// item data area.
struct FmtBytes {
    std::string header = std::string(1024, '\0');
    std::vector<std::string> items;
    std::string data;

    FmtBytes(char version = '3', unsigned printerType = 0)
    {
        header[0] = 'F';
        header[1] = version;
        PutU16(header, 856, printerType);
    }
    // An item whose body is appended to the data area.
    FmtBytes &Item(unsigned kindSrc, const std::string &body, unsigned flags = 0x80)
    {
        std::string it(16, '\0');
        it[0] = (char)kindSrc;
        PutU16(it, 2, flags);
        PutU16(it, 6, (unsigned)body.size());
        PutU32(it, 8, (unsigned long)data.size());
        items.push_back(it);
        data += body;
        return *this;
    }
    std::string Bytes() const
    {
        std::string h = header;
        PutU16(h, 2, (unsigned)items.size());
        PutU32(h, 4, 1024 + 16 * items.size() + data.size());
        PutU32(h, 32, (unsigned long)data.size());
        std::string b = h;
        for (auto &i : items) b += i;
        return b + data;
    }
};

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

// The names of the files of a folder (with its trailing backslash) that
// match a pattern, sorted.
inline std::vector<std::string> FileNames(const std::string &folder, const char *pattern = "*")
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((folder + pattern).c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    std::sort(names.begin(), names.end());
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

// Sets [SYSTEM DATA] Directory of the settings file for the life of the
// object and makes COMMON\ and MAC01\ to MAC15\ under it.
class StorageRoot {
public:
    StorageRoot() : dir_("store")
    {
        Set("Directory", dir_.path().c_str());
        CreateDirectoryA((dir_.path() + "\\COMMON").c_str(), nullptr);
        for (int i = 1; i <= 15; i++) {
            char sub[16];
            snprintf(sub, sizeof sub, "\\MAC%02d", i);
            CreateDirectoryA((dir_.path() + sub).c_str(), nullptr);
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
    std::string Dir() const { return dir_.path() + "\\"; }
    std::string Common(const std::string &name = "") const { return Dir() + "COMMON\\" + name; }
    std::string Mac(int slot, const std::string &name = "") const
    {
        char sub[16];
        snprintf(sub, sizeof sub, "MAC%02d\\", slot + 1);
        return Dir() + sub + name;
    }

private:
    ScratchDir dir_;
    std::vector<std::string> keys_;
};
