// Labeller records built in a test as the format loader and the value
// set-up leave them: item entries, bodies in the data area, and value
// buffers in the pool with the parts each kind has and the state it keeps
// behind its value, followed by four guard bytes.
#pragma once
#include <gtest/gtest.h>
#include <string.h>
#include <memory>
#include <string>
#include "engine.h"
#include "itembody.h"
#include "macrec.h"

namespace itemfix {

struct RecordDeleter {
    void operator()(MacRecSt *r) const { DeleteMacRecordFnV(r); }
};
using Record = std::unique_ptr<MacRecSt, RecordDeleter>;

inline Record NewRecord()
{
    Record r(NewMacRecordFnP());
    EXPECT_NE(r, nullptr);
    if (r) {
        r->IsLoaded = 1;
        r->Header.cSign = 'F';
        r->Header.cVersion = '3';
    }
    return r;
}

// A body of size bytes (at least a text item's 128 and its design text)
// with values put at offsets.
struct Body {
    std::string b;
    explicit Body(size_t size = 400) : b(size, '\0') {}
    template <typename T> Body &At(size_t at, T v)
    {
        if (b.size() < at + sizeof v)
            b.resize(at + sizeof v, '\0');
        memcpy(&b[at], &v, sizeof v);
        return *this;
    }
    Body &Text(size_t at, const std::string &text)
    {
        if (b.size() < at + text.size() + 1)
            b.resize(at + text.size() + 1, '\0');
        memcpy(&b[at], text.data(), text.size());
        b[at + text.size()] = '\0';
        return *this;
    }
};

// Bytes of item i's value buffer (all parts and the kept state).
inline size_t BufferSize(MacRecSt *r, int i, uint16_t sourceLen = 0)
{
    size_t len = r->Items[i].wValueLength;
    switch (FMT_ITEM_KIND(&r->Items[i])) {
    case ITEM_KIND_BARCODE: return 2 * (len + 1);
    case ITEM_KIND_SHIFTDATE: return len + 1 + 6;
    case ITEM_KIND_SERIAL: case ITEM_KIND_PACKQTY: return len + 1 + 4;
    case ITEM_KIND_TOTAL: return len + 1 + 8;
    case ITEM_KIND_PRTVALUE: return len + 1 + (FMT_ITEM_SRC(&r->Items[i]) == ITEM_SRC_ITEM ? sourceLen + 1u : 0u);
    default: return len + 1;
    }
}

// Appends an item; sourceLen: for a copying kind-19 item, the value length
// of its source.
inline int AddItem(MacRecSt *r, unsigned kindSrc, uint16_t valueLen, const Body &body = Body(),
                   uint16_t flags = 0, uint16_t sourceLen = 0)
{
    int i = r->Header.wItemCount++;
    uint32_t at = 0;
    if (i > 0)
        at = r->Items[i - 1].dwBodyOffset + r->Items[i - 1].wBodySize;
    FmtItemSt &e = r->Items[i];
    e.bKindSrc = (uint8_t)kindSrc;
    e.wFlags = flags;
    e.wValueLength = valueLen;
    e.wBodySize = (uint16_t)body.b.size();
    e.dwBodyOffset = at;
    memcpy(r->Data + at, body.b.data(), body.b.size());
    size_t size = BufferSize(r, i, sourceLen);
    r->ValuePtr[i] = (char *)r->ValuePool + r->PoolUsed;
    r->PoolUsed = (uint16_t)(r->PoolUsed + size + 4);
    memset(r->ValuePtr[i], 0, size);
    memset(r->ValuePtr[i] + size, 0x7F, 4);
    return i;
}

inline bool GuardIntact(MacRecSt *r, int i, uint16_t sourceLen = 0)
{
    return memcmp(r->ValuePtr[i] + BufferSize(r, i, sourceLen), "\x7f\x7f\x7f\x7f", 4) == 0;
}

// Puts a value as the front end would have entered it: the text and zero
// bytes up to the value length.
inline void Put(MacRecSt *r, int i, const std::string &text)
{
    char *dest = r->GetItemValueFnP(i);
    size_t len = FMT_ITEM_KIND(&r->Items[i]) == ITEM_KIND_SHIFTDATE ? MAC_SHIFT_DAYS_LEN : r->Items[i].wValueLength;
    ASSERT_LE(text.size(), len);
    memset(dest, 0, len + 1);
    memcpy(dest, text.data(), text.size());
}

inline std::string Value(MacRecSt *r, int i)
{
    return r->GetItemValueFnP(i);
}

// The first part: the date text of a shifted date, the drawn data of a
// barcode.
inline std::string FirstPart(MacRecSt *r, int i)
{
    return r->ValuePtr[i];
}

// The whole value text of L bytes, zero bytes included.
inline std::string Bytes(MacRecSt *r, int i)
{
    return std::string(r->GetItemValueFnP(i), r->Items[i].wValueLength);
}

}  // namespace itemfix
