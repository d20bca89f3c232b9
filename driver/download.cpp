// Firmware download: download start (0012), the file as one frame whose
// first block carries the header and whose later blocks follow raw
// (0013), and the labeller's verdict polled after download end (0014).
#include "prvtr.h"
#include <stdio.h>
#include <string.h>
#include "driverres.h"

#define PRVTR_API extern "C"

#define DOWNLOAD_BLOCK      1024
#define DOWNLOAD_PAUSE_MS   30
// The frame's length (the size and 12) must fit the header's six digits.
#define DOWNLOAD_MAX_SIZE   (PRVTR_FRAME_MAX_LENGTH - 12)
#define DOWNLOAD_END_POLLS  36

static void CallerText(PrvtrSt *p, char *text, UINT id)
{
    if (text) PrvtrLabellerMessage(p, text, PRVTR_CALLER_TEXT_SIZE, id);
}

// The file's bytes after download start; the first block in the framed
// request, the rest raw, each after a pause.
static BOOL SendFile(PrvtrSt *p, HANDLE file, long size, char *text)
{
    ChannelSt *ch = &p->cmd;
    uint8_t block[DOWNLOAD_BLOCK];
    BOOL first = TRUE;
    // No more than the size the frame announced, should the file grow.
    DWORD got = 0;
    for (long left = size; left > 0; left -= (long)got) {
        if (!ReadFile(file, block, left < DOWNLOAD_BLOCK ? (DWORD)left : DOWNLOAD_BLOCK, &got, nullptr)) return FALSE;
        if (got == 0) break;
        if (first) {
            if (!PrvtrBuildFrame(p, ch, size + 12, "0013")) return FALSE;
            PrvtrPutNumber((char *)ch->sendBuf + 12, 8, size);
            memcpy(ch->sendBuf + 20, block, got);
            ch->sendSize = 20 + got;
            first = FALSE;
            if (!PrvtrSendRequest(p)) return FALSE;
            continue;
        }
        if (!g_PrvtrOffline) Sleep(DOWNLOAD_PAUSE_MS);
        memcpy(ch->sendBuf, block, got);
        ch->sendSize = got;
        if (!PrvtrSend(p, ch)) return FALSE;
    }
    if (first) return FALSE;
    if (!PrvtrRecvReply(p, "0013") || !PrvtrCheckReply(ch, "0013")) return FALSE;
    if (!g_PrvtrOffline && ch->recvBuf[12] == '1') {
        CallerText(p, text, IDS_PRV_DOWNLOAD_FAILED);
        return FALSE;
    }
    return TRUE;
}

// Download end: the labeller's verdict within a number of receives; no
// verdict counts as success.
static BOOL EndDownload(PrvtrSt *p, char *text)
{
    ChannelSt *ch = &p->cmd;
    PrvtrBuildFrame(p, ch, 4, "0014");
    if (!PrvtrSendRequest(p)) return FALSE;
    for (int i = 0; i < DOWNLOAD_END_POLLS; i++) {
        ch->lastError = 0;
        if (!PrvtrRecvReply(p, "0014")) return FALSE;
        if (g_PrvtrOffline) return TRUE;
        switch (ch->recvBuf[12]) {
        case '0':
            return TRUE;
        case '1':
            CallerText(p, text, IDS_PRV_DOWNLOAD_END_FAILED);
            return FALSE;
        case '2':
            CallerText(p, text, IDS_PRV_DOWNLOAD_WRITE);
            return FALSE;
        case '3':
            CallerText(p, text, PrvtrIsKMode() ? IDS_PRV_DOWNLOAD_MACHINE_K : IDS_PRV_DOWNLOAD_MACHINE);
            return FALSE;
        default:
            break;
        }
    }
    return TRUE;
}

// The file is checked before the labeller hears of a download: one that
// cannot be read, is empty or is too large for its frame goes nowhere.
PRVTR_API int WINAPI QvPrDownLoadCommand(int labeller, const char *path, char *text)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    p->downloadStatus = 0;
    if (!path) return 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        PrvtrLog("[PRVTR]firmware file %s cannot be opened, LE=%ld.\r\n", path, (long)GetLastError());
        return 0;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > DOWNLOAD_MAX_SIZE) {
        PrvtrLog("[PRVTR]firmware file %s of %lld bytes refused.\r\n", path, (long long)size.QuadPart);
        CloseHandle(file);
        return 0;
    }
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    BOOL ok = PrvtrTransact(p, "0012", nullptr, 0) && SendFile(p, file, (long)size.QuadPart, text);
    CloseHandle(file);
    ok = ok && EndDownload(p, text);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    return ok ? 1 : 0;
} catch (...) {
    return ExportFailed(0);
}
