// Small helpers for tests: scratch folders, file bytes, child processes.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// A fresh folder under the system temp folder, removed with its files
// (one level of sub-folders) when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const char *tag = "t");
    ~ScratchDir();
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

bool WriteBytes(const std::string &path, const std::string &bytes);
bool ReadBytes(const std::string &path, std::string *bytes);
bool FileExists(const std::string &path);
bool FolderExists(const std::string &path);
void RemoveTree(const std::string &path);

// Bytes of a text as hex ("82 A0 "), for failure messages.
std::string Hex(const std::string &bytes);

// Folder of the running test program, with its trailing backslash.
std::string ProgramFolder();
// Folder of the suite's libraries and programs (bin), with a trailing backslash.
std::string SuiteBinFolder();

// Runs a program and waits for it (at most timeoutMs); returns its exit code
// or -1. Its standard output, when wanted, comes back in *out.
int RunProcess(const std::string &commandLine, DWORD timeoutMs, std::string *out = nullptr,
               const char *currentDir = nullptr);

// Installed with SetUnhandledExceptionFilter in a child test process: a
// fault prints its code and ends the child at once with exit code 3, for
// the parent test to see, instead of calling up a debugger.
LONG WINAPI EndChildOnFault(EXCEPTION_POINTERS *e);
