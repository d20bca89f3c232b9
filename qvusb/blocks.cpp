// Message blocks: every block the library hands out is kept in a set until
// it is released, so that a pointer released twice, or never made here, is
// recognised and left alone.
#include "internal.h"
#include "modulelock.h"
#include <stdlib.h>
#include <set>

static ModuleLock g_BlockLock;
static std::set<void *> g_LiveBlocks;

void *AllocBlockFnPV(int size)
{
    if (size <= 0)
        return nullptr;
    // Readers take every block as a whole message block.
    size_t bytes = size < QVUSB_MSG_SIZE ? QVUSB_MSG_SIZE : (size_t)size;
    void *block = calloc(1, bytes);
    if (!block)
        return nullptr;
    ModuleLock::Hold hold(g_BlockLock);
    try {
        g_LiveBlocks.insert(block);
    } catch (...) {
        free(block);
        return nullptr;
    }
    return block;
}

bool ReleaseBlockFnB(void *block)
{
    {
        ModuleLock::Hold hold(g_BlockLock);
        if (g_LiveBlocks.erase(block) == 0)
            return false;
    }
    free(block);
    return true;
}

int LiveBlockCountFnI()
{
    ModuleLock::Hold hold(g_BlockLock);
    return (int)g_LiveBlocks.size();
}
