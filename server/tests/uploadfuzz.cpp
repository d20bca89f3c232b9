/*
 * Fuzzes the server's upload path: Prepare makes one valid seed file for each upload kind, Run
 * sends randomly mutated copies of those seeds through a simulated printer, and OneUpload judges
 * each answer against what ended up on disk. Most printer-form seeds come from asking the server
 * to convert files written into the store, so each seed is the server's own output. Each Kind
 * lists the count, size and offset fields of its seed, and those are the fields the mutator works
 * on. Prepare must succeed before Run, since Run only walks the kinds it built and Serving needs
 * the format it recorded.
 */
#include "uploadfuzz.h"
#include "histfixture.h"
#include "printersim.h"
#include "storefixture.h"
#include "net/tqserver.h"
#include "tqlib.h"
#include <algorithm>
#include <set>

namespace {

// ---- files of the kinds, built at the offsets of their layouts ----

// A designer format: a text, a frame, a Code 39 barcode, and a fixed
// picture whose path names a folder.
std::string DesignerFormat(char version, unsigned type)
{
    // The barcode item's body is 64 fixed bytes followed by its value "A123456" and a NUL, 8 bytes
    // in all; the item's entry is then patched at offset 4 to 7, the value's length without the
    // NUL.
    FmtBytes f = TextAndFrameFormat(type, version);
    std::string bar(64, '\0');
    bar[0] = 0x03;
    PutU16(bar, 4, 100);
    PutU16(bar, 6, 200);
    PutU16(bar, 8, 300);
    PutU16(bar, 10, 120);
    PutU16(bar, 18, 25);
    PutU16(bar, 20, 250);
    PutU16(bar, 22, 100);
    PutU16(bar, 24, 7);
    f.Item(2, bar + std::string("A123456", 8));
    PutU16(f.items.back(), 4, 7);
    f.Item(6, ImageBody("C:\\ART\\LOGO.BMP", 64));
    return f.Bytes();
}

// A PC database of a few columns.
std::string PcDatabase()
{
    DbsBytes d;
    d.Add("CODE", 8, 6).Add("NAME", 20).Add("PRICE", 6, 1);
    // Pads each value with NULs to its column width, so the three values of one row are 8 + 20 + 6
    // = 34 bytes, the record size the three Add calls declare.
    auto pad = [](std::string s, size_t n) {
        s.resize(n, '\0');
        return s;
    };
    d.Row("A0000001" + pad("APPLE", 20) + "000120");
    d.Row("B0000002" + pad("PEAR", 20) + "000090");
    return d.Bytes();
}

// A 1-bit BMP of 40 by 21 dots.
std::string Bitmap()
{
    // Each row of dots is padded to a multiple of 4 bytes: (40 + 31) / 32 * 4 = 8 bytes, so the
    // dots take 8 * 21 = 168 bytes after the 62-byte header and palette, and the file is 230 bytes
    // long.
    const int w = 40, h = 21, row = (w + 31) / 32 * 4;
    std::string b(62, '\0');
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, 62 + row * h);
    PutU32(b, 10, 62);
    PutU32(b, 14, 40);
    PutU32(b, 18, w);
    PutU32(b, 22, h);
    PutU16(b, 26, 1);
    PutU16(b, 28, 1);
    PutU32(b, 34, row * h);
    // This is the palette's second entry; the first, at 54, stays zero.
    PutU32(b, 58, 0x00FFFFFF);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < row; x++) b += (char)((x * 37 + y * 11) & 0xFF);
    return b;
}

std::string PrinterHistory(bool longForm)
{
    TqhBytes t(longForm);
    t.Add("CODE", 13, 8).Add("DAY", 1, 8);
    t.Row("F0000001" + std::string("20261214"), 12, 26, 12, 14, 9, 5, 7);
    t.Row("F0000002" + std::string("20261214"), 3, 26, 12, 14, 9, 6, 0);
    return t.Bytes();
}

