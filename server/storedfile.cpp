/* Turns and identities of stored files. */
#include "storedfile.h"
#include "fileio.h"
#include "sessionctx.h"
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <vector>

/* A turn is a mutex named after the file: a thread that ends while it holds
 * one leaves it to the next waiter, and a thread may take its own again.
 * The name carries the process, so that turns stay within this server, and
 * a hash of the full path in capitals. */
static bool TurnName(const char *path, char *out, size_t size)
{
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path, sizeof full, full, NULL);
    if (n == 0 || n >= sizeof full) return false;
    /* A file that exists is known by its long name: a writer that names it
     * by its short (8.3) name takes the same turn. */
    char longName[MAX_PATH * 2];
    DWORD got = GetLongPathNameA(full, longName, sizeof longName);
    if (got > 0 && got < sizeof longName) {
        memcpy(full, longName, got + 1);
        n = got;
    }
    int wide = MultiByteToWideChar(CP_ACP, 0, full, (int)n, NULL, 0);
    if (wide <= 0) return false;
    std::vector<WCHAR> text((size_t)wide);
    MultiByteToWideChar(CP_ACP, 0, full, (int)n, text.data(), wide);
    CharUpperBuffW(text.data(), (DWORD)wide);
    uint64_t hash = 14695981039346656037ull;
    for (WCHAR c : text) {
        hash ^= (uint64_t)c;
        hash *= 1099511628211ull;
    }
    int m = snprintf(out, size, "ZoServerStoredFile-%08lx-%016llx", (unsigned long)GetCurrentProcessId(),
                     (unsigned long long)hash);
    return m > 0 && (size_t)m < size;
}

HANDLE LockStoredFile(const char *path, HANDLE giveUp, BOOL *gaveUp, DWORD limitMs)
{
    DWORD keep = GetLastError();
    if (gaveUp) *gaveUp = FALSE;
    char name[64];
    HANDLE turn = path && TurnName(path, name, sizeof name) ? CreateMutexA(NULL, FALSE, name) : NULL;
    if (turn) {
        /* The turn first: when both are there, the turn is taken. */
        HANDLE waits[2] = {turn, giveUp};
        DWORD count = giveUp ? 2 : 1;
        const DWORD start = GetTickCount();
        for (;;) {
            DWORD left = INFINITE;
            if (limitMs != INFINITE) {
                DWORD spent = GetTickCount() - start;
                left = spent < limitMs ? limitMs - spent : 0;
            }
            DWORD r = MsgWaitForMultipleObjects(count, waits, FALSE, left, QS_SENDMESSAGE);
            if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) break;
            if (r == WAIT_OBJECT_0 + count) {
                MSG msg;
                PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
                continue;
            }
            if (gaveUp && ((giveUp && r == WAIT_OBJECT_0 + 1) || r == WAIT_TIMEOUT)) *gaveUp = TRUE;
            CloseHandle(turn);
            turn = NULL;
            break;
        }
    }
    SetLastError(keep);
    return turn;
}

void UnlockStoredFile(HANDLE turn)
{
    if (!turn) return;
    DWORD keep = GetLastError();
    ReleaseMutex(turn);
    CloseHandle(turn);
    SetLastError(keep);
}

void IdentifyStoredFile(const char *path, StoredFileIdSt *id)
{
    memset(id, 0, sizeof *id);
    DWORD keep = GetLastError();
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (path && GetFileAttributesExA(path, GetFileExInfoStandard, &fa)) {
        id->bExists = TRUE;
        id->dwSizeHigh = fa.nFileSizeHigh;
        id->dwSizeLow = fa.nFileSizeLow;
        id->ftWritten = fa.ftLastWriteTime;
        /* Opened for its attributes only, which no reader or writer of the
         * file keeps out. */
        HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
        BY_HANDLE_FILE_INFORMATION info;
        if (h != INVALID_HANDLE_VALUE) {
            if (GetFileInformationByHandle(h, &info)) {
                id->dwVolume = info.dwVolumeSerialNumber;
                id->dwIndexHigh = info.nFileIndexHigh;
                id->dwIndexLow = info.nFileIndexLow;
            }
            CloseHandle(h);
        }
    }
    SetLastError(keep);
}

BOOL SameStoredFile(const StoredFileIdSt *a, const StoredFileIdSt *b)
{
    return a->bExists == b->bExists && a->dwVolume == b->dwVolume && a->dwIndexHigh == b->dwIndexHigh &&
           a->dwIndexLow == b->dwIndexLow && a->dwSizeHigh == b->dwSizeHigh && a->dwSizeLow == b->dwSizeLow &&
           CompareFileTime(&a->ftWritten, &b->ftWritten) == 0;
}

/* A download's copy of a file of some megabytes is over within the tries. */
static const int kMoveTries = 20;
static const DWORD kMovePause = 100;

StoredMoveResult MoveOverSameStoredFile(const char *from, const char *to, DWORD flags, const StoredFileIdSt *read)
{
    for (int i = 1;; i++) {
        if (read) {
            StoredFileIdSt now;
            IdentifyStoredFile(to, &now);
            if (!SameStoredFile(read, &now)) return STORED_CHANGED;
        }
        if (MoveFileExA(from, to, flags)) return STORED_MOVED;
        DWORD e = GetLastError();
        if ((e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED && e != ERROR_LOCK_VIOLATION) ||
            i == kMoveTries)
            return STORED_NOT_MOVED;
        Sleep(kMovePause);
    }
}

bool MoveOverStoredFile(const char *from, const char *to, DWORD flags)
{
    return MoveOverSameStoredFile(from, to, flags, NULL) == STORED_MOVED;
}

bool CopyStoredFile(const char *path, const char *dest)
{
    /* The buffer first: a failed allocation holds no file. */
    std::vector<BYTE> buf(0x10000);
    FileHandleHeld in(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!in.Valid()) return false;
    FileHandleHeld out(CreateFileA(dest, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!out.Valid()) return false;
    for (bool first = true;; first = false) {
        if (!first && SessionQuitting()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return false;
        }
        DWORD got = 0;
        if (!ReadFile(in.Get(), buf.data(), (DWORD)buf.size(), &got, NULL)) return false;
        if (!got) return true;
        if (!WriteWhole(out.Get(), buf.data(), got)) return false;
    }
}
