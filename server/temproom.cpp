/* Room in the library's temp folder for the copies of downloads. */
#include "temproom.h"
#include "tqlib.h"

/* What the copies in progress will still write, and the copy that the
 * calling thread makes. The sessions run on threads of their own: every
 * count changes under the lock. */
static SRWLOCK s_roomLock = SRWLOCK_INIT;
static int64_t s_roomTaken;
static thread_local TempRoomHeld *t_copy;

bool TempRoomEnough(int64_t avail, int64_t held, int64_t peak)
{
    int64_t spare = peak < TEMP_ROOM_SPARE_MAX ? peak : TEMP_ROOM_SPARE_MAX;
    return avail - held - peak >= spare;
}

int64_t TempRoomStillTaken(void)
{
    AcquireSRWLockShared(&s_roomLock);
    int64_t taken = s_roomTaken;
    ReleaseSRWLockShared(&s_roomLock);
    return taken;
}

void TempRoomWritten(uint64_t n)
{
    TempRoomHeld *copy = t_copy;
    if (!copy || !n) return;
    AcquireSRWLockExclusive(&s_roomLock);
    /* A copy that writes more than it took, or writes a part twice, gives
     * back no more than it took. */
    int64_t back = n < (uint64_t)copy->left_ ? (int64_t)n : copy->left_;
    copy->left_ -= back;
    s_roomTaken -= back;
    ReleaseSRWLockExclusive(&s_roomLock);
}

TempRoomHeld::~TempRoomHeld()
{
    if (!taken_) return;
    AcquireSRWLockExclusive(&s_roomLock);
    s_roomTaken -= left_;
    left_ = 0;
    ReleaseSRWLockExclusive(&s_roomLock);
    t_copy = outer_;
}

bool TempRoomHeld::Take(int64_t peak)
{
    if (taken_ || peak < 0) return false;
    AcquireSRWLockExclusive(&s_roomLock);
    ULARGE_INTEGER avail;
    bool room = !GetDiskFreeSpaceExA(GetTempPathFnPUB(), &avail, NULL, NULL) ||
                avail.QuadPart > (ULONGLONG)INT64_MAX ||
                TempRoomEnough((int64_t)avail.QuadPart, s_roomTaken, peak);
    if (room) {
        s_roomTaken += peak;
        left_ = peak;
        taken_ = true;
    }
    ReleaseSRWLockExclusive(&s_roomLock);
    if (room) {
        outer_ = t_copy;
        t_copy = this;
    }
    return room;
}
