// Builders of the suite's record files for tests, byte by byte at the
// offsets of their layouts (never through the records under test): the
// database record file and the label format file with its picture blocks.
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "bytes.h"

// A database record file: 2272-byte header (size at 4, ODBC user id at 28
// and password at 48, link flags at 68, record size at 72, record count at
// 76, counter defaults at 80, field count at 92, role columns from 94, data
// source at 416, table at 448), 656-byte field entries (kind at 0, flags at
// 2, length at 4, offset at 8, name at 12, source column at 76, link table
// at 108, link column at 368), records.
struct DbsBytes {
    struct Field {
        std::string name;
        unsigned kind;
        long length, offset;
        unsigned flags;
        std::string sourceColumn, linkTable, linkColumn;
    };
    char version = '3';
    std::vector<Field> fields;
    std::vector<std::string> records;
    long recordSize = 0;
    long declaredCount = -1;  // record count in the header; -1: as many as there are

    // Role columns, 1-based (0 = none), each a u16 at its header offset:
    // 94 product code, 96-102 counters, 104 format name, 106 next slot's
    // database, 108 print count, 110 quantity.
    std::vector<std::pair<size_t, unsigned>> roles;
    long counterDefault[3] = {0, 0, 0};  // at 80, 84, 88
    // Link to a data source.
    std::string dataSource, userId, password, table;
    unsigned long linkFlags = 0;

    DbsBytes &Add(const std::string &name, long length, unsigned kind = 1, unsigned flags = 0)
    {
        fields.push_back({name, kind, length, recordSize, flags, "", "", ""});
        recordSize += length;
        return *this;
    }
    // The source column of the last field added, and the table and column
    // it is linked to.
    DbsBytes &Source(const std::string &column)
    {
        fields.back().sourceColumn = column;
        return *this;
    }
    DbsBytes &LinkTo(const std::string &table, const std::string &column)
    {
        fields.back().linkTable = table;
        fields.back().linkColumn = column;
        return *this;
    }
    DbsBytes &Role(size_t headerOffset, unsigned column)
    {
        roles.push_back({headerOffset, column});
        return *this;
    }
    // Linked to a data source (link flags 4: a query per key).
    DbsBytes &Linked(const std::string &source, const std::string &sourceTable, unsigned long flags = 4,
                     const std::string &user = "", const std::string &pwd = "")
    {
        dataSource = source;
        table = sourceTable;
        linkFlags = flags;
        userId = user;
        password = pwd;
        return *this;
    }
    DbsBytes &Row(const std::string &bytes)
    {
        std::string r = bytes;
        r.resize((size_t)recordSize, '\0');
        records.push_back(r);
        return *this;
    }
    // A row of values, each NUL-padded to its field's length (cut when longer).
    DbsBytes &Values(const std::vector<std::string> &values)
    {
        std::string r((size_t)recordSize, '\0');
        for (size_t i = 0; i < values.size() && i < fields.size(); i++)
            r.replace((size_t)fields[i].offset, std::min(values[i].size(), (size_t)fields[i].length),
                      values[i].substr(0, (size_t)fields[i].length));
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
        PutText(b, 28, userId);
        PutText(b, 48, password);
        PutU32(b, 68, linkFlags);
        PutU32(b, 72, (unsigned long)recordSize);
        PutU32(b, 76, (unsigned long)count);
        for (int i = 0; i < 3; i++) PutU32(b, 80 + 4 * (size_t)i, (unsigned long)counterDefault[i]);
        PutU16(b, 92, (unsigned)fields.size());
        for (auto &r : roles) PutU16(b, r.first, r.second);
        PutText(b, 416, dataSource);
        PutText(b, 448, table);
        return b;
    }
    std::string FieldTable() const
    {
        std::string b;
        for (size_t i = 0; i < fields.size(); i++) {
            std::string f(656, '\0');
            PutU16(f, 0, fields[i].kind);
            PutU16(f, 2, fields[i].flags);
            PutU32(f, 4, (unsigned long)fields[i].length);
            PutU32(f, 8, (unsigned long)fields[i].offset);
            PutText(f, 12, fields[i].name);
            PutText(f, 76, fields[i].sourceColumn);
            PutText(f, 108, fields[i].linkTable);
            PutText(f, 368, fields[i].linkColumn);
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
// item data area, then the embedded picture blocks.
struct FmtBytes {
    std::string header = std::string(1024, '\0');
    std::vector<std::string> items;
    std::string data;

    // Embedded picture blocks after the data area: a u32 length and the
    // bytes, one per fixed image item with body flag 0x20, in item order.
    std::vector<std::string> pictures;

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
        b += data;
        for (auto &p : pictures) {
            std::string len;
            PutU32(len, 0, (unsigned long)p.size());
            b += len + p;
        }
        return b;
    }
};
