// Files of the database and preset conversion tests, built byte by byte at
// the offsets of their layouts: PC record files with every field attribute
// the conversions read, and printer databases in both header forms.
#pragma once
#include "storefixture.h"
#include <cstring>
#include <string>
#include <vector>

// A DbsFile: header (title at 156, role columns at 94..104, counter start
// values at 80, page captions at 480), fields (kind 0, flags 2, length 4,
// offset 8, name 12, attribute code 408, attribute bytes 410 and 411),
// records.
struct PcFile {
    struct Field {
        std::string name;
        unsigned kind, flags;
        long length;
        unsigned code, low, high;
    };
    std::vector<Field> fields;
    std::vector<std::string> records;
    std::string header = std::string(2272, '\0');
    long recordSize = 0;

    PcFile()
    {
        header[0] = 'D';
        header[1] = '3';
    }
    PcFile &Add(const std::string &name, long length, unsigned kind = 1, unsigned flags = 0,
                unsigned code = 0, unsigned low = 0, unsigned high = 0)
    {
        fields.push_back({name, kind, flags, length, code, low, high});
        recordSize += length;
        return *this;
    }
    // One record from its values, each NUL-padded to its field's width.
    PcFile &Row(const std::vector<std::string> &values)
    {
        std::string r;
        for (size_t i = 0; i < fields.size(); i++) {
            std::string v = i < values.size() ? values[i] : "";
            v.resize((size_t)fields[i].length, '\0');
            r += v;
        }
        records.push_back(r);
        return *this;
    }
    PcFile &Title(const std::string &t)
    {
        PutText(header, 156, t);
        return *this;
    }
    PcFile &Role(size_t at, unsigned column)
    {
        PutU16(header, at, column);
        return *this;
    }
    PcFile &Counters(unsigned long c2, unsigned long c3, unsigned long c4)
    {
        PutU32(header, 80, c2);
        PutU32(header, 84, c3);
        PutU32(header, 88, c4);
        return *this;
    }
    PcFile &Caption(int page, const std::string &text)
    {
        PutText(header, 480 + 128 * (size_t)page, text);
        return *this;
    }
    std::string Bytes() const
    {
        std::string h = header;
        PutU32(h, 4, 2272 + 656 * fields.size() + records.size() * (size_t)recordSize);
        PutU32(h, 72, (unsigned long)recordSize);
        PutU32(h, 76, (unsigned long)records.size());
        PutU16(h, 92, (unsigned)fields.size());
        std::string b = h;
        long offset = 0;
        for (auto &f : fields) {
            std::string e(656, '\0');
            PutU16(e, 0, f.kind);
            PutU16(e, 2, f.flags);
            PutU32(e, 4, (unsigned long)f.length);
            PutU32(e, 8, (unsigned long)offset);
            PutText(e, 12, f.name);
            PutU16(e, 408, f.code);
            e[410] = (char)f.low;
            e[411] = (char)f.high;
            b += e;
            offset += f.length;
        }
        for (auto &r : records) b += r;
        return b;
    }
};

// A printer database. Short form: field count 0, record size 2, record
// count 4, title 6, counter index 8, counter values 9/11/15, format-name
// index 30, FF at 31; 24-byte field records (type, width, number, name[21]).
// Long form: FF FF 01 00, the same 32 bytes from 4 on; 28-byte field
// records (u16 type, width, number, name[22]).
struct TqFile {
    struct Field {
        unsigned type, width, number;
        std::string name;
    };
    bool longForm = false;
    std::string prefix;  // 32 bytes before the header, or none
    std::string title;
    int counterIndex = -1;
    unsigned long c2 = 0, c3 = 0, c4 = 0;
    unsigned formatIndex = 0;
    std::vector<Field> fields;
    std::vector<std::string> records;
    long declaredCount = -1;

    explicit TqFile(bool isLong = false) : longForm(isLong) {}
    TqFile &Add(unsigned type, unsigned width, const std::string &name, int number = -1)
    {
        fields.push_back({type, width, number < 0 ? (unsigned)fields.size() : (unsigned)number, name});
        return *this;
    }
    // A record from exact field bytes (each cut or NUL-padded to its width).
    TqFile &Row(const std::vector<std::string> &values)
    {
        std::string r;
        for (size_t i = 0; i < fields.size(); i++) {
            std::string v = i < values.size() ? values[i] : "";
            v.resize(fields[i].width, '\0');
            r += v;
        }
        records.push_back(r);
        return *this;
    }
    unsigned RecordSize() const
    {
        unsigned s = 0;
        for (auto &f : fields) s += f.width;
        return s;
    }
    std::string Header() const
    {
        std::string h(32, '\0');
        PutU16(h, 0, (unsigned)fields.size());
        PutU16(h, 2, RecordSize());
        PutU16(h, 4, declaredCount >= 0 ? (unsigned)declaredCount : (unsigned)records.size());
        PutText(h, 6, title);
        if (counterIndex >= 0) {
            h[8] = (char)counterIndex;
            PutU16(h, 9, (unsigned)c2);
            PutU32(h, 11, c3);
            PutU32(h, 15, c4);
        }
        h[30] = (char)formatIndex;
        h[31] = (char)0xFF;
        return longForm ? std::string("\xFF\xFF\x01\x00", 4) + h : h;
    }
    std::string FieldRecords() const
    {
        std::string b;
        for (auto &f : fields) {
            std::string r(longForm ? 28 : 24, '\0');
            if (longForm) {
                PutU16(r, 0, f.type);
                PutU16(r, 2, f.width);
                PutU16(r, 4, f.number);
                PutText(r, 6, f.name.substr(0, 22));
            } else {
                r[0] = (char)f.type;
                r[1] = (char)f.width;
                r[2] = (char)f.number;
                PutText(r, 3, f.name.substr(0, 21));
            }
            b += r;
        }
        return b;
    }
    std::string Bytes() const
    {
        std::string b = prefix + Header() + FieldRecords();
        for (auto &r : records) b += r;
        return b;
    }
};

// The names of the nine columns of a PC preset after its three keys.
const char *const PC_NAMES[9] = {"プリセットキー名", "ﾌｫﾝﾄｻｲｽﾞ", "ﾎﾞﾀﾝ色", "文字色", "横位置",
                                 "縦位置", "横ﾏｽ数", "縦ﾏｽ数", "頁番号"};

// A PC preset without buttons: three keys, the caption and the button's
// font size, colours, place, size and page.
inline PcFile PcPreset(long captionWidth = 24)
{
    PcFile p;
    p.Add("KEY1", 4, 12).Add("KEY2", 3, 13).Add("KEY3", 2, 14).Add(PC_NAMES[0], captionWidth);
    p.Add(PC_NAMES[1], 3).Add(PC_NAMES[2], 3).Add(PC_NAMES[3], 3);
    for (int i = 4; i < 9; i++) p.Add(PC_NAMES[i], 1);
    p.Title("PRESET");
    return p;
}

// The "TSD" prefix of a printer database.
inline std::string TsdPrefix()
{
    std::string p(32, '\0');
    PutText(p, 0, "TSD");
    p[3] = 8;
    return p;
}

// The value of field i of record r of a DbsFile's bytes.
inline std::string PcValue(const std::string &file, int r, int i)
{
    unsigned fields = GetU16(file, 92);
    unsigned long size = GetU32(file, 72);
    size_t entry = 2272 + 656 * (size_t)i;
    unsigned long len = GetU32(file, entry + 4), off = GetU32(file, entry + 8);
    return file.substr(2272 + 656 * (size_t)fields + size * (size_t)r + off, len);
}
