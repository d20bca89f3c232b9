// File exchange with the labeller machines against a real FTP server
// (pyftpdlib on 127.0.0.1:21, started for this suite by engine_ftp_start
// with an account and folder of its own, named in its account.ini). The
// exports are called through the engine library; the server's folder is
// read and written directly through Wine's drive Z.
#include "host.h"
#include <string.h>
#include <algorithm>
#include <functional>
#include <set>
#include "boxwatch.h"
#include "engine.h"
#include "ftp.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// Message boxes are matched on how their text ends, through Shows.
const char kConnectFailed[] = "FTPの接続に失敗しました。";
const char kDownloadFailed[] = "FTPへのデータ取得に失敗しました。";
const char kUploadFailed[] = "FTPへのデータ送信に失敗しました。";

// The account file's path is relative to the program folder.
const char kAccount[] = "..\\engine_ftp\\account.ini";

// Every byte value, then line ends and end-of-file marks a text-mode
// transfer would change.
std::string ProgramBytes(int seed)
{
    std::string b;
    // 7 is odd, so each run of 256 consecutive i gives every byte value once; three runs make 768
    // bytes. The seed shifts the pattern, so different files differ.
    for (int i = 0; i < 256 * 3; i++)
        b += (char)((i * 7 + seed) & 0xFF);
    return b + "\r\n\x1A\n\r\x1A\x1A\r\n";
}

std::vector<std::string> Entries(const std::string &list)
{
    std::vector<std::string> names;
    size_t at = 0;
    for (size_t end; (end = list.find(';', at)) != std::string::npos; at = end + 1)
        names.push_back(list.substr(at, end - at));
    EXPECT_EQ(at, list.size()) << "the list ends with ';': " << list;
    return names;
}

// The names of a local folder's files.
std::set<std::string> FolderFiles(const std::string &folder)
{
    // FolderFiles reads only the top level and skips folders. A folder that is not there gives an
    // empty set.
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.insert(fd.cFileName);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    return names;
}

bool Shows(const SeenBox &box, const char *text)
{
    size_t n = strlen(text);
    return box.text.size() >= n && box.text.compare(box.text.size() - n, n, text) == 0;
}

class Ftp : public testing::Test {
public:
    void SetUp() override
    {
        char root[MAX_PATH];
        // The empty default means a missing account file leaves user and root empty, and SetUp
        // then stops the test.
        GetPrivateProfileStringA("server", "user", "", user, sizeof user, Account().c_str());
        GetPrivateProfileStringA("server", "password", "", password, sizeof password, Account().c_str());
        GetPrivateProfileStringA("server", "root", "", root, sizeof root, Account().c_str());
        ASSERT_TRUE(user[0] && root[0]) << "no FTP server: engine_ftp_start runs it before this suite";
        // The server's root is read through drive Z with slashes turned into backslashes; for
        // example, "/srv/x" becomes "Z:\srv\x".
        serverRoot = std::string("Z:") + root;
        std::replace(serverRoot.begin(), serverRoot.end(), '/', '\\');
        ASSERT_TRUE(FolderExists(serverRoot)) << serverRoot;

        ASSERT_TRUE(dll.Loaded());
        list = dll.Get<int(WINAPI *)(char *)>("VB_GetFTPFileNames");
        download = dll.Get<int(WINAPI *)(int)>("VB_DownLoadFTPFile");
        upload = dll.Get<BOOL(WINAPI *)(const char *)>("VB_UpLoadFTPFile");
        ASSERT_TRUE(list && download && upload);

        // The settings go into the engine's own ini file, under FTP_SECTION. TIMEOUT 5 is the
        // bound that ConnectionFailuresShowTheirMessage measures against.
        ini = ZOLGetIniFileName();
        Setting("TIMEOUT", "5");
        Setting("USER", user);
        Setting("PASSWORD", password);
        // The server address is given as four keys, one for each part of 127.0.0.1.
        Setting("IP1", "127");
        Setting("IP2", "0");
        Setting("IP3", "0");
        Setting("IP4", "1");
        Setting("PATH", "programs");
        CreateDirectoryA("C:\\LM-510", nullptr);
        CreateDirectoryA(FTP_PROGRAM_FOLDER, nullptr);
        // This snapshot lets TearDown delete only the files a test added.
        localBefore = FolderFiles(FTP_PROGRAM_FOLDER);
        CreateDirectoryA(Server("programs").c_str(), nullptr);
    }
    void TearDown() override
    {
        // A null key removes the whole section, and a null value removes just that key.
        WritePrivateProfileStringA(FTP_SECTION, nullptr, nullptr, ini);
        WritePrivateProfileStringA("Lm-510 Setting", "MachineNo", nullptr, ini);
        for (auto &name : FolderFiles(FTP_PROGRAM_FOLDER))
            if (!localBefore.count(name))
                DeleteFileA((std::string(FTP_PROGRAM_FOLDER "\\") + name).c_str());
    }
    static std::string Account() { return ProgramFolder() + kAccount; }
    void Setting(const char *key, const char *value) { WritePrivateProfileStringA(FTP_SECTION, key, value, ini); }
    std::string Server(const std::string &relative) const { return serverRoot + "\\" + relative; }
    std::string Local(const std::string &name) const { return std::string(FTP_PROGRAM_FOLDER "\\") + name; }
    // The list the export gives, its result checked against the copy.
    std::string List()
    {
        // The buffer is 64 bytes longer than the list may be and is filled with 0x5A. The count
        // must equal the text plus its NUL, fit within FTP_LIST_SIZE, and leave every later byte
        // untouched.
        std::string buffer(FTP_LIST_SIZE + 64, '\x5A');
        int n = list(&buffer[0]);
        std::string text = buffer.c_str();
        EXPECT_EQ(n, (int)text.size() + 1);
        EXPECT_LE(n, FTP_LIST_SIZE);
        EXPECT_EQ(buffer.find_first_not_of('\x5A', text.size() + 1), std::string::npos)
            << "written past the list";
        return text;
    }
    // Serves the files of a remote folder as the only ones there.
    void ServeOnly(const std::string &folder, const std::vector<std::pair<std::string, std::string>> &files)
    {
        // The folder is removed and made again, so the server holds exactly these files.
        RemoveTree(Server(folder));
        ASSERT_TRUE(CreateDirectoryA(Server(folder).c_str(), nullptr)) << Server(folder);
        for (auto &f : files)
            ASSERT_TRUE(WriteBytes(Server(folder) + "\\" + f.first, f.second));
    }

