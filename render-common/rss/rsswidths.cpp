// Element widths of a character value: the combinatorial numbering of the
// ways to share n modules among a number of elements.
#include "rsssymbol.h"

namespace rss {
namespace {

// n over r.
int Choose(int n, int r)
{
    if (r < 0 || n < r) return 0;
    if (r > n - r) r = n - r;
    long long v = 1;
    for (int i = 1; i <= r; i++) v = v * (n - r + i) / i;
    return (int)v;
}

}  // namespace

void ValueToWidths(int value, int n, int elements, int maxWidth, bool noNarrow, int *widths)
{
    unsigned narrowMask = 0;
    int e = 0;
    for (; e < elements - 1; e++) {
        int width = 1, count = 0;
        narrowMask |= 1u << e;
        for (;; width++, narrowMask &= ~(1u << e)) {
            // The ways to share the modules that remain after this element
            // is `width` wide among the elements that follow it.
            count = Choose(n - width - 1, elements - e - 2);
            if (!noNarrow && !narrowMask && n - width - (elements - e - 1) >= elements - e - 1)
                count -= Choose(n - width - (elements - e), elements - e - 2);
            if (elements - e - 1 > 1) {
                int tooWide = 0;
                for (int widest = n - width - (elements - e - 2); widest > maxWidth; widest--)
                    tooWide += Choose(n - width - widest - 1, elements - e - 3);
                count -= tooWide * (elements - 1 - e);
            } else if (n - width > maxWidth) {
                count--;
            }
            value -= count;
            if (value < 0) break;
        }
        value += count;
        n -= width;
        widths[e] = width;
    }
    widths[e] = n;
}

void GroupCharacterWidths(const CharGroup *groups, size_t count, int value, int half, bool oddNoNarrow, int *widths)
{
    size_t g = 0;
    while (g + 1 < count && value >= groups[g + 1].first) g++;
    const CharGroup &k = groups[g];
    int v = value - k.first;
    int odd[7], even[7];
    ValueToWidths(v / k.evenCount, k.oddModules, half, k.oddWidest, oddNoNarrow, odd);
    ValueToWidths(v % k.evenCount, k.evenModules, half, k.evenWidest, !oddNoNarrow, even);
    for (int i = 0; i < half; i++) {
        widths[2 * i] = odd[i];
        widths[2 * i + 1] = even[i];
    }
}

}  // namespace rss
