/*
 * Tests the path, temp-file, open, text-line, copy and folder helpers against real files in
 * scratch folders. Each test makes its inputs with WriteBytes or CreateFileA, calls the helper,
 * and checks the outcome with ReadBytes, FileExists and FolderExists. BoxWatch records the message
 * boxes the helpers show, so failure paths are checked by box count, text and caption. Some
 * expectations are chosen by IS_ZSLIB, and a few tests exist in only one build. ReadAllLines turns
 * a byte string into a bracketed trace of ReadStringFnUL results for the line-reading table.
 */
#include "build.h"
#include <cstring>

// The extension is taken after the last dot anywhere in the path, even inside the folder part,
// which is why "C:\\dir.d\\name" gives "d\\name". The pure name ends at the last dot, so "a.b.c"
// gives "a.b" and "c". Without a separator past index 0, pure name and folder are empty.
TEST(Paths, SplittingTable)
{
    struct {
        const char *path, *pure, *folder, *ext;
        bool hasName;
    } cases[] = {
        {"C:\\x\\f.txt", "f", "C:\\x\\", "txt", true},
        {"C:\\x\\a.b.c", "a.b", "C:\\x\\", "c", true},
        {"C:\\x\\noext", "noext", "C:\\x\\", "", true},
        {"\\file", "", "", "", false},          // a separator at index 0 counts as none
        {"file", "", "", "", false},
        {"file.txt", "", "", "txt", false},
        {"C:\\dir.d\\name", "name", "C:\\dir.d\\", "d\\name", true},
        {".hidden", "", "", "", false},
        // Names of double-byte characters whose second byte has the code of
        // a backslash (表, ソ, 十) split at the backslash of their own.
        {"C:\\帳票\\表.txt", "表", "C:\\帳票\\", "txt", true},
        {"C:\\表\\ソ", "ソ", "C:\\表\\", "", true},
        {"C:\\x\\十表.a.b", "十表.a", "C:\\x\\", "b", true},
        {"表.txt", "", "", "txt", false},
        {"C:\\テ\\ア.txt", "ア", "C:\\テ\\", "txt", true},  // second bytes that are ASCII letters
    };
    for (auto &c : cases) {
        char out[MAX_PATH];
        GetPureFileNameFnV(c.path, out);
        EXPECT_STREQ(out, c.pure) << c.path;
        GetPathFromFileNameFnV(c.path, out);
        EXPECT_STREQ(out, c.folder) << c.path;
        GetFileExtFnV(c.path, out);
        EXPECT_STREQ(out, c.ext) << c.path;
        // Points into c.path at the separator before the name, or is null when there is none.
        char *name = GetFileNameOfTempFileFnPCH(c.path);
        EXPECT_EQ(name != nullptr, c.hasName) << c.path;
        if (name) {
            EXPECT_EQ(*name, '\\');
        }
    }
}

// Without ZSLIB the new extension always replaces the old one. In the ZSLIB build ".txt" is
// replaced but ".html" is kept and the new one appended, and a dot given with ext is kept, giving
// "a..fmt".
TEST(Paths, ChangeExtendDiffersByBuild)
{
    struct {
        const char *src, *ext, *tq, *zs;
    } cases[] = {
        {"C:\\x\\a.html", "fmt", "C:\\x\\a.fmt", "C:\\x\\a.html.fmt"},
        {"C:\\x\\a.txt", ".fmt", "C:\\x\\a.fmt", "C:\\x\\a..fmt"},
        {"C:\\x\\a.txt", "fmt", "C:\\x\\a.fmt", "C:\\x\\a.fmt"},
        {"C:\\x\\a", "dbs", "C:\\x\\a.dbs", "C:\\x\\a.dbs"},
    };
    for (auto &c : cases) {
        char out[MAX_PATH];
        // The return value is the output buffer itself.
        EXPECT_EQ(ChangeExtendFnPUB(out, c.src, c.ext), out);
        EXPECT_STREQ(out, IS_ZSLIB ? c.zs : c.tq) << c.src << " + " << c.ext;
    }
}

