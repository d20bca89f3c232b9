/* The print engine QvPrtDll.dll as its host (the labeller control
 * application) sees it: window messages, window kinds, front-end commands
 * and the front-end functions. Every function is stdcall with an
 * undecorated name; hosts may also look them up by name.
 *
 * The engine talks back without call-backs: it writes texts into numbered
 * message slots (VB_GetMessageString) and announces each event by setting a
 * five-digit notify code as the text of the host's notify window. */
#pragma once
#include <windows.h>

#if defined(QVPRTDLL_BUILDING) || defined(QVPRTDLL_STATIC)
#define QVPRTDLL_API extern "C"
#else
#define QVPRTDLL_API extern "C" __declspec(dllimport)
#endif

/* A print request to the notify window: low 16 bits of wParam the labeller
 * (-1 all), high word the request kind. */
#define WM_EX_PRINT    (WM_USER + 302)
/* An event of the labeller driver, its code in the low 16 bits of wParam. */
#define WM_EX_PRTEVENT (WM_USER + 500)

/* Window kinds of VB_SetWindow. */
#define VBW_OWNER        0   /* owner of the engine's message boxes */
#define VBW_NOTIFY       1   /* receives the notify codes; the engine subclasses it */
#define VBW_LIBMESSAGE   2   /* handed to the utility library */
#define VBW_CTRL_VALUE  10   /* controller value texts */
#define VBW_CTRL_START  11   /* set to "1" on the controller's start notice */
#define VBW_CTRL_TEXT   12   /* controller texts */
#define VBW_CTRL_RELAY  13   /* copies of controller messages outside print mode */
#define VBW_AUX         14   /* subclassed as well; the server library's events */

/* Message slots: 23 texts of at most 255 bytes. */
#define VB_MESSAGE_SLOTS     23
#define VB_MESSAGE_SLOT_SIZE 256

/* Commands of VB_SendMessage. */
#define VBCMD_PRINT          1   /* a print request (WM_EX_PRINT a, b) */
#define VBCMD_NOTICE         2   /* the notice of labeller a */
#define VBCMD_SET_OPEN       5   /* labeller a in use (b 1) or not (b 0) */
#define VBCMD_BIND_DRIVER    6   /* bind the driver of printer type a, set up labeller b */
#define VBCMD_FORMAT_PATH    7   /* copy labeller a's format path into the buffer b */
#define VBCMD_SEND_SIZES     9   /* send labeller a's label sizes to the driver */

/* Registers a window of a kind; always 1. A null window unregisters the
 * notify and auxiliary windows and gives their procedures back. */
QVPRTDLL_API int WINAPI VB_SetWindow(HWND window, int kind);
/* Copies at most size bytes of slot into buffer and fills the rest of that
 * length with NULs (a text of size bytes or more is not terminated); 1, or
 * 0 with nothing written for a slot outside 0 to 22 or a null buffer. */
QVPRTDLL_API int WINAPI VB_GetMessageString(int slot, char *buffer, int size);
/* Multi-purpose command; the result depends on the command. */
QVPRTDLL_API int WINAPI VB_SendMessage(int command, int a, LPARAM b);
/* Returns 1. */
QVPRTDLL_API int WINAPI QvPrtStart(void);

/* The driver's label-printed report (prdriver.h: PrintedInfoSt, DoReply1Fn). */
struct PrintedInfoSt;
QVPRTDLL_API void WINAPI DoReply1(struct PrintedInfoSt *info);

/* One line of the host's text (taken as text) into the engine's trace,
 * when the labeller side's log switch is on. */
QVPRTDLL_API void WINAPI VB_WriteLogFnV(const char *text);
/* Rotates the labeller side's three logs on drive C ("PRVTR", "QVUSB",
 * "VUDozu": each log to backup 1, backups one further, backup 5 goes); the
 * last rotation's result. */
QVPRTDLL_API int WINAPI VB_DeleteLogFile(void);

/* Resets the print state after an error (kind 2), a warning (kind 8) or an
 * end (kind 0, reason 1 to 4 choosing the text); event is the driver's
 * record of the error or warning, labeller the code its notice carries.
 * Returns 1. */
struct PrEventSt;
QVPRTDLL_API int WINAPI VB_ClearFlag(int reason, int kind, struct PrEventSt *event, int labeller);
/* The cassette feed was done: clears the request of every labeller and of
 * labeller lab. Returns 0. */
