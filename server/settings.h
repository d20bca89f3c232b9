/* The server's part of the settings file: one process-wide settings block
 * with a table of printer slots, loaded at start-up, edited by the general
 * settings dialog, and copied by the protocol server when it starts. */
#pragma once
#include <winsock2.h>
#include <windows.h>

#define SERVER_SLOT_MAX      15
#define SERVER_PORT_DEFAULT  10000
#define SERVER_PORT_MIN      2000
#define SERVER_PORT_MAX      32000

/* Bits of MachineSettingsSt.dwFlag, dwExtFlags and dwHstCondition. */
#define MACHINE_FLAG_REGISTRATION   0x01  /* the slot accepts UDP registration */
#define MACHINE_EXT_POLLING         0x01  /* import drop files for this slot */
#define HSTCOND_REPLACE             0x01  /* replace the history database on upload */
#define HSTCOND_TEXT_EXPORT         0x02  /* export uploaded histories as text */
#define HSTCOND_TEXT_OVERWRITE      0x04  /* the text export overwrites */
#define COMMON_EXT_POLLING          0x01  /* import drop files for the common folder */

struct MachineSettingsSt {
    DWORD dwIp;              /* IPv4 address, host byte order; 0 = none */
    WORD  wReserved1;
    WORD  wReserved2;
    DWORD dwFlag;            /* Flag */
    DWORD dwReserved3;
    DWORD dwExtFlags;        /* bit 0: EXTDATA_POL */
    DWORD dwReserved4;
    DWORD dwHstCondition;    /* HstCondition */
    char  szHstDir[MAX_PATH]; /* always ends with a backslash */
};

struct ServerSettingsSt {
    DWORD dwExtDataTime;     /* seconds between drop-folder imports (at least 1) */
    DWORD dwSlotCount;       /* entries of pMachines */
    WORD  wPort;
    WORD  wReserved;
    MachineSettingsSt *pMachines;
    DWORD dwCommonFlags;     /* bit 0: COMMONDATA_POL */
    DWORD dwReserved;
    /* String slots: heap copies owned by the block. */
    char *pszDirectory;
    char *pszDbExt, *pszFmtExt, *pszImgExt, *pszHisExt, *pszHdtExt;
    char *pszSchExt, *pszPreExt, *pszLogExt, *pszBinExt;
    char *pszExtDirectory, *pszExtSeparator, *pszExtDatabase;
    char *pszAutoType, *pszAutoType1, *pszAutoType2;
    char *pszTxtBak, *pszDbsBak;
};

/* The process-wide settings block. */
extern ServerSettingsSt ServerSettings;

/* Paths of the thread logs (program folder + name), set by the loader. */
extern char g_szMainLogPath[MAX_PATH];
extern char g_szDaemonLogPath[MAX_PATH];
extern char g_szLibLogPath[MAX_PATH];
extern char g_szSessionLogPrefix[MAX_PATH];   /* "...\TQS_LOG"; a session adds "%i.LOG" */
/* [Help Path] TqsHelp. */
extern char g_szHelpPath[256];
/* Performance-counter frequency for elapsed times (counts per second). */
extern LARGE_INTEGER g_PerfFrequency;

int LoadServerSettings(const char *iniPath);
void FreeServerSettings(ServerSettingsSt *settings);

/* String slots: SetStringSlot replaces the slot's copy (reusing it when the
 * length is the same; NULL frees it); SetStringSlotN keeps a buffer of
 * maxLength + 1 bytes and copies at most maxLength characters. */
BOOL SetStringSlot(char **slot, const char *text);
void FreeStringSlot(char **slot);
BOOL SetStringSlotN(char **slot, size_t maxLength, const char *text);

/* Parses "a.b.c.d" into a host-order address; 0 for anything else. */
DWORD ParseIpAddress(const char *text);
/* Parses a hexadecimal number; 0 when empty or when other characters follow. */
DWORD ParseHexFlag(const char *text);
/* The port of a PORT_NUM text, clamped to SERVER_PORT_MIN..SERVER_PORT_MAX. */
WORD ClampPortText(const char *text);

/* First name of a list of NUL-terminated names (ending with an empty name)
 * that matches text: mode bit 0 set compares whole names, clear looks for
 * text inside the name; a negative mode compares case-sensitively. */
const char *FindInNameList(const char *list, const char *text, int mode);

/* Directory\MACnn\ (nn = slot + 1) or Directory\COMMON\ for slot -1;
 * FALSE when it does not fit. */
BOOL MachineFolderPath(char *out, size_t size, const char *directory, int slot);
/* The HstDir of slot (0 to 14) as the settings file names it: its key, or
 * directory\MACnn without one, ending with a backslash. */
void ReadHstDirFnV(const char *iniPath, UINT slot, const char *directory, char *out, size_t size);
/* Creates Directory\MACnn\ and the slot's transfer log when missing. */
void PrepareSlotStorage(const char *directory, UINT slot);