TEST(Paths, CharactersValidInFileNames)
{
    // Byte 0 is left out because strchr finds the string's own terminator for it, which would mark
    // it bad.
    for (int c = 1; c < 256; c++) {
        bool bad = strchr("\"*/:<>?\\|", c) != nullptr;
        // Only the nine listed characters are refused; every other byte, control codes and bytes
        // from 128 up included, counts as valid.
        EXPECT_EQ(IsCharValidInFileNameFnBL(c), bad ? 0 : 1) << "byte " << c;
    }
}

TEST(TempFiles, NamesLiveInTheSharedFolder)
{
    const char *folder = GetTempPathFnPUB();
    ASSERT_TRUE(FolderExists(folder)) << folder;
    std::string f = folder;
    EXPECT_NE(f.back(), '\\');
    EXPECT_EQ(f.substr(f.size() - 8), "\\TQSTemp");

    char name[MAX_PATH];
    // The name is built as the folder, "\\ZOL", something, ".tmp", and the file already exists
    // when the call returns, so the test deletes it.
    ASSERT_EQ(GetTempFileNameFnPUB(name), name);
    std::string n = name;
    EXPECT_EQ(n.substr(0, f.size() + 4), f + "\\ZOL");
    EXPECT_EQ(n.substr(n.size() - 4), ".tmp");
    EXPECT_TRUE(FileExists(n));
    DeleteFileA(name);

    char created[MAX_PATH];
    // Writes the new file's path into created and returns a handle open for writing; the name
    // differs from the one just deleted.
    HANDLE h = CreateTmpFileFnHL(created);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(std::string(created), n);
    DWORD put;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &put, nullptr));
    CloseHandle(h);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(created, &bytes));
    EXPECT_EQ(bytes, "abc");
    DeleteFileA(created);

    HFILE hf = CreateTmpFileFnHF(created);
    ASSERT_NE(hf, HFILE_ERROR);
    _lclose(hf);
    DeleteFileA(created);
}

