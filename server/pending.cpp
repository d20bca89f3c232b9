/* First cut of a server part that the shell already calls: the drop-folder
 * import. It stays off: nothing is imported. The part that builds it
 * replaces its block here with its own source file. */
#include "extdata.h"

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
