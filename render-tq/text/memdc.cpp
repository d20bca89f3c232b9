// Memory device contexts compatible with the display, kept for the next
// drawing: an item makes several (its own drawing, each line's glyphs), and
// making one costs more than drawing a glyph. A context comes back to the
// pool with the state of a fresh one restored.
#include "textint.h"

#define MEMDC_POOL 8

static SRWLOCK s_PoolLock = SRWLOCK_INIT;
static HDC s_Pool[MEMDC_POOL];
static int s_Pooled;

// The level at which a pooled context keeps its fresh state.
#define MEMDC_FRESH_LEVEL 1

static BOOL ForDisplay(HDC dc)
{
    return !dc || GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
}

HDC TakeMemoryDc(HDC like)
{
    if (ForDisplay(like)) {
        HDC dc = NULL;
        AcquireSRWLockExclusive(&s_PoolLock);
        if (s_Pooled > 0) dc = s_Pool[--s_Pooled];
        ReleaseSRWLockExclusive(&s_PoolLock);
        if (dc) return dc;
    }
    HDC dc = CreateCompatibleDC(like);
    if (dc && ForDisplay(like) && SaveDC(dc) != MEMDC_FRESH_LEVEL) {
        // A context whose state cannot be kept is never pooled.
        DeleteDC(dc);
        dc = CreateCompatibleDC(like);
    }
    return dc;
}

void GiveMemoryDc(HDC dc)
{
    if (!dc) return;
    if (ForDisplay(dc) && RestoreDC(dc, MEMDC_FRESH_LEVEL) && SaveDC(dc) == MEMDC_FRESH_LEVEL) {
        AcquireSRWLockExclusive(&s_PoolLock);
        if (s_Pooled < MEMDC_POOL) {
            s_Pool[s_Pooled++] = dc;
            dc = NULL;
        }
        ReleaseSRWLockExclusive(&s_PoolLock);
    }
    if (dc) DeleteDC(dc);
}
