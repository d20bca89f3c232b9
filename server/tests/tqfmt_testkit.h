// Building printer format files byte by byte from their layouts, for the
// tests of the three forms: a test writes each body at the offsets the
// layout gives, and Assemble lays the file out on its own (prefix, header,
// bodies made up to a multiple of 4, index), independently of the writer.
#pragma once
#include "convert/tqfmtfile.h"
#include "msgids.h"
#include "tqlib.h"
#include "boxwatch.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::string;

inline void Put8(Bytes &b, size_t off, unsigned v)
{
    if (b.size() < off + 1) b.resize(off + 1, '\0');
    b[off] = (char)(v & 0xFF);
}
inline void Put16(Bytes &b, size_t off, unsigned v)
{
    Put8(b, off, v);
    Put8(b, off + 1, v >> 8);
}
inline void Put32(Bytes &b, size_t off, unsigned v)
{
    Put16(b, off, v);
    Put16(b, off + 2, v >> 16);
}
// A text and its NUL.
inline void PutTextZ(Bytes &b, size_t off, const std::string &s)
{
    for (size_t i = 0; i < s.size(); i++) Put8(b, off + i, (unsigned char)s[i]);
    Put8(b, off + s.size(), 0);
}
inline unsigned Get8(const Bytes &b, size_t off) { return (unsigned char)b.at(off); }
inline unsigned Get16(const Bytes &b, size_t off) { return Get8(b, off) | Get8(b, off + 1) << 8; }

// One item as a test lays it out: the index fields and the body bytes used.
struct TItem {
    unsigned kind, source, valueLength;
    Bytes body;
};

// Where Assemble put the parts of a file.
struct TLayout {
    Bytes file;
    size_t header = 0, data = 0, index = 0, end = 0;
    std::vector<size_t> body; // file offset of each item's body
    std::vector<size_t> entry; // file offset of each index entry
};

inline size_t HeaderSizeOf(int form)
{
    return form == TQFORM_TQ3K ? TQ3K_HEADER_SIZE : form == TQFORM_TQ5 ? TQ5_HEADER_SIZE : TQC2_HEADER_SIZE;
}

// The header of an empty format as the layout gives it.
inline Bytes EmptyHeader(int form)
{
    Bytes h(HeaderSizeOf(form), '\0');
    if (form == TQFORM_TQ3K) {
        Put16(h, 0, 0xFFFF);
        Put8(h, 2, 2);
        Put8(h, 3, 4);
        Put16(h, 4, 352);
        Put16(h, 89, 0xFFFF);
    } else if (form == TQFORM_TQ5) {
        Put16(h, 83, 0xFFFF);
        Put8(h, 85, 0x30);
    } else {
        Put16(h, 0, 0xFFFF);
        Put16(h, 4, 198);
        Put16(h, 89, 0xFFFF);
    }
    return h;
}

inline Bytes Prefix(unsigned model, unsigned tqpOffset = 0)
{
    Bytes p(16, '\0');
    p[0] = 'T', p[1] = 'Q', p[2] = 'F';
    Put8(p, 3, 4);
    Put32(p, 4, tqpOffset);
    Put8(p, 8, model);
    return p;
}

inline TLayout Assemble(int form, Bytes header, const std::vector<TItem> &items, const Bytes &lead = "")
{
    TLayout l;
    Bytes data, index;
    for (const TItem &it : items) {
        size_t size = (it.body.size() + 3) & ~size_t(3);
        size_t at = data.size();
        Bytes e;
        if (form == TQFORM_TQ5) {
            Put8(e, 0, it.kind);
            Put8(e, 1, it.source);
            Put8(e, 2, it.valueLength);
            Put8(e, 3, (unsigned)size);
            Put16(e, 4, (unsigned)at);
        } else {
            Put8(e, 0, 0);
            Put8(e, 1, it.kind);
            Put16(e, 2, it.source);
            Put16(e, 4, it.valueLength);
            Put16(e, 6, (unsigned)size);
            Put16(e, 8, (unsigned)at);
        }
        l.entry.push_back(index.size());
        l.body.push_back(at);
        index += e;
        data += it.body;
        data.resize(at + size, '\0');
    }
    size_t countAt = form == TQFORM_TQ5 ? 0 : 6, sizeAt = form == TQFORM_TQ5 ? 2 : 8;
    Put16(header, countAt, (unsigned)items.size());
    Put16(header, sizeAt, (unsigned)data.size());
    l.header = lead.size();
    l.data = l.header + header.size();
    l.index = l.data + data.size();
    l.end = l.index + index.size();
    for (size_t &b : l.body) b += l.data;
    for (size_t &e : l.entry) e += l.index;
    l.file = lead + header + data + index;
    return l;
}