// A labeller history: a record file.
std::string LabellerHistory()
{
    DbsBytes d;
    d.Add("CODE", 8).Add("QTY", 6, 10).Add("WHEN", 19, 19);
    d.Row(std::string("L0000001") + "000012" + "2026/12/14 09:05:07");
    return d.Bytes();
}

// ---- judging a stored file ----

unsigned long U16(const std::string &b, size_t at)
{
    // Reads past the end come back as 0 instead of failing, so the fault checks below can run on
    // truncated or cut-down uploads.
    return at + 2 <= b.size() ? GetU16(b, at) : 0;
}

unsigned long U32(const std::string &b, size_t at)
{
    return at + 4 <= b.size() ? GetU32(b, at) : 0;
}

// A designer format as every reader takes it: header, items and data to
// the end of the file, every body inside the data area.
std::string FormatFault(const std::string &b)
{
    // The header is 1024 bytes and each item entry is 16, so a file with 4 items and 300 data
    // bytes must be exactly 1024 + 64 + 300 = 1388 bytes long, and its total at 4 must say the
    // same.
    if (b.size() < 1024) return "shorter than its header";
    if (b[0] != 'F' || (b[1] != '3' && b[1] != '4')) return "no format signature";
    unsigned long count = U16(b, 2), data = U32(b, 32);
    if (data > 0x20000) return "data size " + std::to_string(data);
    if (1024 + 16 * count + data != b.size() || U32(b, 4) != b.size())
        return "sizes " + std::to_string(count) + " items, " + std::to_string(data) + " bytes, total " +
               std::to_string(U32(b, 4)) + ", file " + std::to_string(b.size());
    for (unsigned long i = 0; i < count; i++) {
        size_t at = 1024 + 16 * i;
        unsigned long size = U16(b, at + 6), off = U32(b, at + 8);
        // An item of size 0 is not checked. The test is written as size > data - off, after off <=
        // data is known, so that a large offset plus size cannot wrap around.
        if (size && (off > data || size > data - off)) return "item " + std::to_string(i) + " outside the data";
    }
    return "";
}

// A record file: its fields inside the record, the records to the end.
std::string DatabaseFault(const std::string &b)
{
    if (b.size() < DBS_HEADER_SIZE) return "shorter than its header";
    if (b[0] != 'D') return "no database signature";
    unsigned long fields = U16(b, 92), size = U32(b, 72), count = U32(b, 76);
    if (fields > 100) return std::to_string(fields) + " fields";
    // Computed in 64 bits because a mutated record size times a mutated record count can overflow
    // 32 bits and would then seem to match the file.
    unsigned long long need = DBS_HEADER_SIZE + 656ull * fields + (unsigned long long)size * count;
    if (need != b.size()) return "layout of " + std::to_string(need) + " bytes, file " + std::to_string(b.size());
    for (unsigned long i = 0; i < fields; i++) {
        size_t at = DBS_HEADER_SIZE + 656 * i;
        unsigned long length = U32(b, at + 4), off = U32(b, at + 8);
        // Same wrap-free form as the format check: every field must lie inside one record.
        if (off > size || length > size - off) return "field " + std::to_string(i) + " outside the record";
    }
    return "";
}

// A BMP that any reader takes: sizes, a palette before the dots, every row.
std::string BitmapFault(const std::string &b)
{
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return "no BMP signature";
    if (U32(b, 2) != b.size()) return "file size field";
    long w = (long)U32(b, 18), h = (long)U32(b, 22);
    unsigned long bits = U16(b, 28), off = U32(b, 10);
    if (U32(b, 14) < 40 || w <= 0 || h == 0 || U16(b, 26) != 1 || U32(b, 30) != 0) return "header";
    // A negative height marks a top-down BMP; only its size counts here.
    if (h < 0) h = -h;
    // Rows are rounded up to 4 bytes; for the seed's 40 dots at 1 bit that is 8 bytes a row.
    unsigned long long row = ((unsigned long long)w * bits + 31) / 32 * 4;
    if (off < 54 || off > b.size() || row * (unsigned long long)h > b.size() - off) return "dots beyond the file";
    return "";
}

