// The GDI object count (gdicount.h) for tests that watch drawings for
// leaks. A count that does not see a brush while it is held does not see a
// leak either (where neither the system nor the handle table answers, it
// stays 0): a watch checks first that the count moves.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include "gdicount.h"

inline testing::AssertionResult GdiCountMoves()
{
    const DWORD before = GdiObjectCount();
    HBRUSH held = CreateSolidBrush(RGB(1, 2, 3));
    const DWORD holding = GdiObjectCount();
    if (held) DeleteObject(held);
    const DWORD after = GdiObjectCount();
    if (held && holding > before && after < holding) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the GDI object count does not follow a brush: " << before << " before it, "
                                       << holding << " while it is held, " << after << " after";
}
