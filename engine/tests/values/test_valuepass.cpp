// The value and draw passes of a labeller record: jumps with their guards,
// selects, FNC1 markers and barcode data kept inside their buffers, the
// drawers on a print canvas at the label offsets, the error path of a
// refused drawing, polygons, and records turned for the preview.
#include "host.h"
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "valuebuffers.h"
#include "canvas.h"
#include "driver.h"
#include "engine.h"
#include "itemfixture.h"
#include "monobits.h"
#include "prdriver.h"
#include "qvdrw/barcode.h"
#include "qvdrw/context.h"
#include "qvprtdll.h"
#include "tqlib.h"
#include "valuepass.h"

using namespace itemfix;

namespace {

// Copies the sizeof(T) bytes of rec into the front of a body of size bytes. A larger size leaves
// room for data that follows the record, such as the text items' 136 bytes or polygon points,
// which callers then write with At. The size must not be smaller than sizeof(T), since the memcpy
// always copies the whole record.
template <typename T> Body BodyOf(const T &rec, size_t size = sizeof(T))
{
    Body b(size);
    memcpy(&b.b[0], &rec, sizeof rec);
    return b;
}

// Lays out a jump record. Flags go at 0, the 1-based target item at 2, and the operand item
// numbers a and b at 4 and 6. The constants ca and cb are doubles at 8 and 16. The two texts start
// at 24, with tb right after ta's terminator: for ta "B", tb starts at 26.
Body JumpBody(uint16_t flags, uint16_t target, uint16_t a = 0, uint16_t b = 0, double ca = 0, double cb = 0,
              const std::string &ta = "", const std::string &tb = "")
{
    Body body(24);
    body.At(0, flags).At(2, target).At(4, a).At(6, b).At(8, ca).At(16, cb);
    body.Text(24, ta).Text(24 + ta.size() + 1, tb);
    return body;
}

// A select of then-item t and else-item e comparing the constants a, b.
Body SelectBody(uint16_t t, uint16_t e, double a, double b)
{
    // The first two words stay zero here. SelectTakesThenOrElse overwrites the word at 0 with its
    // A-item number. The then and else items are 1-based, as in the jump.
    Body body(24);
    body.At(0, (uint16_t)0).At(2, (uint16_t)0).At(4, t).At(6, e).At(8, a).At(16, b);
    return body;
}

BarcodeItemSt Code39(int x, int y, uint16_t dataLength)
{
    // Ratio, narrow width and bar height are fixed. Callers change only the type and flags.
    // wDataLength is the declared length stored in the body, kept apart from the item's value
    // length.
    BarcodeItemSt b = {};
    b.sX = (int16_t)x;
    b.sY = (int16_t)y;
    b.bBarcodeType = BT_CODE39;
    b.wRatio = 30;
    b.wNarrowWidth = 300;
    b.wBarHeight = 60;
    b.wDataLength = dataLength;
    return b;
}

ShapeItemSt Box(int x, int y, int w, int h)
{
    // A plain box with a line width of 5. The coordinates are cut to 16 bits, as the record holds
    // them.
    ShapeItemSt s = {};
    s.dwFlags = SHF_BOX;
    s.sX = (int16_t)x;
    s.sY = (int16_t)y;
    s.sWidth = (int16_t)w;
    s.sHeight = (int16_t)h;
    s.wLineWidth = 5;
    return s;
}

// An item appended to the pass's range.
int Add(MacRecSt *r, unsigned kindSrc, uint16_t valueLen, const Body &body = Body(), uint16_t flags = 0)
{
    // EndItem follows the item count after each call, so a pass over the record covers every item
    // added so far.
    int i = AddItem(r, kindSrc, valueLen, body, flags);
    r->EndItem = r->Header.wItemCount;
    return i;
}

// Black dots of a bitmap inside a rectangle (dots, inclusive).
int Blacks(HBITMAP bitmap, const MacRectSt &rect)
{
    // A 0 bit counts as black. Rows are padded to 32-bit words, so a 400-dot width gives (400 +
    // 31) / 32 * 4 = 52 bytes a row. The leftmost dot is the byte's 0x80 bit. The rectangle is
    // clipped to 0 and to the bitmap's size. The result is -1 when the bits cannot be read.
    std::vector<uint8_t> bits;
    int width, height;
    if (!ReadMonoBits(bitmap, &bits, &width, &height))
        return -1;
    int rowBytes = (width + 31) / 32 * 4;
    int n = 0;
    for (int y = rect.top < 0 ? 0 : rect.top; y <= rect.bottom && y < height; y++)
        for (int x = rect.left < 0 ? 0 : rect.left; x <= rect.right && x < width; x++)
            n += !(bits[(size_t)y * rowBytes + x / 8] & (0x80 >> (x % 8)));
    return n;
}

MacRectSt Whole(int width, int length)
{
    // The rectangle is inclusive, so Whole(400, 300) covers dots 0 to 399 and 0 to 299.
    return {0, 0, width - 1, length - 1};
}

// A record with a print canvas of 400 x 300 dots (a dot a format unit) in
// an engine whose notify window records the events passed on.
class Passes : public testing::Test {
protected:
    void SetUp() override
    {
        // The engine is attached before the notify window is set, so that the events of every pass
        // reach the recorder.
        EngineAttachFnV(GetModuleHandleA(nullptr));
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        // The global print data is copied before density and printer type change, and TearDown
        // puts it back for the next test.
        saved_ = g_PrintDataB;
        g_PrintDataB.wDensity = 100;
        g_PrintDataB.wPrinterType = PRT_TYPE_LM510_200;
        r = NewRecord();
        r->IsOpen = 1;
        r->PrintMode = 1;
        r->Header.wLabelWidth = 400;
        r->Header.wLabelLength = 300;
        SetLabelSizeFnV(r.get(), 400, 300);
    }
    void TearDown() override
    {
        // The record is released while the engine is still attached. The global is restored and
        // the window unset before the detach.
        r.reset();
        g_PrintDataB = saved_;
        VB_SetWindow(nullptr, VBW_NOTIFY);
        EngineDetachFnV();
    }
    std::vector<int> Events() const
    {
        // Only WM_EX_PRTEVENT messages count, and the low word of wParam is their code. The order
        // is the order of arrival.
        std::vector<int> codes;
        for (auto &m : notify.reached)
            if (m.msg == WM_EX_PRTEVENT)
                codes.push_back((int)LOWORD(m.wParam));
        return codes;
    }
    FrontWindow notify;
    Record r;

private:
    PrPrintDataSt saved_;
};

// Each case has B, A, "12.5" and "3" at indices 0 to 3 and the jump at 4. Operands name items from
// 1, so a = 3 is "12.5" and b = 4 is "3". A target 2 lands at index 1, while target 0 and target 6
// (past the five items) leave no jump.
TEST_F(Passes, JumpConditions)
{
    const uint16_t kNum = JPF_NUMERIC, kA = JPF_A_ITEM, kB = JPF_B_ITEM;
    struct Case {
        const char *name;
        Body jump;
        // An index from 0, or -1 when the jump is not taken and at keeps the jump's own index.
        int landsAt;   // -1: no jump
    } cases[] = {
        {"always", JumpBody(JPF_ALWAYS, 2), 1},
        {"always, to no item", JumpBody(JPF_ALWAYS, 0), -1},
        {"always, beyond the last item", JumpBody(JPF_ALWAYS, 6), -1},
        {"numbers within a millionth are equal", JumpBody(kNum | ITEM_REL_EQ, 1, 0, 0, 1.0000001, 1.0), 0},
        {"... and not unequal", JumpBody(kNum | ITEM_REL_NE, 1, 0, 0, 1.0000001, 1.0), -1},
        {"item 12.5 above item 3", JumpBody(kNum | kA | kB | ITEM_REL_GT, 1, 3, 4), 0},
        {"item 12.5 not below 3", JumpBody(kNum | kA | ITEM_REL_LT, 1, 3, 0, 0, 3.0), -1},
        {"operand naming no item", JumpBody(kNum | kA | ITEM_REL_NE, 1, 9), -1},
        {"B after A: not equal", JumpBody(ITEM_REL_NE, 1, 1, 2, 0, 0, "B", "A"), 0},
        {"B after A: greater or equal", JumpBody(ITEM_REL_GE, 1, 0, 0, 0, 0, "B", "A"), 0},
        {"B after A: greater", JumpBody(kA | kB | ITEM_REL_GT, 1, 1, 2), 0},
        {"B after A: not less", JumpBody(kA | kB | ITEM_REL_LT, 1, 1, 2), -1},
        {"B after A: not less or equal", JumpBody(ITEM_REL_LE, 1, 0, 0, 0, 0, "B", "A"), -1},
        {"B after A: not the same", JumpBody(ITEM_REL_EQ, 1, 0, 0, 0, 0, "B", "A"), -1},
        {"bytes compared unsigned", JumpBody(ITEM_REL_GT, 1, 0, 0, 0, 0, "\x88\x9F", "z"), 0},
    };
    for (auto &c : cases) {
        // Each case replaces the fixture's record with a fresh one, so items from the earlier case
        // do not shift the indices.
        r = NewRecord();
        r->IsOpen = 1;
        int b = Add(r.get(), ITEM_KIND_TEXT, 8), a = Add(r.get(), ITEM_KIND_TEXT, 8);
        int num = Add(r.get(), ITEM_KIND_TEXT, 8), three = Add(r.get(), ITEM_KIND_TEXT, 8);
        Put(r.get(), b, "B");
        Put(r.get(), a, "A");
        Put(r.get(), num, "12.5");
        Put(r.get(), three, "3");
        int j = Add(r.get(), ITEM_KIND_JUMP, 0, c.jump);
        int at = j;
        // A taken jump returns nonzero and moves at to target - 1. 1.0000001 and 1.0 differ by
        // 1e-7 and so compare equal. 0x88 is above 'z' (0x7A) only as an unsigned byte.
        EXPECT_EQ(EvalJumpFnBL(r.get(), &at) != 0, c.landsAt >= 0) << c.name;
        EXPECT_EQ(at, c.landsAt >= 0 ? c.landsAt : j) << c.name;
    }
}

// A jump met again and again is taken 50 times in a row, then passed over;
// two jumps sending each other back end with the pass's budget.
TEST_F(Passes, JumpLoopsEnd)
{
    // One guard serves all 200 calls at the same jump, so its count is what ends the repeats.
    JumpGuardSt guard;
    r = NewRecord();
    r->IsOpen = 1;
    Add(r.get(), ITEM_KIND_TEXT, 4);
    int j = Add(r.get(), ITEM_KIND_JUMP, 0, JumpBody(JPF_ALWAYS, 1));
    int taken = 0;
    for (int k = 0; k < 200; k++) {
        int at = j;
        taken += TakeJumpFnBL(r.get(), &guard, &at) ? 1 : 0;
    }
    EXPECT_EQ(taken, JUMP_REPEAT_LIMIT);

    // Each build returns the select's index. The select takes item 1 in the first case and item 2
    // in the second, both texts that later hold "X". In the second case, the jump at 0 goes to
    // item 4, the other jump, which goes back to item 1.
    struct { const char *name; std::function<int(MacRecSt *)> build; } cases[] = {
        {"a jump back to the first item",
         [](MacRecSt *m) {
             Add(m, ITEM_KIND_TEXT, 4);
             Add(m, ITEM_KIND_JUMP, 0, JumpBody(JPF_ALWAYS, 1));
             return Add(m, ITEM_KIND_SELECT, 4, SelectBody(1, 1, 1.0, 1.0),
                            ITEM_FLAG_SEL_NUMERIC | ITEM_REL_EQ);
         }},
        {"two jumps sending each other back",
         [](MacRecSt *m) {
             Add(m, ITEM_KIND_JUMP, 0, JumpBody(JPF_ALWAYS, 4));
             Add(m, ITEM_KIND_TEXT, 4);
             int s = Add(m, ITEM_KIND_SELECT, 4, SelectBody(2, 2, 1.0, 1.0), ITEM_FLAG_SEL_NUMERIC | ITEM_REL_EQ);
             Add(m, ITEM_KIND_JUMP, 0, JumpBody(JPF_ALWAYS, 1));
             return s;
         }},
    };
    for (auto &c : cases) {
        r = NewRecord();
        r->IsOpen = 1;
        int s = c.build(r.get());
        // Values are put after building, because the builders only lay out the items.
        for (int i = 0; i < r->Header.wItemCount; i++)
            if (FMT_ITEM_KIND(&r->Items[i]) == ITEM_KIND_TEXT)
                Put(r.get(), i, "X");
        // The pass still returns 0 when a loop is cut. The select beyond the loop getting "X"
        // shows that evaluation went on.
        EXPECT_EQ(UpdateItemValuesFnSW(r.get(), 1), 0) << c.name;
        EXPECT_EQ(Value(r.get(), s), "X") << c.name << ": the pass went on after the loop";
    }
}

TEST_F(Passes, SelectTakesThenOrElse)
{
    // The items are "7" at 0, "then" at 1 and "else" at 2, with the select at 3. In the third case
    // the A operand is item "7", compared with 7.0. In the last case the texts first differ at
    // character 101, past the 100 compared, so they are equal.
    struct { uint16_t flags; double a, b; std::string textA, textB, want; } cases[] = {
        {ITEM_FLAG_SEL_NUMERIC | ITEM_REL_LT, 1.0, 2.0, "", "", "then"},
        {ITEM_FLAG_SEL_NUMERIC | ITEM_REL_GT, 1.0, 2.0, "", "", "else"},
        {ITEM_FLAG_SEL_NUMERIC | ITEM_FLAG_SEL_A_ITEM | ITEM_REL_EQ, 0, 7.0, "", "", "then"},
        {ITEM_REL_EQ, 0, 0, "abc", "abc", "then"},
        {ITEM_REL_NE, 0, 0, "abc", "abc", "else"},
        // Texts are compared over their first 100 characters.
        {ITEM_REL_EQ, 0, 0, std::string(100, 'x') + "1", std::string(100, 'x') + "2", "then"},
    };
    for (auto &c : cases) {
        r = NewRecord();
        r->IsOpen = 1;
        int seven = Add(r.get(), ITEM_KIND_TEXT, 4);
        int then = Add(r.get(), ITEM_KIND_TEXT, 8), other = Add(r.get(), ITEM_KIND_TEXT, 8);
        Put(r.get(), seven, "7");
        Put(r.get(), then, "then");
        Put(r.get(), other, "else");
        // then + 1 and other + 1 turn indices into the 1-based item numbers that the record holds.
        Body body = SelectBody((uint16_t)(then + 1), (uint16_t)(other + 1), c.a, c.b);
        body.At(0, (uint16_t)(seven + 1));
        body.Text(SELECT_AT_TEXTS, c.textA).Text(SELECT_AT_TEXTS + c.textA.size() + 1, c.textB);
        int s = Add(r.get(), ITEM_KIND_SELECT, 8, body, c.flags);
        // The select is evaluated alone, and its value becomes the text of the chosen item.
        SelectItemFnV(r.get(), s);
        EXPECT_EQ(Value(r.get(), s), c.want) << c.flags << " " << c.textA;
    }
}

TEST(Fnc1, MarkersInFrontOfTheMarkedCharacters)
{
    // A '^' in the mask puts the two characters "^1" in front of the character at that position,
    // and wDataLength grows by 2 for each. "1234" with "^0^0" becomes "^112^134", length 8. The
    // mask's '0' and ' ' add nothing.
    struct { const char *data, *mask, *want; uint16_t length; } cases[] = {
        {"0123456789012345", "^               ", "^10123456789012345", 18},
        {"0112345678901231" "10AB", "0000000000000000^000", "0112345678901231^110AB", 22},
        {"1234", "^0^0", "^112^134", 8},
        {"ABC", "", "ABC", 99},   // no mask: nothing happens
    };
    for (auto &c : cases) {
        // 64 bytes hold the longest result of 22 characters and its terminator.
        char data[64] = {};
        strcpy(data, c.data);
        BarcodeItemSt rec = {};
        // 99 shows whether the length is rewritten. It stays 99 when the mask is empty.
        rec.wDataLength = 99;
        InsertFnc1FnV(&rec, data, c.mask);
        EXPECT_STREQ(data, c.want) << c.mask;
        EXPECT_EQ(rec.wDataLength, c.length) << c.mask;
    }
}

// The data drawn goes into the first part of the barcode's buffer: as far
// as it holds it, never beyond, however many FNC1 markers or check
// characters come with it.
TEST_F(Passes, BarcodeDataStaysInItsBuffer)
{
    // len is the item's value buffer and declared is the body's wDataLength. With BCF_CHECK and 13
    // bytes, EAN-13 gains a check digit (the 4 in the expected first part), but with 12 bytes it
    // does not. A declared 40 is cut to the 4 bytes there are. Sixteen markers would add 32
    // characters, yet only the 16 data characters are kept.
    struct { const char *name; uint8_t type; uint16_t len, declared; const char *value, *mask, *first; } cases[] = {
        {"EAN-13 with room for its check digit", BT_EAN13, 13, 12, "490123456789", "", "4901234567894"},
        {"EAN-13 without", BT_EAN13, 12, 12, "490123456789", "", "490123456789"},
        {"declared longer than the value length", BT_CODE39, 4, 40, "ABCD", "", "ABCD"},
        {"GS1-128 marked everywhere", BT_GS1_128, 16, 16, "0112345678901231", "^^^^^^^^^^^^^^^^",
         "0112345678901231"},
    };
    for (auto &c : cases) {
        r = NewRecord();
        r->IsOpen = 1;
        BarcodeItemSt b = Code39(10, 10, c.declared);
        b.bBarcodeType = c.type;
        b.dwFlags = c.type == BT_EAN13 ? BCF_CHECK : 0;
        int i = Add(r.get(), ITEM_KIND_BARCODE, c.len, BodyOf(b));
        Put(r.get(), i, c.value);
        strcpy(r->Fnc1Mask[i], c.mask);
        EXPECT_EQ(UpdateItemValuesFnSW(r.get(), 1), 0);
        EXPECT_EQ(FirstPart(r.get(), i), c.first) << c.name;
        // The value is the given one cut to the buffer, and GuardIntact checks the bytes after it.
        EXPECT_EQ(Value(r.get(), i), std::string(c.value).substr(0, c.len)) << c.name;
        EXPECT_TRUE(GuardIntact(r.get(), i)) << c.name;
        // The stored body keeps its declared length.
        EXPECT_EQ(((BarcodeItemSt *)r->GetItemDataFnP(i))->wDataLength, c.declared) << c.name;
    }
}

// Items drawn where the header's offsets move them; the offsets are the
// header's again after the pass.
TEST_F(Passes, ItemsDrawnAtTheLabelOffsets)
{
    // The fixture's record is reused: the item count, data size and pool use are set to zero to
    // empty it. The offsets include a negative dx, which puts the barcode at x = 15.
    struct { int16_t dx, dy; } cases[] = {{0, 0}, {50, 20}, {-5, 40}};
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        r->Header.wItemCount = 0;
        r->Header.dwDataSize = 0;
        r->PoolUsed = 0;
        r->Header.sOffsetX = c.dx;
        r->Header.sOffsetY = c.dy;
        // The barcode sits at (20, 10) and the box at (200, 150). The unflagged barcode at (20,
        // 200) has the same value, so only its missing print flag keeps it off the canvas.
        int bar = Add(r.get(), ITEM_KIND_BARCODE, 8, BodyOf(Code39(20, 10, 8)), ITEM_FLAG_PRINT);
        int box = Add(r.get(), ITEM_KIND_BOX, 0, BodyOf(Box(200, 150, 100, 80)), ITEM_FLAG_PRINT);
        int hidden = Add(r.get(), ITEM_KIND_BARCODE, 8, BodyOf(Code39(20, 200, 8)), 0);
        Put(r.get(), bar, "AB12");
        Put(r.get(), hidden, "AB12");
        ASSERT_EQ(RefreshRecordFnSW(r.get(), 1, 0, 0), 0);
        EXPECT_EQ(r->Header.sOffsetX, c.dx);
        EXPECT_EQ(r->Header.sOffsetY, c.dy);
        const MacRectSt &rb = r->ItemRects[bar], &rx = r->ItemRects[box];
        EXPECT_EQ(rb.left, 20 + c.dx);
        EXPECT_EQ(rb.top, 10 + c.dy);
        // A Code 39 of four characters is more than 50 dots wide, and each drawn item leaves more
        // than 500 black dots.
        EXPECT_GT(rb.right - rb.left, 50);
        EXPECT_EQ(rx.left, 200 + c.dx);
        EXPECT_EQ(rx.top, 150 + c.dy);
        EXPECT_GT(Blacks(r->PrintBitmap, rb), 500);
        EXPECT_GT(Blacks(r->PrintBitmap, rx), 500);
        // An item not flagged for print is left out.
        EXPECT_EQ(Blacks(r->PrintBitmap, {20 + c.dx, 200 + c.dy, 180 + c.dx, 260 + c.dy}), 0);
    }
}

