// The weighted random pick of a master item.
#include "rules/random_pick.h"

#include "base/random.h"
#include "base/registry_settings.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Picks one item by weight in two passes over a sibling chain. The first pass adds up the
// candidates' weights, a number below that sum is drawn, and the second pass stops at the item
// whose running total exceeds it. Both passes must use the same candidate test and weights, or the
// draw would not match the sum. A picked sublist restarts the process among its children.
constexpr int PipBits = 9;

bool isCandidate(ListItem* item, ListItem* previous, ActiveRuleSet* rules, bool skipListed, ListItem* present) {
    if (randomPips(item) < 0 || (item->flags2 & ItemSee))
        return false;
    // Sublists pass this test even when listed, since they are levels to descend into.
    if (skipListed && present && !item->isSublist() && findItem(present, item->name, true))
        return false;
    return !rules || rules->allows(item, previous);
}

int weightOf(const ListItem* item) {
    int pips = randomPips(item);
    return pips == 0 ? 1 : pips;
}

}  // namespace

int randomPips(const ListItem* item) {
    // Sign-extends the 9-bit field: raw 255 stays 255, 256 becomes -256 and 511 becomes -1.
    int32_t pips = static_cast<int32_t>(bitField(item->flags, ItemRandShift, PipBits));
    return pips >= (1 << (PipBits - 1)) ? pips - (1 << PipBits) : pips;
}

ListItem* pickRandomItem(MasterList* master, ListItem* start, ActiveRuleSet* rules, bool skipListed,
                         ListItem* present) {
    if (!master)
        return nullptr;
    if (rules && !settingOn(setting::ApplyRules))
        rules = nullptr;
    ListItem* level = start && start->parent ? start->parent->children : master->items;
    // Each descent goes one level deeper into a finite tree, so the loop ends.
    while (level) {
        long sum = 0;
        ListItem* previous = nullptr;
        for (ListItem* item = level; item; previous = item, item = item->next)
            if (isCandidate(item, previous, rules, skipListed, present))
                sum += weightOf(item);
        // Each candidate weighs at least 1, so a sum of 0 means there was no candidate.
        if (sum == 0)
            return nullptr;
        long c = static_cast<long>(randomBelow(sum));
        long total = 0;
        ListItem* chosen = nullptr;
        previous = nullptr;
        for (ListItem* item = level; item && !chosen; previous = item, item = item->next) {
            if (!isCandidate(item, previous, rules, skipListed, present))
                continue;
            total += weightOf(item);
            // With weights 3, 1 and 2 the sum is 6: draws 0-2 take the first item, 3 the second,
            // 4-5 the third.
            if (total > c)
                chosen = item;
        }
        if (!chosen || !chosen->isSublist())
            return chosen;
        level = chosen->children;
    }
    return nullptr;
}

}  // namespace scrivan
