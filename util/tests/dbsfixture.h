// Builds record files byte by byte from the layout, for the record-file,
// sort and export tests.
#pragma once
#include "build.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if IS_ZSLIB
#define MSG_DBS_EMPTY_PATH 20083
#define MSG_DBS_NO_FIELD 20084
#define MSG_TEXT_FILE_OPEN_ERROR 20082
#else
#define MSG_DBS_EMPTY_PATH 9100
#define MSG_DBS_NO_FIELD 9101
#define MSG_TEXT_FILE_OPEN_ERROR 9046
#endif

struct DbsFixture {
    DbsHeaderSt header;
    std::vector<DbsFieldSt> fields;
    std::vector<std::string> records;

    DbsFixture()
    {
        memset(&header, 0, sizeof header);
        header.cSign = 'D';
        header.cVersion = '3';
    }

    // A field after the others; offsets are the running sums of the lengths.
    DbsFixture &Field(const char *name, int length, WORD flags = 0, WORD kind = DBS_FK_DATA,
                      WORD dateFormat = 0)
    {
        DbsFieldSt f;
        memset(&f, 0, sizeof f);
        f.wKind = kind;
        f.wFlags = flags;
        f.lLength = length;
        f.lOffset = header.lRecordSize;
        strncpy(f.szName, name, sizeof f.szName - 1);
        f.wDateFormat = dateFormat;
        fields.push_back(f);
        header.lRecordSize += length;
        header.wFieldCount = (WORD)fields.size();
        return *this;
    }

    // A record from one value per field, each NUL-padded to its width (a
    // value may carry its own padding and bytes past a NUL).
    DbsFixture &Record(const std::vector<std::string> &values)
    {
        std::string r(header.lRecordSize, '\0');
        for (size_t i = 0; i < values.size() && i < fields.size(); i++)
            r.replace(fields[i].lOffset, std::min<size_t>(values[i].size(), fields[i].lLength),
                      values[i].substr(0, fields[i].lLength));
        records.push_back(r);
        return *this;
    }

    // The file's bytes with the header's counts and size made consistent.
    std::string Bytes()
    {
        header.lRecordCount = (INT32)records.size();
        header.lFileSize = (INT32)(DBS_HEADER_SIZE + fields.size() * DBS_FIELD_SIZE +
                                   records.size() * header.lRecordSize);
        return Raw();
    }

    // The bytes as the header and fields stand, without fixing anything.
    std::string Raw() const
    {
        std::string s((const char *)&header, sizeof header);
        for (const DbsFieldSt &f : fields) s.append((const char *)&f, sizeof f);
        for (const std::string &r : records) s += r;
        return s;
    }

    std::string RecordsOnly() const
    {
        std::string s;
        for (const std::string &r : records) s += r;
        return s;
    }
};

// The records part of a record file's bytes.
inline std::string RecordsOf(const std::string &file)
{
    DbsHeaderSt h;
    memcpy(&h, file.data(), sizeof h);
    return file.substr(DBS_HEADER_SIZE + h.wFieldCount * DBS_FIELD_SIZE);
}

// The value of field f of record r in a record file's bytes, up to its first NUL.
inline std::string ValueOf(const std::string &file, int r, int f)
{
    DbsHeaderSt h;
    memcpy(&h, file.data(), sizeof h);
    DbsFieldSt fd;
    memcpy(&fd, file.data() + DBS_HEADER_SIZE + f * DBS_FIELD_SIZE, sizeof fd);
    std::string v = file.substr(DBS_HEADER_SIZE + h.wFieldCount * DBS_FIELD_SIZE +
                                    (size_t)r * h.lRecordSize + fd.lOffset,
                                fd.lLength);
    return v.substr(0, v.find('\0'));
}

inline std::string WithExtra(UINT id, const std::string &extra)
{
    return ResText(id) + "\n\n" + extra;
}
