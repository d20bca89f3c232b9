/*
 * Helpers for test programs. ScratchDir makes a folder with a unique name under the temp path, and
 * RemoveTree deletes it in its destructor. The file helpers read and write whole files through
 * CreateFileA. RunProcess starts a child that inherits a pipe, drains the pipe on a thread of its
 * own, and ends the child by force once its time runs out. EndChildOnFault is an exception filter
 * for child processes.
 */
#include "testutil.h"
#include <stdio.h>

ScratchDir::ScratchDir(const char *tag)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // Shared by every ScratchDir in the process; InterlockedIncrement gives constructions on
    // different threads different numbers, and the process id keeps side-by-side programs apart.
    static LONG counter;
    char name[MAX_PATH + 64];
    for (;;) {
        // With temp "C:\Temp\", tag "t", pid 1234 and counter 1 the name is
        // "C:\Temp\tst_t_1234_1".
        snprintf(name, sizeof name, "%stst_%s_%lu_%ld", temp, tag, GetCurrentProcessId(),
                 InterlockedIncrement(&counter));
        if (CreateDirectoryA(name, nullptr)) break;
        // Only a name that already exists is retried; any other failure leaves path_ set to the
        // last name tried, with no folder made.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    path_ = name;
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

void RemoveTree(const std::string &path)
{
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Skipping these keeps the recursion from climbing into the parent or looping on the
            // folder itself.
            if (name == "." || name == "..") continue;
            std::string full = path + "\\" + name;
            // Depth-first, so each sub-folder is empty before its own RemoveDirectoryA.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(full);
            else {
                // Clears a read-only attribute, which would otherwise make DeleteFileA fail.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(f, &fd));
        FindClose(f);
    }
    // Failures are ignored: the folder stays if anything inside it could not be deleted.
    RemoveDirectoryA(path.c_str());
}

bool WriteBytes(const std::string &path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    // An empty text skips WriteFile; put stays 0, which equals the size, so an empty file counts
    // as written.
    BOOL ok = bytes.empty() || WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
    CloseHandle(h);
    return ok && put == bytes.size();
}

bool ReadBytes(const std::string &path, std::string *bytes)
{
    // The sharing flags let a file be read while another handle still has it open for writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(h, nullptr), got = 0;
    bytes->assign(size, '\0');
    BOOL ok = size == 0 || ReadFile(h, &(*bytes)[0], size, &got, nullptr);
    CloseHandle(h);
    return ok && got == size;
}

std::string Hex(const std::string &bytes)
{
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        // Each byte takes three characters plus the terminator, which is exactly b[4].
        snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

bool FileExists(const std::string &path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string &path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s = path;
    return s.substr(0, s.rfind('\\') + 1);
}

std::string SuiteBinFolder()
{
    // Test programs live in <build>\tests\<name>\; the libraries in <build>\bin\.
    std::string s = ProgramFolder();
    s.pop_back();
    s = s.substr(0, s.rfind('\\'));
    s = s.substr(0, s.rfind('\\'));
    return s + "\\bin\\";
}

namespace {

// The output of a child, read to its end on a thread of its own, so that a
// child that hangs with its output open cannot hold the caller past its
// time-out.
struct PipeReadingSt {
    HANDLE pipe;
    std::string text;
};

DWORD WINAPI ReadPipeToEnd(void *param)
{
    PipeReadingSt *r = (PipeReadingSt *)param;
    char buf[4096];
    DWORD got;
    while (ReadFile(r->pipe, buf, sizeof buf, &got, nullptr) && got) r->text.append(buf, got);
    return 0;
}

}  // namespace

int RunProcess(const std::string &commandLine, DWORD timeoutMs, std::string *out, const char *currentDir)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (out && !CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
    // Only the write end is to reach the child; the read end stays with this process.
    if (readEnd) SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (out) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = writeEnd;
        si.hStdError = writeEnd;
        // STARTF_USESTDHANDLES replaces all three handles, so the caller's input is passed on
        // explicitly.
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION pi = {};
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, currentDir, &si, &pi)) {
        if (readEnd) CloseHandle(readEnd);
        if (writeEnd) CloseHandle(writeEnd);
        return -1;
    }
    // The parent's copy of the write end must go now, or the pipe never reaches its end and the
    // reader never finishes.
    if (writeEnd) CloseHandle(writeEnd);
    PipeReadingSt reading = {readEnd, std::string()};
    HANDLE reader = out ? CreateThread(nullptr, 0, ReadPipeToEnd, &reading, 0, nullptr) : nullptr;
    // Without a thread the pipe is read here to its end before the time-out is applied.
    if (out && !reader) ReadPipeToEnd(&reading);
    // Stays -1 when the child is ended for running over its time.
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi.hProcess, &code);
    } else {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 10000);
    }
    if (reader) {
        // A process the child started may still hold the pipe's other end:
        // what came by then is the output.
        if (WaitForSingleObject(reader, 10000) != WAIT_OBJECT_0) {
            // Breaks the reader's blocking ReadFile so that the wait after it cannot hang.
            CancelSynchronousIo(reader);
            WaitForSingleObject(reader, INFINITE);
        }
        CloseHandle(reader);
    }
    if (out) {
        // Closed only after the reader has ended, so no ReadFile is in progress on it.
        CloseHandle(readEnd);
        *out = reading.text;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Exit codes above INT_MAX come back negative: 0xC0000005 becomes -1073741819.
    return (int)code;
}

LONG WINAPI EndChildOnFault(EXCEPTION_POINTERS *e)
{
    // The flush is needed because TerminateProcess skips the C runtime's flushing of stdout.
    printf("fault %08lx\n", (unsigned long)e->ExceptionRecord->ExceptionCode);
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
