// Designer formats of TQ5 and TQC2 printers migrated into the folder of a
// type-9 printer's slot: the printer lists the migrated format, receives it
// in the TQ3K form, inserted quantity items included, and sends it back.
#include "serverfixture.h"
#include "tq3k_testkit.h"
#include "convert/fmtfileio.h"
#include "convert/conversions.h"
#include "convert/migrate9.h"
#include "tqlib.h"
#include <algorithm>

using Sim = PrinterSim;

namespace {

Bytes FaceText(const char *face, unsigned length, const Bytes &value)
{
    static int place = 0;
    place++;
    Bytes b = TextBody(0, length, value);
    Put16(b, 4, 100 + 40 * place);
    Put16(b, 6, 50 + 30 * place);
    memcpy(&b[12], face, strlen(face));
    Put16(b, 56, 100);
    Put16(b, 58, 100);
    return b;
}

// Hidden database fields at 1 and 3, a join naming both and the text at 0,
// the end marker at 4 and a link to item 7 behind it.
Designer OldFormat(WORD type)
{
    Designer d;
    d.hdr.cVersion = '3';
    d.hdr.wPrtType = type;
    strcpy(d.hdr.szDbsFile[0], "SALE.DBS");
    Bytes join = FaceText("R1", 0, "");
    Bytes refs(12, '\0');
    Put16(refs, 0, 2);
    Put16(refs, 2, 4);
    Put16(refs, 4, 1);
    join += refs;
    d.Add(ITEM_KIND_TEXT, 0x80, 3, FaceText("R1", 3, "ABC"));
    d.Add(ITEM_KIND_DBFIELD | ITEM_SRC_DBCOLUMN, 0x81, 10, FaceText("標準３２×３２", 10, ""));
    d.Add(ITEM_KIND_TEXT | ITEM_SRC_JOIN, 0x80, 20, join);
    d.Add(ITEM_KIND_DBFIELD | ITEM_SRC_DBCOLUMN, 0x82, 8, FaceText("R1", 8, ""));
    d.Add(0x1F, 0, 0, "");
    d.hdr.sEndItem = 4;
    Bytes link(64, '\0');
    Put16(link, 0, 7);
    memcpy(&link[2], "XYZ", 3);
    d.Add(ITEM_KIND_LINK | ITEM_SRC_ITEM, 0, 3, link);
    d.Add(ITEM_KIND_TEXT, 0x80, 3, FaceText("R1", 3, "XYZ"));
    return d;
}

std::vector<std::string> ListNames(const std::string &list)
{
    std::vector<std::string> names;
    size_t at = 3;
    while (at < list.size()) {
        size_t nul = list.find('\0', at);
        if (nul == std::string::npos || nul == at) break;
        names.push_back(list.substr(at, nul - at));
        at = nul + 1;
    }
    return names;
}

} // namespace

class Type9Migration : public SessionFixture {};

