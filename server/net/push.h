/* Pushing files to the printers: the server as a TCP client on each
 * printer's port PORT_NUM + 1. STAT polls a printer's presence, the push
 * worker announces changed files and ends with FEND. */
#pragma once
#include <winsock2.h>
#include <windows.h>

/* Posted by the push worker to the main window when it has finished. */
#define WM_SSFP_DONE (WM_USER + 1)

/* Results of SSC besides 1 (acknowledged) and 0 (refused). */
#define SSC_NO_LINK       (-1)   /* no socket, no connection, send or receive failed */
#define SSC_NO_ADDRESS    (-10)  /* the slot has no address */
#define SSC_NO_PORT       (-11)  /* the port setting is 0 */

/* One push worker at a time. */
struct SsfpParamSt {
    HANDLE hThread;          /* NULL or INVALID_HANDLE_VALUE when none */
    HWND   hMainWnd;
    int    nFirstSlot;
    int    nLastSlot;
};
extern SsfpParamSt SsfpParam;

/* Sends a four-character command ("STAT", "FEND") to a slot's printer. */
int SSC(UINT slot, const char *command, const void *data, int length);
/* Starts the push worker for one slot or, with -1, for all; 1 started. */
int StartSSFP(HWND mainWnd, int slot);