// The whole of a file, or "<none>" when there is none to read: a file that
// went away differs from one left empty.
std::string BytesOrNone(const std::string &path)
{
    std::string s;
    if (!ReadBytes(path, &s)) s = "<none>";
    return s;
}

} // namespace

// Picks how an accepted upload is judged: the three structured forms by their layout checks,
// FORM_COPY by exact equality with the bytes sent.
enum Form { FORM_FORMAT, FORM_DATABASE, FORM_BITMAP, FORM_COPY };

// One upload kind: how to send it (V1 word and machine, or V2 kind), where the server stores it,
// how to judge it, and the valid seed with the fields the mutator works on.
struct UploadFuzz::Kind {
    Kind(const std::string &name_, int version_, const char *word_, char machine_, const std::string &request_,
         const std::string &stored_, Form form_, const std::string &seed_ = "",
         const std::vector<Field> &fields_ = {})
        : name(name_), version(version_), word(word_), machine(machine_), request(request_), stored(stored_),
          form(form_), seed(seed_), fields(fields_)
    {
    }
    std::string name;         // for the report
    int version;              // 1 or 2
    std::string word;         // the V1 word
    char machine;             // the V1 machine letter, or the V2 kind
    std::string request;      // the request name
    std::string stored;       // where the server keeps it
    Form form;
    std::string seed;         // the valid file
    std::vector<Field> fields;  // count, size and offset fields of the seed
    std::string pp;           // a TQ5 format's settings block (PP frame)
    std::string mergedInto;   // a history the upload's records join
};

UploadFuzz::UploadFuzz(const std::string &storeDir, unsigned short port) : store_(storeDir), port_(port) {}
UploadFuzz::~UploadFuzz() = default;

bool UploadFuzz::WaitSlotFree(DWORD ms)
{
    DWORD start = GetTickCount();
    // Polls the first session's thread handle every 2 ms until the server has ended the session;
    // the unsigned tick difference still works when the tick count wraps.
    while (TqServer.pSessions && TqServer.pSessions[0].hThread) {
        if (GetTickCount() - start > ms) return false;
        Sleep(2);
    }
    return true;
}

// One upload; *word gets the answer ("OK", "EX", or the word of another
// reply that ended it); false when there was none.
bool UploadFuzz::Upload(const Kind &k, const std::string &content, bool withPp, std::string *word,
                        std::string *error)
{
    word->clear();
    PrinterSim p;
    if (!p.Connect("127.0.0.10", port_)) {
        *error = "no connection";
        return false;
    }
    SimFrame final;
    std::string why;
    // A V1 machine is its letter followed by "01", e.g. '1' gives "101"; V2 passes the letter
    // alone.
    char machine[4] = {k.machine, '0', '1', '\0'};
    bool sent = k.version == 2 ? p.UploadV2(k.machine, 1, k.request, content, &final, &why)
                               : p.UploadV1(k.word, machine, k.request, content, &final, &why,
                                            withPp ? k.pp : "");
    p.Close();
    // Waits for the server's session to end before anyone reads the stored file, so the checks see
    // the final state and not a file still being written.
    if (!WaitSlotFree(20000)) {
        *error = "the session did not end";
        return false;
    }
    if (sent) {
        *word = final.word;
        return true;
    }
    // A reply other than OK on the way also answers the upload.
    size_t at = why.find("word '");
    // Only a reply that carried a word ends the upload with an answer; the word is the two
    // characters after "word '". The no-reply messages also contain "reply" and must be excluded,
    // or they would count as answers.
    if (why.find("reply") != std::string::npos && at != std::string::npos && why.find("no reply") == std::string::npos &&
        why.find("no final reply") == std::string::npos) {
        *word = why.substr(at + 6, 2);
        return true;
    }
    *error = why;
    return false;
}

