// Allocations that fail on purpose in the list's test program, which has
// the list's code linked in (QvlistCore): the n-th allocation (operator
// new) of this thread from now on throws std::bad_alloc, as when a buffer
// cannot be had, so that the ways out of an operation that fails part-way
// can be walked one by one.
#pragma once

// Arms the failure of the n-th allocation of this thread from now (n from
// 1); 0 disarms.
void FailAllocationNumber(int n);
// Whether the armed failure happened since; none is pending afterwards.
bool AllocationFailed();
