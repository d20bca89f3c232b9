#include "failalloc.h"
#include <stdlib.h>
#include <new>

static thread_local int t_countdown; // allocations left before the one that fails; 0 none
static thread_local bool t_failed;

void FailAllocationNumber(int n)
{
    t_countdown = n > 0 ? n : 0;
    t_failed = false;
}

bool AllocationFailed()
{
    bool failed = t_failed;
    t_countdown = 0;
    t_failed = false;
    return failed;
}

// The program's allocations: malloc's, which the runtime's operator delete
// frees.
void *operator new(size_t size)
{
    if (t_countdown > 0 && --t_countdown == 0) {
        t_failed = true;
        throw std::bad_alloc();
    }
    void *p = malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
