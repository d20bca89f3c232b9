// A host program of the utility library for the process-level tests. It
// reports what the library found when it loaded, then optionally waits for
// an event before it ends (and so before the library unloads).
//   util_probe [wait <event name>] [status <value>|self] [lang <DefLang written after the first look>]
#include "tqlib.h"
#include <stdio.h>
#include <string.h>
#include <string>

int main(int argc, char **argv)
{
    const char *waitFor = nullptr;
    const char *langLater = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "wait")) waitFor = argv[i + 1];
        if (!strcmp(argv[i], "lang")) langLater = argv[i + 1];
        if (!strcmp(argv[i], "status")) {
            // "self" stands for this process's id in lower-case hexadecimal.
            char own[16];
            snprintf(own, sizeof own, "%lx", GetCurrentProcessId());
            const char *value = strcmp(argv[i + 1], "self") ? argv[i + 1] : own;
            WritePrivateProfileStringA("Print Condition", "Status", value, ZOLGetIniFileName());
        }
    }
    char status[64];
    GetPrivateProfileStringA("Print Condition", "Status", "<none>", status, sizeof status, ZOLGetIniFileName());
    printf("ini=%s\ntemp=%s\nstatus=%s\npid=%lX\n", ZOLGetIniFileName(), GetTempPathFnPUB(), status,
           GetCurrentProcessId());
    if (langLater) {
        // The interface language is looked up once; a later change of the
        // settings file does not move it.
        printf("lang=%u\ncharset=%u\nmbwindow=%d\n", GetLanguageId(), GetSystemCharset(),
               IsMultiByteWindowFnBL());
        WritePrivateProfileStringA("System Data", "DefLang", langLater, ZOLGetIniFileName());
        printf("lang_again=%u\n", GetLanguageId());
    }
    fflush(stdout);
    if (waitFor) {
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (std::string(waitFor) + "_ready").c_str());
        HANDLE go = CreateEventA(nullptr, TRUE, FALSE, waitFor);
        SetEvent(ready);
        WaitForSingleObject(go, 60000);
        CloseHandle(go);
        CloseHandle(ready);
    }
    return 0;
}
