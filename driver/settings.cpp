// The labeller's settings: keys of the settings file with their defaults,
// and the fixed-width records built from them (maintenance record, the two
// liner-less description records), the header fields, cassette type and head-check
// values the requests take.
#include "prvtr.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "qvusb.h"
#include "tqlib.h"

#define SEC_PRINT_CONDITION "Print Condition"
#define PRVTR_TEXT_KEY 256    // a settings text with its NUL

int PrvtrReadKey(const char *section, const char *key, char *buf, int size)
{
    // Cleared first, so a failed read leaves an empty text. The count is the number of characters
    // copied: 0 for a missing key, and ReadKeyText treats an empty value the same way.
    buf[0] = '\0';
    return (int)GetPrivateProfileStringA(section, key, "", buf, (DWORD)size, ZOLGetIniFileName());
}

void PrvtrWriteKey(const char *section, const char *key, const char *value)
{
    WritePrivateProfileStringA(section, key, value, ZOLGetIniFileName());
}

BOOL PrvtrWriteLabellerText(int labeller, const char *key, const char *text, int len)
{
    char name[32], value[PRVTR_RECV_SIZE + 1];
    snprintf(name, sizeof name, "%s%d", key, labeller);
    // An out-of-range length writes an empty value. Any byte outside printable ASCII is logged and
    // nothing is written, so the key keeps its old value; the key name is the key plus the 0-based
    // index, as in Version0.
    if (len < 0 || len > PRVTR_RECV_SIZE) len = 0;
    for (int i = 0; i < len; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c < 0x20 || c > 0x7E) {
            PrvtrLog("[PRVTR]%s not written: byte %d of the labeller's text is 0x%02X.\r\n", name, i, c);
            return FALSE;
        }
    }
    memcpy(value, text, (size_t)len);
    value[len] = '\0';
    PrvtrWriteKey(SEC_PRINT_CONDITION, name, value);
    return TRUE;
}

void PrvtrPutNumber(char *out, int width, long value)
{
    // The clamp keeps the value inside width characters, sign included: width 3 allows -99 to 999,
    // so 1500 becomes "999" and -5 becomes "-05".
    long top = 1;
    for (int i = 0; i < width; i++) top *= 10;
    long most = top - 1, least = -(top / 10 - 1);
    if (value > most) value = most;
    if (value < least) value = least;
    char text[24];
    snprintf(text, sizeof text, "%0*ld", width, value);
    memcpy(out, text, (size_t)width);
}

long PrvtrNumber(const char *text, int width)
{
    char buf[24];
    // At most 23 characters are copied and NUL-terminated; strtol stops at the first non-digit, so
    // "12a" gives 12 and blanks give 0.
    if (width >= (int)sizeof buf) width = (int)sizeof buf - 1;
    memcpy(buf, text, (size_t)width);
    buf[width] = '\0';
    return strtol(buf, nullptr, 10);
}

// K mode latches: once [Print Condition] Machine's first field starts with
// '1' (as written), every record of every labeller is built the k way
// until the library goes.
BOOL PrvtrIsKMode(void)
{
    // One latch serves all threads. Until it is set, each call rereads the key; once it is set,
    // the key is never read again.
    static volatile LONG kMode;
    if (!kMode) {
        char machine[PRVTR_TEXT_KEY], first[PRVTR_TEXT_KEY];
        PrvtrReadKey(SEC_PRINT_CONDITION, "Machine", machine, sizeof machine);
        SeparateString(machine, ',', 1, first, 0, '0');
        if (first[0] == '1') InterlockedExchange(&kMode, 1);
    }
    return kMode != 0;
}

// One key's value, and whether it was there.
struct KeySt {
    char text[PRVTR_TEXT_KEY];
    BOOL present;
};

static void ReadKeyText(KeySt *k, const char *key)
{
    // An empty value counts as missing, so the defaults are used.
    k->present = PrvtrReadKey(SEC_PRINT_CONDITION, key, k->text, sizeof k->text) > 0;
}

// Field `field` of the key into out (width bytes), or the default when the
// key is missing.
static void KeyField(const KeySt *k, int field, int width, char pad, const char *def, char *out)
{
    char buf[PRVTR_TEXT_KEY];
    if (k->present)
        SeparateString(k->text, ',', field, buf, width, pad);
    else
        snprintf(buf, sizeof buf, "%s", def);
    memcpy(out, buf, (size_t)width);
}

