/* The writers of one stored file take turns, and a writer that worked on a
 * copy for a while can tell whether the file is still the one it read.
 *
 * A session stores an upload, and a drop-folder import replaces the
 * database it read seconds earlier: each takes the file's turn around what
 * it writes. Turns are keyed by the file's full path, without regard to
 * case, and a file that exists by its long name, however it was named; one
 * thread may take a turn it already holds. */
#pragma once
#include <windows.h>

/* Waits for the turn of the file at path and returns it (NULL when no turn
 * could be made; the caller goes on without). A thread that waits lets the
 * messages other threads send to its windows through. When giveUp is an
 * event and it is set before the turn comes, or limitMs passes first, the
 * wait ends without the turn: NULL, and *gaveUp TRUE. The last error is
 * kept. */
HANDLE LockStoredFile(const char *path, HANDLE giveUp = NULL, BOOL *gaveUp = NULL, DWORD limitMs = INFINITE);
/* Gives a turn back (NULL: nothing). The last error is kept. */
void UnlockStoredFile(HANDLE turn);

/* Holds the turn of a stored file for a scope. */
class StoredFileTurn {
public:
    explicit StoredFileTurn(const char *path, HANDLE giveUp = NULL, DWORD limitMs = INFINITE)
        : turn_(LockStoredFile(path, giveUp, &gaveUp_, limitMs)) {}
    ~StoredFileTurn() { UnlockStoredFile(turn_); }
    /* Whether the wait ended by the give-up event or the limit, without
     * the turn. */
    bool GaveUp() const { return gaveUp_ != FALSE; }
    StoredFileTurn(const StoredFileTurn &) = delete;
    StoredFileTurn &operator=(const StoredFileTurn &) = delete;

private:
    BOOL gaveUp_ = FALSE;
    HANDLE turn_;
};

/* What tells one state of a stored file from another: whether it exists,
 * the file it is (a file moved over it is another), its size and its last
 * write. */
struct StoredFileIdSt {
    BOOL     bExists;
    DWORD    dwVolume;
    DWORD    dwIndexHigh, dwIndexLow;
    DWORD    dwSizeHigh, dwSizeLow;
    FILETIME ftWritten;
};

void IdentifyStoredFile(const char *path, StoredFileIdSt *id);
BOOL SameStoredFile(const StoredFileIdSt *a, const StoredFileIdSt *b);

/* Moves from over the stored file to (MoveFileExA with flags). A download
 * holds the stored file open while it makes its copy, and the file cannot
 * be replaced meanwhile: while the file is in use the move is tried again,
 * for 2 s at most. False with the last error of the last try. */
bool MoveOverStoredFile(const char *from, const char *to, DWORD flags);

enum StoredMoveResult {
    STORED_MOVED,       /* from has taken the stored file's place */
    STORED_NOT_MOVED,   /* every try failed; the last error tells why */
    STORED_CHANGED      /* the stored file is no longer the one read */
};
/* MoveOverStoredFile for a writer that made from out of the stored file as
 * it was when read (IdentifyStoredFile): before each try the stored file
 * is looked at again, and once another writer has replaced or changed it
 * (between two tries, too) nothing is moved. */
StoredMoveResult MoveOverSameStoredFile(const char *from, const char *to, DWORD flags, const StoredFileIdSt *read);

/* Copies the file at path to dest, a new file of plain attributes, in
 * chunks. Others may read the file at path meanwhile. A stopping server
 * gives the copy up between two chunks (ERROR_OPERATION_ABORTED). False
 * with the last error set; dest, begun or not, is the caller's to delete. */
bool CopyStoredFile(const char *path, const char *dest);
