// File exchange with the labeller machines' FTP server through WinINet.
// The server is reached as the labeller machines reach it: plain FTP on
// port 21 in active mode, with the user and password of the settings file.
// The password goes to the server only; it is never written to a log or
// shown.
#include "ftp.h"
#include <wininet.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "engine.h"
#include "tqlib.h"

namespace {

const char kConnectFailed[] = "FTPの接続に失敗しました。";
const char kDownloadFailed[] = "FTPへのデータ取得に失敗しました。";
const char kUploadFailed[] = "FTPへのデータ送信に失敗しました。";

// One session and one connection at a time, and the list of the last
// listing; one FTP operation runs at a time, on the front end's thread.
HINTERNET s_session;
HINTERNET s_connection;
char s_fileList[FTP_LIST_SIZE];

void FtpMessageFnV(const char *text)
{
    ErrorMessageFnV(GetFocus(), 0, text);
}

// A key of [LM-FTP Setting] read with at most chars characters.
std::string FtpSettingFnS(const char *key, size_t chars, const char *fallback,
                          const char *section = FTP_SECTION)
{
    std::string value(chars + 1, '\0');
    DWORD n = GetPrivateProfileStringA(section, key, fallback, &value[0], (DWORD)value.size(), ZOLGetIniFileName());
    value.resize(n);
    return value;
}

// Makes folder the remote current folder, creating it first when
// createMissing is set and it cannot be entered.
BOOL EnterRemoteFolderFnBL(const std::string &folder, BOOL createMissing)
{
    if (FtpSetCurrentDirectoryA(s_connection, folder.c_str()))
        return TRUE;
    if (!createMissing)
        return FALSE;
    FtpCreateDirectoryA(s_connection, folder.c_str());
    return FtpSetCurrentDirectoryA(s_connection, folder.c_str());
}

// Connects and enters PATH; closes on failure.
BOOL ConnectToProgramFolderFnBL()
{
    if (FtpConnectFnBL() && EnterRemoteFolderFnBL(FtpSettingFnS("PATH", 255, ""), FALSE))
        return TRUE;
    FtpCloseFnV();
    return FALSE;
}

}  // namespace

namespace {

// Names Windows keeps for devices, whatever the extension after them.
bool IsDeviceNameFnB(const char *name)
{
    // The part before the first dot, blanks after it not counted.
    size_t len = strcspn(name, ".");
    while (len && name[len - 1] == ' ')
        len--;
    char base[5] = "";
    if (len < 3 || len > 4)
        return false;
    for (size_t i = 0; i < len; i++)
        base[i] = (char)toupper((unsigned char)name[i]);
    base[len] = '\0';
    if (len == 3)
        return !strcmp(base, "CON") || !strcmp(base, "PRN") || !strcmp(base, "AUX") || !strcmp(base, "NUL");
    return (!strncmp(base, "COM", 3) || !strncmp(base, "LPT", 3)) && base[3] >= '0' && base[3] <= '9';
}

}  // namespace

bool FtpStorableNameFnB(const char *name)
{
    if (!name || !*name || strstr(name, "..") || IsDeviceNameFnB(name))
        return false;
    // Walked by character: the second byte of a double-byte character may
    // be '\' or '|' and is no separator.
    size_t len = strlen(name);
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)name[i];
        if (IsDBCSLeadByte(c)) {
            if (i + 1 >= len)
                return false;
            i++;
            continue;
        }
        if (c < 0x20 || strchr("\\/:*?<>|\"", c))
            return false;
    }
    // Windows takes trailing dots and blanks off: the file would be
    // stored under another name.
    char last = name[len - 1];
    return last != '.' && last != ' ';
}

BOOL FtpConnectFnBL()
{
    std::string timeout = FtpSettingFnS("TIMEOUT", 19, "10");
    std::string user = FtpSettingFnS("USER", 255, "");
    std::string password = FtpSettingFnS("PASSWORD", 255, "");
    std::string address = FtpSettingFnS("IP1", 3, "") + "." + FtpSettingFnS("IP2", 3, "") + "." +
                          FtpSettingFnS("IP3", 3, "") + "." + FtpSettingFnS("IP4", 3, "");

    s_session = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (s_session) {
        DWORD ms = (DWORD)atoi(timeout.c_str()) * 1000;
        InternetSetOptionA(s_session, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms);
        s_connection = InternetConnectA(s_session, address.c_str(), INTERNET_DEFAULT_FTP_PORT, user.c_str(),
                                        password.c_str(), INTERNET_SERVICE_FTP, 0, 0);
    }
    SecureZeroMemory(&password[0], password.size());
    if (!s_session || !s_connection) {
        FtpMessageFnV(kConnectFailed);
        FtpCloseFnV();
        return FALSE;
    }
    return TRUE;
}

void FtpCloseFnV()
{
    if (s_connection) {
        InternetCloseHandle(s_connection);
        Sleep(200);
    }
    if (s_session)
        InternetCloseHandle(s_session);
    s_connection = nullptr;
    s_session = nullptr;
}