TEST_F(Passes, BlankValuesDrawNothingAndKeepTheirRectangles)
{
    // A text item of size 100 and length 8 in a 136-byte body. Its value is only spaces, and the
    // barcode gets no value at all.
    TextItemSt t = {};
    t.sX = 10;
    t.sY = 10;
    strcpy(t.szFaceName, "IPAGothic");
    t.wSize = 100;
    t.wLength = 8;
    int text = Add(r.get(), ITEM_KIND_TEXT, 8, BodyOf(t, 136), ITEM_FLAG_PRINT);
    int bar = Add(r.get(), ITEM_KIND_BARCODE, 8, BodyOf(Code39(20, 100, 8)), ITEM_FLAG_PRINT);
    Put(r.get(), text, "   ");
    // These rectangles are markers that a drawing would overwrite. Their right sides 3 and 7 must
    // survive the pass, and the canvas stays white.
    r->ItemRects[text] = {1, 2, 3, 4};
    r->ItemRects[bar] = {5, 6, 7, 8};
    EXPECT_EQ(DrawItemsFnSW(r.get(), 0, 0), 0);
    EXPECT_EQ(r->ItemRects[text].right, 3);
    EXPECT_EQ(r->ItemRects[bar].right, 7);
    EXPECT_EQ(Blacks(r->PrintBitmap, Whole(400, 300)), 0);
}

