// The labeller record, linked in from QvPrtCore: lifecycle, value access by
// kind, the two-part buffers, the storing rule, texts and flags, and the
// labeller tests over the four static records.
#include "host.h"
#include <math.h>
#include <string.h>
#include <memory>
#include "engine.h"
#include "itembody.h"
#include "macrec.h"
#include "testutil.h"

namespace {

// Lets unique_ptr free a record through DeleteMacRecordFnV, so each test's record is released even
// when an ASSERT returns early.
struct RecordDeleter {
    void operator()(MacRecSt *r) const { DeleteMacRecordFnV(r); }
};
using Record = std::unique_ptr<MacRecSt, RecordDeleter>;

// EXPECT_NE is used here because gtest's ASSERT macros only work in functions returning void.
Record NewRecord()
{
    Record r(NewMacRecordFnP());
    EXPECT_NE(r, nullptr);
    return r;
}

// Appends an item to a record as the loader would leave it: entry, body in
// the data area, value buffer in the pool (two parts for barcodes and
// shifted dates).
int AddItem(MacRecSt *r, unsigned kindSrc, uint16_t valueLen, const std::string &body = std::string(128, '\0'))
{
    // The post-increment gives the new item's index and grows the count in one step, so items are
    // always appended in order.
    int i = r->Header.wItemCount++;
    // The offset is static and restarts at zero only when a record's first item is added. Each
    // test must therefore fill one record at a time, starting from an empty one, or body offsets
    // would continue from another record.
    static uint32_t dataUsed;
    if (i == 0)
        dataUsed = 0;
    FmtItemSt &e = r->Items[i];
    e.bKindSrc = (uint8_t)kindSrc;
    e.wValueLength = valueLen;
    e.wBodySize = (uint16_t)body.size();
    // Bodies are packed back to back: three 128-byte bodies get offsets 0, 128 and 256.
    e.dwBodyOffset = dataUsed;
    memcpy(r->Data + dataUsed, body.data(), body.size());
    dataUsed += (uint32_t)body.size();
    unsigned kind = kindSrc & ITEM_KIND_MASK;
    // A barcode gets two parts of valueLen+1 bytes each, so a length of 20 gives 42 bytes. A
    // shifted date gets valueLen+1 plus 6 bytes for a five-character day-offset part and its
    // terminator, so 10 gives 17. Every other kind gets valueLen+1.
    size_t size = kind == ITEM_KIND_BARCODE ? 2u * (valueLen + 1u)
                : kind == ITEM_KIND_SHIFTDATE ? valueLen + 1u + 6u : valueLen + 1u;
    r->ValuePtr[i] = (char *)r->ValuePool + r->PoolUsed;
    r->PoolUsed = (uint16_t)(r->PoolUsed + size + 4);   // 4 guard bytes after every buffer
    memset(r->ValuePtr[i], 0, size);
    // The 0x7F guard lets GuardIntact detect any write past the buffer's end.
    memset(r->ValuePtr[i] + size, 0x7F, 4);
    return i;
}

// Recomputes the buffer size with the same rule as AddItem, since len+7 equals len+1+6; the two
// formulas must stay in step.
bool GuardIntact(MacRecSt *r, int i)
{
    unsigned kind = FMT_ITEM_KIND(&r->Items[i]);
    size_t len = r->Items[i].wValueLength;
    size_t size = kind == ITEM_KIND_BARCODE ? 2 * (len + 1) : kind == ITEM_KIND_SHIFTDATE ? len + 7 : len + 1;
    return memcmp(r->ValuePtr[i] + size, "\x7f\x7f\x7f\x7f", 4) == 0;
}

// Builds a barcode body whose header declares dataLength, padded with 64 zero bytes after the
// header.
std::string BarcodeBody(uint16_t dataLength)
{
    BarcodeItemSt b = {};
    b.wDataLength = dataLength;
    return std::string((const char *)&b, sizeof b) + std::string(64, '\0');
}

TEST(MacRecord, NewRecordIsEmpty)
{
    Record r = NewRecord();
    EXPECT_EQ(r->FmtHandle, HFILE_ERROR);
    EXPECT_STREQ(r->FmtPath, "");
    EXPECT_EQ(r->Header.wItemCount, 0);
    EXPECT_EQ(r->PrintMode, 1u);
    EXPECT_EQ(r->HeadCheckOk, 1u);
    EXPECT_EQ(r->DbPrintQty, -1);
    for (int k = 0; k < 2; k++)
        EXPECT_EQ(r->CanvasCache.width[k] & r->CanvasCache.height[k] & r->CanvasCache.printerType[k], -1) << k;
    for (int row : r->SlotRows)
        EXPECT_EQ(row, -1);
    EXPECT_EQ(r->Zoom, 0.0);
    EXPECT_EQ(r->GetBmpAngleFnI(), 0);
    EXPECT_FALSE(r->IsFmtLoadedFnBL());
}

// ResetRecordFnV must drop the format's state: it closes the held handle, deletes the preview
// file, and clears paths, items, zoom and slot rows. The labeller's own flags, rotation, box width
// and alternate message survive.
TEST(MacRecord, ResetKeepsTheLabellersOwnState)
{
    ScratchDir dir("mac");
    Record r = NewRecord();
    AddItem(r.get(), ITEM_KIND_TEXT, 4);
    ASSERT_TRUE(r->SetFormatPathFnBL("c:\\fmt\\A.FMT"));
    strcpy(r->PreviewFile, dir.file("preview.bmp").c_str());
    ASSERT_TRUE(WriteBytes(r->PreviewFile, "BM"));
    r->IsOpen = r->IsLoaded = r->IsDisabled = 1;
    r->Rotation = 2;
    r->PreviewBoxWidth = 300;
    r->Zoom = r->FitZoom = 1.5;
    r->SetMacMessageFnV("main", 0);
    r->SetMacMessageFnV("alt", 1);
    r->SlotRows[2] = 7;
    r->FmtHandle = _lcreat(dir.file("held.fmt").c_str(), 0);
    ASSERT_NE(r->FmtHandle, HFILE_ERROR);

    r->ResetRecordFnV();
    EXPECT_EQ(r->FmtHandle, HFILE_ERROR);
    // The delete is used to prove that the handle from _lcreat was closed by the reset.
    EXPECT_TRUE(DeleteFileA(dir.file("held.fmt").c_str())) << "the format file stayed open";
    EXPECT_FALSE(FileExists(dir.file("preview.bmp")));
    EXPECT_STREQ(r->PreviewFile, "");
    EXPECT_STREQ(r->FmtPath, "");
    EXPECT_STREQ(r->FmtFolder, "");
    EXPECT_EQ(r->Header.wItemCount, 0);
    EXPECT_EQ(r->ValuePtr[0], nullptr);
    EXPECT_EQ(r->IsLoaded, 0u);
    EXPECT_EQ(r->Zoom + r->FitZoom, 0.0);
    EXPECT_EQ(r->SlotRows[2], -1);
    EXPECT_EQ(r->PrintMode, 1u);
    // What belongs to the labeller rather than to its format stays.
    EXPECT_EQ(r->IsOpen, 1u);
    EXPECT_EQ(r->IsDisabled, 1u);
    EXPECT_EQ(r->Rotation, 2);
    EXPECT_EQ(r->PreviewBoxWidth, 300);
    EXPECT_STREQ(r->MacAltMessage, "alt");
    // The main message is cleared even though the alternate one survives.
    EXPECT_STREQ(r->MacMessage, "");
}

TEST(MacRecord, FormatPathLimits)
{
    Record r = NewRecord();
    // "c:\dir\" (7 characters) plus 244 letters plus ".FMT" (4 characters) is exactly 255, the
    // longest accepted path; one more character is refused.
    std::string ok = "c:\\dir\\" + std::string(244, 'a') + ".FMT";   // 255 characters
    ASSERT_EQ(ok.size(), 255u);
    EXPECT_TRUE(r->SetFormatPathFnBL(ok.c_str()));
    EXPECT_EQ(std::string(r->FmtPath), ok);
    // The folder is the path up to and including its last backslash.
    EXPECT_STREQ(r->FmtFolder, "c:\\dir\\");
    EXPECT_FALSE(r->SetFormatPathFnBL((ok + "x").c_str()));
    EXPECT_EQ(std::string(r->FmtPath), ok) << "a refused path changes nothing";
    EXPECT_FALSE(r->SetFormatPathFnBL(nullptr));
    char copy[MAC_PATH_SIZE];
    EXPECT_EQ(r->CopyMacFormatNameFnP(copy), r->FmtPath);
    EXPECT_EQ(std::string(copy), ok);
    // Even without a destination buffer, the record's own path is returned.
    EXPECT_EQ(r->CopyMacFormatNameFnP(nullptr), r->FmtPath);
}

TEST(MacRecord, ValueTextOffsetsByKind)
{
    // The text offset inside an item body depends only on the kind: 128 for text-like kinds, 64
    // for the barcode family, 32 for images, 192 for boxes and circles, 2 for jumps, 18 for
    // subformats, and 0 for the rest.
    struct { unsigned kind; uint32_t at; } cases[] = {
        {ITEM_KIND_TEXT, 128}, {ITEM_KIND_DATE, 128}, {ITEM_KIND_SHIFTDATE, 128}, {ITEM_KIND_CALC, 128},
        {ITEM_KIND_SERIAL, 128}, {ITEM_KIND_TOTAL, 128}, {ITEM_KIND_DBLOOKUP, 128}, {ITEM_KIND_PRTVALUE, 128},
        {ITEM_KIND_BARCODE, 64}, {ITEM_KIND_QR, 64}, {ITEM_KIND_PDF417, 64}, {ITEM_KIND_DATAMATRIX, 64},
        {ITEM_KIND_IMAGE, 32}, {ITEM_KIND_BOX, 192}, {ITEM_KIND_CIRCLE, 192}, {ITEM_KIND_JUMP, 2},
        {ITEM_KIND_SUBFMT, 18}, {ITEM_KIND_COUNTER, 0}, {ITEM_KIND_LINK, 0}, {ITEM_KIND_END, 0},
        {ITEM_KIND_LINE, 0}, {ITEM_KIND_FUNC, 0},
    };
    Record r = NewRecord();
    for (auto c : cases) {
        // ITEM_SRC_DBCOLUMN is ORed in to show that source bits do not move the offset. The
        // 200-byte bodies keep even offset 192 inside the item.
        int i = AddItem(r.get(), c.kind | ITEM_SRC_DBCOLUMN, 4, std::string(200, '\0'));
        EXPECT_EQ(r->GetItemTextOffsetFnU(i), r->Items[i].dwBodyOffset + c.at) << "kind " << c.kind;
        EXPECT_EQ(ItemTextOffsetByKindFnUL(i, r->Items), r->Items[i].dwBodyOffset + c.at) << "kind " << c.kind;
        EXPECT_EQ(r->GetItemTextFnP(i), (char *)r->Data + r->Items[i].dwBodyOffset + c.at) << "kind " << c.kind;
        EXPECT_EQ(r->GetItemDataFnP(i), r->Data + r->Items[i].dwBodyOffset);
    }
    // Out-of-range indexes at either end give null instead of a pointer.
    EXPECT_EQ(r->GetItemTextFnP(-1), nullptr);
    EXPECT_EQ(r->GetItemEntryFnP(MAC_ITEMS_MAX), nullptr);
}

TEST(MacRecord, TwoPartBuffersAndMaximumLengths)
{
    Record r = NewRecord();
    int text = AddItem(r.get(), ITEM_KIND_TEXT, 1200);
    int barcode = AddItem(r.get(), ITEM_KIND_BARCODE, 20, BarcodeBody(13));
    int shifted = AddItem(r.get(), ITEM_KIND_SHIFTDATE, 10);
    int counter = AddItem(r.get(), ITEM_KIND_COUNTER, 6);
    EXPECT_EQ(r->GetItemValueFnP(text), r->ValuePtr[text]);
    // The barcode value is the second part: 20+1 bytes past the buffer start.
    EXPECT_EQ(r->GetItemValueFnP(barcode), r->ValuePtr[barcode] + 21);
    // The shifted date's value starts after the first part: 10+1 bytes in.
    EXPECT_EQ(r->GetItemValueFnP(shifted), r->ValuePtr[shifted] + 11);
    // A text entry declaring 1200 bytes is still capped at 1000.
    EXPECT_EQ(r->GetItemMaxLenFnI(text), 1000);
    // A barcode's limit comes from wDataLength in its body (13), not from the entry's length (20).
    EXPECT_EQ(r->GetItemMaxLenFnI(barcode), 13);
    EXPECT_EQ(r->GetItemMaxLenFnI(shifted), 5);
    EXPECT_EQ(r->GetItemMaxLenFnI(counter), 6);
    // Without a value buffer, the getter gives null and the setter does nothing.
    r->ValuePtr[counter] = nullptr;
    EXPECT_EQ(r->GetItemValueFnP(counter), nullptr);
    r->SetItemTextFnU(counter, "12");   // no buffer: nothing happens
}

TEST(MacRecord, StoringAValue)
{
    const std::string kanji = "\x8a\xbf";
    std::string layoutCounter(128, '\0');
    // Byte 0 of the body carries layout bits; with any bit of 0x1C set, a counter is stored
    // unpadded.
    layoutCounter[0] = 0x04;   // a layout bit of 0x1C: the text is taken as it is
    struct { unsigned kind; uint16_t len; std::string body, text, want; } cases[] = {
        {ITEM_KIND_COUNTER, 6, std::string(128, '\0'), "12", "000012"},
        {ITEM_KIND_PACKQTY, 4, std::string(128, '\0'), "-7", "-007"},
        {ITEM_KIND_COUNTER, 6, layoutCounter, "12", std::string("12\0\0\0\0", 6)},
        {ITEM_KIND_TEXT, 5, std::string(128, '\0'), "ABCDEFGH", "ABCDE"},
        {ITEM_KIND_TEXT, 5, std::string(128, '\0'), "AB", std::string("AB\0\0\0", 5)},
        // A text never ends in a lone lead byte; barcode data is cut by bytes.
        {ITEM_KIND_TEXT, 5, std::string(128, '\0'), "ABCD" + kanji, std::string("ABCD\0", 5)},
        {ITEM_KIND_TEXT, 6, std::string(128, '\0'), "ABCD" + kanji + "E", "ABCD" + kanji},
        {ITEM_KIND_BARCODE, 5, BarcodeBody(5), "ABCD" + kanji, "ABCD\x8a"},
        // The day-offset part of a shifted date holds five characters
        // whatever length the entry gives.
        {ITEM_KIND_SHIFTDATE, 12, std::string(128, '\0'), "1234567", "12345"},
    };
    for (auto &c : cases) {
        Record r = NewRecord();
        int i = AddItem(r.get(), c.kind, c.len, c.body);
        r->SetItemTextFnU(i, c.text.c_str());
        // One byte more than the expected value is read, so a missing terminator also fails the
        // test.
        std::string got(r->GetItemValueFnP(i), c.want.size() + 1);
        EXPECT_EQ(got, c.want + '\0') << "kind " << c.kind << " \"" << Hex(c.text) << "\"";
        // Every case is also checked against the 0x7F guard, so any write past the buffer fails.
        EXPECT_TRUE(GuardIntact(r.get(), i)) << "kind " << c.kind << ": wrote past the value buffer";
    }
}

TEST(MacRecord, InputFromTheFrontEnd)
{
    Record r = NewRecord();
    int text = AddItem(r.get(), ITEM_KIND_TEXT, 5);
    int barcode = AddItem(r.get(), ITEM_KIND_BARCODE, 8, BarcodeBody(20));
    int shifted = AddItem(r.get(), ITEM_KIND_SHIFTDATE, 10);
    // The front-end setter reports success as a bool, and applies the same truncation and
    // lead-byte rules as SetItemTextFnU.
    EXPECT_TRUE(r->SetItemTextFnBL(text, "ABCDEFG"));
    EXPECT_STREQ(r->GetItemValueFnP(text), "ABCDE");
    EXPECT_TRUE(r->SetItemTextFnBL(text, ""));
    EXPECT_STREQ(r->GetItemValueFnP(text), "");
    EXPECT_TRUE(r->SetItemTextFnBL(text, "ABCD\x8a\xbf"));
    EXPECT_STREQ(r->GetItemValueFnP(text), "ABCD");
    // The barcode's declared length (20) is longer than its buffer part.
    EXPECT_TRUE(r->SetItemTextFnBL(barcode, "0123456789ABC"));
    // The barcode is cut to its 8-byte buffer part, even though its body declares 20.
    EXPECT_STREQ(r->GetItemValueFnP(barcode), "01234567");
    EXPECT_TRUE(r->SetItemTextFnBL(shifted, "-123456"));
    // Five characters are kept, and the minus sign counts as one of them.
    EXPECT_STREQ(r->GetItemValueFnP(shifted), "-1234");
    for (int i : {text, barcode, shifted})
        EXPECT_TRUE(GuardIntact(r.get(), i)) << i;
    // Three items exist, so index 3 is the first invalid one.
    EXPECT_FALSE(r->SetItemTextFnBL(3, "X")) << "an index at the item count";
    EXPECT_FALSE(r->SetItemTextFnBL(-1, "X"));

    // ClearItemTextFnV zeroes the whole text buffer (5+1 bytes) and leaves the guard after it
    // untouched.
    strcpy(r->ValuePtr[text], "ABCDE");
    r->ClearItemTextFnV(text);
    EXPECT_EQ(std::string(r->ValuePtr[text], 6), std::string(6, '\0'));
    EXPECT_TRUE(GuardIntact(r.get(), text));
}

TEST(MacRecord, LookupAndReferenceFields)
{
    Record r = NewRecord();
    std::string lookup(400, '\0');
    // Five key words take bytes 128 to 137. The lookup name follows at 138, and the database path
    // at 169, with the key text stored after the path's terminator.
    uint16_t keys[5] = {3, 0, 7, 9, 0};
    memcpy(&lookup[128], keys, sizeof keys);
    memcpy(&lookup[138], "PRICE", 5);
    memcpy(&lookup[169], "c:\\db\\T.DBS\0KEYS", 16);
    int item = AddItem(r.get(), ITEM_KIND_DBLOOKUP, 8, lookup);
    int text = AddItem(r.get(), ITEM_KIND_TEXT, 8);
    EXPECT_STREQ(r->GetCallOutTextFnPCH(item), "c:\\db\\T.DBS");
    EXPECT_STREQ(r->GetCallOutNameFnPCH(item), "PRICE");
    int count = -1;
    EXPECT_STREQ(r->GetCallOutKeysFnPCH(item, &count), "KEYS");
    // These key words are expected to yield a count of 3.
    EXPECT_EQ(count, 3);
    // Items of other kinds have no lookup fields, so each getter returns null.
    EXPECT_EQ(r->GetCallOutTextFnPCH(text), nullptr);
    EXPECT_EQ(r->GetCallOutNameFnPCH(text), nullptr);
    EXPECT_EQ(r->GetCallOutKeysFnPCH(text, &count), nullptr);

    TextItemSt *body = (TextItemSt *)r->GetItemDataFnP(text);
    // wRefColumnChar holds four two-byte characters: open, close, separator and joiner. A
    // single-byte character is padded with a NUL.
    memcpy(body->wRefColumnChar, "[\0\x81\x7a,\0\x81\x5b", 8);   // [ 】 , ー
    char open[3], close[3], sep[3], join[3];
    memset(open, 'x', 3);
    r->GetRefItemParamFnV(text, open, close, sep, join);
    // Each output gets its character plus NUL fill over 3 bytes, overwriting the 'x' bytes placed
    // there first.
    EXPECT_EQ(std::string(open, 3), std::string("[\0\0", 3));
    EXPECT_EQ(std::string(close, 3), std::string("\x81\x7a\0", 3));
    EXPECT_EQ(std::string(sep, 3), std::string(",\0\0", 3));
    EXPECT_EQ(std::string(join, 3), std::string("\x81\x5b\0", 3));

    r->RedrawClass[1] = 0x3A;
    // From 0x3A only 0x0A comes back, so the bits 0x10 and 0x20 are dropped.
    EXPECT_EQ(r->GetItemLabellerMaskFnI(1), 0x0A);
    EXPECT_EQ(r->GetItemLabellerMaskFnI(-1), 0);
    EXPECT_EQ(r->GetItemLabellerMaskFnI(MAC_ITEMS_MAX), 0);
}

TEST(MacRecord, MessagesStayWithinTheirBuffers)
{
    Record r = NewRecord();
    const std::string kanji = "\x8a\xbf";
    std::string longText = std::string(299, 'm') + "!";
    r->SetMacMessageFnV(longText.c_str(), 0);
    // Text longer than the main message buffer is cut to 255 characters.
    EXPECT_EQ(std::string(r->MacMessage), std::string(255, 'm'));
    char buf[300];
    EXPECT_EQ(r->GetMacMessageFnPCH(buf, sizeof buf), r->MacMessage);
    EXPECT_EQ(std::string(buf), std::string(255, 'm'));
    memset(buf, 'x', sizeof buf);
    r->GetMacMessageFnPCH(buf, 4);
    // A size of 4 copies 3 characters and a NUL, and leaves the next byte untouched.
    EXPECT_EQ(std::string(buf, 5), std::string("mmm\0x", 5));

    // Mode 2 stores the alternate message and sets its flag to 2. While that flag is on,
    // GetMacMessageFnPCH returns the alternate text.
    r->SetMacMessageFnV(("ab" + kanji).c_str(), 2);
    EXPECT_EQ(r->MacAltMessageOn, 2u);
    EXPECT_EQ(r->GetMacMessageFnPCH(buf, 4), r->MacAltMessage);
    EXPECT_STREQ(buf, "ab") << "a double-byte character that does not fit stays out";
    // A null text with mode 1 clears the alternate message and turns its flag off. With mode 0 it
    // empties the main message.
    r->SetMacMessageFnV(nullptr, 1);
    EXPECT_EQ(r->MacAltMessageOn, 0u);
    EXPECT_STREQ(r->MacAltMessage, "");
    EXPECT_STREQ(r->GetMacMessageFnPCH(nullptr, 0), r->MacMessage);
    r->SetMacMessageFnV(nullptr, 0);
    EXPECT_STREQ(r->MacMessage, "");
}

TEST(MacRecord, ZoomAndRotation)
{
    Record r = NewRecord();
    // Zoom is clamped into 0 to 2: negative values and NaN become 1.0, values above 2 become 2.0,
    // and 0 is kept.
    struct { double in, want; } zooms[] = {{-0.5, 1.0}, {3.0, 2.0}, {2.0, 2.0}, {NAN, 1.0}, {0.0, 0.0}, {0.75, 0.75}};
    for (auto z : zooms) {
        r->SetMacZoomFnV(z.in);
        EXPECT_EQ(r->Zoom, z.want) << z.in;
    }
    // Rotation wraps within 0 to 3. Direction -1 adds one step and a positive direction takes one
    // away, so 5 acts like 1. A nonzero reset gives 0. The bitmap angle is 90 times the rotation,
    // and SavedRotation follows it.
    struct { int from, direction, reset, want, angle; } turns[] = {
        {3, -1, 0, 0, 0}, {0, 1, 0, 3, 270}, {1, -1, 0, 2, 180}, {2, 5, 0, 1, 90}, {2, -1, 1, 0, 0},
    };
    for (auto t : turns) {
        r->Rotation = t.from;
        r->StepRotationFnV(t.direction, t.reset);
        EXPECT_EQ(r->Rotation, t.want) << t.from << " by " << t.direction;
        EXPECT_EQ(r->SavedRotation, t.want);
        EXPECT_EQ(r->GetBmpAngleFnI(), t.angle);
    }
    // A rotation outside 0 to 3 has no angle and gives -1.
    r->Rotation = 4;
    EXPECT_EQ(r->GetBmpAngleFnI(), -1);
}

TEST(MacRecord, SlotNamesCountersAndFlags)
{
    Record r = NewRecord();
    r->SetDbsSlotNameFnV(1, "c:\\db\\B.DBS");
    EXPECT_STREQ(r->Header.szDbsFile[1], "c:\\db\\B.DBS");
    r->SetDbsSlotNameFnV(1, "C.DBS");
    // A shorter name overwrites a longer one, with NULs after it.
    EXPECT_EQ(std::string(r->Header.szDbsFile[1], 8), std::string("C.DBS\0\0\0", 8));
    // Only slots 0 to 2 accept names; other indexes are ignored.
    r->SetDbsSlotNameFnV(3, "X");   // no such slot
    r->SetDbsSlotNameFnV(-1, "X");
    EXPECT_STREQ(r->Header.szDbsFile[2], "");
    r->SetDbsSlotNameFnV(0, std::string(300, 'n').c_str());
    // Names are cut to 255 characters without touching the neighbouring slot.
    EXPECT_EQ(strlen(r->Header.szDbsFile[0]), 255u);
    EXPECT_STREQ(r->Header.szDbsFile[1], "C.DBS");

    r->CounterUsed[6] = 1;
    EXPECT_TRUE(r->IsCounterUsedFnBL(6));
    EXPECT_FALSE(r->IsCounterUsedFnBL(0));
    // Index 7 and negative indexes read as unused.
    EXPECT_FALSE(r->IsCounterUsedFnBL(7));
    EXPECT_FALSE(r->IsCounterUsedFnBL(-1));
    r->SetMacEnableIndexFnV(1, 3);
    EXPECT_EQ(r->MacEnabled, 1u);
    EXPECT_EQ(r->LabellerIndex, 3u);
}

// Works on the shared static records, then clears the disabled flag again so later tests are not
// affected.
TEST(MacRecord, DisablingIsTraced)
{
    std::string before;
    // The log is read before and after, so only lines added by these calls are searched.
    ReadBytes(ENGINE_TRACE_LOG, &before);
    g_MacRecords[2].SetLabellerNoFnV(2);
    g_MacRecords[2].SetMacDisabledFnV(1);
    EXPECT_TRUE(IsMacDisabledFnBL(2));
    g_MacRecords[2].SetMacDisabledFnV(0);
    std::string after;
    ASSERT_TRUE(ReadBytes(ENGINE_TRACE_LOG, &after));
    ASSERT_GT(after.size(), before.size());
    std::string added = after.substr(before.size());
    EXPECT_NE(added.find("Set Mac(2)Disable=1"), std::string::npos) << added;
    EXPECT_NE(added.find("Set Mac(2)Disable=0"), std::string::npos) << added;
}

TEST(MacRecord, LabellerTests)
{
    // Active means open and loaded. Printable additionally requires not disabled, and the disabled
    // test reports the flag alone.
    struct { uint32_t open, loaded, disabled; BOOL isOpen, isLoaded, active, printable; } cases[] = {
        {0, 0, 0, FALSE, FALSE, FALSE, FALSE},
        {1, 0, 0, TRUE, FALSE, FALSE, FALSE},
        {0, 1, 0, FALSE, TRUE, FALSE, FALSE},
        {1, 1, 0, TRUE, TRUE, TRUE, TRUE},
        {1, 1, 1, TRUE, TRUE, TRUE, FALSE},
    };
    for (int n = 0; n < 4; n++) {
        for (auto c : cases) {
            g_MacRecords[n].IsOpen = c.open;
            g_MacRecords[n].IsLoaded = c.loaded;
            g_MacRecords[n].IsDisabled = c.disabled;
            EXPECT_EQ(IsMacOpenFnBL(n), c.isOpen) << n;
            EXPECT_EQ(IsMacLoadedFnBL(n), c.isLoaded) << n;
            EXPECT_EQ(IsMacActiveFnBL(n), c.active) << n;
            EXPECT_EQ(IsMacPrintableFnBL(n), c.printable) << n;
            EXPECT_EQ(IsMacDisabledFnBL(n), (BOOL)c.disabled) << n;
        }
        // All flags are left set before the next record, so the out-of-range checks below fail on
        // the index alone, not on cleared flags.
        g_MacRecords[n].IsOpen = g_MacRecords[n].IsLoaded = g_MacRecords[n].IsDisabled = 1;
    }
    for (int n : {-1, 4, 99}) {
        EXPECT_FALSE(IsMacOpenFnBL(n));
        EXPECT_FALSE(IsMacLoadedFnBL(n));
        EXPECT_FALSE(IsMacActiveFnBL(n));
        EXPECT_FALSE(IsMacDisabledFnBL(n));
        EXPECT_FALSE(IsMacPrintableFnBL(n));
    }
    // The records are cleared at the end, so later tests find every labeller closed.
    for (int n = 0; n < 4; n++)
        g_MacRecords[n].IsOpen = g_MacRecords[n].IsLoaded = g_MacRecords[n].IsDisabled = 0;
}

} // namespace
