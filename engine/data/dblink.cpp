// Linked record files and the list files of look-up items.
#include "dblink.h"
#include <stdio.h>
#include <string.h>
#include <vector>
#include "valuebuffers.h"
#include "dbops.h"
#include "dbsfile.h"
#include "fileopen.h"
#include "engine.h"
#include "tqlib.h"

// Opens path read-only and tells whether it is linked; *flags gets the
// header's link flags. The file is closed on every path.
static BOOL ReadLinkFnBL(const char *path, uint32_t *flags)
{
    if (!path || !path[0])
        return FALSE;
    DbsHeaderSt header;
    FileHeld file(LoadDbsInfoFnHF(path, &header, TQ_OPEN_READ));
    if (!file.IsOpen())
        return FALSE;
    BOOL linked = FALSE;
    // A file counts as linked only when its header names a data source, it has fields, their list
    // loads, and at least one field names a source column.
    if (header.szDataSource[0] && header.wFieldCount) {
        std::vector<DbsFieldSt> fields(header.wFieldCount);
        if (LoadDbsListFnV(file.File(), &header, fields.data()) > 0) {
            for (const DbsFieldSt &f : fields)
                if (f.szSourceColumn[0])
                    linked = TRUE;
        }
    }
    file.Close();
    // Flags are filled only once the file has opened; on the earlier returns *flags keeps the
    // caller's value, which is why both callers start it at 0.
    if (flags)
        *flags = header.dwLinkFlags;
    return linked;
}

BOOL DbsHasLinkFnBL(const char *path)
{
    return ReadLinkFnBL(path, nullptr);
}

BOOL DbsIsLinkKind1FnBL(const char *path)
{
    uint32_t flags = 0;
    // Kind 1 is the refresh flag without the query-per-key flag; with both set a file is neither
    // kind 1 nor kind 4.
    return ReadLinkFnBL(path, &flags) && (flags & (DBS_LF_REFRESH | DBS_LF_QUERY_PER_KEY)) == DBS_LF_REFRESH;
}

BOOL DbsIsLinkKind4FnBL(const char *path)
{
    uint32_t flags = 0;
    return ReadLinkFnBL(path, &flags) && (flags & (DBS_LF_REFRESH | DBS_LF_QUERY_PER_KEY)) == DBS_LF_QUERY_PER_KEY;
}

BOOL GetListFileNameFnBL(MacRecSt *r, int i, char *out)
{
    if (!out)
        return FALSE;
    out[0] = '\0';
    const char *stored = r->GetCallOutTextFnPCH(i);
    if (!stored)
        return FALSE;
    char path[MAX_PATH];
    CopyTextCutFnV(path, sizeof path, stored);
    // Already a copy for queries per key.
    if (IsStFileFnBL(path) && path[strlen(path) - 1] == '4') {
        strcpy(out, path);
        return FALSE;
    }
    // The file name without folder and extension.
    char pure[MAX_PATH];
    CopyTextCutFnV(pure, sizeof pure, FileNameOfPathFnP(path));
    char *dot = strrchr(pure, '.');
    // A dot at the start is kept, so a name such as ".cfg" stays whole.
    if (dot && dot != pure)
        *dot = '\0';
    const uint8_t *body = r->GetItemDataFnP(i);
    uint16_t key = 0;
    memcpy(&key, body + LOOKUP_AT_KEYS, sizeof key);
    // Keys of 1000 or more fall back to 0, keeping the number at most three digits.
    if (key >= 1000)
        key = 0;
    const char *temp = GetTempPathFnPUB();
    const char *sep = PathEndsInSeparator(temp) ? "" : "\\";
    // For example, a stored "prices.st" with key 12 gives "prices12.st4" in the temp folder.
    int n = snprintf(out, MAX_PATH, "%s%s%s%u.st4", temp, sep, pure, (unsigned)key);
    if (n < 0 || n >= MAX_PATH) {
        out[0] = '\0';
        return FALSE;
    }
    return TRUE;
}
