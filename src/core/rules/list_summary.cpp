// The list summary's tallies and lines.
#include "rules/list_summary.h"

#include <algorithm>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "rules/requirement_eval.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Whether a category text names a category the tally counts: a token, as the tally cuts them, that is
// not empty and does not begin with "*".
bool namesCountedCategory(std::string_view categories) {
    // Tokens are cut at each ";" and the first one that counts ends the search. "*A;;B" gives "*A"
    // (starred), an empty token, then "B", which returns true; "*A;" returns false.
    size_t pos = 0;
    while (pos < categories.size()) {
        size_t end = categories.find(';', pos);
        if (end == std::string_view::npos)
            end = categories.size();
        std::string_view token = categories.substr(pos, end - pos);
        if (!token.empty() && token.front() != '*')
            return true;
        // The last token ends at size(), so this moves pos past the end and stops the loop.
        pos = end + 1;
    }
    return false;
}

// One counted category is enough, whether it stands in the item's own text or in that of one of
// its options.
bool inSomeCategory(const ListItem& item) {
    if (namesCountedCategory(item.category))
        return true;
    for (const ItemOption* option = item.options; option; option = option->next)
        if (namesCountedCategory(option->category))
            return true;
    return false;
}

}  // namespace

std::optional<ListSummary> summariseList(ListItem* chain) {
    CategoryTally* tally = nullptr;
    // A failed tally may already have built part of its chain, so the chain is freed before the
    // message is shown.
    if (!tallyCategories(chain, tally, nullptr, CompareNone, 0, nullptr)) {
        freeCategoryTally(tally);
        showOutOfMemory();
        return std::nullopt;
    }
    ListSummary summary;
    for (CategoryTally* node = tally; node; node = node->next)
        summary.categories.push_back({node->category, node->count, node->cost});
    freeCategoryTally(tally);
    // The sort is stable, so names that differ just in case keep the order the tally gave them.
    std::stable_sort(summary.categories.begin(), summary.categories.end(),
                     [](const SummaryCategory& a, const SummaryCategory& b) {
                         return compareNoCaseText(a.name, b.name) < 0;
                     });
    summary.entries = countItems(chain, nullptr, nullptr, 0, 0);
    // Sublists are left out here although the entry count includes them, so inNoCategory can't be
    // compared directly with entries.
    walkItemTree(chain, [&](ListItem* node) {
        if (!node->isSublist() && !inSomeCategory(*node))
            ++summary.inNoCategory;
        return ItemWalk::Continue;
    });
    return summary;
}

std::vector<std::string> summaryLines(const ListSummary& summary) {
    std::vector<std::string> lines;
    for (const SummaryCategory& category : summary.categories)
        lines.push_back(formatText("%d\t%s (%s)", category.count, category.name.c_str(),
                                   formatNumber(static_cast<float>(category.cost)).c_str()));
    // The line is left out at zero, so the number of lines is the number of categories plus at
    // most one.
    if (summary.inNoCategory > 0)
        lines.push_back(formatText("%d\t(In no category)", summary.inNoCategory));
    return lines;
}

// The second number counts the category lines; the "(In no category)" group is not one of them.
std::string summaryStatus(const ListSummary& summary) {
    return formatText("%d items in %d categories", summary.entries, static_cast<int>(summary.categories.size()));
}

}  // namespace scrivan