    EngineDll dll;
    int(WINAPI *list)(char *) = nullptr;
    int(WINAPI *download)(int) = nullptr;
    BOOL(WINAPI *upload)(const char *) = nullptr;
    const char *ini = nullptr;
    char user[64] = "", password[64] = "";
    std::string serverRoot;
    std::set<std::string> localBefore;
};

TEST_F(Ftp, ListsTheProgramFilesOfTheMachineType)
{
    const std::vector<std::string> all = {"A1LMCN.exe", "B2LM56.exe", "C3VMCN.exe", "D4LR51.exe",
                                          "E5LR56.exe", "notes.txt",  "x.exe"};
    std::vector<std::pair<std::string, std::string>> files;
    for (auto &name : all)
        files.push_back({name, "MZ" + name});
    ServeOnly("programs", files);
    ASSERT_TRUE(CreateDirectoryA(Server("programs\\folder").c_str(), nullptr));

    struct {
        const char *machineType;   // nullptr: no key
        std::set<std::string> want;
    } cases[] = {
        {"0", {"A1LMCN.exe"}},
        {"1", {"B2LM56.exe"}},
        {"2", {"C3VMCN.exe"}},
        {"3", {"D4LR51.exe"}},
        {"4", {"E5LR56.exe"}},
        {nullptr, {"D4LR51.exe"}},
        {"31", {"D4LR51.exe"}},   // one character is read
        {"5", {"A1LMCN.exe", "B2LM56.exe", "C3VMCN.exe", "D4LR51.exe", "E5LR56.exe", "notes.txt", "x.exe", "folder"}},
        {"", {"A1LMCN.exe", "B2LM56.exe", "C3VMCN.exe", "D4LR51.exe", "E5LR56.exe", "notes.txt", "x.exe", "folder"}},
    };
    BoxWatch watch;
    for (auto &c : cases) {
        // A null value removes the key.
        Setting("MachineType", c.machineType);
        std::string first = List();
        auto names = Entries(first);
        // Listed names end in a four-character type before ".exe": 0 selects LMCN, 1 LM56, 2 VMCN,
        // 3 LR51 and 4 LR56. A missing key acts as 3, and "31" as 3. "5" and "" list everything,
        // non-programs and the subfolder included.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.want)
            << (c.machineType ? c.machineType : "(none)") << ": " << first;
        EXPECT_EQ(names.size(), c.want.size()) << first;
        // A second listing must give the same text.
        EXPECT_EQ(List(), first) << "listed again";
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);

    // A missing remote folder lists nothing and says nothing.
    Setting("PATH", "no-such-folder");
    EXPECT_EQ(List(), "");
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST_F(Ftp, AnOverlongListKeepsWholeNames)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::set<std::string> served;
    for (int i = 0; i < 200; i++) {
        char name[32];
        // Two hundred names of 15 bytes each make 3000 bytes with separators.
        wsprintfA(name, "P%03dxxLR51.exe", i);   // 14 characters, 15 with ';'
        files.push_back({name, name});
        served.insert(name);
    }
    ServeOnly("many", files);
    Setting("PATH", "many");
    std::string text = List();
    auto names = Entries(text);
    // Only whole names are kept, as many as fit; the -1 keeps a byte for the NUL.
    EXPECT_EQ(names.size(), (size_t)(FTP_LIST_SIZE - 1) / 15) << text.size();
    for (auto &n : names)
        EXPECT_TRUE(served.count(n)) << "not a whole name: " << n;
    RemoveTree(Server("many"));
}

