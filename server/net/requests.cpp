/* What a session does with each word that reaches the dispatch step:
 * downloads (with the conversion into the printer's form), listings,
 * uploads (into a temporary file, converted into the PC's form and moved
 * into place at the end), the printer's status report, and the words that
 * end or acknowledge a request. */
#include "net/session.h"
#include "convert/conversions.h"
#include "convert/fmtfileio.h"
#include "convert/probes.h"
#include "convert/tqhistory.h"
#include "dbsroutines.h"
#include "fileio.h"
#include "msgids.h"
#include "sessionctx.h"
#include "storage.h"
#include "storedfile.h"
#include "temproom.h"
#include "threadlog.h"
#include "tqfmt.h"
#include "tqlib.h"
#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <exception>
#include <string>
#include <vector>

#define V1_NAME_MAX        22     /* bytes of a V1 upload name, drive prefix included */
#define UF_HEADER_BYTES    86     /* the TQ5 header at the start of an uploaded format */
#define UF_HEADER_MARK_AT  85
#define UF_MARK_ERROR      0xFF000004
#define TQP_HEAD_SIZE      8      /* "TQP", version, u16 data length, two zero bytes */
#define EMPTY_OKS_MAX      5      /* OK frames without data in a row that an upload takes */

/* ---- small helpers ---- */

static bool IsV2(const SessionWorkSt *w) { return w->nVersion >= 2; }

static bool TypeIn(WORD type, int low, int high) { return type >= low && type <= high; }

static DWORD Min(DWORD a, DWORD b) { return a < b ? a : b; }

static void PendingPrepared(SessionWorkSt *w, const BYTE *frame)
{
    SetPendingReply(w, frame, V1_FRAME_OVERHEAD);
}

/* The name a request carries: the V1 data or the V2 request name, up to
 * its first NUL. */
static std::string RequestName(const SessionWorkSt *w)
{
    const char *p = (const char *)w->pData;
    return std::string(p, strnlen(p, w->nData));
}

static bool EndsWithNoCase(const char *text, const char *tail)
{
    size_t n = strlen(text), t = strlen(tail);
    return n >= t && _stricmp(text + n - t, tail) == 0;
}

/* Copies a name into a fixed field without splitting a double-byte
 * character. */
static void CopyNameCut(char *dst, size_t size, const char *src)
{
    size_t n = 0;
    while (src[n]) {
        size_t step = IsDBCSLeadByte((BYTE)src[n]) && src[n + 1] ? 2 : 1;
        if (n + step > size - 1) break;
        n += step;
    }
    memcpy(dst, src, n);
    dst[n] = '\0';
}

/* The extension of a word, kept in the session for the transfer log. */
static const char *KeepWordExtension(SessionWorkSt *w, WORD word)
{
    const char *ext = TQSGetWordExtension(word);
    if (!ext) {
        w->szWordExt[0] = '\0';
        w->pszWordExt = NULL;
        return NULL;
    }
    lstrcpynA(w->szWordExt, ext, sizeof w->szWordExt);
    w->pszWordExt = w->szWordExt;
    return w->pszWordExt;
}

/* The request name behind a half-width drive prefix; the prefix's digit
 * becomes the request's drive. */
static const char *TakeDrive(SessionWorkSt *w, const char *name)
{
    if (!IsDrivePrefix(name)) return name;
    SetSessionDrive(w, name[0] - '0');
    return name + 2;
}

static void BeginRequest(SessionWorkSt *w, WORD word)
{
    w->wCmdGot = word;
    w->wRequestWord = word;
    w->bRequestBegun = TRUE;
    w->pSession->status.wWord = word;
    RefreshSessionRow(w, 28);
}

/* The request is over: the session ends after the pending reply. */
static int CompleteRequest(SessionWorkSt *w, BOOL served)
{
    w->wCmdGot = 0;
    if (served) w->bTransferServed = TRUE;
    return SESSION_CONTINUE;
}

static bool ReadBytes(HANDLE h, void *buf, DWORD n, DWORD *got)
{
    *got = 0;
    return ReadFile(h, buf, n, got, NULL) != 0;
}