// Fills an image with the items through the writer's item building.
inline void BuildItems(TqFmtImageSt *img, const std::vector<TItem> &items)
{
    for (const TItem &it : items) {
        DWORD room = 0;
        BYTE *body = BeginTqFmtItemFnPUB(img, &room);
        ASSERT_NE(body, nullptr);
        ASSERT_GE(room, it.body.size());
        memcpy(body, it.body.data(), it.body.size());
        ASSERT_EQ(EndTqFmtItemFnSW(img, (BYTE)it.kind, (WORD)it.source, (WORD)it.valueLength,
                                   (DWORD)it.body.size()), 0)
            << "item kind " << it.kind;
    }
}

// An image that frees itself.
struct TImage {
    TqFmtImageSt img;
    explicit TImage(int form) { EXPECT_EQ(InitTqFmtImageFnSW(&img, form, TQFMT_QUIET), 0); }
    ~TImage() { FreeTqFmtImageFnV(&img); }
    TqFmtImageSt *operator->() { return &img; }
    TqFmtImageSt *get() { return &img; }
};

inline std::string ResText(UINT id)
{
    char buf[1024];
    int n = LoadStringA(GetLibResInstance(), id, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

// Writes the image and gives back the file's bytes.
inline Bytes WrittenBytes(TqFmtImageSt *img, const std::string &path)
{
    Bytes out;
    EXPECT_EQ(WriteTqFmtImageFnSW(path.c_str(), img), 0) << QvGetLastError();
    EXPECT_TRUE(ReadBytes(path, &out));
    return out;
}

// A corrupt variant of a good file and the error its reading must end in.
struct TCorrupt {
    const char *name;
    std::function<void(Bytes &, const TLayout &)> spoil;
    UINT error;
};

// Every corrupt file is refused quietly with its error and no box, and with
// its message when not quiet; nothing of it is left in the image.
inline void ExpectRefused(int form, const TLayout &good, DWORD mode, const std::vector<TCorrupt> &cases)
{
    ScratchDir dir("tqfmt");
    std::string path = dir.file("BAD.FMT");
    for (const TCorrupt &c : cases) {
        Bytes file = good.file;
        c.spoil(file, good);
        ASSERT_TRUE(WriteBytes(path, file));
        TImage img(form);
        {
            BoxWatch watch;
            QvSetLastError(0);
            EXPECT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), mode | TQFMT_QUIET), -1) << c.name;
            EXPECT_EQ(QvGetLastError(), c.error) << c.name;
            EXPECT_TRUE(watch.seen.empty()) << c.name << "\n" << Describe(watch);
            EXPECT_EQ(img->wItemCount, 0) << c.name;
            EXPECT_EQ(img->dwDataSize, 0u) << c.name;
        }
        {
            BoxWatch watch;
            EXPECT_EQ(ReadTqFmtImageFnSW(path.c_str(), img.get(), mode), -1) << c.name;
            ASSERT_EQ(watch.seen.size(), 1u) << c.name << "\n" << Describe(watch);
            EXPECT_EQ(watch.seen[0].text.rfind(ResText(c.error), 0), 0u)
                << c.name << ": " << watch.seen[0].text;
        }
    }
}

// A GS1 value with one part: AI "01" and a 14-digit number.
inline Bytes Gs1Value()
{
    // The AI and its NUL, then the component's flag and length bytes, then its data.
    const std::string part = std::string("01\0\0\x0E", 5) + "04912345678904";
    Bytes gs(14, '\0');
    Put16(gs, 0, (unsigned)(14 + part.size()));
    Put8(gs, 2, 1);
    Put16(gs, 3, 14);
    return gs + part;
}