bool UploadFuzz::Prepare(std::string *error)
{
    CreateDirectoryA((store_ + "COMMON").c_str(), nullptr);
    CreateDirectoryA((store_ + "MAC01").c_str(), nullptr);
    kinds_.clear();

    // Printer formats of each form, made by the server from designer formats.
    struct {
        const char *name;
        char machine;
        unsigned type;
    } forms[] = {{"TQ5 format", '1', 0}, {"TQC2 format", '3', 3}, {"TQC2 format of type 7", 'B', 7},
                 {"TQ3K format", 'C', 8}, {"TQ7K format", 'D', 9}};
    for (auto &f : forms) {
        Kind k{f.name, 1, "UF", f.machine, "0:FZF", Mac("FZF.TSF"), FORM_FORMAT};
        std::string seedName = std::string("SEED") + f.machine;
        // The designer file is written into the store in version '4' for types 8 and up and '3'
        // below, then downloaded with "DF" so the server converts it to the printer's form; the
        // converted bytes become the seed.
        WriteBytes(Mac(seedName + ".TSF"), DesignerFormat(f.type >= 8 ? '4' : '3', f.type));
        PrinterSim p;
        char machine[4] = {f.machine, '0', '1', '\0'};
        std::string why;
        if (!p.Connect("127.0.0.10", port_) || !p.DownloadV1("DF", machine, "0:" + seedName, &k.seed, &why, &k.pp)) {
            *error = std::string(f.name) + ": download: " + why;
            return false;
        }
        p.Close();
        WaitSlotFree(20000);
        const std::string &s = k.seed;
        // A converted file may start with a 16-byte "TQF" prefix, which shifts every header offset
        // in the non-TQ5 branch.
        size_t base = s.compare(0, 3, "TQF") == 0 ? 16 : 0;
        if (f.type <= 2) {
            k.fields = {{0, 2}, {2, 2}};
            // TQ5 layout: item count at 0, data size at 2, index after the 86-byte header and the
            // data. In each 6-byte entry the mutated fields are value length, body size and
            // offset.
            size_t index = 86 + U16(s, 2);
            for (size_t e = index; e + 6 <= s.size(); e += 6) k.fields.insert(k.fields.end(), {{e + 2, 1}, {e + 3, 1}, {e + 4, 2}});
        } else {
            // The other forms have a 352-byte header for types 8 and up and 198 below, with count
            // at 6 and data size at 8, and 10-byte index entries whose value length, size and
            // offset are at 4, 6 and 8.
            size_t header = f.type >= 8 ? 352 : 198;
            k.fields = {{base + 6, 2}, {base + 8, 2}};
            size_t index = base + header + U16(s, base + 8);
            for (size_t e = index; e + 10 <= s.size(); e += 10)
                k.fields.insert(k.fields.end(), {{e + 4, 2}, {e + 6, 2}, {e + 8, 2}});
        }
        if (f.type == 0) {
            // The TQ5 seed is remembered so Serving can later check that downloading it still
            // gives the same bytes.
            servedName_ = seedName;
            servedBytes_ = k.seed;
        }
        kinds_.push_back(k);
    }

    // Printer databases in the short and the long form.
    WriteBytes(Mac("SEEDDB.DBS"), PcDatabase());
    for (char machine : {'1', 'C'}) {
        Kind k{machine == 'C' ? "printer database, long form" : "printer database, short form", 1, "UD", machine,
               "0:FZD", Mac("FZD.DBS"), FORM_DATABASE};
        PrinterSim p;
        char m[4] = {machine, '0', '1', '\0'};
        std::string why;
        if (!p.Connect("127.0.0.10", port_) || !p.DownloadV1("DD", m, "0:SEEDDB", &k.seed, &why)) {
            *error = k.name + ": download: " + why;
            return false;
        }
        p.Close();
        WaitSlotFree(20000);
        // Every 2-byte word in the first 64 bytes of the downloaded database, 32 fields, may be
        // mutated.
        for (size_t at = 0; at < 64 && at + 2 <= k.seed.size(); at += 2) k.fields.push_back({at, 2});
        kinds_.push_back(k);
    }

    // Pictures: the printers' 1-bit image, and a BMP kept as it comes.
    WriteBytes(Mac("SEEDP.BMP"), Bitmap());
    {
        Kind k{"printer picture", 1, "UP", '1', "0:FZP", Mac("FZP.BMP"), FORM_BITMAP};
        PrinterSim p;
        std::string why;
        if (!p.Connect("127.0.0.10", port_) || !p.DownloadV1("DP", "101", "0:SEEDP", &k.seed, &why)) {
            *error = k.name + ": download: " + why;
            return false;
        }
        p.Close();
        WaitSlotFree(20000);
        k.fields = {{0, 2}, {2, 2}, {4, 2}, {6, 2}};
        kinds_.push_back(k);
    }
    kinds_.push_back({"BMP of a type-2 printer", 1, "UP", '2', "0:FZB", Mac("FZB.BMP"), FORM_COPY, Bitmap(),
                      {{2, 4}, {10, 4}, {18, 4}, {22, 4}, {28, 2}, {46, 4}}});

    // Printer histories in both forms, each merged into a history of the
    // common folder whose database lists its key.
    for (bool longForm : {false, true}) {
        std::string key = longForm ? "FZHL" : "FZH";
        Kind k{longForm ? "printer history, long form" : "printer history, short form", 1, "UH", longForm ? 'C' : '1',
               "0:" + key, Mac(key + ".HST"), FORM_DATABASE, PrinterHistory(longForm)};
        // The long form starts with a 4-byte marker, so its header and its field records, from 32
        // on, sit 4 bytes later.
        size_t base = longForm ? 4 : 0;
        k.fields = {{base, 2}, {base + 2, 2}, {base + 4, 2}};
        for (size_t at = base + 32; at + 2 <= k.seed.size() && at < base + 32 + 6 * 28; at += 2) k.fields.push_back({at, 2});
        k.mergedInto = Common(key + "M.HST");
        kinds_.push_back(k);
        DbsBytes linked;
        // The common folder's database lists the upload's key in its FORMAT column, so that the
        // uploaded history merges into the history of that name.
        linked.Add("NO", 2).Add("FORMAT", 12, 7).Row("01" + key);
        WriteBytes(Common(key + "M.DBS"), linked.Bytes());
    }

    // Version 2: a designer format, a labeller history, any other file.
    std::vector<Field> fmtFields = {{2, 2}, {4, 4}, {32, 4}};
    // The first four item entries of the V2 designer format: value length, body size and 4-byte
    // offset.
    for (size_t i = 0; i < 4; i++)
        fmtFields.insert(fmtFields.end(), {{1024 + 16 * i + 4, 2}, {1024 + 16 * i + 6, 2}, {1024 + 16 * i + 8, 4}});
    kinds_.push_back({"designer format (V2)", 2, "U2", '0', "FZ2.FMT", Mac("FZ2.FMT"), FORM_FORMAT,
                      DesignerFormat('4', 0), fmtFields});
    std::vector<Field> dbsFields = {{4, 4}, {72, 4}, {76, 4}, {92, 2}};
    // The three field entries of the record file: length and offset of each.
    for (size_t i = 0; i < 3; i++) dbsFields.insert(dbsFields.end(), {{2272 + 656 * i + 4, 4}, {2272 + 656 * i + 8, 4}});
    kinds_.push_back({"labeller history (V2)", 2, "U2", '0', "FZ2.hdt", Mac("FZ2.hdt"), FORM_DATABASE,
                      LabellerHistory(), dbsFields});
    kinds_.push_back({"other file (V2)", 2, "U2", '0', "FZ2.DAT", Mac("FZ2.DAT"), FORM_COPY, PcDatabase(), dbsFields});
    kinds_.push_back({"binary file", 1, "UB", '1', "0:FZB", Mac("FZB.tqb"), FORM_COPY, PcDatabase(), dbsFields});

    // Each valid file goes up unchanged first and must be taken.
    for (Kind &k : kinds_) {
        std::string word, why;
        // A seed that is not taken unchanged would make every mutated result meaningless, so
        // preparation stops there.
        if (!Upload(k, k.seed, true, &word, &why) || word != "OK") {
            *error = k.name + ": the valid file is not taken (" + (word.empty() ? why : word) + ")";
            return false;
        }
        if (!k.mergedInto.empty()) {
            // The first stored history becomes the history it merges into.
            if (!CopyFileA(k.stored.c_str(), k.mergedInto.c_str(), FALSE)) {
                *error = k.name + ": no history to merge into";
                return false;
            }
        }
    }
    return true;
}