QVPRTDLL_API int WINAPI VB_SetFeedFlag(int lab);

/* Print counts. Slot 2 shows them as "%01d%06d%06d" (count-up mode 0 or 1,
 * remaining, quantity), announced with notify code 06020. */
/* Keeps n as the number to print; 1. */
QVPRTDLL_API int WINAPI VB_SetPrintNum(int n);
/* A new job of n labels (0: count up until stopped); 1. */
QVPRTDLL_API int WINAPI VB_SetPackCountWithMode(int n);
/* A count-up job that counted labels becomes a job of that quantity; 1. */
QVPRTDLL_API int WINAPI VB_SetPackCountMode(void);
/* Publishes the counts again. */
QVPRTDLL_API void WINAPI VB_RefreshCounter(void);
/* Labels requested from the labellers and not yet reported printed. */
QVPRTDLL_API int WINAPI VB_RemainPrintNumFnI(void);
/* 1 while the job has labels left (always in count-up mode). */
QVPRTDLL_API BOOL WINAPI VB_CheckNonstopPrintFnBL(void);
/* 1 for a job with a quantity; in count-up mode a message box and 0. */
QVPRTDLL_API BOOL WINAPI VB_CheckNonstopPrintFnBLEx(void);

/* Continuous printing: a thread that requests the next label while the
 * job has labels left and none is awaited. Open starts it (the running
 * thread's handle when it is open already) and Close ends it; Begin and
 * End let it request or hold it. */
QVPRTDLL_API HANDLE WINAPI VB_OpenContinousPrintFnV(void);
QVPRTDLL_API void WINAPI VB_CloseContinousPrintFnV(void);
QVPRTDLL_API void WINAPI VB_BeginContinousPrintFnV(void);
QVPRTDLL_API void WINAPI VB_EndContinousPrintFnV(void);
/* Timed start: the labeller lab (any other value: every labeller) that can
 * print is sent the timed start command. 1 when one was started, 0 when
 * none could be or the driver refused; a refusal before anything is sent:
 * 0xFFFF a database slot lacks its row, 0xFFFE a labeller holds a
 * message, 0xFFFD nothing left to print, 0xFFFC a labeller must feed
 * first, 0xFFFB a liner-less labeller asked to stop. */
QVPRTDLL_API int WINAPI SendStartTimerFnV(int lab);

/* Runs the test print script at path (a labeller and one command for its
 * stop and print positions, a test label or a feed), then deletes it
 * (delete flag set) or moves it to the same name with ".bak". */
QVPRTDLL_API void WINAPI VB_FmtTestPrtProcFnV(const char *path, int deleteFlag);

/* File exchange with the labeller machines' FTP server ([LM-FTP Setting]).
 * Lists the program files of the machine type into buffer (at least 2048
 * bytes): names each followed by ';', "" when the listing failed; returns
 * the bytes copied with the NUL. */
QVPRTDLL_API int WINAPI VB_GetFTPFileNames(char *buffer);
/* Fetches entry index (from 0) of the last listing into "C:\LM-510\BIN";
 * 1/0. */
QVPRTDLL_API int WINAPI VB_DownLoadFTPFile(int index);
/* Sends the files of folder to the server's folder of this machine; 1/0. */
QVPRTDLL_API BOOL WINAPI VB_UpLoadFTPFile(const char *folder);
/* Whether a label may be printed now; 0 after showing why not. */
QVPRTDLL_API BOOL WINAPI VB_CheckPrintConditionFnBL(void);
/* While printing is under way: resets the print state as VB_ClearFlag
 * (reason, 0, NULL, 0) and returns 1; otherwise 0. */
QVPRTDLL_API BOOL WINAPI VB_CheckIsInPrinting(int reason);

/* The next row after the current one of the open database whose column
 * begins with the text: the record holds the column (u16, from 1; 0 for a
 * row number) at 0, the current row (i32, from 1) at 4 and a pointer to the
 * text at 16. The row's number from 1, 0 when there is none, -1 when no
 * database is open. The first argument is not used. */
struct SearchDataSt;
QVPRTDLL_API INT32 WINAPI VB_SearchData(int unused, const struct SearchDataSt *search);
