/* Text export of the records of a history database: the records go into a
 * bare record file first, and the library's text export writes them out in
 * the text format the user chose. */
#include "convert/conversions.h"
#include "dbsroutines.h"
#include "tqlib.h"
#include <stdlib.h>

int ExportRecordsAsText(const char *dbsPath, const char *textPath, HstExportSt *table, int overwrite)
{
    if (!dbsPath || !textPath) return 0;
    HstExportSt *own = NULL;
    if (!table) {
        own = (HstExportSt *)calloc(1, sizeof *own);
        if (!own) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        table = own;
    }
    char records[MAX_PATH];
    int ok = 0;
    if (GetTempFileNameFnPUB(records)) {
        if (ReadDbsHeader(dbsPath, &table->header, table->fields, records) == 0) {
            ok = 1;
            HANDLE h = CreateFileA(records, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, NULL);
            if (h != INVALID_HANDLE_VALUE) {
                table->hRecords = (HFILE)(INT_PTR)h;
                char path[MAX_PATH];
                lstrcpynA(path, textPath, sizeof path);
                SaveTextDatabaseFnSW(GetFocus(), table, path, overwrite ? 1 : 0, 0);
                table->hRecords = 0;
                CloseHandle(h);
            }
        }
        DeleteFileA(records);
    }
    free(own);
    return ok;
}
