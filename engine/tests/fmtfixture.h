// Labeller records and format files for the tests of loading, value set-up
// and canvases: records filled item by item as a loader leaves them, and
// the numbers of the messages a watch saw.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <memory>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "dbsfile.h"
#include "filebytes.h"
#include "fmtfile.h"
#include "itembody.h"
#include "macrec.h"

struct RecordDeleter {
    void operator()(MacRecSt *r) const { DeleteMacRecordFnV(r); }
};
using RecordPtr = std::unique_ptr<MacRecSt, RecordDeleter>;

inline RecordPtr NewTestRecord()
{
    RecordPtr r(NewMacRecordFnP());
    EXPECT_NE(r, nullptr);
    if (r)
        r->IsOpen = r->IsLoaded = 1;
    return r;
}

// Appends an item with its body at the end of the record's data area;
// returns its index.
inline int PutItem(MacRecSt *r, unsigned kindSrc, unsigned valueLength, const std::string &body,
                   unsigned flags = ITEM_FLAG_PRINT)
{
    int i = r->Header.wItemCount++;
    FmtItemSt &e = r->Items[i];
    e.bKindSrc = (uint8_t)kindSrc;
    e.wFlags = (uint16_t)flags;
    e.wValueLength = (uint16_t)valueLength;
    e.wBodySize = (uint16_t)body.size();
    e.dwBodyOffset = r->Header.dwDataSize;
    memcpy(r->Data + r->Header.dwDataSize, body.data(), body.size());
    r->Header.dwDataSize += (uint32_t)body.size();
    r->EndItem = r->Header.wItemCount;
    return i;
}

// A pre-print area over rows 90 to 99 of a print canvas 160 dots wide,
// its last contents all zero: the first comparison finds it changed.
inline void GivePrePrintArea(MacRecSt *r)
{
    r->Header.bPrePrintArea = 1;
    r->PrePrintSize = 20 * 10;   // 20 bytes a row
    r->PrePrintBuf = new uint8_t[r->PrePrintSize + 64]();
    r->PrePrintLeft = 0;
    r->PrePrintTop = 90;
    r->PrePrintRight = 160;
    r->PrePrintBottom = 100;
}

// A body of size bytes with u16 item numbers (or any u16 values) from at.
inline std::string BodyWithU16(size_t size, size_t at, std::initializer_list<unsigned> values)
{
    std::string b(size, '\0');
    for (unsigned v : values) {
        PutU16(b, at, v);
        at += 2;
    }
    return b;
}

// The message number of each box the watch saw: the number among ids
// whose QvRes text begins the box's text (the longest such text), or -1.
inline std::vector<int> MessageIds(const BoxWatch &watch, const std::vector<int> &ids)
{
    HMODULE res = GetModuleHandleA("QvRes.dll");
    std::vector<int> out;
    for (const SeenBox &box : watch.seen) {
        int found = -1;
        size_t best = 0;
        for (int id : ids) {
            char text[512];
            int n = res ? LoadStringA(res, (UINT)id, text, sizeof text) : 0;
            if (n > 0 && box.text.compare(0, (size_t)n, text) == 0 && (size_t)n > best) {
                best = (size_t)n;
                found = id;
            }
        }
        out.push_back(found);
    }
    return out;
}

// A label the 200-dpi labeller loads: width x 600 tenths of a millimetre,
// database slot 0 naming db, and a fixed text item "ABC" first.
inline FmtBytes LoadableLabel(unsigned width = 400, const std::string &db = "")
{
    FmtBytes f('3', PRT_TYPE_LM510_200);
    PutU16(f.header, 36, width);
    PutU16(f.header, 38, 600);
    PutU16(f.header, 86, 0xFFFF);
    f.header[884] = (char)0xFF;
    PutText(f.header, 88, db);
    f.Item(ITEM_KIND_TEXT, std::string(TEXT_ITEM_SIZE, '\0') + "ABC" + std::string(1, '\0'));
    return f;
}

// Format counter A of the header: its value, step and limits.
inline void SetCounterA(FmtBytes &f, uint32_t value, uint32_t step, uint32_t low, uint32_t high)
{
    PutU32(f.header, 40, value);
    PutU32(f.header, 48, step);
    PutU32(f.header, 56, low);
    PutU32(f.header, 64, high);
}

// Appends an item whose value is length characters.
inline void AddItemOfLength(FmtBytes &f, unsigned kindSrc, const std::string &body, unsigned flags, unsigned length)
{
    f.Item(kindSrc, body, flags);
    PutU16(f.items.back(), 4, length);
}

// The body of a text item at x, y (tenths of a millimetre) of length
// characters in a face every test machine has: size bytes, the flags given.
inline std::string TextBody(int x, int y, unsigned length, size_t size = TEXT_ITEM_SIZE + 16, uint32_t flags = 0)
{
    TextItemSt t = {};
    t.dwFlags = flags;
    strcpy(t.szFaceName, "IPAGothic");
    t.sX = (int16_t)x;
    t.sY = (int16_t)y;
    t.wSize = 100;
    t.wWidthPercent = t.wHeightPercent = 100;
    t.bCharset = SHIFTJIS_CHARSET;
    t.wLength = (uint16_t)length;
    std::string b(size, '\0');
    memcpy(&b[0], &t, sizeof t);
    return b;
}

// A barcode taking its data from items (their 1-based numbers), its
// data length declared, its control text (GS1-128: the identifiers) at body offset 200.
inline std::string BarcodeBody(uint8_t type, int x, int y, unsigned length, std::vector<unsigned> items,
                               const std::string &control = "")
{
    BarcodeItemSt b = {};
    b.dwFlags = 0x02;
    b.sX = (int16_t)x;
    b.sY = (int16_t)y;
    b.bBarcodeType = type;
    b.wRatio = 25;
    b.wNarrowWidth = 250;
    b.wBarHeight = 80;
    b.at32.wControlOffset = 200;
    b.wDataLength = (uint16_t)length;
    std::string body(300, '\0');
    memcpy(&body[0], &b, sizeof b);
    size_t at = FMT_VALUE_AT_CODE;
    for (unsigned n : items) {
        PutU16(body, at, n);
        at += 2;
    }
    memcpy(&body[200], control.data(), control.size());
    return body;
}

// A format list serving `served` labellers (a format-name column each and
// a code column, one empty row), its header naming the formats of
// labellers 0 to 2.
inline std::string FormatListBytes(int served, const std::vector<std::string> &names)
{
    DbsBytes db;
    for (int k = 0; k < served; k++)
        db.Add("FMT" + std::to_string(k), 32, DBS_FK_FORMAT_NAME);
    db.Add("CODE", 8);
    db.Row("");
    std::string b = db.Bytes();
    for (size_t k = 0; k < names.size() && k < 3; k++)
        PutText(b, 156 + 86 * k, names[k]);
    return b;
}
