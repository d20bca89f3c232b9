// Printer databases for the outside check: a PC database with columns of
// every value rule, converted to both header forms and in the database and
// schedule modes, written with its source into outside\tqdbs beside the
// test program. check_tqdbs.py reads them after this program has run.
#include "convert/conversions.h"
#include "tqdbs_testkit.h"

TEST(OutsideFiles, PrinterDatabases)
{
    const std::string folder = ProgramFolder() + "outside";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string dir = folder + "\\tqdbs\\";
    RemoveTree(dir);
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));

    PcFile d;
    d.Add("CODE", 7, DBS_FK_PRODUCT_CODE)
        .Add("品名", 9, 1, DBS_FF_FULLWIDTH)  // odd: a last half byte stays blank
        .Add("KANA", 12, 1, DBS_FF_FULLWIDTH)
        .Add("NAME", 10)
        .Add("FMT", 14, DBS_FK_FORMAT_NAME, DBS_FF_FULLWIDTH)
        .Add("NOTE", 8, DBS_FK_TEXT2)
        .Add("ROLE0", 6, 0)
        .Add("CNT", 5, DBS_FK_COUNTER1);
    d.Role(94, 1).Role(96, 8).Role(104, 5).Title("OUTSIDE");
    d.Row({"A0001", "ﾐｶﾝ1個", "ｱｲｳｴｵ", "apple", "C:\\LBL\\SALE1.TSF", "n1", "x", "00001"});
    d.Row({"B0002", "青森県産りんご", "ABCDEFGHIJ", "pear pear", " shelf2.fmt ", "メモ", "42", "00010"});
    d.Row({"", "", "", "", "", "", "", ""});
    d.Row({"C0003", "12345", "ﾃｽﾄﾃｽﾄﾃｽﾄ", "x", "0:TOP", "a/b/ｶﾅ.x", "AZ", "99999"});
    ASSERT_TRUE(WriteBytes(dir + "source.dbs", d.Bytes()));

    struct {
        const char *name;
        int mode, type;
    } outputs[] = {{"db_short.tq", 0, 1}, {"db_long.tq", 0, 8}, {"sch_short.tq", 1, 4}, {"sch_long.tq", 1, 9}};
    for (auto &o : outputs) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(ZolDbs2TqDbs((dir + "source.dbs").c_str(), (dir + o.name).c_str(), o.mode, o.type), 0);
    }
}