// Indices of the keys read in PrvtrBuildMaintenance; each MaintFieldSt's source is one of them.
enum { SRC_LABELLER, SRC_PUBLIC, SRC_CHATTING, SRC_OPTION, SRC_TCPIP };

// The plain fields of the maintenance record: source key, field, width and
// pad, default in normal and in k mode.
struct MaintFieldSt {
    // The byte offset in the record; field is the position in the source key's comma list.
    short offset;
    short width;
    char source;
    short field;
    char pad;
    const char *normal;
    const char *k;
};
// Bytes the table leaves out are written by the steps after it or keep the '0' the record is
// cleared to.
static const MaintFieldSt kMaintFields[] = {
    {1, 3, SRC_LABELLER, 2, '0', "115", "115"},
    {4, 3, SRC_LABELLER, 6, '0', "048", "045"},
    {7, 3, SRC_LABELLER, 7, '0', "048", "045"},
    {15, 1, SRC_PUBLIC, 20, '1', "1", "1"},
    {17, 4, SRC_CHATTING, 2, '0', "1000", "1060"},
    {21, 1, SRC_LABELLER, 3, '0', "0", "1"},
    {25, 4, SRC_CHATTING, 1, '0', "0310", "0310"},
    {29, 1, SRC_LABELLER, 13, '0', "3", "2"},
    {30, 4, SRC_LABELLER, 14, '0', "0130", "0100"},
    {34, 4, SRC_LABELLER, 15, '0', "0100", "0050"},
    {38, 4, SRC_LABELLER, 16, '0', "0003", "0003"},
    {42, 4, SRC_LABELLER, 17, '0', "0090", "0090"},
    {46, 4, SRC_LABELLER, 18, '0', "0030", "0030"},
    {50, 4, SRC_LABELLER, 19, '0', "0100", "0100"},
    {55, 4, SRC_LABELLER, 4, '0', "0554", "0968"},
    {59, 3, SRC_LABELLER, 5, '0', "070", "070"},
    {62, 1, SRC_LABELLER, 8, '0', "0", "0"},
    {63, 4, SRC_LABELLER, 9, '0', "0300", "0300"},
    {80, 1, SRC_LABELLER, 1, '0', "0", "0"},
    {81, 1, SRC_PUBLIC, 1, '0', "1", "1"},
    {82, 4, SRC_PUBLIC, 2, '0', "0003", "0003"},
    {87, 1, SRC_OPTION, 17, '0', "0", "0"},
    {91, 1, SRC_OPTION, 16, '0', "1", "1"},
    {92, 3, SRC_OPTION, 15, '0', "080", "080"},
    {99, 3, SRC_LABELLER, 21, '0', "045", "045"},
    {102, 3, SRC_LABELLER, 22, '0', "070", "070"},
    {117, 12, SRC_TCPIP, 2, '0', "255255255000", "255255255000"},
    {129, 12, SRC_TCPIP, 3, '0', "000000000000", "000000000000"},
    {141, 5, SRC_TCPIP, 4, '0', "20002", "20002"},
    {146, 5, SRC_TCPIP, 5, '0', "20003", "20003"},
    {151, 12, SRC_TCPIP, 1, '0', "001001001200", "001001001200"},
    {185, 1, SRC_PUBLIC, 23, '0', "0", "0"},
};