TEST_F(Type9Migration, ListedDownloadedAndUploadedByATypeNinePrinter)
{
    ScratchDir scratch("mig9");
    ASSERT_TRUE(Start());
    const int slot = 1;
    const struct { WORD type; const char *name; } sources[] = {{0, "MIGA"}, {3, "MIGB"}};
    std::vector<std::string> listed;
    for (auto &s : sources) {
        SCOPED_TRACE(s.type);
        std::string source = scratch.file(std::string(s.name) + ".FMT");
        ASSERT_TRUE(WriteBytes(source, OldFormat(s.type).File()));
        std::string target = Mac(slot, std::string(s.name) + ".TSF");
        ASSERT_EQ(MigrateFmtToType9FnSW(source.c_str(), target.c_str()), 0) << QvGetLastError();
        listed.push_back(std::string("0:") + s.name);

        // What a direct conversion of the migrated format makes.
        std::string direct = scratch.file(std::string(s.name) + ".TQF");
        ASSERT_EQ(ConvertZoltoTq3KFmtFnSW(target.c_str(), direct.c_str(), 0), 0) << QvGetLastError();
        Bytes expected;
        ASSERT_TRUE(ReadBytes(direct, &expected));

        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        std::string got, error;
        ASSERT_TRUE(p.DownloadV1("DF", Machine('D', slot), listed.back(), &got, &error)) << error;
        Finish(slot);
        EXPECT_EQ(got, expected);
        Tq3KFile f;
        f.file = got;
        ASSERT_EQ(f.Count(), 9u);     // seven items and two quantity items
        EXPECT_EQ(f.Kind(4), f.Kind(5));
        EXPECT_NE(f.Kind(4), f.Kind(0));
        EXPECT_EQ(f.Kind(6), 0xFFu);  // the end marker, moved by two

        // Back from the printer: the stored version '4' format keeps what
        // the printer form carries of the migrated one.
        SimFrame final;
        Sim u;
        ASSERT_TRUE(u.Connect(SlotAddress(slot).c_str(), port_));
        std::string back = std::string("0:BACK") + s.name;
        ASSERT_TRUE(u.UploadV1("UF", Machine('D', slot), back, got, &final, &error)) << error;
        EXPECT_EQ(final.raw, Sim::V1("OK", Machine('D', slot), ""));
        Finish(slot);
        listed.push_back(back);
        Bytes migrated, stored;
        ASSERT_TRUE(ReadBytes(target, &migrated));
        ASSERT_TRUE(ReadBytes(Mac(slot, back.substr(2) + ".TSF"), &stored));
        ASSERT_GE(stored.size(), 1024u);
        EXPECT_EQ(stored.substr(0, 2), "F4");
        const FmtHeaderSt *mh = (const FmtHeaderSt *)migrated.data(), *sh = (const FmtHeaderSt *)stored.data();
        EXPECT_EQ(sh->wPrtType, 9);
        EXPECT_EQ(sh->sEndItem, mh->sEndItem);
        ASSERT_EQ(sh->wItemCount, mh->wItemCount);
        auto item = [](const Bytes &f, int i) { return (const FmtItemSt *)(f.data() + 1024 + 16 * i); };
        auto body = [&](const Bytes &f, int i) {
            const FmtHeaderSt *h = (const FmtHeaderSt *)f.data();
            return f.substr(1024 + 16 * h->wItemCount + item(f, i)->dwBodyOffset, item(f, i)->wBodySize);
        };
        for (int i = 0; i < mh->wItemCount; i++) {
            SCOPED_TRACE(i);
            const FmtItemSt *m = item(migrated, i), *st = item(stored, i);
            EXPECT_EQ(st->bKindSrc, m->bKindSrc);
            if (FMT_ITEM_KIND(m) == ITEM_KIND_END || FMT_ITEM_KIND(m) == ITEM_KIND_LINK) continue;
            if (FMT_ITEM_SRC(m) == ITEM_SRC_DBCOLUMN) {
                EXPECT_EQ(st->wFlags & (ITEM_FLAG_NIBBLE | ITEM_FLAG_PRINT), m->wFlags & (ITEM_FLAG_NIBBLE | ITEM_FLAG_PRINT));
            }
            Bytes mb = body(migrated, i), sb = body(stored, i);
            ASSERT_GE(sb.size(), 8u);
            EXPECT_LE(abs((int)Get16(sb, 4) - (int)Get16(mb, 4)), 1);
            EXPECT_LE(abs((int)Get16(sb, 6) - (int)Get16(mb, 6)), 1);
        }
        // Texts and references.
        EXPECT_EQ(body(stored, 0).substr(128, 3), "ABC");
        EXPECT_EQ(body(stored, 8).substr(128, 3), "XYZ");
        EXPECT_EQ(body(stored, 2).substr(128, 6), body(migrated, 2).substr(128, 6));
        EXPECT_EQ(Get16(body(migrated, 7), 0), 9u);   // the link follows item 7 to 9
        EXPECT_EQ(Get16(body(stored, 7), 0), 9u);
        EXPECT_EQ(Get16(body(stored, 4), 85), 2u);
        EXPECT_EQ(Get16(body(stored, 5), 85), 4u);
    }

    // The slot lists the migrated formats and those sent back, not the
    // sources.
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
    std::string list, error;
    ASSERT_TRUE(p.ListV1("LF", Machine('D', slot), "0:ALL", &list, &error)) << error;
    Finish(slot);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> names = ListNames(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, listed);
}