TEST_F(Ftp, DownloadsAreTheServersBytes)
{
    // These hold binary bytes, CR/LF and 0x1A mixes, an empty file, and more than 70000
    // end-of-file marks between two programs. Any text-mode change would alter their sizes or
    // bytes.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"K1LR51.exe", ProgramBytes(1)},
        {"K2LR51.exe", "line one\r\nline two\n\x1A\r\nafter the mark\r\n"},
        {"K3LR51.exe", ""},
        {"K4LR51.exe", ProgramBytes(5) + std::string(70000, '\x1A') + ProgramBytes(9)},
    };
    ServeOnly("programs", files);
    // An older program of the same name is replaced.
    ASSERT_TRUE(WriteBytes(Local("K1LR51.exe"), std::string(100000, 'o')));
    // The archive attribute is cleared here, so the check after the download can only pass on a
    // newly written file.
    SetFileAttributesA(Local("K1LR51.exe").c_str(), FILE_ATTRIBUTE_NORMAL);

    BoxWatch watch;
    // download takes an index into the last listing, so the list is read first.
    auto names = Entries(List());
    ASSERT_EQ(names.size(), files.size());
    for (int i = 0; i < (int)names.size(); i++) {
        EXPECT_EQ(download(i), 1) << names[i];
        std::string got, want;
        ASSERT_TRUE(ReadBytes(Local(names[i]), &got)) << names[i];
        ASSERT_TRUE(ReadBytes(Server("programs\\" + names[i]), &want));
        EXPECT_EQ(got.size(), want.size()) << names[i];
        EXPECT_TRUE(got == want) << names[i];
        EXPECT_TRUE(GetFileAttributesA(Local(names[i]).c_str()) & FILE_ATTRIBUTE_ARCHIVE) << names[i];
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    // Only the programs arrived: no temporary file stays behind.
    std::set<std::string> now = FolderFiles(FTP_PROGRAM_FOLDER), want = localBefore;
    for (auto &f : files)
        want.insert(f.first);
    EXPECT_EQ(now, want);
}

TEST_F(Ftp, HostileNamesAreRefused)
{
    // The server's folder "hostile" holds names with separators, a drive
    // and parent folders beside one plain name.
    Setting("PATH", "hostile");
    // This machine type leaves the listing of this folder at five entries; only "ok.exe" among
    // them is plain.
    Setting("MachineType", "9");
    BoxWatch watch;
    auto names = Entries(List());
    ASSERT_EQ(names.size(), 5u) << Describe(watch);
    std::set<std::string> before = FolderFiles(FTP_PROGRAM_FOLDER);
    for (int i = 0; i < (int)names.size(); i++) {
        bool plain = names[i] == "ok.exe";
        watch.seen.clear();
        // Each name other than "ok.exe" returns 0 and shows exactly one box ending with the
        // download-failure message.
        EXPECT_EQ(download(i), plain ? 1 : 0) << names[i];
        if (plain)
            continue;
        ASSERT_EQ(watch.seen.size(), 1u) << names[i] << Describe(watch);
        EXPECT_TRUE(Shows(watch.seen[0], kDownloadFailed)) << watch.seen[0].text;
    }
    before.insert("ok.exe");
    EXPECT_EQ(FolderFiles(FTP_PROGRAM_FOLDER), before);
    // Nothing may land above the program folder, below it, or at the drive's root.
    EXPECT_FALSE(FileExists("C:\\LM-510\\up.exe"));
    EXPECT_FALSE(FileExists("C:\\LM-510\\BIN\\sub\\x.exe"));
    EXPECT_FALSE(FileExists("C:\\x.exe"));

    // Indexes outside the list, and names no listing gives, refused before
    // anything is fetched.
    for (int index : {-1, (int)names.size(), 1000}) {
        watch.seen.clear();
        // Index -1, the list's size and 1000 all lie outside the listing.
        EXPECT_EQ(download(index), 0) << index;
        ASSERT_EQ(watch.seen.size(), 1u) << index;
        EXPECT_TRUE(Shows(watch.seen[0], kDownloadFailed));
    }
    for (const char *name : {"../ok.exe", "sub/ok.exe", "..\\ok.exe", "C:ok.exe", "", "..", "a..b"}) {
        watch.seen.clear();
        // FtpDownloadFileFnI takes a name directly. Parent references, separators, a drive, an
        // empty name and ".." are refused. So is "a..b", although it holds no separator.
        EXPECT_EQ(FtpDownloadFileFnI(name), 0) << name;
        ASSERT_EQ(watch.seen.size(), 1u) << name;
        EXPECT_TRUE(Shows(watch.seen[0], kDownloadFailed));
    }
    EXPECT_EQ(FolderFiles(FTP_PROGRAM_FOLDER), before);
    EXPECT_FALSE(FileExists("C:\\LM-510\\ok.exe"));
}