void PrvtrBuildMaintenance(int labeller, MaintenanceSt *m)
{
    PrvtrLog("[PRVTR][Init]LoadMaintenance labeller %d\r\n", labeller);
    const BOOL k = PrvtrIsKMode();
    const int n = labeller;
    char name[32];
    KeySt keys[5];
    // In k mode every labeller reads the single key Labellerk and also Publick; the Chatting key
    // is per labeller in both modes.
    snprintf(name, sizeof name, k ? "Labellerk" : "Labeller%d", n);
    ReadKeyText(&keys[SRC_LABELLER], name);
    ReadKeyText(&keys[SRC_PUBLIC], k ? "Publick" : "Public");
    snprintf(name, sizeof name, "Chatting%d", n);
    ReadKeyText(&keys[SRC_CHATTING], name);
    ReadKeyText(&keys[SRC_OPTION], "OptionMachine");
    ReadKeyText(&keys[SRC_TCPIP], "Tcpip");
    const KeySt &lab = keys[SRC_LABELLER], &pub = keys[SRC_PUBLIC], &chat = keys[SRC_CHATTING];
    const KeySt &opt = keys[SRC_OPTION], &tcp = keys[SRC_TCPIP];
    KeySt headDpm;
    ReadKeyText(&headDpm, "LM510_HEADDPM");

    char *c = m->c;
    memset(c, '0', sizeof m->c);
    c[MAINT_MODE_K] = k ? '3' : '1';
    // The table goes first because later steps read its bytes: byte 185, from Public field 23,
    // decides byte 54 below.
    for (const MaintFieldSt &f : kMaintFields)
        KeyField(&keys[(int)f.source], f.field, f.width, f.pad, k ? f.k : f.normal, c + f.offset);

    // Ports and addresses of this labeller.
    char def[16];
    // Per-labeller defaults: labeller 1 gets port "65533" from field 11 and address "001001001211"
    // from field 7.
    snprintf(def, sizeof def, "%05d", 65532 + n);
    KeyField(&tcp, 10 + n, 5, '0', def, c + 10);
    snprintf(def, sizeof def, "001001001%03d", 210 + n);
    KeyField(&tcp, 6 + n, 12, '0', def, c + MAINT_ADDRESS);

    // Byte 16: the public setting, then the labeller's own.
    KeyField(&pub, 3, 1, '0', k ? "1" : "0", c + 16);
    // In k mode byte 16 is '1' whatever the keys say; otherwise the labeller's field 11 decides,
    // with '0' when the key is missing.
    if (k)
        c[16] = '1';
    else
        KeyField(&lab, 11, 1, '0', "0", c + 16);
    // Byte 16 only picks the defaults for bytes 67, 71 and 75, used when the Chatting key is
    // missing: "0003", "0003", "0040" for '0', else "0010", "0010", "0120".
    const BOOL chat16 = c[16] == '0';
    KeyField(&chat, 3, 4, '0', chat16 ? "0003" : "0010", c + 67);
    KeyField(&chat, 4, 4, '0', chat16 ? "0003" : "0010", c + 71);
    KeyField(&chat, 5, 4, '0', chat16 ? "0040" : "0120", c + 75);

    // Head density, and the sensor that takes its place.
    if (headDpm.present)
        c[54] = headDpm.text[0] == '0' ? '0' : '1';
    else
        c[54] = k ? '1' : '0';
    if (c[185] == '1') c[54] = '4';

    // The labeller's mode selector with '1' and '2' exchanged.
    KeyField(&lab, 10, 1, '0', "0", c + MAINT_MAINT79);
    // Field 10 '1' is sent as '2' and '2' as '1'; other values pass unchanged.
    if (c[MAINT_MAINT79] == '1')
        c[MAINT_MAINT79] = '2';
    else if (c[MAINT_MAINT79] == '2')
        c[MAINT_MAINT79] = '1';

    // Option switches: a common one, or when that is '0' the labeller's own.
    KeyField(&opt, 10, 1, '0', "1", c + 86);
    // The labeller's own switch is field 11+n for byte 86 and 2+n for MAINT_OPTION_95, read only
    // when the common one is '0'.
    if (opt.present && c[86] == '0') KeyField(&opt, 11 + n, 1, '0', "1", c + 86);
    KeyField(&opt, 1, 1, '0', "1", c + MAINT_OPTION_95);
    if (opt.present && c[MAINT_OPTION_95] == '0') KeyField(&opt, 2 + n, 1, '0', "1", c + MAINT_OPTION_95);
    // Only with no density key, or one starting with '0', do bytes 88 to 90 come from option
    // fields 18 to 20; otherwise they are fixed at '0', '0', '1'.
    const BOOL dpmZero = !headDpm.present || headDpm.text[0] == '0';
    if (dpmZero) {
        KeyField(&opt, 18, 1, '0', "0", c + 88);
        KeyField(&opt, 19, 1, '0', "0", c + 89);
        KeyField(&opt, 20, 1, '1', "1", c + 90);
    } else {
        c[88] = '0';
        c[89] = '0';
        c[90] = '1';
    }

    // Bytes 96-98: a length that only a set switch brings in.
    memcpy(c + 96, "000", 3);
    if (lab.present) {
        char sw[2];
        SeparateString(lab.text, ',', 29, sw, 1, '0');
        // A non-zero switch in field 29 brings in field 30, with "000" replaced: switch "1" and
        // length "000" give "600".
        if (atoi(sw) != 0) {
            char v[4];
            SeparateString(lab.text, ',', 30, v, 3, '0');
            memcpy(c + 96, strcmp(v, "000") == 0 ? "600" : v, 3);
        }
    }

    // The conveyor's settings from the controller.
    int32_t convey[QVUSB_CONVEY_VALUES] = {};
    // A failed read zeroes every value. Values 5 and 6 are divided by 10 into 4 digits; each value
    // is clamped to its width, so 1234 in a 3-digit field becomes "999".
    if (!QvVTSubGetSetting("Convey", convey, sizeof convey)) memset(convey, 0, sizeof convey);
    PrvtrPutNumber(c + 163, 3, convey[0]);
    PrvtrPutNumber(c + 166, 3, convey[1]);
    PrvtrPutNumber(c + 169, 3, convey[2]);
    PrvtrPutNumber(c + 172, 4, convey[5] / 10);
    PrvtrPutNumber(c + 176, 4, convey[6] / 10);
    PrvtrPutNumber(c + 180, 2, convey[3]);
    PrvtrPutNumber(c + 182, 2, convey[4]);
    // Always '0' here; PrvtrRequestAllInitial sets it to '1' for the one request that carries it.
    c[MAINT_ALL_INITIAL] = '0';
}

