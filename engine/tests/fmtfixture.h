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
