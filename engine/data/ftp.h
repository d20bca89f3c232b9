// File exchange with the FTP server of the labeller machines: the labeller
// program files of the configured machine type are listed, one is fetched
// into the labellers' program folder, and a local folder is sent into a
// folder named after this machine's number. Every operation opens one
// Internet session and one FTP connection and closes both before it returns.
#pragma once
#include <windows.h>

// [LM-FTP Setting] of the settings file.
#define FTP_SECTION "LM-FTP Setting"
// The labellers' program folder that downloads go to.
#define FTP_PROGRAM_FOLDER "C:\\LM-510\\BIN"
// The file list: names, each followed by ';', in 2048 bytes with the NUL.
#define FTP_LIST_SIZE 2048

// Opens the session (direct, no proxy, the connect time-out of the
// settings) and the connection on port 21 in active mode. On failure the
// connection-failed message is shown, whatever was opened is closed and 0
// returned.
BOOL FtpConnectFnBL();
// Closes the connection (then waits 200 ms) and the session.
void FtpCloseFnV();
// The pattern of program files for a [LM-FTP Setting] MachineType value;
// "" (every file) for an unknown value.
const char *FtpProgramPatternFnPC(const char *machineType);
// Lists the program files in PATH of the server: the process-wide list,
// empty when the listing failed. Only whole names are kept; a name that
// would take the list past its 2047 characters ends it, and a name holding
// ';' (which the list cannot carry) is left out.
const char *FtpListProgramFilesFnP();
// Entry index (from 0) of the current list into name (size bytes); 0 when
// there is no such entry or it does not fit.
BOOL FtpListEntryFnBL(int index, char *name, size_t size);
// Whether a remote name can be stored in the program folder as it is: not
// a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with or without an
// extension), no trailing dot or blank, none of \ / : * ? < > | " or a
// control character, no "..", no broken double-byte character.
bool FtpStorableNameFnB(const char *name);
// Fetches the remote file of PATH into the program folder under its own
// name. The transfer goes to a temporary file there that replaces the old
// file only once complete. A name the folder cannot store as it is
// (FtpStorableNameFnB) is refused. Failures show the download-failed
// message; 1/0.
int FtpDownloadFileFnI(const char *remoteName);
// Sends every file of folder to "/PATH/MachineNo", making the remote folders
// when missing; sub-folders are skipped. A failed file shows the
// upload-failed message and the rest still go. 0 when no connection, no
// remote folder or no local entry; else 1.
BOOL FtpUploadFolderFnBL(const char *folder);
