// History files of the list tests, built byte by byte at the offsets of
// the record-file layout: 2272-byte header (file size at 4, user id at 28,
// password at 48, record size at 72, record count at 76, field count at 92,
// tail field count at 140, data source at 416, table at 448), 656-byte field
// entries (kind 0, flags 2, length 4, offset 8, name 12, ODBC column 76,
// sequence byte 402, role 404, date word 406, list output word 408), records.
#pragma once
#include <windows.h>
#include "bytes.h"
#include <string>
#include <vector>

struct HistField {
    std::string name;
    long length;
    unsigned kind, flags;
    unsigned seq;      // 0: the field's place; 0xFF hidden
    unsigned role;
    unsigned format;   // list output word
    std::string column; // ODBC column
    HistField(const std::string &n, long len, unsigned k = 1, unsigned fl = 0, unsigned sq = 0, unsigned r = 0,
              unsigned fmt = 0, const std::string &col = "")
        : name(n), length(len), kind(k), flags(fl), seq(sq), role(r), format(fmt), column(col)
    {
    }
};

struct HistBytes {
    std::vector<HistField> fields;
    std::vector<std::vector<std::string>> rows; // one value a field
    unsigned tail = 0;
    std::string dataSource, user, password, table;
    long declaredCount = -1;
    long fieldCountOverride = -1;
    bool pcSequence = false; // 16-bit sequence numbers from 0, as the server writes

    HistBytes &Add(HistField f)
    {
        if (f.seq == 0 && f.name.size()) f.seq = (unsigned)fields.size() + 1;
        fields.push_back(f);
        return *this;
    }
    HistBytes &Row(const std::vector<std::string> &values)
    {
        rows.push_back(values);
        return *this;
    }
    long RecordSize() const
    {
        long n = 0;
        for (auto &f : fields) n += f.length;
        return n;
    }
    std::string Bytes() const
    {
        long size = RecordSize();
        long count = declaredCount >= 0 ? declaredCount : (long)rows.size();
        std::string b(2272, '\0');
        b[0] = 'D';
        b[1] = '3';
        PutU32(b, 4, 2272 + 656 * fields.size() + (unsigned long)(count * size));
        PutText(b, 28, user);
        PutText(b, 48, password);
        PutU32(b, 72, (unsigned long)size);
        PutU32(b, 76, (unsigned long)count);
        PutU16(b, 92, fieldCountOverride >= 0 ? (unsigned)fieldCountOverride : (unsigned)fields.size());
        PutU16(b, 140, tail);
        PutText(b, 416, dataSource);
        PutText(b, 448, table);
        long offset = 0;
        for (size_t i = 0; i < fields.size(); i++) {
            const HistField &f = fields[i];
            std::string e(656, '\0');
            PutU16(e, 0, f.kind);
            PutU16(e, 2, f.flags);
            PutU32(e, 4, (unsigned long)f.length);
            PutU32(e, 8, (unsigned long)offset);
            PutText(e, 12, f.name.substr(0, 31));
            PutText(e, 76, f.column);
            // The server numbers its copied columns from 0 and leaves the
            // quantity and time stamp it adds at the end at 0.
            if (pcSequence) PutU16(e, 402, i + 2 < fields.size() ? (unsigned)i : 0);
            else e[402] = (char)f.seq;
            PutU16(e, 404, f.role);
            PutU16(e, 408, f.format);
            offset += f.length;
            b += e;
        }
        for (auto &r : rows) {
            std::string rec((size_t)size, '\0');
            long at = 0;
            for (size_t i = 0; i < fields.size(); i++) {
                std::string v = i < r.size() ? r[i] : "";
                rec.replace((size_t)at, std::min(v.size(), (size_t)fields[i].length), v.substr(0, (size_t)fields[i].length));
                at += fields[i].length;
            }
            b += rec;
        }
        return b;
    }
};
