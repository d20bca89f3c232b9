// Builders of the suite's record files for tests, byte by byte at the
// offsets of their layouts (never through the records under test): the
// database record file and the label format file with its picture blocks.
#pragma once
#include <string>
#include <vector>
#include "bytes.h"

// A database record file: 2272-byte header, 656-byte field entries
// (kind at 0, flags at 2, length at 4, offset at 8, name at 12), records.
struct DbsBytes {
    struct Field {
        std::string name;
        unsigned kind;
        long length, offset;
        unsigned flags;
    };
    char version = '3';
    std::vector<Field> fields;
    std::vector<std::string> records;
    long recordSize = 0;
    long declaredCount = -1;  // record count in the header; -1: as many as there are

    DbsBytes &Add(const std::string &name, long length, unsigned kind = 1, unsigned flags = 0)
    {
        fields.push_back({name, kind, length, recordSize, flags});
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
            PutU16(f, 2, fields[i].flags);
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