TEST(Opening, FailuresShowTheSystemTextWithTheName)
{
    ScratchDir dir("open");
    std::string missing = dir.file("missing.dat");
    BoxWatch watch;
    // Both forms fail on the missing file and show one warning box each, whose text holds the full
    // path after a blank line.
    EXPECT_EQ(OpenFileFnHF(missing.c_str(), TQ_OPEN_READ), HFILE_ERROR);
    EXPECT_EQ(OpenFileFnHL(missing.c_str(), GENERIC_READ), INVALID_HANDLE_VALUE);
    ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
    for (auto &box : watch.seen) {
        EXPECT_NE(box.text.find("\n\n" + missing), std::string::npos) << box.text;
        EXPECT_EQ(box.caption, ResText(MSG_CAPTION_WARNING));
    }
    // An access the wrapper does not know is refused without trying.
    EXPECT_EQ(OpenFileFnHL(missing.c_str(), GENERIC_EXECUTE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenFile2FnHL(missing.c_str(), 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(watch.seen.size(), 2u);
}

TEST(Opening, ModesOfTheIntegerHandle)
{
    ScratchDir dir("modes");
    std::string path = dir.file("a.dat");
    ASSERT_TRUE(WriteBytes(path, "hello"));

    // Create mode truncates, the other write mode keeps the contents.
    HFILE hf = OpenFileFnHF(path.c_str(), 0x0002);
    ASSERT_NE(hf, HFILE_ERROR);
    _lclose(hf);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, &bytes));
    EXPECT_EQ(bytes, "hello");

    hf = OpenFileFnHF(path.c_str(), TQ_OPEN_CREATE);
    ASSERT_NE(hf, HFILE_ERROR);
    _lclose(hf);
    ASSERT_TRUE(ReadBytes(path, &bytes));
    EXPECT_EQ(bytes, "");

    // Read mode shares writing: another writer may keep the file open.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    // The writer holds write access with full sharing, so this open succeeding shows read mode
    // lets writers stay.
    hf = OpenFileFnHF(path.c_str(), TQ_OPEN_READ);
    EXPECT_NE(hf, HFILE_ERROR);
    _lclose(hf);
    CloseHandle(writer);
}

// Records each result as "[text]", adds "<len>" when the returned count differs from strlen of the
// buffer, and ends on "<err>" for a -1 return. At most 20 reads are made. The end is checked
// before each read, so the read made at the end is still recorded as the final "[]".
static std::string ReadAllLines(const std::string &bytes, int keep, DWORD size = 64)
{
    ScratchDir dir("lines");
    std::string path = dir.file("lines.txt");
    WriteBytes(path, bytes);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string result;
    char buf[256];
    // An empty line and the end both read as 0; the end is told by position.
    for (int i = 0; i < 20; i++) {
        bool atEnd = IsEndOfFileFnB(h);
        // size counts the terminator, so with 4 at most 3 characters come per call; a nonzero keep
        // leaves "\n" at the line end, with "\r\n" reduced to "\n".
        DWORD n = ReadStringFnUL(buf, size, h, keep);
        if (n == (DWORD)-1) { result += "<err>"; break; }
        result += "[" + std::string(buf) + "]";
        if (n != strlen(buf)) result += "<len>";
        if (atEnd) break;
    }
    CloseHandle(h);
    return result;
}

TEST(TextLines, ReadStringTable)
{
    struct {
        const char *bytes;
        size_t len;
        int keep;
        DWORD size;
        const char *want;
    } cases[] = {
        {"ab\ncd\r\nef", 9, 0, 64, "[ab][cd][ef][]"},
        {"ab\ncd\r\nef", 9, 1, 64, "[ab\n][cd\n][ef][]"},
        {"\x1a", 1, 0, 64, "[][]"},             // a file of only Ctrl-Z reads as empty
        {"ab\r\n\x1a", 5, 0, 64, "[ab][][]"},
        {"a\x1a" "b\n", 4, 0, 64, "[a\x1a" "b][]"},
        {"abcdefgh\n", 9, 0, 4, "[abc][def][gh][]"},   // longer lines come in pieces
        {"a\rb\n", 4, 0, 64, "[a\rb][]"},             // a lone CR is no line end
        {"", 0, 0, 64, "[]"},
        {"\n\n", 2, 0, 64, "[][][]"},
    };
    for (auto &c : cases)
        EXPECT_EQ(ReadAllLines(std::string(c.bytes, c.len), c.keep, c.size), c.want)
            << "input of " << c.len << " bytes, keep " << c.keep;
}

TEST(TextLines, BadArgumentsAndWriting)
{
    char buf[8];
    // A null buffer, a zero size and an invalid handle each give -1 without reading.
    EXPECT_EQ(ReadStringFnUL(nullptr, 8, GetStdHandle(STD_INPUT_HANDLE), 0), (DWORD)-1);
    EXPECT_EQ(ReadStringFnUL(buf, 0, GetStdHandle(STD_INPUT_HANDLE), 0), (DWORD)-1);
    EXPECT_EQ(ReadStringFnUL(buf, 8, INVALID_HANDLE_VALUE, 0), (DWORD)-1);
    EXPECT_EQ(WriteStringFnUL(nullptr, GetStdHandle(STD_OUTPUT_HANDLE), 0), (DWORD)-1);
    EXPECT_EQ(WriteStringFnUL("x", INVALID_HANDLE_VALUE, 0), (DWORD)-1);
    EXPECT_EQ(WriteCharFnB('x', INVALID_HANDLE_VALUE), 0);

    ScratchDir dir("write");
    std::string path = dir.file("w.txt");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(WriteStringFnUL("abc", h, 1), 3u);
    EXPECT_EQ(WriteStringFnUL("", h, 0), 0u);
    EXPECT_EQ(WriteCharFnB('z', h), 1);
    // After the writes the pointer sits at the end; once rewound, IsEndOfFileFnB gives 0 and the
    // pointer is still at 0, so the check does not move it.
    EXPECT_EQ(IsEndOfFileFnB(h), 1);
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    EXPECT_EQ(IsEndOfFileFnB(h), 0);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 0u);
    // Cuts "abc" plus "z" down to the first 2 bytes; it returns 1 on success and 0 for an invalid
    // handle.
    EXPECT_EQ(ChangeFileSizeFnB(h, 2), 1);
    EXPECT_EQ(ChangeFileSizeFnB(INVALID_HANDLE_VALUE, 2), 0);
    CloseHandle(h);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, &bytes));
    EXPECT_EQ(bytes, "ab");
}

