/* The conversions that the printer sessions run on the way to a printer and
 * back: designer and printer label formats, PC and printer databases,
 * presets, pictures and issue histories, and the history merge that follows
 * a history upload.
 *
 * Results follow the suffix convention: the FnSW and the database and
 * preset functions give 0 on success and -1 (0xFFFF) on failure; the history
 * functions give 1 on success and 0 on failure. A failure leaves its reason
 * in the last error (QvSetLastError, and the system's last error). */
#pragma once
#include <windows.h>

struct SessionCtxSt;
/* The caller's side of a text export: an open record file, a header and a
 * field table that a conversion fills for it. May be NULL: no export. */
struct HstExportSt;

/* ---- PC and printer databases ---- */
short ZolDbs2TqDbs(const char *dbsPath, const char *printerPath, int mode, int printerType);
short TqDbsToDbs(const char *printerPath, const char *dbsPath, int mode, int printerType);
short NormalizeDbs(const char *dbsPath, const char *targetPath);
short TQS_DownloadTbsPredo(const char *printerPath, const char *targetPath);

/* ---- presets ---- */
short ZolPre2TqPre(const char *presetPath, const char *printerPath, int mode, int printerType);

/* ---- label formats ---- */
short ConvertZoltoTqFmtFnSW(const char *fmtPath, const char *printerPath, int withPrefix);
short ConvertZoltoTqC2FmtFnSW(const char *fmtPath, const char *printerPath, int withPrefix);
short ConvertZoltoTq3KFmtFnSW(const char *fmtPath, const char *printerPath, int prefixFlag);
short ConvertZoltoTq7KFmtFnSW(const char *fmtPath, const char *printerPath, int prefixFlag);
short ConvertTq5toZolFmtFnSW(const char *printerPath, const char *fmtPath, int printerType);
short ConvertTqC2toZolFmtFnSW(const char *printerPath, const char *fmtPath, int ignored);
short ConvertTq3KtoZolFmtFnSW(const char *printerPath, const char *fmtPath);
short ConvertTq7KtoZolFmtFnSW(const char *printerPath, const char *fmtPath);

/* ---- pictures ---- */
short Bmp2TQImageFnSW(const char *bmpPath, const char *imagePath);
short TQImage2BmpFnSW(const char *imagePath, const char *bmpPath);

/* ---- issue histories ---- */
int ConvertHistoryToDbs(const char *printerPath, const char *dbsPath, int append, HstExportSt *exp);
int ConvertHistoryToDbs2(const char *printerPath, const char *dbsPath, int append, HstExportSt *exp);
/* The key of an uploaded history: the part of its base name behind the
 * first mark "◎", or the whole name. */
void StripNamePrefix(const char *text, char *out, int outSize);
/* What the log has told of one upload's merge so far, across its searches
 * of COMMON and of the slot folder: the first history passed over with a
 * line (its linked database unreadable, or a merge into it failed). */
struct MergeTrailSt {
    char szFailed[MAX_PATH];
};
/* Appends the records of the uploaded DbsFile to the first history file
 * (*.HST, by name) of the COMMON folder (common 1) or of the context's slot
 * folder whose linked database lists the key and that takes them; storedPath,
 * the history the upload was stored into, is never one of them. A history
 * that cannot take them for another reason than its layout, and one whose
 * linked database cannot be read, get a line in the log, and so does the
 * history that takes the records after such a line (trail: the searches
 * of one upload). 1 when merged. */
int MergeUploadedHistory(const char *uploadedDbs, const char *key, const SessionCtxSt *ctx, int common,
                         const char *storedPath = NULL, MergeTrailSt *trail = NULL);
/* Writes the records of a DbsFile to a text file in the user's text format
 * (overwrite 1 truncates, else appends); table, when given, receives the
 * header and field table. 1 when exported, else 0 with the last error set
 * (a failed text export has shown its message and left the text file as
 * it was). */
int ExportRecordsAsText(const char *dbsPath, const char *textPath, HstExportSt *table, int overwrite);
/* ExportRecordsAsText of the records an upload stored: the upload is kept
 * whatever becomes of its export, so a failure, an exception included, is
 * written to the thread's log and goes no further. The text file is added
 * to the record of text exports of the storage folder directory
 * (exportrecord.h). */
void ExportHistoryText(const char *dbsPath, const char *textPath, int overwrite, const char *directory);
