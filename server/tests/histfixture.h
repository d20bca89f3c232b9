// Printer histories built byte by byte, in the short form (32-byte header,
// 24-byte field records) or the long form (FF FF 01 00 and the short
// header, 28-byte field records), each record ending in the 10-byte tail:
// quantity high byte first, year of the century, month, day, hour, minute,
// second, two spare bytes.
#pragma once
#include "storefixture.h"
#include <string>
#include <vector>

struct TqhBytes {
    struct Field {
        unsigned type, width;
        std::string name;
    };
    bool longForm = false;
    std::string title;
    std::vector<Field> fields;
    std::vector<std::string> records;
    long declaredCount = -1;   // -1: as many as there are
    long declaredSize = -1;    // -1: the sum of the widths
    bool withTail = true;

    explicit TqhBytes(bool isLong = false) : longForm(isLong) {}

    TqhBytes &Add(const std::string &name, unsigned type, unsigned width)
    {
        fields.push_back({type, width, name});
        return *this;
    }
    unsigned DataWidth() const
    {
        unsigned w = 0;
        for (auto &f : fields) w += f.width;
        return w;
    }
    // The data columns, then the three tail fields.
    std::vector<Field> All() const
    {
        std::vector<Field> all = fields;
        if (withTail) {
            all.push_back({0, 2, "QTY"});
            all.push_back({0, 4, "DATE"});
            all.push_back({0, 4, "TIME"});
        }
        return all;
    }
    TqhBytes &Row(const std::string &data, unsigned qty, int yy, int mo, int dd, int hh, int mi, int ss)
    {
        std::string r = data;
        r.resize(DataWidth(), '\0');
        r += (char)(qty >> 8);
        r += (char)qty;
        for (int v : {yy, mo, dd, hh, mi, ss}) r += (char)v;
        r += std::string(2, '\0');
        records.push_back(r);
        return *this;
    }
    std::string Bytes() const
    {
        std::vector<Field> all = All();
        unsigned size = 0;
        for (auto &f : all) size += f.width;
        std::string h(32, '\0');
        PutU16(h, 0, (unsigned)all.size());
        PutU16(h, 2, declaredSize >= 0 ? (unsigned)declaredSize : size);
        PutU16(h, 4, declaredCount >= 0 ? (unsigned)declaredCount : (unsigned)records.size());
        PutText(h, 6, title.substr(0, 24));
        h[31] = (char)0xFF;
        std::string b = longForm ? std::string("\xFF\xFF\x01\x00", 4) + h : h;
        for (size_t i = 0; i < all.size(); i++) {
            std::string f(longForm ? 28 : 24, '\0');
            if (longForm) {
                PutU16(f, 0, all[i].type);
                PutU16(f, 2, all[i].width);
                PutU16(f, 4, (unsigned)i);
                PutText(f, 6, all[i].name);
            } else {
                f[0] = (char)all[i].type;
                f[1] = (char)all[i].width;
                f[2] = (char)i;
                PutText(f, 3, all[i].name);
            }
            b += f;
        }
        for (auto &r : records) b += r;
        return b;
    }
};

// A PC history read back: header fields and records.
struct PcHistory {
    std::string bytes;
    unsigned fieldCount() const { return GetU16(bytes, 92); }
    unsigned long recordSize() const { return GetU32(bytes, 72); }
    unsigned long recordCount() const { return GetU32(bytes, 76); }
    unsigned long fileSize() const { return GetU32(bytes, 4); }
    std::string Field(unsigned i) const { return bytes.substr(2272 + 656 * i, 656); }
    std::string Record(unsigned long r) const
    {
        return bytes.substr(2272 + 656 * fieldCount() + r * recordSize(), recordSize());
    }
};

inline PcHistory ReadPc(const std::string &path)
{
    PcHistory h;
    ReadBytes(path, &h.bytes);
    return h;
}

// A PC record as the conversion makes it: the data columns, then the
// quantity and the time stamp, NUL-padded to 8 and 30 bytes.
inline std::string PcRecord(const std::string &data, size_t dataWidth, const std::string &qty,
                            const std::string &stamp)
{
    std::string r = data;
    r.resize(dataWidth, '\0');
    std::string q = qty, s = stamp;
    q.resize(8, '\0');
    s.resize(30, '\0');
    return r + q + s;
}