TEST_F(Ftp, NamesWindowsCannotStoreAreRefused)
{
    // The server's folder "unstorable" holds each of these names; a fetch
    // would succeed, so only the refusal keeps it from reaching the folder
    // under another name or a device.
    Setting("PATH", "unstorable");
    struct {
        const char *name;
        int result;
    } cases[] = {
        {"CON", 0},        {"nul.exe", 0},   {"Com1.exe", 0},  {"lpt9", 0},    {"aux.tar.gz", 0},
        {"prn .exe", 0},   {"dot.exe.", 0},  {"blank.exe ", 0}, {"a*b.exe", 0}, {"a?b.exe", 0},
        {"a<b.exe", 0},    {"a>b.exe", 0},   {"a|b.exe", 0},   {"a\"b.exe", 0}, {"console.exe", 1},
        {"com10.exe", 1},
    };
    std::set<std::string> want = FolderFiles(FTP_PROGRAM_FOLDER);
    for (auto &c : cases) {
        BoxWatch watch;
        EXPECT_EQ(FtpDownloadFileFnI(c.name), c.result) << c.name;
        // An accepted name shows no box and must appear in the folder.
        if (c.result) {
            want.insert(c.name);
            EXPECT_TRUE(watch.seen.empty()) << c.name << Describe(watch);
            continue;
        }
        ASSERT_EQ(watch.seen.size(), 1u) << c.name << Describe(watch);
        EXPECT_TRUE(Shows(watch.seen[0], kDownloadFailed)) << c.name;
    }
    EXPECT_EQ(FolderFiles(FTP_PROGRAM_FOLDER), want);

    // Double-byte names whose second bytes are '\' or '|' are whole
    // characters, not separators.
    struct {
        const char *name;
        bool storable;
    } names[] = {
        {"\x95\x5c.exe", true},   // 表.exe
        {"\x83\x7c.exe", true},   // ポ.exe
        {"\x95\x5c", true},
        {"a\x95", false},         // a lead byte without its second byte
        {"nul\x95\x5c", true},
        {"x\x01.exe", false},
        {"a.b", true},
        {"a:b", false},
        {"a\\b", false},
    };
    for (auto &n : names)
        EXPECT_EQ(FtpStorableNameFnB(n.name), n.storable) << n.name;
}

TEST_F(Ftp, AFailedTransferKeepsTheOldProgram)
{
    ServeOnly("programs", {{"G7LR51.exe", ProgramBytes(3)}});
    ASSERT_TRUE(WriteBytes(Local("G7LR51.exe"), "the old program"));
    BoxWatch watch;
    ASSERT_EQ(List(), "G7LR51.exe;");
    // Gone from the server between the listing and the download.
    ASSERT_TRUE(DeleteFileA(Server("programs\\G7LR51.exe").c_str()));
    EXPECT_EQ(download(0), 0);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_TRUE(Shows(watch.seen[0], kDownloadFailed)) << watch.seen[0].text;
    std::string kept;
    ASSERT_TRUE(ReadBytes(Local("G7LR51.exe"), &kept));
    // The local program keeps its old content after the failure.
    EXPECT_EQ(kept, "the old program");
    std::set<std::string> want = localBefore;
    want.insert("G7LR51.exe");
    EXPECT_EQ(FolderFiles(FTP_PROGRAM_FOLDER), want) << "a temporary file stayed";
}

