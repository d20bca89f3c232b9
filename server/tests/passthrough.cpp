/*
 * Serves every download from one file, s_path, whatever name the printer asks for.
 * UsePassThroughFile installs Serve as the session's request procedure. Serve sends the first
 * frame of a download to StartDownload, and each later OK while a file is open to NextSegment.
 * Every other frame goes to ServeSessionRequest. SetPassThroughLockHold names one download that
 * first holds the converter lock, and PassThroughLockHoldsCompleted counts those holds.
 */
#include "passthrough.h"
#include "net/session.h"
#include <string.h>

// Every download reads this file, not the one its name maps to; UsePassThroughFile sets it.
static std::string s_path;
static std::string s_holdName;
static unsigned s_holdMs;
// Session threads raise it after each hold, so it changes only through InterlockedIncrement.
static volatile LONG s_holdsDone;

static bool ReadSegment(SessionWorkSt *w, BYTE *buf, DWORD max, DWORD *got)
{
    *got = 0;
    return ReadFile(w->hFile, buf, max, got, nullptr) != 0;
}

// The first frame of a download: open the file and answer with the first
// segment (V1) or with the download payload (V2).
static int StartDownload(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    std::string name((const char *)w->pData, w->nData);
    // The request field may be NUL-padded; the name ends at the first NUL.
    size_t nul = name.find('\0');
    if (nul != std::string::npos) name.resize(nul);
    // A matching download holds the converter lock for s_holdMs before it opens its file.
    if (!s_holdName.empty() && name == s_holdName) {
        EnterConverterLock();
        Sleep(s_holdMs);
        LeaveConverterLock();
        InterlockedIncrement(&s_holdsDone);
    }
    w->wCmdGot = w->wFrameWord;
    s->status.wWord = w->wFrameWord;
    // A drive prefix picks the session's drive and is cut from the shown name: "1:LABEL" gives
    // drive 1 and LABEL. A bare "1:" is kept whole, since the size must exceed 2.
    if (name.size() > 2 && name[1] == ':' && name[0] >= '0' && name[0] <= '2') {
        SetSessionDrive(w, name[0] - '0');
        name.erase(0, 2);
    }
    strncpy(s->status.szFileName, name.c_str(), sizeof s->status.szFileName - 1);
    strncpy(w->szPath, s_path.c_str(), sizeof w->szPath - 1);
    w->nFolderFlag = 1;
    w->pszWordExt = w->nVersion >= 2 ? nullptr : ".TSF";
    w->hFile = CreateFileA(w->szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // INVALID_HANDLE_VALUE is not zero: left there, Serve would take the next OK as a segment of
    // an open file.
    if (w->hFile == INVALID_HANDLE_VALUE) {
        w->hFile = nullptr;
        SendErrorReply(w);
        return SESSION_END;
    }
    s->status.dwTotal = GetFileSize(w->hFile, nullptr);
    s->status.wStage = 1;
    if (w->nVersion >= 2) {
        BYTE payload[DOWNLOAD_REPLY_SIZE];
        BuildDownloadReply(payload, (const char *)w->pData, w->nData, s->status.dwTotal);
        SetPendingV2Word(w, "OK", payload, sizeof payload);
        return SESSION_CONTINUE;
    }
    BYTE buf[V1_SEGMENT_MAX];
    DWORD got;
    if (!ReadSegment(w, buf, sizeof buf, &got)) {
        SendPreparedEX(w);
        return SESSION_END;
    }
    // An empty file ends at once with the prepared ED reply, with no OK segment.
    if (!got) {
        SetPendingReply(w, w->prepED, sizeof w->prepED);
        w->wCmdGot = 0;
        w->bTransferServed = TRUE;
        return SESSION_CONTINUE;
    }
    s->status.dwDone += got;
    SetPendingV1(w, "OK", buf, got);
    return SESSION_CONTINUE;
}

static int NextSegment(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    BYTE buf[V2_SEGMENT_MAX];
    DWORD got;
    if (!ReadSegment(w, buf, w->uSegmentSize, &got)) {
        SendErrorReply(w);
        return SESSION_END;
    }
    if (got) {
        s->status.dwDone += got;
        if (w->nVersion >= 2) SetPendingV2Data(w, buf, got);
        else SetPendingV1(w, "OK", buf, got);
        return SESSION_CONTINUE;
    }
    // At end of file, ED closes the transfer, and clearing wCmdGot lets the next download word
    // start afresh.
    if (w->nVersion >= 2) SetPendingV2Word(w, "ED", nullptr, 0);
    else SetPendingReply(w, w->prepED, sizeof w->prepED);
    w->wCmdGot = 0;
    w->bTransferServed = TRUE;
    return SESSION_CONTINUE;
}

static int Serve(SessionWorkSt *w)
{
    WORD word = w->wFrameWord;
    bool download = word == TQS_WORD_DF || word == TQS_WORD_DD || word == TQS_WORD_DP ||
                    word == TQS_WORD_DS || word == TQS_WORD_DA || word == TQS_WORD_D2;
    // Only a download with no command under way (or D2 pending) and no open file starts.
    if (download && (w->wCmdGot == 0 || w->wCmdGot == TQS_WORD_D2) && !w->hFile)
        return StartDownload(w);
    if (word == TQS_WORD_OK && w->hFile) return NextSegment(w);
    return ServeSessionRequest(w);
}

void UsePassThroughFile(const std::string &path)
{
    s_path = path;
    // An empty path clears the installed procedures.
    if (path.empty()) SetSessionRequestProcs(nullptr, nullptr);
    else SetSessionRequestProcs(Serve, FinishSessionRequest);
}

void SetPassThroughLockHold(const std::string &name, unsigned ms)
{
    s_holdName = name;
    s_holdMs = ms;
}

long PassThroughLockHoldsCompleted()
{
    return s_holdsDone;
}