bool UploadFuzz::Serving(std::string *error)
{
    PrinterSim p;
    std::string got, pp, why;
    if (!p.Connect("127.0.0.10", port_) || !p.DownloadV1("DF", "101", "0:" + servedName_, &got, &why, &pp)) {
        *error = "download: " + why;
        return false;
    }
    p.Close();
    if (!WaitSlotFree(20000)) {
        *error = "the download's session did not end";
        return false;
    }
    // Comparing with the bytes from preparation shows that after all the uploads the server still
    // answers and still converts the same designer file the same way.
    if (got != servedBytes_) {
        *error = "the download differs from the first one";
        return false;
    }
    return true;
}

void UploadFuzz::OneUpload(const Kind &k, const std::string &content, const std::string &mutation,
                           UploadFuzzReport *report)
{
    auto finding = [&](const std::string &what) {
        report->findings.push_back(k.name + ", " + mutation + ": " + what);
    };
    // Snapshots taken before the upload: a refused upload must leave the stored file, the merged
    // history and the temporary folder as they were.
    const std::string before = BytesOrNone(k.stored);
    const std::string mergedBefore = k.mergedInto.empty() ? "" : BytesOrNone(k.mergedInto);
    const std::string tempDir = GetTempPathFnPUB();
    const std::set<std::string> tempBefore = FilesIn(tempDir);

    std::string word, why;
    bool answered = Upload(k, content, true, &word, &why);
    report->uploads++;
    auto &counts = report->perKind[k.name];
    counts.first++;
    if (!answered) {
        finding("not answered: " + why);
        return;
    }
    const std::string now = BytesOrNone(k.stored);
    if (word == "OK") {
        report->answeredOk++;
        counts.second++;
        // Accepted structured files must pass their layout check; a FORM_COPY file must be stored
        // exactly as sent.
        std::string fault = k.form == FORM_FORMAT     ? FormatFault(now)
                            : k.form == FORM_DATABASE ? DatabaseFault(now)
                            : k.form == FORM_BITMAP   ? BitmapFault(now)
                            : now == content          ? ""
                                                      : "not stored as sent";
        if (!fault.empty()) finding("taken, but the stored file is broken: " + fault);
        if (!k.mergedInto.empty()) {
            std::string merged = DatabaseFault(BytesOrNone(k.mergedInto));
            if (!merged.empty()) finding("the history merged into is broken: " + merged);
        }
    } else {
        report->answeredEx++;
        // Any answer word other than OK counts as a refusal, but only EX is expected.
        if (word != "EX") finding("answered " + word);
        if (now != before) finding("refused, but the stored file changed");
        if (!k.mergedInto.empty() && BytesOrNone(k.mergedInto) != mergedBefore)
            finding("refused, but the merge happened");
    }
    if (FilesIn(tempDir) != tempBefore) finding("a temporary file stayed behind");
    for (const std::string &folder : {store_ + "COMMON\\", store_ + "MAC01\\"})
        for (const std::string &left : FilesIn(folder, "*.tmp")) {
            finding("a staging file stayed behind: " + left);
            // Leftover staging files are deleted once found, so one leftover is not reported again
            // after every later upload.
            DeleteFileA((folder + left).c_str());
        }
}

void UploadFuzz::Run(unsigned seed, long perKind, UploadFuzzReport *report)
{
    // A fixed seed gives the same sequence of mutations, so a finding can be repeated.
    FuzzRandom r(seed);
    for (long round = 0; round < perKind; round++) {
        for (const Kind &k : kinds_) {
            // Each mutation starts from a fresh copy of the seed, so mutations do not build up
            // across rounds.
            std::string b = k.seed, mutation;
            MutateForFuzz(b, k.fields, r, &mutation);
            OneUpload(k, b, mutation, report);
        }
    }
    std::string why;
    if (!Serving(&why)) report->findings.push_back("the server no longer serves: " + why);
}
