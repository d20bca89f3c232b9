// Designer formats built byte by byte at the offsets of their layout, the
// TQ3K files the writer makes from them read back at the offsets of theirs,
// and a stand-in for the device-font conversions that records its calls.
#pragma once
#include "tqfmt_testkit.h"
#include "convert/conversions.h"
#include "convert/tq3kconv.h"
#include "fmtfile.h"

// A designer format in memory: header, item table, item data.
struct Designer {
    FmtHeaderSt hdr;
    std::vector<FmtItemSt> items;
    Bytes data;

    Designer()
    {
        memset(&hdr, 0, sizeof hdr);
        hdr.cSign = 'F';
        hdr.cVersion = '4';
        hdr.sEndItem = -1;
        hdr.wLabelWidth = 1000;
        hdr.wLabelLength = 600;
    }
    // An item whose body goes to the end of the data area.
    Designer &Add(unsigned kindSrc, unsigned flags, unsigned valueLength, const Bytes &body)
    {
        FmtItemSt it = {};
        it.bKindSrc = (uint8_t)kindSrc;
        it.wFlags = (uint16_t)flags;
        it.wValueLength = (uint16_t)valueLength;
        it.wBodySize = (uint16_t)body.size();
        it.dwBodyOffset = (uint32_t)data.size();
        items.push_back(it);
        data += body;
        hdr.wItemCount = (uint16_t)items.size();
        hdr.dwDataSize = (uint32_t)data.size();
        return *this;
    }
    // The FmtFile as the designer writes it.
    Bytes File() const
    {
        FmtHeaderSt h = hdr;
        h.dwTotalSize = (uint32_t)(FMT_HEADER_SIZE + FMT_ITEM_SIZE * items.size() + data.size());
        Bytes b((const char *)&h, sizeof h);
        for (const FmtItemSt &it : items) b += Bytes((const char *)&it, sizeof it);
        return b + data;
    }
};

// A TQ3K file read at the offsets of its layout.
struct Tq3KFile {
    Bytes file;
    size_t header = 0;   // 16 behind a prefix
    unsigned H(size_t off, int width = 1) const
    {
        return width == 1 ? Get8(file, header + off) : width == 2 ? Get16(file, header + off)
                                                                  : Get16(file, header + off) | Get16(file, header + off + 2) << 16;
    }
    unsigned Count() const { return H(6, 2); }
    size_t Data() const { return header + 352; }
    size_t Entry(int i) const { return Data() + H(8, 2) + 10 * (size_t)i; }
    unsigned Kind(int i) const { return Get8(file, Entry(i) + 1); }
    unsigned Source(int i) const { return Get16(file, Entry(i) + 2); }
    unsigned ValueLength(int i) const { return Get16(file, Entry(i) + 4); }
    unsigned Size(int i) const { return Get16(file, Entry(i) + 6); }
    unsigned Offset(int i) const { return Get16(file, Entry(i) + 8); }
    Bytes Body(int i) const { return file.substr(Data() + Offset(i), Size(i)); }
};

// What the device-font stand-in was called with.
struct FontCall {
    unsigned type, sizeKind;
    bool kanji;
    unsigned length;
};

inline std::vector<FontCall> &FontCalls()
{
    static std::vector<FontCall> calls;
    return calls;
}

// Fills the font-made fields with marks: font 0x4B (kanji) or 0x52
// (roman), x 111, y 222, the text length at 16 as the conversions do.
inline short FakeTextFont(BYTE *body, TextItemSt *text, BYTE sizeKind, FmtHeaderSt *, WORD type, BOOL kanji)
{
    FontCalls().push_back({type, sizeKind, kanji != 0, text->wLength});
    body[0] = kanji ? 0x4B : 0x52;
    body[8] = 111;
    body[10] = 222;
    body[16] = (BYTE)text->wLength;
    body[17] = (BYTE)(text->wLength >> 8);
    return 0;
}

// A 128-byte text body with its flags, text length and kind bytes, and
// the value from 128.
inline Bytes TextBody(unsigned flags, unsigned length, const Bytes &value = "")
{
    Bytes b(128, '\0');
    Put32(b, 0, flags);
    Put16(b, 66, length);
    return b + value;
}

// Writes d through the writer with the font stand-in; the file's bytes.
inline short WriteDesigner(Designer &d, const std::string &path, Tq3KFile *out, WORD type = 8, int prefix = 0,
                           Tq3KTextFontFn font = FakeTextFont)
{
    DeleteFileA(path.c_str());
    short r = WriteTq3KFormFnSW(path.c_str(), &d.hdr, d.items.data(), (BYTE *)&d.data[0], prefix, type, font);
    if (out) {
        out->file.clear();
        ReadBytes(path, &out->file);
        out->header = prefix ? 16 : 0;
    }
    return r;
}
