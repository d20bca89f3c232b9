/* Text export of the records of a history database: the records go into a
 * bare record file first, and the library's text export writes them out in
 * the text format the user chose. */
#include "convert/conversions.h"
#include "dbsroutines.h"
#include "exportrecord.h"
#include "fileio.h"
#include "threadlog.h"
#include "tqlib.h"
#include <stdlib.h>
#include <exception>
#include <memory>

int ExportRecordsAsText(const char *dbsPath, const char *textPath, HstExportSt *table, int overwrite)
{
    if (!dbsPath || !textPath) return 0;
    std::unique_ptr<HstExportSt, void (*)(void *)> own(NULL, free);
    if (!table) {
        own.reset((HstExportSt *)calloc(1, sizeof(HstExportSt)));
        if (!own) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        table = own.get();
    }
    char records[MAX_PATH] = "";
    int ok = 0;
    /* The record file, its handle and the table go however the export
     * ends, also by an exception. */
    TempFileGuard guard(records);
    if (GetTempFileNameFnPUB(records)) {
        if (ReadDbsHeader(dbsPath, &table->header, table->fields, records) == 0) {
            FileHandleHeld h(CreateFileA(records, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, NULL));
            /* Records that cannot be opened again are not exported. */
            if (h.Valid()) {
                ok = 1;
                table->hRecords = (HFILE)(INT_PTR)h.Get();
                char path[MAX_PATH];
                lstrcpynA(path, textPath, sizeof path);
                /* The text export has shown its failure, and the text file
                 * is as it was before the export. */
                if (SaveTextDatabaseFnSW(GetFocus(), table, path, overwrite ? 1 : 0, 0) != 0) ok = 0;
                table->hRecords = 0;
            }
        }
    } else {
        records[0] = '\0';
    }
    return ok;
}

void ExportHistoryText(const char *dbsPath, const char *textPath, int overwrite, const char *directory)
{
    try {
        if (!ExportRecordsAsText(dbsPath, textPath, NULL, overwrite))
            TqsLog("<92><ER>ExportRecordsAsText(%s) failed, ec=%08lX.\r\n", textPath,
                   (unsigned long)GetLastError());
        /* Whatever became of this export, a text file at its path is one
         * the server writes: no drop. */
        if (textPath && GetFileAttributesA(textPath) != INVALID_FILE_ATTRIBUTES &&
            !RecordTextExport(directory, textPath))
            TqsLog("<92><ER>%s cannot be added to the record of text exports, ec=%08lX.\r\n", textPath,
                   (unsigned long)GetLastError());
    } catch (const std::exception &e) {
        TqsLog("<92><ER>ExportRecordsAsText(%s) stopped: %s\r\n", textPath, e.what());
    } catch (...) {
        TqsLog("<92><ER>ExportRecordsAsText(%s) stopped: unknown exception\r\n", textPath);
    }
}