const char *FtpProgramPatternFnPC(const char *machineType)
{
    static const char *const kPatterns[] = {"*LMCN.exe", "*LM56.exe", "*VMCN.exe", "*LR51.exe", "*LR56.exe"};
    if (machineType && machineType[0] >= '0' && machineType[0] <= '4' && machineType[1] == '\0')
        return kPatterns[machineType[0] - '0'];
    return "";
}

const char *FtpListProgramFilesFnP()
{
    std::string machineType = FtpSettingFnS("MachineType", 1, "3");
    const char *pattern = FtpProgramPatternFnPC(machineType.c_str());
    s_fileList[0] = '\0';
    if (!ConnectToProgramFolderFnBL())
        return s_fileList;

    WIN32_FIND_DATAA found;
    HINTERNET find = FtpFindFirstFileA(s_connection, *pattern ? pattern : nullptr, &found, INTERNET_FLAG_RELOAD, 0);
    if (find) {
        size_t used = 0;
        do {
            const char *name = found.cFileName;
            if (!strcmp(name, ".") || !strcmp(name, "..") || strchr(name, ';'))
                continue;
            size_t len = strlen(name);
            if (used + len + 1 > FTP_LIST_SIZE - 1)
                break;
            memcpy(s_fileList + used, name, len);
            s_fileList[used + len] = ';';
            used += len + 1;
            s_fileList[used] = '\0';
        } while (InternetFindNextFileA(find, &found));
        InternetCloseHandle(find);
    }
    FtpCloseFnV();
    return s_fileList;
}

BOOL FtpListEntryFnBL(int index, char *name, size_t size)
{
    if (index < 0 || !name || size == 0)
        return FALSE;
    const char *entry = s_fileList;
    for (; index > 0 && *entry; index--) {
        const char *end = strchr(entry, ';');
        if (!end)
            return FALSE;
        entry = end + 1;
    }
    const char *end = strchr(entry, ';');
    if (!*entry || !end || (size_t)(end - entry) >= size)
        return FALSE;
    memcpy(name, entry, end - entry);
    name[end - entry] = '\0';
    return TRUE;
}

int FtpDownloadFileFnI(const char *remoteName)
{
    if (!FtpStorableNameFnB(remoteName)) {
        FtpMessageFnV(kDownloadFailed);
        return 0;
    }
    if (!ConnectToProgramFolderFnBL())
        return 0;

    std::string target = std::string(FTP_PROGRAM_FOLDER "\\") + remoteName;
    char temp[MAX_PATH];
    BOOL done = FALSE;
    if (target.size() < MAX_PATH && GetTempFileNameA(FTP_PROGRAM_FOLDER, "ftp", 0, temp)) {
        done = FtpGetFileA(s_connection, remoteName, temp, FALSE, FILE_ATTRIBUTE_ARCHIVE,
                           FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0) &&
               MoveFileExA(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING);
        if (done)
            SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
        else
            DeleteFileA(temp);
    }
    if (!done)
        FtpMessageFnV(kDownloadFailed);
    FtpCloseFnV();
    return done ? 1 : 0;
}

BOOL FtpUploadFolderFnBL(const char *folder)
{
    if (!folder || !FtpConnectFnBL())
        return FALSE;
    std::string base = FtpSettingFnS("PATH", 255, "");
    std::string machine = FtpSettingFnS("MachineNo", 19, "1", "Lm-510 Setting");
    std::string target = "/" + base + "/" + machine;
    WIN32_FIND_DATAA found;
    HANDLE find = INVALID_HANDLE_VALUE;
    if (EnterRemoteFolderFnBL(base, TRUE) && EnterRemoteFolderFnBL(target, TRUE))
        find = FindFirstFileA((std::string(folder) + "\\*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        FtpCloseFnV();
        return FALSE;
    }
    do {
        // Sub-folders are not program files: they are left out, not sent
        // as files that would fail.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string local = std::string(folder) + "\\" + found.cFileName;
        if (!FtpPutFileA(s_connection, local.c_str(), found.cFileName, FTP_TRANSFER_TYPE_BINARY, 0))
            FtpMessageFnV(kUploadFailed);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    FtpCloseFnV();
    return TRUE;
}

QVPRTDLL_API int WINAPI VB_GetFTPFileNames(char *buffer)
try {
    EngineFrame frame;
    const char *list = FtpListProgramFilesFnP();
    size_t n = strlen(list) + 1;
    if (buffer)
        memcpy(buffer, list, n);
    return (int)n;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_DownLoadFTPFile(int index)
try {
    EngineFrame frame;
    char name[FTP_LIST_SIZE];
    if (!FtpListEntryFnBL(index, name, sizeof name)) {
        FtpMessageFnV(kDownloadFailed);
        return 0;
    }
    return FtpDownloadFileFnI(name);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API BOOL WINAPI VB_UpLoadFTPFile(const char *folder)
try {
    EngineFrame frame;
    return FtpUploadFolderFnBL(folder);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<BOOL>(FALSE);
}
