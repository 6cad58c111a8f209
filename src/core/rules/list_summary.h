// The list summary: how a list's items spread over their categories (items and total cost per
// category, the items in no category) and the lines the summary dialog shows for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sheet/sheet_records.h"

namespace scrivan {

struct SummaryCategory {
    std::string name;
    int count = 0;
    double cost = 0;
};

struct ListSummary {
    std::vector<SummaryCategory> categories;  // sorted by name without case
    int entries = 0;       // every entry, sublist entries and their contents included
    int inNoCategory = 0;  // the plain items that count in no category
};

// The summary of the chain (sublists recursed); nothing after "Insufficient memory.".
std::optional<ListSummary> summariseList(ListItem* chain);
// The list box lines: "%d\t%s (%s)" per category, then "%d\t(In no category)" when there are such items.
std::vector<std::string> summaryLines(const ListSummary& summary);
// "%d items in %d categories".
std::string summaryStatus(const ListSummary& summary);

}  // namespace scrivan
