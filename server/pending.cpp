/* First cuts of the server parts that the shell already calls: the push
 * client and the registration daemon. Each stays off: nothing connects or
 * listens. The part that builds one of them replaces its block here with
 * its own source file. */
#include "net/push.h"
#include "net/tmdaemon.h"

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