static bool FileExists(const char *path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

/* A word this session does not take: the protocol's abort, and the
 * session ends. */
static int UnknownWord(SessionWorkSt *w)
{
    SetSessionStep(w, STEP_UNKNOWN_WORD);
    TqsLog("<69><ER>Got unknown CMD, send CMD_EX and exit, wCmd=.\r\n");
    SendPreparedEX(w);
    TqsLog(">>>>Send EX.");
    return SESSION_END;
}

/* ---- download ---- */

/* What a download's pre-processing puts in the temp folder at its peak,
 * for a stored file of size bytes: about the file once over (the file to
 * send), and twice over where the step keeps a second copy beside it. The
 * conversions of record files copy the records into a record file of their
 * own and write the file to send beside it; the restore of a scrambled
 * printer database writes the plain bytes beside the copy it restores. */
static int64_t DownloadTempPeak(WORD word, const char *path, const char *name, int64_t size)
{
    bool twice = false;
    switch (word) {
    case TQS_WORD_DA:
        twice = true;
        break;
    case TQS_WORD_DD:
    case TQS_WORD_DS:
        twice = HasDbsSignatureFnBL(path) || HasScrambleMarkerFnBL(path);
        break;
    case TQS_WORD_D2:
        twice = EndsWithNoCase(name, ".DBS");
        break;
    }
    return twice ? 2 * size : size;
}

/* Makes the file to send from the stored file. Returns false with the
 * system's last error set; *op names the operation for the log. */
static bool PreProcess(SessionWorkSt *w, WORD word, const char *name, const char **op)
{
    const char *path = w->szPath, *tmp = w->szTempFile;
    WORD type = w->wPrinterType;
    *op = "";
    /* Asking for a file that is not there is an everyday request: it is
     * answered without letting a conversion report a missing file on the
     * server's screen. */
    if (!FileExists(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    int r = -1;
    bool ok = false;
    switch (word) {
    case TQS_WORD_DA:
        if (TypeIn(type, 3, 9)) {
            *op = "ZolPre2TqPre";
            r = ZolPre2TqPre(path, tmp, 2, type);
        } else {
            *op = "ZolDbs2TqDbs";
            r = ZolDbs2TqDbs(path, tmp, 2, type);
        }
        ok = r == 0;
        break;
    case TQS_WORD_DD:
    case TQS_WORD_DS:
        /* A file with the DbsFile signature is converted whatever its
         * counts: the converter's own limits refuse what the printer form
         * cannot hold, where the probe would pass it on as a printer
         * database that its header bytes never were. */
        if (HasDbsSignatureFnBL(path)) {
            *op = "ZolDbs2TqDbs";
            r = ZolDbs2TqDbs(path, tmp, word == TQS_WORD_DS ? 1 : 0, type);
        } else {
            *op = "TQS_DownloadTbsPredo";
            r = TQS_DownloadTbsPredo(path, tmp);
        }
        ok = r == 0;
        break;
    case TQS_WORD_DF: {
        /* The format converters and the font tables they use are shared by
         * every session. */
        ConverterLockHeld lock;
        int cls = TqFmtGetFileVerByName(path, NULL);
        if (cls == FMTVER_F3 && TypeIn(type, 3, 7)) {
            *op = "ConvertZoltoTqC2FmtFnSW";
            r = ConvertZoltoTqC2FmtFnSW(path, tmp, 0);
            ok = r == 0;
        } else if (cls == FMTVER_F3) {
            *op = "ConvertZoltoTqFmtFnSW";
            r = ConvertZoltoTqFmtFnSW(path, tmp, 1);
            ok = r == 0;
        } else if (cls == FMTVER_F4) {
            *op = "ConvertZoltoTq3KFmtFnSW";
            r = ConvertZoltoTq3KFmtFnSW(path, tmp, 0);
            ok = r == 0;
        } else if (cls == FMTVER_NONE && HasFmtSignatureFnBL(path)) {
            /* A designer format that fails its check, and that the probe
             * takes for no printer format either, is damaged. A printer
             * format whose preamble happens to begin with the signature is
             * sent as it is. */
            *op = "TqFmtGetFileVer";
            r = cls;
            SetLastError(ZS_MSG_WRONG_KIND);
        } else {
            *op = "CopyFile";
            ok = CopyStoredFile(path, tmp);
            r = ok;
        }
        break;
    }
    case TQS_WORD_DP:
        if (TypeIn(type, 2, 9)) {
            *op = "BmpCopy";
            ok = CopyStoredFile(path, tmp);
            r = ok;
        } else {
            *op = "Bmp2TQImageFnSW";
            r = Bmp2TQImageFnSW(path, tmp);
            ok = r == 0;
        }
        break;
    case TQS_WORD_D2:
        if (EndsWithNoCase(name, ".DBS")) {
            *op = "NormalizeDbs";
            r = NormalizeDbs(path, tmp);
            ok = r == 0;
        } else if (EndsWithNoCase(name, ".FMT")) {
            *op = "StripFmtImagePathFnSW";
            r = StripFmtImagePathFnSW(path, tmp);
            ok = r == 0;
        } else {
            *op = "CopyFile";
            ok = CopyStoredFile(path, tmp);
            r = ok;
        }
        break;
    }
    DWORD ec = GetLastError();
    TqsLog("<15>%s(\"%s\", \"%s\") = %d\r\n", *op, path, tmp, r);
    SetLastError(ok ? 0 : (ec ? ec : ERROR_GEN_FAILURE));
    return ok;
}

/* Positions a database or format file at the part the printer takes.
 * False when the file is not of a kind the word sends. */
static bool PositionForPrinter(SessionWorkSt *w, WORD word)
{
    HANDLE h = w->hFile;
    int offset = 0;
    if (word == TQS_WORD_DA || word == TQS_WORD_DD || word == TQS_WORD_DS) {
        if (TqDbsGetFileVer(h, &offset) < 0 || !SeekTo(h, offset, FILE_BEGIN)) {
            TqsLog("<19><ER>TqDbsGetFileVer(%s) failed, ec=%08lX, hFile=%08lX.  >>>>Send EX\r\n",
                   w->szPath, (unsigned long)GetLastError(), (unsigned long)(ULONG_PTR)h);
            return false;
        }
        return true;
    }
    if (word != TQS_WORD_DF) return true;
    int cls = TqFmtGetFileVer(h, &offset);
    bool ok = cls >= FMTVER_TQ5_BARE && cls <= FMTVER_F4;
    if (ok && cls == FMTVER_TQ5_TQF) {
        TqfPrefixSt prefix;
        DWORD got = 0;
        ok = SeekTo(h, 0, FILE_BEGIN) && ReadBytes(h, &prefix, sizeof prefix, &got) &&
             got == sizeof prefix;
        if (ok && prefix.dwTqpOffset > sizeof prefix) {
            w->dwRemaining = prefix.dwTqpOffset - (DWORD)sizeof prefix;
            w->bTqpBoundary = TRUE;
        }
    }
    if (ok) ok = SeekTo(h, offset, FILE_BEGIN);
    if (!ok)
        TqsLog("<19><ER>TqFmtGetFileVer(%s) failed, ec=%08lX, hFile=%08lX.  >>>>Send EX\r\n",
               w->szPath, (unsigned long)GetLastError(), (unsigned long)(ULONG_PTR)h);
    return ok;
}

static int StartDownload(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    WORD word = w->wFrameWord;
    const bool v2 = IsV2(w);
    SetSessionStep(w, STEP_DOWNLOAD_START);
    TqsLog("<14>[TQS_WORD_DFDPS]wCmd=%04X, Mac=%.3s.\r\n", (unsigned)word, w->szMachine);
    BeginRequest(w, word);
    SetSessionStep(w, STEP_DOWNLOAD_PATH);

    std::string name = RequestName(w);
    const char *ext = v2 ? NULL : KeepWordExtension(w, word);
    if (!TQSGetFullFilename(w->szPath, sizeof w->szPath, name.c_str(), (int)name.size(),
                            w->pServer->pszDirectory, ext, s->wSlot, &w->nFolderFlag, 1)) {
        s->status.nError = (INT32)GetLastError();
        TqsLog("<15><ER>TQSGetFullFilename(%s) failed, ec=%08lX;  >>>>Send EX.\r\n", name.c_str(),
               (unsigned long)s->status.nError);
        w->szPath[0] = '\0';
        SendErrorReply(w);
        return SESSION_END;
    }
    TqsLog("<15>TQSGetFullFilename(%s) ok.\r\n", w->szPath);
    CopyNameCut(s->status.szFileName, sizeof s->status.szFileName, TakeDrive(w, name.c_str()));

    /* The copy a download makes is sized by the stored file. A file whose
     * size the transfer cannot count is refused before anything is copied,
     * and so is one whose copy the temp folder's volume cannot take with
     * room to spare; what the copy will still write stays taken until it
     * is made. */
    TempRoomHeld room;
    WIN32_FILE_ATTRIBUTE_DATA stored;
    if (GetFileAttributesExA(w->szPath, GetFileExInfoStandard, &stored) &&
        !(stored.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (stored.nFileSizeHigh != 0) {
            s->status.nError = ERROR_FILE_TOO_LARGE;
            TqsLog("<18><ER>File size error, ec=%08lX;  >>>>Send EX\r\n", (unsigned long)s->status.nError);
            SendPreparedEX(w);
            return SESSION_END;
        }
        if (!room.Take(DownloadTempPeak(word, w->szPath, name.c_str(), stored.nFileSizeLow))) {
            s->status.nError = ERROR_DISK_FULL;
            TqsLog("<18><ER>Pre-prosessing (%s) failed, ec=%08lX;  >>>>Send EX\r\n", "GetDiskFreeSpaceEx",
                   (unsigned long)s->status.nError);
            SendPreparedEX(w);
            return SESSION_END;
        }
    }

    /* Every word sends a file of its own: V1 words a converted copy, D2
     * converted databases and formats and a plain copy of other files. The
     * printer sets the pace of the transfer, and the stored file must stay
     * free for other printers' uploads and the drop import meanwhile. */
    if (!GetTempFileNameFnPUB(w->szTempFile)) {
        s->status.nError = (INT32)GetLastError();
        w->szTempFile[0] = '\0';
        if (v2)
            TqsLog("<18><ER>Pre-prosessing (%s) failed, ec=%08lX;  >>>>Send EX\r\n",
                   "GetTempFileNameFnPUB", (unsigned long)s->status.nError);
        else
            TqsLog("<15><ER>TQSGetFullFilename(%s) failed, ec=%08lX;  >>>>Send EX.\r\n",
                   name.c_str(), (unsigned long)s->status.nError);
        SendPreparedEX(w);
        return SESSION_END;
    }
    const char *op;
    if (!PreProcess(w, word, name.c_str(), &op)) {
        s->status.nError = (INT32)GetLastError();
        TqsLog("<18><ER>Pre-prosessing (%s) failed, ec=%08lX;  >>>>Send EX\r\n", op,
               (unsigned long)s->status.nError);
        SendPreparedEX(w);
        return SESSION_END;
    }

    SetSessionStep(w, STEP_DOWNLOAD_OPEN);
    const char *send = w->szTempFile;
    HANDLE h = CreateFileA(send, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        s->status.nError = (INT32)GetLastError();
        TqsLog("<18><ER>CreateFile(%s) failed, ec=%08lX;  >>>>Send EX\r\n", send,
               (unsigned long)s->status.nError);
        SendPreparedEX(w);
        return SESSION_END;
    }
    w->hFile = h;
    TqsLog("<18>CreateFile(%s) ok, szFileTmp=(%s).\r\n", w->szPath, w->szTempFile);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size) || size.HighPart != 0) {
        s->status.nError = (INT32)GetLastError();
        TqsLog("<18><ER>File size error, ec=%08lX;  >>>>Send EX\r\n", (unsigned long)s->status.nError);
        SendPreparedEX(w);
        return SESSION_END;
    }
    s->status.dwTotal = size.LowPart;

    w->dwRemaining = MAXDWORD;
    w->bTqpBoundary = FALSE;
    if (!PositionForPrinter(w, word)) {
        s->status.nError = (INT32)GetLastError();
        SendPreparedEX(w);
        return SESSION_END;
    }
    s->status.wStage = 1;

    if (v2) {
        BYTE payload[DOWNLOAD_REPLY_SIZE];
        BuildDownloadReply(payload, (const char *)w->pData, w->nData, size.LowPart);
        SetPendingV2Word(w, "OK", payload, sizeof payload);
        return SESSION_CONTINUE;
    }

    SetSessionStep(w, STEP_DOWNLOAD_FIRST);
    BYTE buf[V1_SEGMENT_MAX];
    DWORD want = Min(w->dwRemaining, V1_SEGMENT_MAX), got = 0;
    TqsLog("<19>len=%i, dwCurSegMaxLen=%i.\r\n", (int)want, (int)V1_SEGMENT_MAX);
    if (!ReadBytes(h, buf, want, &got)) {
        s->status.nError = (INT32)GetLastError();
        TqsLog("<19><ER>ReadFile(%s) failed, ec=%08lX, hFile=%08lX.  >>>>Send EX\r\n", send,
               (unsigned long)s->status.nError, (unsigned long)(ULONG_PTR)h);
        SendPreparedEX(w);
        return SESSION_END;
    }
    TqsLog("<19>TQSReadFile(%08lX) ok.  len=%i.\r\n", (unsigned long)(ULONG_PTR)h, (int)got);
    if (!got) {
        TqsLog("<19>!!!!len=0\r\n");
        PendingPrepared(w, w->prepED);
        return CompleteRequest(w, TRUE);
    }
    w->dwRemaining -= got;
    s->status.dwDone += got;
    SetPendingV1(w, "OK", buf, got);
    return SESSION_CONTINUE;
}

/* The TQP block of a TQ5 format, sent as a PP frame once the main part is
 * out. False when the file holds no such block there. */
static int SendTqpBlock(SessionWorkSt *w, bool *sent)
{
    SessionSt *s = w->pSession;
    *sent = false;
    BYTE head[TQP_HEAD_SIZE], data[V1_SEGMENT_MAX];
    DWORD got = 0;
    if (!ReadBytes(w->hFile, head, sizeof head, &got)) return -1;
    if (got != sizeof head || memcmp(head, TQP_MAGIC, 3) != 0 || head[3] != TQP_VERSION) return 0;
    DWORD len = head[4] | ((DWORD)head[5] << 8);
    if (len < 1 || len > V1_SEGMENT_MAX) return 0;
    /* A block cut short is a damaged file, not the end of the transfer. */
    if (!ReadBytes(w->hFile, data, len, &got) || got != len) {
        if (!GetLastError()) SetLastError(ERROR_HANDLE_EOF);
        return -1;
    }
    s->status.dwDone += len + TQP_HEAD_SIZE;
    SetPendingV1(w, "PP", data, len);
    *sent = true;
    return 0;
}

static int NextDownloadSegment(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    SetSessionStep(w, STEP_OK_DOWNLOAD);
    DWORD want = Min(w->uSegmentSize, w->dwRemaining), got = 0;
    TqsLog("<33>\t[TQS_WORD_DFDPS]\t..len=%i\r\n", (int)want);
    SetSessionStep(w, STEP_READ_SEGMENT);
    BYTE buf[V2_SEGMENT_MAX];
    bool ok = ReadBytes(w->hFile, buf, want, &got);
    if (ok && !got && w->bTqpBoundary && w->dwRemaining == 0) {
        w->bTqpBoundary = FALSE;
        w->dwRemaining = MAXDWORD;
        bool sent;
        ok = SendTqpBlock(w, &sent) == 0;
        if (ok && sent) return SESSION_CONTINUE;
    }
    if (!ok) {
        s->status.nError = (INT32)GetLastError();
        TqsLog("<34><ER>ReadFile(%s) failed, ec=%08lX, hFile=%08lX.  >>>>Send EX\r\n",
               w->szTempFile[0] ? w->szTempFile : w->szPath, (unsigned long)s->status.nError,
               (unsigned long)(ULONG_PTR)w->hFile);
        SendPreparedEX(w);
        return SESSION_END;
    }
    TqsLog("<34>\t[..]ReadFile ok.  len=%i, dwCurSegMaxLen=%i\r\n", (int)got, (int)w->uSegmentSize);
    if (got) {
        w->dwRemaining -= got;
        s->status.dwDone += got;
        if (IsV2(w)) SetPendingV2Data(w, buf, got);
        else SetPendingV1(w, "OK", buf, got);
        return SESSION_CONTINUE;
    }
    if (IsV2(w)) SetPendingV2Word(w, "ED", NULL, 0);
    else PendingPrepared(w, w->prepED);
    return CompleteRequest(w, TRUE);
}

/* ---- listing ---- */

static int StartListing(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    WORD word = w->wFrameWord;
    SetSessionStep(w, STEP_LIST_START);
    TqsLog("<20>[TQS_WORD_LDFPS]\r\n");
    BeginRequest(w, word);
    std::string name = RequestName(w);
    TakeDrive(w, name.c_str());
    SetSessionStep(w, STEP_LIST_NAME);

    /* A V2 listing names its kind: three characters without the dot. */
    char ext[8] = "";
    if (IsV2(w)) {
        ext[0] = '.';
        memcpy(ext + 1, w->request + V2REQ_LIST_KIND, 3);
        ext[4] = '\0';
    }
    char *list = NULL;
    DWORD length = 0;
    long count = TQSDirRequest(&list, &length, word, s->wSlot, name.c_str(), w->wPrinterType,
                               IsV2(w) ? ext : NULL, NULL);
    if (!list) {
        s->status.nError = (INT32)GetLastError();
        TqsLog("<21><ER>Enumerate files failed.  >>>>Send EX\r\n");
        SendPreparedEX(w);
        /* A name the storage cannot list is the printer's mistake, not a
         * failure of the server: the panel shows the session as finished. */
        s->status.wStage = STATUS_STAGE_DONE;
        return SESSION_END;
    }
    w->pList = (BYTE *)list;
    w->dwListLen = length;
    w->dwListPos = 0;
    s->status.dwTotal = length;
    s->status.wStage = 1;

    SetSessionStep(w, STEP_LIST_BUILT);
    if (IsV2(w)) {
        BYTE payload[LIST_REPLY_SIZE];
        BuildListReply(payload, length);
        SetPendingV2Word(w, "OK", payload, sizeof payload);
    } else {
        DWORD n = Min(length, V1_SEGMENT_MAX);
        SetPendingV1(w, "OK", list, n);
        w->dwListPos = n;
        s->status.dwDone = n;
    }
    TqsLog("<22>Enumerate files return n=%i, len=%i, dwListPos=%i.\r\n", (int)count, (int)length,
           (int)w->dwListPos);
    return SESSION_CONTINUE;
}

/* The list goes out in pieces of a V1 segment in both versions. */
static int NextListSegment(SessionWorkSt *w)
{
    SetSessionStep(w, STEP_OK_LIST);
    DWORD n = Min(w->dwListLen - w->dwListPos, V1_SEGMENT_MAX);
    TqsLog("<35>\t[TQS_WORD_LDFPS]\t..len=%i, dwListPos=%i\r\n", (int)n, (int)w->dwListPos);
    if (n) {
        if (IsV2(w)) SetPendingV2Data(w, w->pList + w->dwListPos, n);
        else SetPendingV1(w, "OK", w->pList + w->dwListPos, n);
        w->dwListPos += n;
        w->pSession->status.dwDone = w->dwListPos;
        return SESSION_CONTINUE;
    }
    if (IsV2(w)) SetPendingV2Word(w, "ED", NULL, 0);
    else PendingPrepared(w, w->prepED);
    return CompleteRequest(w, FALSE);
}

/* ---- upload ---- */

/* A write into the upload's temporary file failed: the request fails, and
 * nothing of it is stored. */
static int UploadWriteFailed(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    s->status.nError = (INT32)GetLastError();
    s->status.wFlags |= STATUS_FLAG_FAILED;
    TqsLog("<12><ER>WriteFile(%s) failed, ec=%08lX;  >>>>Send EX\r\n", w->szTempFile,
           (unsigned long)s->status.nError);
    SendErrorReply(w);
    return SESSION_END;
}

static int StartUpload(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    WORD word = w->wFrameWord;
    const bool v2 = IsV2(w);
    TqsLog("<10>[TQS_WORD_UFDPHLB]wCmd=%04X, Mac=%.3s.\r\n", (unsigned)word, w->szMachine);
    BeginRequest(w, word);
    SetSessionStep(w, STEP_UPLOAD_PATH);

    std::string name = RequestName(w);
    const char *ext = v2 ? NULL : KeepWordExtension(w, word);
    const char *bare = IsDrivePrefix(name.c_str()) ? name.c_str() + 2 : name.c_str();
    /* Binary and log files of a printer are its own: they go to its folder
     * even when the common folder holds a file of that name. */
    int tryCommon = word != TQS_WORD_UB && word != TQS_WORD_UL;
    /* The name, without its drive, also names the history text export, so
     * it must be a bare file name as a whole. */
    bool ok = (v2 || name.size() <= V1_NAME_MAX) && IsSafeBareFileName(bare);
    if (!ok) SetLastError(ERROR_INVALID_NAME);
    ok = ok && TQSGetFullFilename(w->szPath, sizeof w->szPath, name.c_str(), (int)name.size(),
                                  w->pServer->pszDirectory, ext, s->wSlot, &w->nFolderFlag, tryCommon);
    if (!ok) {
        s->status.nError = (INT32)GetLastError();
        w->szPath[0] = '\0';
        TqsLog("<11><ER>TQSGetFullFilename(%s) failed, ec=%08lX.", name.c_str(),
               (unsigned long)s->status.nError);
        if (v2) SendV2Word(w, "EX", NULL, 0);
        else SendPreparedEX(w);
        return SESSION_END;
    }
    TakeDrive(w, name.c_str());
    CopyNameCut(s->status.szFileName, sizeof s->status.szFileName, bare);

    /* Without a history folder of its own, the slot keeps its exports in
     * its storage folder. */
    char hstDir[MAX_PATH];
    if (s->szHstDir[0])
        lstrcpynA(hstDir, s->szHstDir, sizeof hstDir);
    else
        MachineFolderPath(hstDir, sizeof hstDir, w->pServer->pszDirectory, s->wSlot);
    if (snprintf(w->szHstText, sizeof w->szHstText, "%s%s.txt", hstDir, s->status.szFileName) >=
        (int)sizeof w->szHstText)
        w->szHstText[0] = '\0';

    SetSessionStep(w, STEP_UPLOAD_TEMP);
    if (!GetTempFileNameFnPUB(w->szTempFile)) {
        s->status.nError = (INT32)GetLastError();
        w->szTempFile[0] = '\0';
        TqsLog("<12><ER>GetTempFileNameFnPUB failed, ec=%08lX;  >>>>Send EX\r\n",
               (unsigned long)s->status.nError);
        SendPreparedEX(w);
        return SESSION_END;
    }
    HANDLE h = CreateFileA(w->szTempFile, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        s->status.nError = (INT32)GetLastError();
        TqsLog("<12><ER>CreateFile(%s) failed, ec=%08lX; >>>>Send EX\r\n", w->szTempFile,
               (unsigned long)s->status.nError);
        SendPreparedEX(w);
        return SESSION_END;
    }
    w->hFile = h;

    if (v2) SetPendingV2Word(w, "OK", NULL, 0);
    else PendingPrepared(w, w->prepOK);

    s->status.wStage = 0;
    if (word == TQS_WORD_UF) {
        /* The printer's format is kept behind a prefix that names its model
         * and, once a PP frame brings it, where its TQP block lies. */
        TqfPrefixSt *prefix = (TqfPrefixSt *)w->tqfPrefix;
        memset(prefix, 0, sizeof *prefix);
        memcpy(prefix->achMagic, TQF_MAGIC, 3);
        prefix->bVersion = TQF_VERSION;
        prefix->bModel = (uint8_t)w->wPrinterType;
        if (!WriteWhole(h, prefix, sizeof *prefix)) return UploadWriteFailed(w);
        SetSessionStep(w, STEP_UF_PREFIX);
        s->status.wStage = 1;
    } else if (word == TQS_WORD_UD) {
        s->status.wStage = 1;
    }
    return SESSION_CONTINUE;
}

static int UploadData(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    SetSessionStep(w, STEP_OK_UPLOAD);
    TqsLog("<31>\t[TQS_WORD_UFDPHLB]\r\n");
    if (!w->nData) {
        /* The upload goes on, but not for ever on frames that bring
         * nothing. */
        if (++w->nEmptyOks >= EMPTY_OKS_MAX) {
            s->status.wFlags |= STATUS_FLAG_FAILED;
            TqsLog("<31><ER>Too many OK without data(5).  >>>>Send EX\r\n");
            SendErrorReply(w);
            return SESSION_END;
        }
        if (IsV2(w)) SetPendingV2Word(w, "EX", NULL, 0);
        else PendingPrepared(w, w->prepEX);
        return SESSION_CONTINUE;
    }
    w->nEmptyOks = 0;
    /* One printer must not fill the disk: past the bound the upload fails
     * and its temporary file goes with the session. */
    if ((ULONGLONG)s->status.dwReceived + w->nData > w->dwUploadMax) {
        s->status.nError = ERROR_FILE_TOO_LARGE;
        s->status.wFlags |= STATUS_FLAG_FAILED;
        TqsLog("<31><ER>Upload past %lu bytes.  >>>>Send EX\r\n", (unsigned long)w->dwUploadMax);
        SendErrorReply(w);
        return SESSION_END;
    }
    if (!WriteWhole(w->hFile, w->pData, w->nData)) return UploadWriteFailed(w);
    DWORD before = s->status.dwReceived;
    DWORD after = before + w->nData;
    s->status.dwReceived = after;
    if (w->wRequestWord == TQS_WORD_UF && after >= UF_HEADER_BYTES) {
        if (before <= UF_HEADER_MARK_AT && w->pData[UF_HEADER_MARK_AT - before] != '0') {
            s->status.dwTotal = 0;
            s->status.nError |= (INT32)UF_MARK_ERROR;
        }
        s->status.wStage = 3;
        s->status.dwDone = Min(after - UF_HEADER_BYTES, s->status.dwTotal);
    } else if (w->wRequestWord == TQS_WORD_UD) {
        s->status.wStage = 3;
    }
    if (IsV2(w)) SetPendingV2Word(w, "OK", NULL, 0);
    else PendingPrepared(w, w->prepOK);
    return SESSION_CONTINUE;
}

/* PP during a format upload: the format's TQP block, appended behind the
 * main part with its header, and its offset noted in the prefix. */
static int UploadTqpBlock(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    SetSessionStep(w, STEP_PP);
    TqsLog("<40>[TQS_WORD_PP]\r\n");
    if (w->wCmdGot != TQS_WORD_UF || w->bTqpWritten || !w->nData || !w->hFile) {
        SetSessionStep(w, STEP_PP_REFUSED);
        SendPreparedEX(w);
        TqsLog(">>>>Send EX.");
        TqsLog("<41>PP cmd failed.\r\n");
        return SESSION_END;
    }
    HANDLE h = w->hFile;
    LARGE_INTEGER zero = {}, at;
    if (!SetFilePointerEx(h, zero, &at, FILE_CURRENT) || at.HighPart != 0) {
        SetSessionStep(w, STEP_PP_POSITION);
        s->status.nError = (INT32)GetLastError();
        SendPreparedEX(w);
        TqsLog(">>>>Send EX.");
        TqsLog("<62><ER>PP SetFilePointer(CURRENT) failed.\r\n");
        return SESSION_END;
    }
    BYTE head[TQP_HEAD_SIZE] = {'T', 'Q', 'P', TQP_VERSION, (BYTE)w->nData, (BYTE)(w->nData >> 8), 0, 0};
    TqfPrefixSt *prefix = (TqfPrefixSt *)w->tqfPrefix;
    prefix->dwTqpOffset = at.LowPart;
    memcpy(w->tqpHeader, head, sizeof head);
    if (!WriteWhole(h, head, sizeof head) || !WriteWhole(h, w->pData, w->nData) ||
        !SeekTo(h, 0, FILE_BEGIN) || !WriteWhole(h, prefix, sizeof *prefix) || !SeekTo(h, 0, FILE_END)) {
        s->status.nError = (INT32)GetLastError();
        s->status.wFlags |= STATUS_FLAG_FAILED;
        SendPreparedEX(w);
        TqsLog(">>>>Send EX.");
        return SESSION_END;
    }
    w->bTqpWritten = TRUE;
    s->status.dwReceived += w->nData;
    PendingPrepared(w, w->prepOK);
    return SESSION_CONTINUE;
}

/* ---- the printer's status ---- */

static int ServeStatus(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    BeginRequest(w, TQS_WORD_ST);
    char c = w->nData ? (char)w->pData[0] : 0;
    BYTE status = c == '0' ? SLOT_STATUS_OFFLINE : c == '1' ? SLOT_STATUS_ONLINE : SLOT_STATUS_UNKNOWN;
    s->byStatus = status;
    PostSlotStatus(s);
    SetPendingV2Word(w, "ED", NULL, 0);
    return CompleteRequest(w, FALSE);
}

/* ---- dispatch ---- */

/* OK from the printer: the next step of the request in progress. */
static int ServeAcknowledge(SessionWorkSt *w)
{
    if (!w->wCmdGot || !w->bRequestBegun) {
        SetSessionStep(w, STEP_OK_UNEXPECTED);
        TqsLog("<38><ER>!!!Got unexpected command, wCmdGot=%i\r\n", (int)w->wCmdGot);
        if (IsV2(w)) SetPendingV2Word(w, "EX", NULL, 0);
        else PendingPrepared(w, w->prepEX);
        return SESSION_CONTINUE;
    }
    switch (TqsWordClassOf(w->wCmdGot)) {
    case TQS_CLASS_DOWNLOAD: return NextDownloadSegment(w);
    case TQS_CLASS_LIST: return NextListSegment(w);
    case TQS_CLASS_UPLOAD: return UploadData(w);
    }
    return UnknownWord(w);
}

int ServeSessionRequest(SessionWorkSt *w)
{
    WORD word = w->wFrameWord;
    switch (word) {
    case TQS_WORD_NG:
        SetSessionStep(w, STEP_NG);
        TqsLog("<25>[TQS_WORD_ED]!!!\r\n");
        return SESSION_END;
    case TQS_WORD_EX:
        SetSessionStep(w, STEP_EX);
        TqsLog("<26>[TQS_WORD_EX]!!!\r\n");
        SessionSend(w, w->prepOK, sizeof w->prepOK);
        return SESSION_END;
    case TQS_WORD_ED:
        SetSessionStep(w, STEP_ED);
        TqsLog("<27>[TQS_WORD_ED]\r\n");
        PendingPrepared(w, w->prepOK);
        return CompleteRequest(w, w->bRequestBegun && TqsWordClassOf(w->wCmdGot) == TQS_CLASS_UPLOAD);
    case TQS_WORD_OK:
        SetSessionStep(w, STEP_OK);
        return ServeAcknowledge(w);
    case TQS_WORD_PP:
        return UploadTqpBlock(w);
    }

    /* A word of the other protocol version, and a second request while one
     * is in progress (V1 frames never get here with one), are not taken. */
    const TqsWordSt *known = TqsFindWord(word);
    if (!known || !(known->byVersion & (IsV2(w) ? 2 : 1)) || w->bRequestBegun) return UnknownWord(w);
    if (word == TQS_WORD_ST) return ServeStatus(w);
    switch (known->byClass) {
    case TQS_CLASS_DOWNLOAD: return StartDownload(w);
    case TQS_CLASS_LIST: return StartListing(w);
    case TQS_CLASS_UPLOAD: return StartUpload(w);
    }
    return UnknownWord(w);
}

/* ---- post-processing of uploads ---- */

/* Writes a new file beside target with make(staging path) and moves it into
 * place, its data on the disk, only when make succeeded: a failed
 * conversion or copy never leaves the stored file half-written, and the
 * staging file goes however the store ends. */
template <class Make> static bool ReplaceTarget(const char *target, Make make)
{
    char folder[MAX_PATH], staging[MAX_PATH];
    lstrcpynA(folder, target, sizeof folder);
    if (!PathRemoveFileSpecA(folder) || !GetTempFileNameA(folder, "TQU", 0, staging)) return false;
    TempFileGuard guard(staging);
    bool ok = make(staging) && FlushFileAt(staging) &&
              MoveFileExA(staging, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (ok) guard.Keep();
    else if (!GetLastError()) SetLastError(ERROR_GEN_FAILURE);
    return ok;
}

static bool StoreCopy(const char *temp, const char *target)
{
    return ReplaceTarget(target, [&](const char *staging) { return CopyStoredFile(temp, staging); });
}

static void ExportText(const SessionWorkSt *w, const char *dbsPath, const char *textPath)
{
    DWORD condition = w->pSession->dwHstCondition;
    if (!(condition & HSTCOND_TEXT_EXPORT) || !textPath[0]) return;
    ExportHistoryText(dbsPath, textPath, (condition & HSTCOND_TEXT_OVERWRITE) ? 1 : 0, w->pServer->pszDirectory);
}

/* UH: the printer's history becomes a PC history, stored under the request
 * name and merged into the history database its format belongs to. The
 * whole flow runs under the history lock, so that concurrent uploads into
 * one history each land whole; the upload is exported as text only once it
 * is stored, so that a refused upload sent again is not exported twice. */
static bool StoreHistory(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    bool longForm = w->wPrinterType == 8 || w->wPrinterType == 9;
    int (*convert)(const char *, const char *, int, HstExportSt *) =
        longForm ? ConvertHistoryToDbs2 : ConvertHistoryToDbs;
    char converted[MAX_PATH];
    if (!GetTempFileNameFnPUB(converted)) return false;
    TempFileGuard guard(converted);
    HistoryLockHeld lock;
    bool ok = convert(w->szTempFile, converted, 0, NULL) == 1;
    if (ok) ok = convert(w->szTempFile, w->szPath, (s->dwHstCondition & HSTCOND_REPLACE) ? 0 : 1, NULL) == 1;
    DWORD ec = GetLastError();
    if (ok) {
        /* The upload is stored: whatever becomes of its export and its
         * merge, the printer is answered OK, since a printer answered EX
         * sends the records again and the history would hold them twice.
         * Their failures go to the log. */
        ExportText(w, converted, w->szHstText);
        try {
            char base[MAX_PATH], key[MAX_PATH];
            lstrcpynA(base, PathFindFileNameA(w->szPath), sizeof base);
            PathRemoveExtensionA(base);
            StripNamePrefix(base, key, sizeof key);
            MergeTrailSt trail = {};
            if (!MergeUploadedHistory(converted, key, &w->ctx, 1, w->szPath, &trail))
                MergeUploadedHistory(converted, key, &w->ctx, 0, w->szPath, &trail);
        } catch (const std::exception &e) {
            TqsLog("<ER>History merge of %s stopped: %s\r\n", w->szPath, e.what());
        } catch (...) {
            TqsLog("<ER>History merge of %s stopped: unknown exception\r\n", w->szPath);
        }
    }
    SetLastError(ec);
    return ok;
}

/* U2 of a labeller history (.hdt): added to the history of that name, or
 * stored as it is when there is none yet. Runs under the history lock. */
static bool StoreLabellerHistoryLocked(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    const char *temp = w->szTempFile, *path = w->szPath;
    bool ok;
    if (!FileExists(path)) {
        ok = StoreCopy(temp, path);
    } else {
        DbsHeaderSt th, sh;
        std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS), sf(DBS_MAX_FIELDS);
        ok = ReadDbsHeader(path, &th, tf.data(), NULL) == 0 && ReadDbsHeader(temp, &sh, sf.data(), NULL) == 0;
        int replace = (s->dwHstCondition & HSTCOND_REPLACE) ? 1 : 0;
        /* The header counts the file's size in 32 bits: an append that
         * would grow the history past that is refused before the history
         * is copied, and the stored history stays as it was. */
        if (ok && DbsRowAtFnLL(&th, (int64_t)(replace ? 0 : th.lRecordCount) + sh.lRecordCount) > INT32_MAX) {
            SetLastError(ERROR_FILE_TOO_LARGE);
            ok = false;
        }
        ok = ok && ReplaceTarget(path, [&](const char *staging) {
                 return CopyStoredFile(path, staging) &&
                        AppendDbsRecords(staging, temp, &th, tf.data(), &sh, sf.data(), replace) == 0;
             });
    }
    if (ok) {
        char hstDir[MAX_PATH], text[MAX_PATH];
        if (s->szHstDir[0]) lstrcpynA(hstDir, s->szHstDir, sizeof hstDir);
        else MachineFolderPath(hstDir, sizeof hstDir, w->pServer->pszDirectory, s->wSlot);
        char name[MAX_PATH];
        lstrcpynA(name, PathFindFileNameA(path), sizeof name);
        PathRemoveExtensionA(name);
        if (snprintf(text, sizeof text, "%s%s.txt", hstDir, name) < (int)sizeof text)
            ExportText(w, temp, text);
    }
    return ok;
}

static bool StoreLabellerHistory(SessionWorkSt *w)
{
    HistoryLockHeld lock;
    return StoreLabellerHistoryLocked(w);
}

/* Stores an upload that reached its end. False when it could not be
 * stored; the stored file is then as it was. */
static bool StoreUpload(SessionWorkSt *w)
{
    const char *temp = w->szTempFile, *path = w->szPath;
    WORD type = w->wPrinterType;
    const char *op = "";
    bool ok = false;
    /* Other writers of the stored file (a drop-folder import) wait. A
     * stopping server does not wait for the turn, and a printer never waits
     * for it longer than g_StoredFileTurnWaitMs: the import that holds it
     * may be showing the operator a message. The upload is then not
     * stored, and the stored file stays as it was. */
    StoredFileTurn turn(path, w->pServer->hQuitEvent, g_StoredFileTurnWaitMs);
    if (turn.GaveUp()) {
        const bool stopping = WaitForSingleObject(w->pServer->hQuitEvent, 0) == WAIT_OBJECT_0;
        w->pSession->status.nError = stopping ? ERROR_OPERATION_ABORTED : ERROR_TIMEOUT;
        TqsLog(stopping ? "<92><ER>Post-processing given up: the server stops.\r\n"
                        : "<92><ER>Post-processing given up: another writer holds the file.\r\n");
        return false;
    }
    switch (w->wRequestWord) {
    case TQS_WORD_UD:
        op = "TqDbsToDbs";
        ok = ReplaceTarget(path, [&](const char *staging) { return TqDbsToDbs(temp, staging, 0, type) != -1; });
        break;
    case TQS_WORD_UF: {
        ConverterLockHeld lock;
        ok = ReplaceTarget(path, [&](const char *staging) {
            if (TypeIn(type, 3, 7)) {
                op = "ConvertTqC2toZolFmtFnSW";
                return ConvertTqC2toZolFmtFnSW(temp, staging, -1) == 0;
            }
            if (type == 8) {
                op = "ConvertTq3KtoZolFmtFnSW";
                return ConvertTq3KtoZolFmtFnSW(temp, staging) == 0;
            }
            if (type == 9) {
                op = "ConvertTq7KtoZolFmtFnSW";
                return ConvertTq7KtoZolFmtFnSW(temp, staging) == 0;
            }
            op = "ConvertTq5toZolFmtFnSW";
            return ConvertTq5toZolFmtFnSW(temp, staging, type) == 0;
        });
        break;
    }
    case TQS_WORD_UH:
        op = "ConvertHistoryToDbs";
        ok = StoreHistory(w);
        break;
    case TQS_WORD_UP:
        if (TypeIn(type, 2, 9)) {
            op = "CopyFile";
            ok = StoreCopy(temp, path);
        } else {
            op = "TQImage2BmpFnSW";
            ok = ReplaceTarget(path, [&](const char *staging) { return TQImage2BmpFnSW(temp, staging) == 0; });
        }
        if (!ok)
            TqsLog("<93>!!![TQS_WORD_UP] failed, PrinterType=%i, LE=%i.\r\n", (int)type, (int)GetLastError());
        break;
    case TQS_WORD_U2:
        if (EndsWithNoCase(path, ".FMT")) {
            op = "StripFmtImagePathFnSW";
            ok = ReplaceTarget(path, [&](const char *staging) { return StripFmtImagePathFnSW(temp, staging) == 0; });
        } else if (EndsWithNoCase(path, "hdt")) {
            op = "AppendDbsRecords";
            ok = StoreLabellerHistory(w);
        } else {
            op = "CopyFile";
            ok = StoreCopy(temp, path);
        }
        break;
    case TQS_WORD_UB:
    case TQS_WORD_UL:
        op = "CopyFile";
        ok = StoreCopy(temp, path);
        break;
    }
    if (!ok) {
        w->pSession->status.nError = (INT32)GetLastError();
        TqsLog("<92><ER>Post-processing (%s) failed, ec=%08lX.\r\n", op,
               (unsigned long)w->pSession->status.nError);
    }
    return ok;
}

void FinishSessionRequest(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    if (w->hFile && w->hFile != INVALID_HANDLE_VALUE) CloseHandle(w->hFile);
    w->hFile = NULL;
    free(w->pList);
    w->pList = NULL;

    bool upload = w->bRequestBegun && TqsWordClassOf(w->wRequestWord) == TQS_CLASS_UPLOAD;
    if (upload && w->bTransferServed && !(s->status.wFlags & STATUS_FLAG_FAILED) && w->szPath[0] &&
        w->szTempFile[0]) {
        if (!StoreUpload(w)) s->status.wFlags |= STATUS_FLAG_FAILED;
    }
    /* The temporary file of a download or an upload never outlives the
     * session, whatever way it ended. */
    if (w->szTempFile[0]) {
        DeleteFileA(w->szTempFile);
        w->szTempFile[0] = '\0';
    }
}