// A drawing QvDrw refuses: while printing with StopOnError the labeller
// is alarmed, the message names the item and the pass ends; otherwise the
// item is marked and the others are drawn.
TEST_F(Passes, RefusedDrawing)
{
    // Letters in an EAN-13 make the drawing fail. Only StopOnError while printing returns -1,
    // raises the alarm event and leaves the box undrawn. Both other cases mark the barcode and
    // still draw the box.
    struct { uint32_t stop, printMode; int result; bool marked, boxDrawn, alarmed; } cases[] = {
        {0, 1, 0, true, true, false},
        {1, 1, -1, false, false, true},
        {1, 0, 0, true, true, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "stop " << c.stop << " print " << c.printMode);
        r = NewRecord();
        r->IsOpen = 1;
        r->Header.wLabelWidth = 400;
        r->Header.wLabelLength = 300;
        r->PrintMode = c.printMode;
        // Zoom 1.0 keeps the preview canvas at 400 x 300 dots, so Whole covers it in the preview
        // case too.
        r->Zoom = 1.0;
        SetLabelSizeFnV(r.get(), 400, 300);
        BarcodeItemSt ean = Code39(20, 10, 12);
        ean.bBarcodeType = BT_EAN13;
        ean.dwFlags = BCF_CHECK;
        int bad = Add(r.get(), ITEM_KIND_BARCODE, 12, BodyOf(ean), ITEM_FLAG_PRINT);
        Add(r.get(), ITEM_KIND_BOX, 0, BodyOf(Box(200, 150, 100, 80)), ITEM_FLAG_PRINT);
        Put(r.get(), bad, "ABCDEFGHIJKL");
        r->StopOnError = c.stop;
        // Events from earlier cases are cleared, so the check sees only this draw's events.
        notify.reached.clear();
        BoxWatch watch;
        EXPECT_EQ(DrawItemsFnSW(r.get(), 0, 0), c.result);
        EXPECT_EQ((r->RedrawClass[bad] & REDRAW_DRAW_FAILED) != 0, c.marked);
        HBITMAP canvas = c.printMode ? r->PrintBitmap : r->PreviewBitmap;
        EXPECT_EQ(Blacks(canvas, Whole(400, 300)) > 0, c.boxDrawn);
        EXPECT_EQ(Events(), c.alarmed ? std::vector<int>{PRTEV_ALARM_7} : std::vector<int>{});
        EXPECT_EQ(watch.seen.size(), c.alarmed ? 1u : 0u);
        // The error code is QVERR_CODE_FAILED in all three cases, whether or not the pass stopped.
        EXPECT_EQ(GetErrorCodeFnUW(), QVERR_CODE_FAILED);
        // A later good drawing clears the mark.
        Put(r.get(), bad, "490123456789");
        // StopOnError is set to 0 so that the second draw runs the non-stopping path in every
        // case.
        r->StopOnError = 0;
        EXPECT_EQ(DrawItemsFnSW(r.get(), 0, 0), 0);
        EXPECT_EQ(r->RedrawClass[bad] & REDRAW_DRAW_FAILED, 0);
    }
}