// What the driver takes from a built record: the labeller's switches, its
// address and ports.
void PrvtrApplyMaintenance(PrvtrSt *p, const MaintenanceSt *m)
{
    char name[32];
    KeySt lab;
    snprintf(name, sizeof name, PrvtrIsKMode() ? "Labellerk" : "Labeller%d", p->index);
    ReadKeyText(&lab, name);
    // Cleared first, so a missing labeller key turns all three switches off; fields 31, 32 and 33
    // each turn a switch on only with '1'.
    p->linerLess = p->rfidTagCheck = p->rfidReaderCheck = 0;
    if (lab.present) {
        char f[2];
        SeparateString(lab.text, ',', 31, f, 1, '0');
        p->linerLess = f[0] == '1';
        SeparateString(lab.text, ',', 32, f, 1, '0');
        p->rfidTagCheck = f[0] == '1';
        SeparateString(lab.text, ',', 33, f, 1, '0');
        p->rfidReaderCheck = f[0] == '1';
    }
    uint32_t address = 0;
    // Four 3-digit groups, the first most significant, each masked to 8 bits: "192168001010" packs
    // to 0xC0A8010A, and a group of 300 becomes 44.
    for (int g = 0; g < 4; g++)
        address = (address << 8) + (uint32_t)(PrvtrNumber(m->c + MAINT_ADDRESS + 3 * g, 3) & 0xFF);
    p->cmd.address = address;
    // Ports are read as 5 digits and cast to 16 bits, so "20002" gives 20002.
    p->cmd.port = (uint16_t)PrvtrNumber(m->c + MAINT_CMD_PORT, 5);
    p->status.port = (uint16_t)PrvtrNumber(m->c + MAINT_LISTEN_PORT, 5);
}

// ---- liner-less description records ----

