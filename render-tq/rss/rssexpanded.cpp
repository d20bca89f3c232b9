// The expanded form.
#include "rsssymbol.h"

namespace rss {

int MakeExpanded(const std::string &, int, std::vector<Row> *rows)
{
    rows->clear();
    return RSS_FAILED;
}

}  // namespace rss