// The partial redraw: changing items are erased where they were, their
// old rectangles become the dirty list, and the items they overlap are
// drawn again; static items stay as they are.
TEST_F(Passes, PartialRedraw)
{
    // The box under the barcode spans (10, 5) to (390, 85) and overlaps it, while the one at (200,
    // 150) is apart. The first full draw sets the wide rectangle and the apart box's dot count for
    // comparison.
    int bar = Add(r.get(), ITEM_KIND_BARCODE, 8, BodyOf(Code39(20, 10, 8)), ITEM_FLAG_PRINT);
    int under = Add(r.get(), ITEM_KIND_BOX, 0, BodyOf(Box(10, 5, 380, 80)), ITEM_FLAG_PRINT);
    int apart = Add(r.get(), ITEM_KIND_BOX, 0, BodyOf(Box(200, 150, 100, 80)), ITEM_FLAG_PRINT);
    Put(r.get(), bar, "WIDE1234");
    ASSERT_EQ(DrawItemsFnSW(r.get(), 0, 0), 0);
    MacRectSt wide = r->ItemRects[bar];
    int boxBlacks = Blacks(r->PrintBitmap, r->ItemRects[apart]);
    ASSERT_GT(boxBlacks, 0);

    // Only the barcode is marked as changing per label. PartialMode makes the next DrawItemsFnSW
    // redraw in part. "A" draws shorter than "WIDE1234".
    r->RedrawClass[bar] = REDRAW_EVERY_LABEL;
    r->PartialMode = 1;
    Put(r.get(), bar, "A");
    // A stray dot where no item changes stays.
    SetPixel(r->PrintDc, 395, 295, RGB(0, 0, 0));
    ASSERT_EQ(DrawItemsFnSW(r.get(), 0, 0), 0);
    // There is one dirty rectangle, the barcode's old one, with the same left and right.
    ASSERT_EQ(r->DirtyCount, 1);
    EXPECT_EQ(r->DirtyRects[0].left, wide.left);
    EXPECT_EQ(r->DirtyRects[0].right, wide.right);
    EXPECT_LT(r->ItemRects[bar].right, wide.right) << "the shorter barcode";
    // Nothing of the old, longer barcode is left behind the new one (up to
    // the box's right side, drawn again).
    EXPECT_EQ(Blacks(r->PrintBitmap, {r->ItemRects[bar].right + 1, wide.top, 380, wide.bottom}), 0);
    EXPECT_NE(r->RedrawClass[under] & REDRAW_OVERLAPPED, 0);
    EXPECT_EQ(r->RedrawClass[apart] & REDRAW_OVERLAPPED, 0);
    EXPECT_EQ(Blacks(r->PrintBitmap, r->ItemRects[apart]), boxBlacks);
    EXPECT_EQ(GetPixel(r->PrintDc, 395, 295), RGB(0, 0, 0));
}

