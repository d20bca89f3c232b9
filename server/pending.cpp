/* First cuts of the server parts that the shell already calls: the push
 * client, the registration daemon and the drop-folder import. Each stays
 * off: nothing connects, listens or imports. The part that builds one of
 * them replaces its block here with its own source file. */
#include "net/push.h"
#include "net/tmdaemon.h"
#include "extdata.h"

/* ---- push to printers: no printer is contacted ---- */

SsfpParamSt SsfpParam;

int SSC(UINT, const char *, const void *, int)
{
    return SSC_NO_LINK;
}

int StartSSFP(HWND, int)
{
    return 0;
}

/* ---- registration daemon: nothing listens ---- */

TMDaemonSt TmDaemon;

int StartTMDaemon(HWND, UINT)
{
    return 1;
}

int StopTMDaemon(TMDaemonSt *)
{
    return 1;
}

/* ---- drop folders: nothing is imported ---- */

int PollExtData(void)
{
    return 0;
}

INT_PTR CALLBACK ExtDataSettingDlgProc(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}