TEST(Copying, WholeAndShortCopies)
{
    ScratchDir dir("copy");
    std::string src = dir.file("src.bin"), dst = dir.file("dst.bin");
    std::string data;
    // 49275 bytes whose values cycle through i*7 mod 256, so a block copied to the wrong place
    // would fail the compare.
    for (int i = 0; i < 0x6000 * 2 + 123; i++) data += (char)(i * 7);
    ASSERT_TRUE(WriteBytes(src, data));

    BoxWatch watch;
    for (int wide = 0; wide < 2; wide++) {
        HANDLE in = CreateFileA(src.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE out = CreateFileA(dst.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // wide 0 passes the HANDLEs cast to HFILE to the integer form, wide 1 uses the HANDLE
        // form; both must copy the whole file with no box shown.
        short r = wide ? CopyFileDataFn32SW(in, out, (INT32)data.size())
                       : CopyFileDataFnSW((HFILE)(INT_PTR)in, (HFILE)(INT_PTR)out, (INT32)data.size());
        EXPECT_EQ(r, SW_OK);
        // A length of 0 succeeds without reading or writing.
        EXPECT_EQ(CopyFileDataFn32SW(in, out, 0), SW_OK);  // nothing to copy
        CloseHandle(in);
        CloseHandle(out);
        std::string copied;
        ASSERT_TRUE(ReadBytes(dst, &copied));
        EXPECT_TRUE(copied == data) << "wide " << wide;
    }
    EXPECT_TRUE(watch.seen.empty());

    // Asking for more than the source holds is a read failure, not success.
    HANDLE in = CreateFileA(src.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA(dst.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // The source ends 10 bytes short of the asked length, which gives SW_ERROR and one read-error
    // box.
    EXPECT_EQ(CopyFileDataFnSW((HFILE)(INT_PTR)in, (HFILE)(INT_PTR)out, (INT32)data.size() + 10), SW_ERROR);
    CloseHandle(in);
    CloseHandle(out);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, ResText(MSG_FILE_READ_ERROR));

    // A target that cannot be written is a write failure.
    in = CreateFileA(src.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The target is opened read-only, so each form fails to write and shows its own box, taking
    // the count from 1 to 3.
    out = CreateFileA(dst.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(CopyFileDataFnSW((HFILE)(INT_PTR)in, (HFILE)(INT_PTR)out, 100), SW_ERROR);
    EXPECT_EQ(CopyFileDataFn32SW(in, out, 100), SW_ERROR);
    CloseHandle(in);
    CloseHandle(out);
    ASSERT_EQ(watch.seen.size(), 3u) << Describe(watch);
    EXPECT_EQ(watch.seen[1].text, ResText(MSG_FILE_WRITE_ERROR));
}

TEST(Folders, DeltreeDeletesFilesOnly)
{
    ScratchDir dir("tree");
    std::string top = dir.file("top");
    CreateDirectoryA(top.c_str(), nullptr);
    WriteBytes(top + "\\a.txt", "a");
    WriteBytes(top + "\\b", "b");
    CreateDirectoryA((top + "\\sub").c_str(), nullptr);
    WriteBytes(top + "\\sub\\c.txt", "c");

    // Files directly in top go, while the subfolder and the file inside it are left untouched.
    EXPECT_EQ(DeltreeFnB(top.c_str(), 1), 1);   // cannot remove the folder: still 1
    EXPECT_FALSE(FileExists(top + "\\a.txt"));
    EXPECT_FALSE(FileExists(top + "\\b"));
    EXPECT_TRUE(FileExists(top + "\\sub\\c.txt"));
    EXPECT_TRUE(FolderExists(top));

    RemoveTree(top + "\\sub");
    // With the subfolder gone the folder itself is removed, and a trailing backslash on the path
    // is accepted.
    EXPECT_EQ(DeltreeFnB((top + "\\").c_str(), 1), 1);
    EXPECT_FALSE(FolderExists(top));
    // An empty path gives 0.
    EXPECT_EQ(DeltreeFnB("", 1), 0);
}

TEST(Folders, ExistenceTests)
{
    ScratchDir dir("exist");
    std::string f = dir.file("x.dat");
    WriteBytes(f, "x");
    EXPECT_TRUE(IsFileExistFnBL(f.c_str()));
    // A wildcard pattern counts as existing when any file matches it.
    EXPECT_TRUE(IsFileExistFnBL(dir.file("*.dat").c_str()));
    EXPECT_FALSE(IsFileExistFnBL(dir.file("*.none").c_str()));
    WIN32_FIND_DATAA fd;
    EXPECT_TRUE(QvFindOneFile(f.c_str(), &fd));
    EXPECT_STREQ(fd.cFileName, "x.dat");
    // A null name gives false.
    EXPECT_FALSE(QvFindOneFile(nullptr, &fd));
    EXPECT_EQ(IsFileCanReadFnB(f.c_str()), 1);

    // Opened for writing by someone else: it cannot be read without sharing.
    HANDLE h = CreateFileA(f.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(IsFileCanReadFnB(f.c_str()), 0);
#if !IS_ZSLIB
    // Asking no access rights, the open meets no sharing conflict.
    EXPECT_TRUE(TestFileShare(f.c_str(), FILE_SHARE_READ | FILE_SHARE_WRITE));
    // A missing file also gives true.
    EXPECT_TRUE(TestFileShare(dir.file("none").c_str(), 0));
#endif
    CloseHandle(h);
    EXPECT_EQ(IsFileCanReadFnB(dir.file("none").c_str()), 0);
}

// Folders whose names end in a double-byte character whose second byte has
// the code of a backslash: made, tested and emptied as themselves, not as
// their parent with a name glued to it or as a name cut in its character.
TEST(Folders, NamesEndingInADoubleByteCharacter)
{
    // Both names end in such a character: one after two others, one made of that character alone.
    for (const char *name : {"帳票表", "ソ"}) {
        ScratchDir dir("dbcs");
        const std::string top = dir.file(name);
#if !IS_ZSLIB
        const std::string deep = top + "\\能\\十";
        // MakeDir creates every missing level of the path in one call.
        EXPECT_TRUE(MakeDir(deep.c_str())) << name;
        EXPECT_TRUE(FolderExists(deep)) << name;
        EXPECT_TRUE(CheckDirL(top.c_str())) << name;
        EXPECT_TRUE(CheckDirL((top + "\\").c_str())) << name;
#else
        ASSERT_TRUE(CreateDirectoryA(top.c_str(), nullptr));
#endif
        ASSERT_TRUE(WriteBytes(top + "\\a.txt", "a"));
        ASSERT_TRUE(WriteBytes(dir.file("beside.txt"), "b"));
        // Only the folder's own file goes; the file beside it in the parent stays, showing the
        // name was not cut at the trailing byte.
        EXPECT_EQ(DeltreeFnB(top.c_str(), 0), 1);
        EXPECT_FALSE(FileExists(top + "\\a.txt")) << name;
        EXPECT_TRUE(FileExists(dir.file("beside.txt"))) << name;
    }
}

#if !IS_ZSLIB
TEST(Folders, MakeDirAndCheckDir)
{
    ScratchDir dir("mk");
    std::string deep = dir.file("a\\b\\c\\");
    EXPECT_FALSE(CheckDirL(deep.c_str()));
    EXPECT_TRUE(MakeDir(deep.c_str()));
    EXPECT_TRUE(CheckDirL(deep.c_str()));
    EXPECT_TRUE(CheckDirL(dir.file("a\\b").c_str()));
    // MakeDir succeeds both for a folder that exists and for an empty path, while CheckDirL is
    // false for an empty path and for a plain file.
    EXPECT_TRUE(MakeDir(deep.c_str()));  // existing: success
    EXPECT_TRUE(MakeDir(""));
    EXPECT_FALSE(CheckDirL(""));
    WriteBytes(dir.file("plain"), "");
    EXPECT_FALSE(CheckDirL(dir.file("plain").c_str()));
}
#else
TEST(Folders, OutputDebugBinaryAppends)
{
    ScratchDir dir("dbg");
    std::string f = dir.file("dump.bin");
    // Each call returns the count of bytes written and appends to the file rather than replacing
    // it.
    EXPECT_EQ(OutputDebugBinary(f.c_str(), "ab", 2), 2);
    EXPECT_EQ(OutputDebugBinary(f.c_str(), "cd", 2), 2);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(f, &bytes));
    EXPECT_EQ(bytes, "abcd");
}
#endif