// A polygon of 30 points is drawn; one of more is refused without a copy
// beyond its room.
TEST_F(Passes, PolygonsOfUpTo30Points)
{
    // Counts 3 and 30 are drawn; 31 and 63 are refused. Each point is two 16-bit words (4 bytes)
    // after SHAPE_AT_EXTRA, and wParam1 holds the count.
    for (int count : {3, 30, 31, 63}) {
        SCOPED_TRACE(count);
        r->Header.wItemCount = 0;
        r->Header.dwDataSize = 0;
        r->PoolUsed = 0;
        // The canvas is cleared so that an earlier polygon's dots do not count for this one.
        ClearCanvasFnV(r.get());
        ShapeItemSt s = {};
        s.dwFlags = SHF_FILLED;
        s.wLineWidth = 5;
        s.wParam1 = (uint16_t)count;
        Body body = BodyOf(s, SHAPE_AT_EXTRA + 4 * count);
        // Points around a box from (100, 50) to (300, 250).
        for (int k = 0; k < count; k++) {
            // Odd points sit at x = 300 and even at 100. The first half lie at y = 50 and the rest
            // at 250, and the last is forced to (100, 250). For 3 points this gives (100, 50),
            // (300, 250), (100, 250): always 200 wide.
            int16_t x = (int16_t)(k % 2 ? 300 : 100), y = (int16_t)(k < count / 2 ? 50 : 250);
            if (k == count - 1)
                x = 100, y = 250;
            body.At(SHAPE_AT_EXTRA + 4 * k, x).At(SHAPE_AT_EXTRA + 4 * k + 2, y);
        }
        int p = Add(r.get(), ITEM_KIND_POLYGON, 0, body, ITEM_FLAG_PRINT);
        // The rectangle is zeroed so that a width of 0 afterwards shows the polygon was not drawn.
        r->ItemRects[p] = {};
        EXPECT_EQ(DrawItemsFnSW(r.get(), 0, 0), 0);
        bool drawn = count <= 30;
        EXPECT_EQ(Blacks(r->PrintBitmap, Whole(400, 300)) > 0, drawn);
        EXPECT_EQ(r->ItemRects[p].right - r->ItemRects[p].left, drawn ? 200 : 0);
    }
}

