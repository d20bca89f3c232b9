// Settings records from the section [Controller Setting] of "QVUSB.INI".
#include "internal.h"
#include <stdlib.h>
#include <string.h>

static const char kIniFile[] = "QVUSB.INI";
static const char kSection[] = "Controller Setting";

// Seven decimal numbers separated by commas; missing ones are 0.
static int ReadConveyFnI(const char *text, void *buffer, int size)
{
    if (size < (int)(QVUSB_CONVEY_VALUES * sizeof(int32_t)))
        return 0;
    int32_t values[QVUSB_CONVEY_VALUES] = {};
    const char *p = text;
    for (int i = 0; i < QVUSB_CONVEY_VALUES && *p; i++) {
        values[i] = (int32_t)strtol(p, nullptr, 10);
        p = strchr(p, ',');
        if (!p)
            break;
        p++;
    }
    memcpy(buffer, values, sizeof values);
    return 1;
}

int ReadIniSettingFnI(const char *name, void *buffer, int size)
{
    // A value of the section is at most one line of text.
    static const char kMissing[] = "\x01";
    char text[1024];
    GetPrivateProfileStringA(kSection, name, kMissing, text, sizeof text, kIniFile);
    if (strcmp(text, kMissing) == 0)
        return 0;
    if (lstrcmpiA(name, "Convey") == 0)
        return ReadConveyFnI(text, buffer, size);
    // Text records: copied and padded with NULs, always terminated.
    memset(buffer, 0, size);
    size_t n = strlen(text);
    if (n > (size_t)size - 1)
        n = size - 1;
    memcpy(buffer, text, n);
    return 1;
}