struct IniKeySt {
    const char *key;
    short width;
    const char *def;      // NULL: per labeller, below
};
// The order and widths fix the record's layout: 21 keys totalling 66 bytes. A default of "50" in a
// width of 3 goes out as "050".
static const IniKeySt kLinerLessKeys[] = {
    {"SubjetOFFTime", 4, "0250"},          {"LabelMoveSuctionStartmm", 2, "22"},
    {"LabelMoveSuctionONTime", 4, "0150"}, {"LabelMoveCylinderONTime", 4, "0200"},
    {"PumpMotorONTime", 4, nullptr},       {"PumpMotorStartCount", 4, nullptr},
    {"OilRemainWarningCount", 6, "100000"}, {"PumpRemainSenser", 1, "0"},
    {"CutterMotorONTime", 4, "0002"},      {"CutterMotorDuty", 3, "100"},
    {"SenserONDelayTime", 3, "200"},       {"HeadToCutterDistance", 3, "180"},
    {"HeadCheckStandardVoltage1", 3, "150"}, {"HeadCheckStandardVoltage2", 3, "250"},
    {"FeedRollerEncoder", 1, "0"},         {"BackFeedRevisionValue", 3, "036"},
    {"LabelJammingSenserValue", 4, "0900"}, {"CutOffWaitTime", 3, "100"},
    {"LabelJammingSenserFlg", 1, "1"},     {"JackShaftDelayStartTime", 3, "50"},
    {"JackShaftDelayEndTime", 3, "500"},
};
// Eight keys totalling 14 bytes.
static const IniKeySt kLinerLess2Keys[] = {
    {"LabelMakerCheck", 1, "1"},   {"ErrorCheckDistance", 4, "0040"}, {"SpecialActionFlag", 1, "1"},
    {"LabelTypeCheck", 1, "1"},    {"LabelRemainCheck", 1, "1"},      {"LabelRemainWarnLimit", 4, "0010"},
    {"PrePrint", 1, "0"},          {"NonPrintLength", 1, "0"},
};

// Each value read with at most `most` characters, padded on the left with
// '0' to its width, its first width characters taken.
static void LoadIniKeys(int labeller, const IniKeySt *keys, size_t count, int most, char *out)
{
    char section[32];
    snprintf(section, sizeof section, "PaperLessSpecInfo%d", labeller);
    for (size_t i = 0; i < count; i++) {
        const IniKeySt &k = keys[i];
        const char *def = k.def;
        // Only the two pump keys lack a fixed default: labeller 0 gets "0020" for the ON time and
        // "0100" for the start count, and every other labeller gets "0025" and "0130".
        if (!def) {
            if (strcmp(k.key, "PumpMotorONTime") == 0)
                def = labeller == 0 ? "0020" : "0025";
            else
                def = labeller == 0 ? "0100" : "0130";
        }
        char value[16];
        // The buffer size limits the read to most characters, so a longer setting is cut before
        // padding; the section is PaperLessSpecInfo<n>.
        GetPrivateProfileStringA(section, k.key, def, value, (DWORD)most + 1, ZOLGetIniFileName());
        StrPadFnV(value, k.width, '0', 0);
        memcpy(out, value, (size_t)k.width);
        out += k.width;
    }
}

void PrvtrLoadLinerLessSpec(int labeller, LinerLessSpecSt *rec)
{
    PrvtrLog("[PRVTR][Init]LoadLinerLessSpec labeller %d\r\n", labeller);
    // 7 leaves room beyond the widest width, 6.
    LoadIniKeys(labeller, kLinerLessKeys, sizeof kLinerLessKeys / sizeof kLinerLessKeys[0], 7, rec->c);
}

void PrvtrLoadLinerLessSpec2(int labeller, LinerLessSpec2St *rec)
{
    PrvtrLog("[PRVTR][Init]LoadLinerLessSpec2 labeller %d\r\n", labeller);
    // 4 equals the widest width of this record.
    LoadIniKeys(labeller, kLinerLess2Keys, sizeof kLinerLess2Keys / sizeof kLinerLess2Keys[0], 4, rec->c);
}

// ---- values of the requests ----

// Fields 23 to 27 of the labeller's own key into the stored header; an
// empty field leaves its value.
void PrvtrApplyLabellerCondition(int labeller, FmtHeaderSt *header)
{
    char name[32];
    KeySt lab;
    // Always the labeller's own key Labeller<n>, in k mode too, unlike the maintenance record.
    snprintf(name, sizeof name, "Labeller%d", labeller);
    ReadKeyText(&lab, name);
    if (!lab.present) return;
    char f[8];
    // Fields are in whole units and stored in tenths: "100" becomes 1000, which PrvtrPutPrintPara
    // sends back as "100".
    if (SeparateString(lab.text, ',', 23, f, 3, '0') > 0) header->wLabelWidth = (uint16_t)(atoi(f) * 10);
    if (SeparateString(lab.text, ',', 24, f, 3, '0') > 0) header->wLabelLength = (uint16_t)(atoi(f) * 10);
    if (SeparateString(lab.text, ',', 25, f, 2, '0') > 0) header->sPrePrintHeight = (int16_t)(atoi(f) * 10);
    if (SeparateString(lab.text, ',', 26, f, 2, '0') > 0) header->wSide84 = (uint16_t)(atoi(f) * 10);
    if (SeparateString(lab.text, ',', 27, f, 1, '0') > 0) {
        // The machine-check bits are cleared, then '1' or '2' sets the value 1 or 2; any other
        // character leaves them clear.
        header->wPrintFlags &= (uint16_t)~FMT_PF_MACHINE_CHECK;
        if (f[0] == '1') header->wPrintFlags |= 1;
        if (f[0] == '2') header->wPrintFlags |= 2;
    }
}