// For a 400 x 300 label, turn 1 maps (x, y) to (y, 400 - x), (10, 20) to (20, 390). Turn 2 gives
// (400 - x, 300 - y) = (390, 280), and turn 3 gives (300 - y, x) = (280, 10). The direction's low
// bits gain the turn modulo 4 (3 + 2 gives 1), and 0x80 is kept.
TEST(PreviewTurn, RecordsTurnedByTheRotation)
{
    Record r = NewRecord();
    r->Header.wLabelWidth = 400;
    r->Header.wLabelLength = 300;
    r->PrintMode = 0;
    struct { int rotation, kind; int16_t x, y, w, h; uint16_t dir; int16_t wx, wy, ww, wh; uint16_t wdir; } cases[] = {
        {1, ITEM_KIND_TEXT, 10, 20, 0, 0, 0x80, 20, 390, 0, 0, 0x81},
        {2, ITEM_KIND_COUNTER, 10, 20, 0, 0, 3, 390, 280, 0, 0, 1},
        {1, ITEM_KIND_FUNC, 10, 20, 0, 0, 0, 10, 20, 0, 0, 0},   // not turned
        {1, ITEM_KIND_BARCODE, 10, 20, 0, 0, 3, 20, 390, 0, 0, 0},
        {3, ITEM_KIND_QR, 10, 20, 0, 0, 0, 280, 10, 0, 0, 3},
        {1, ITEM_KIND_BOX, 10, 20, 30, 40, 0, 20, 390, 40, -30, 0},
        {1, ITEM_KIND_IMAGE, 10, 20, 30, 40, 1, 20, 390, 40, 30, 2},
        {5, ITEM_KIND_TEXT, 10, 20, 0, 0, 0, 10, 20, 0, 0, 0},   // no such rotation
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " turn " << c.rotation);
        r->Rotation = c.rotation;
        // A raw record holds x, y, w and h at 4 to 10. The direction is at 20 for images, 12 for
        // barcodes and QR codes, and 46 for the rest.
        uint8_t rec[128] = {};
        memcpy(rec + 4, &c.x, 2);
        memcpy(rec + 6, &c.y, 2);
        memcpy(rec + 8, &c.w, 2);
        memcpy(rec + 10, &c.h, 2);
        size_t dirAt = c.kind == ITEM_KIND_IMAGE ? 20 : (c.kind == ITEM_KIND_BARCODE || c.kind == ITEM_KIND_QR ? 12 : 46);
        memcpy(rec + dirAt, &c.dir, 2);
        // A box's width takes its height, and its height becomes the old width negated, 30 to -30.
        // An image swaps the two without the sign.
        RotateItemForPreviewFnV(r.get(), c.kind, rec, nullptr, 0);
        int16_t x, y, w, h;
        uint16_t dir;
        memcpy(&x, rec + 4, 2);
        memcpy(&y, rec + 6, 2);
        memcpy(&w, rec + 8, 2);
        memcpy(&h, rec + 10, 2);
        memcpy(&dir, rec + dirAt, 2);
        EXPECT_EQ(x, c.wx);
        EXPECT_EQ(y, c.wy);
        EXPECT_EQ(w, c.ww);
        EXPECT_EQ(h, c.wh);
        EXPECT_EQ(dir, c.wdir);
    }
    // Polygon points follow, and nothing turns while printing.
    PolygonPointSt points[2] = {{10, 20}, {30, 40}};
    r->Rotation = 1;
    // Polygons come as a points array instead of a record. (30, 40) becomes (40, 370).
    RotateItemForPreviewFnV(r.get(), ITEM_KIND_POLYGON, nullptr, points, 2);
    EXPECT_EQ(points[0].sX, 20);
    EXPECT_EQ(points[0].sY, 390);
    EXPECT_EQ(points[1].sY, 370);
    r->PrintMode = 1;
    // With PrintMode set the points stay as they are: the already turned 20 is not turned again.
    RotateItemForPreviewFnV(r.get(), ITEM_KIND_POLYGON, nullptr, points, 2);
    EXPECT_EQ(points[0].sX, 20);
}

} // namespace
