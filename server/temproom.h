/* Room in the library's temp folder for the copies that downloads make
 * there before they send them.
 *
 * The folder lies on the system drive as a rule, which the uploads of every
 * printer use too and which must not be filled. A copy takes the room it
 * needs at its peak before it begins, and gives it back as it writes: the
 * volume's free room already shows what a copy has written, so that what
 * stays taken is what the copies in progress will still write, and two
 * printers asking at once for large files do not each count the same free
 * room. A copy that ends, however it ends, gives back the rest. */
#pragma once
#include <windows.h>
#include <stdint.h>

/* The most free room a copy must leave beside what it puts in the folder. */
#define TEMP_ROOM_SPARE_MAX (256LL * 1024 * 1024)

/* Whether a volume with avail bytes free takes a copy that puts peak bytes
 * in the folder while the copies in progress will still write held bytes:
 * the room left after all of them must be as large as the copy's peak, up
 * to TEMP_ROOM_SPARE_MAX. A small copy is never refused for the spare of a
 * large one, and a large one never fills the volume to its last bytes. */
bool TempRoomEnough(int64_t avail, int64_t held, int64_t peak);

/* What the copies in progress will still write. */
int64_t TempRoomStillTaken(void);

/* Counts n bytes that the calling thread has written: while the thread
 * makes a copy that took room, the copy gives that much back. The server's
 * writers call it (WriteWhole, fileio.h), and a step that lets a library
 * write does so with what the library wrote. */
void TempRoomWritten(uint64_t n);

/* The room taken for one copy, from Take until the scope ends; the copy
 * runs on the thread that took it. */
class TempRoomHeld {
public:
    TempRoomHeld() = default;
    ~TempRoomHeld();
    /* Takes peak bytes when the volume of the temp folder takes them beside
     * the copies in progress (TempRoomEnough); false, taking nothing,
     * otherwise. A volume whose free room cannot be told is taken to have
     * it. One Take per scope. */
    bool Take(int64_t peak);
    TempRoomHeld(const TempRoomHeld &) = delete;
    TempRoomHeld &operator=(const TempRoomHeld &) = delete;

private:
    friend void TempRoomWritten(uint64_t n);
    int64_t left_ = 0;               /* what this copy will still write */
    bool taken_ = false;
    TempRoomHeld *outer_ = nullptr;  /* the copy the thread made before */
};