TEST_F(Ftp, UploadsMakeTheMachineFolder)
{
    // The folder the outside check compares with the server's by SHA-256.
    std::string folder = ProgramFolder() + "ftp_upload";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(folder + "\\prog1LR51.exe", ProgramBytes(11)));
    ASSERT_TRUE(WriteBytes(folder + "\\notes.txt", "a\r\nb\x1A\r\n"));
    ASSERT_TRUE(WriteBytes(folder + "\\empty.bin", ""));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(folder + "\\sub\\inner.txt", "inner"));

    RemoveTree(Server("upload"));
    Setting("PATH", "upload");
    // Machine number 7 names the remote folder "7" under the upload path.
    WritePrivateProfileStringA("Lm-510 Setting", "MachineNo", "7", ini);
    BoxWatch watch;
    EXPECT_EQ(upload(folder.c_str()), TRUE);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    std::string remote = Server("upload\\7");
    EXPECT_EQ(FolderFiles(remote), FolderFiles(folder));
    // Only the folder's own files are sent; the subfolder "sub" is not.
    EXPECT_FALSE(FolderExists(remote + "\\sub"));
    for (auto &name : FolderFiles(folder)) {
        std::string got, want;
        ReadBytes(remote + "\\" + name, &got);
        ReadBytes(folder + "\\" + name, &want);
        EXPECT_TRUE(got == want) << name;
    }

    // Without a machine number the folder is "1" (beside "7" in the folder
    // now there); a file that cannot be
    // read fails with its message and the others still go.
    ScratchDir other("ftpup");
    ASSERT_TRUE(WriteBytes(other.file("a.exe"), "a"));
    ASSERT_TRUE(WriteBytes(other.file("b.exe"), "b"));
    ASSERT_TRUE(WriteBytes(other.file("c.exe"), "c"));
    // With a share mode of 0, no one else can open b.exe while this handle is held.
    HANDLE locked = CreateFileA(other.file("b.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    WritePrivateProfileStringA("Lm-510 Setting", "MachineNo", nullptr, ini);
    // The upload still returns TRUE. The one unreadable file gets its own box, and a.exe and c.exe
    // still arrive.
    EXPECT_EQ(upload(other.path().c_str()), TRUE);
    CloseHandle(locked);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_TRUE(Shows(watch.seen[0], kUploadFailed)) << watch.seen[0].text;
    EXPECT_EQ(FolderFiles(Server("upload\\1")), (std::set<std::string>{"a.exe", "c.exe"}));

    // A folder that is not there sends nothing and says nothing.
    watch.seen.clear();
    // A missing folder returns FALSE and shows nothing.
    EXPECT_EQ(upload((folder + "\\missing").c_str()), FALSE);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST_F(Ftp, ConnectionFailuresShowTheirMessage)
{
    ServeOnly("programs", {{"H8LR51.exe", "MZ"}});
    ScratchDir folder("ftpdown");
    ASSERT_TRUE(WriteBytes(folder.file("a.exe"), "a"));
    struct {
        const char *what, *key, *value;
    } cases[] = {
        {"a wrong password", "PASSWORD", "not-the-password"},
        {"no server at the address", "IP4", "2"},
        {"a wrong user", "USER", "nobody"},
    };
    for (auto &c : cases) {
        // Every case first puts the working settings back and checks that the listing works. It
        // then breaks a single key.
        Setting("USER", user);
        Setting("PASSWORD", password);
        Setting("IP4", "1");
        ASSERT_EQ(List(), "H8LR51.exe;") << c.what;
        Setting(c.key, c.value);
        BoxWatch watch;
        struct {
            const char *op;
            std::function<int()> run;
            int want;
        } ops[] = {
            {"download", [&] { return download(0); }, 0},
            {"upload", [&] { return (int)upload(folder.path().c_str()); }, 0},
            {"list", [&] { return (int)List().size(); }, 0},
        };
        for (auto &op : ops) {
            watch.seen.clear();
            DWORD start = GetTickCount();
            // Each operation fails with 0, and the list comes back empty.
            EXPECT_EQ(op.run(), op.want) << c.what << ", " << op.op;
            DWORD took = GetTickCount() - start;
            // The 5000 ms is the TIMEOUT set in SetUp; the 3000 ms more is room for everything
            // around it.
            EXPECT_LT(took, 5000u + 3000u) << c.what << ", " << op.op;
            ASSERT_EQ(watch.seen.size(), 1u) << c.what << ", " << op.op << Describe(watch);
            EXPECT_TRUE(Shows(watch.seen[0], kConnectFailed)) << watch.seen[0].text;
            // The box must not show the account's password.
            EXPECT_EQ(watch.seen[0].text.find(password), std::string::npos);
        }
    }
}

}  // namespace