// 0 or 1 from the public switch of the labeller's cassette, 2 when there is
// no cassette or no switch.
int PrvtrCassetteType(int labeller)
{
    char name[32], id[8];
    snprintf(name, sizeof name, "CasseteID%d", labeller);
    // A missing ID, or one starting with "99", means no cassette.
    if (PrvtrReadKey(SEC_PRINT_CONDITION, name, id, sizeof id) == 0 || strncmp(id, "99", 2) == 0) return 2;
    KeySt pub;
    ReadKeyText(&pub, PrvtrIsKMode() ? "Publick" : "Public");
    if (!pub.present) return 2;
    int c = atoi(id);
    if (c < 1 || c > 15) return 2;
    char f[2];
    // The switch is Public field ID+4, so cassette 3 reads field 7; '0' gives 0 and any other
    // character gives 1.
    SeparateString(pub.text, ',', c + 4, f, 1, '0');
    return f[0] == '0' ? 0 : 1;
}

// The number before the first comma of a speed key; 100 without a comma.
static int SpeedKey(const char *key)
{
    char value[8];
    // The 8-byte buffer keeps 7 characters. A missing key is empty, has no comma and gives 100,
    // while "80,1" gives 80.
    PrvtrReadKey(SEC_PRINT_CONDITION, key, value, sizeof value);
    char *comma = strchr(value, ',');
    if (!comma) return 100;
    *comma = '\0';
    return atoi(value);
}

// The step speed goes into the all-initial record and the convey speed into every paste setting.
int PrvtrStepSpeed(void) { return SpeedKey("Step_C1_0"); }
int PrvtrConveySpeed(void) { return SpeedKey("ConveySpeed"); }

void PrvtrFillHeadCheck(HeadCheckSt *request)
{
    KeySt opt;
    ReadKeyText(&opt, "OptionMachine");
    request->lKind = 0;
    request->lFlag = 0;
    // Without the option key the check runs in mode 1 with lock-on-fault and zero values;
    // otherwise fields 6 to 9 give the lock, the mode and the two 4-digit values.
    if (!opt.present) {
        request->lMode = 1;
        request->bLockOnFault = 1;
        request->lValue1 = request->lValue2 = 0;
        return;
    }
    char f[8];
    SeparateString(opt.text, ',', 6, f, 1, '0');
    request->bLockOnFault = (uint8_t)atoi(f);
    SeparateString(opt.text, ',', 7, f, 1, '0');
    request->lMode = atoi(f);
    SeparateString(opt.text, ',', 8, f, 4, '0');
    request->lValue1 = atoi(f);
    SeparateString(opt.text, ',', 9, f, 4, '0');
    request->lValue2 = atoi(f);
}

// The IPv4 address (host byte order) configured for a labeller.
uint32_t PrvtrConfiguredAddress(int labeller)
{
    // The same default and packing as PrvtrBuildMaintenance and PrvtrApplyMaintenance, read
    // straight from the key without building a record; labeller 0's default packs 1.1.1.210.
    KeySt tcp;
    ReadKeyText(&tcp, "Tcpip");
    char def[16], groups[13];
    snprintf(def, sizeof def, "001001001%03d", 210 + labeller);
    KeyField(&tcp, 6 + labeller, 12, '0', def, groups);
    uint32_t address = 0;
    for (int g = 0; g < 4; g++) address = (address << 8) + (uint32_t)(PrvtrNumber(groups + 3 * g, 3) & 0xFF);
    return address;
}
