// Checking every requirement of a sheet in one pass, with per-pass indexes of names, counts and
// category tallies. Elements the indexes do not serve are judged as a single check judges them.
#include "rules/requirement_check.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/registry_settings.h"
#include "base/text.h"
#include "formula/value_conversion.h"
#include "rules/requirements.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// What one pass has learned about the sheet's lists.
class SheetIndex {
public:
    // Builds the name map of a list on the first question about it and answers later ones from the
    // map. The map is not refreshed, and its keys are views into the items' own strings, so items
    // must not be renamed, added or freed while the index lives.
    ListItem* named(ListWindow* list, std::string_view name) {
        auto [entry, made] = names_.try_emplace(list);
        if (made)
            addNames(entry->second, list->items);
        auto found = entry->second.find(name);
        return found == entry->second.end() ? nullptr : found->second;
    }

    // Tells by address whether the item is anywhere in the list's tree. The count and category
    // checks use it to decide whether the checked item is part of a total and has to be taken out
    // again.
    bool inTree(ListWindow* list, const ListItem* item) {
        auto [entry, made] = members_.try_emplace(list);
        auto& members = entry->second;
        if (made)
            walkItemTree(list->items, [&members](ListItem* node) {
                members.insert(node);
                return ItemWalk::Continue;
            });
        return members.count(item) != 0;
    }

    // countItems over the list without leaving anything out.
    int count(ListWindow* list, const char* category, int op, int32_t value) {
        // The flag keeps a null category (no category filter) apart from an empty one, which would
        // otherwise share the same key.
        auto key = std::make_tuple(list, category != nullptr, std::string(category ? category : ""), op, value);
        auto found = counts_.find(key);
        if (found != counts_.end())
            return found->second;
        int total = countItems(list->items, nullptr, category, op, value);
        counts_.emplace(std::move(key), total);
        return total;
    }

    // The list's category tally without leaving anything out: folded name and count, in tally order.
    const std::vector<std::pair<std::string, int>>& tally(ListWindow* list, int op, int32_t value) {
        auto key = std::make_tuple(list, op, value);
        auto found = tallies_.find(key);
        if (found != tallies_.end())
            return found->second;
        // The linked tally is copied into a vector because it is freed before returning. The
        // returned reference stays valid while further tallies are added, since a map does not
        // move its values.
        std::vector<std::pair<std::string, int>> nodes;
        CategoryTally* tally = nullptr;
        tallyCategories(list->items, tally, nullptr, op, value, nullptr);
        for (CategoryTally* node = tally; node; node = node->next)
            nodes.emplace_back(foldCase(node->category), node->count);
        freeCategoryTally(tally);
        return tallies_.emplace(key, std::move(nodes)).first->second;
    }

private:
    using Names = std::unordered_map<std::string_view, ListItem*, NoCaseHash, NoCaseEqual>;

    // The first item in walk order under each of its names, as findItemByAnyName finds it.
    static void addNames(Names& names, ListItem* chain) {
        walkItemTree(chain, [&](ListItem* node) {
            // A sublist without ItemAddWholeList is not findable itself, but its children are. One
            // with the flag is findable as a whole and its children are skipped.
            if (node->isSublist() && !(node->flags2 & ItemAddWholeList))
                return ItemWalk::Continue;
            // try_emplace leaves an existing key alone, so the earliest item in the walk wins when
            // names repeat.
            names.try_emplace(node->original, node);
            names.try_emplace(node->name, node);
            return node->isSublist() ? ItemWalk::SkipChildren : ItemWalk::Continue;
        });
    }

    std::unordered_map<const ListWindow*, Names> names_;
    std::unordered_map<const ListWindow*, std::unordered_set<const ListItem*>> members_;
    std::map<std::tuple<ListWindow*, bool, std::string, int, int32_t>, int> counts_;
    std::map<std::tuple<ListWindow*, int, int32_t>, std::vector<std::pair<std::string, int>>> tallies_;
};

// Judges the elements of one item's requirement text. It is created per item but borrows the index
// shared by the whole pass, which must outlive it.
class IndexedMetJudge final : public RequirementJudge {
public:
    IndexedMetJudge(FileInfo* sheet, ListWindow* list, ListItem* item, SheetIndex& index)
        : sheet_(sheet), list_(list), item_(item), index_(index) {}

    ElementOutcome judgeElement(PrereqElement& element, const StageCount&) override {
        std::optional<bool> holds = indexed(element);
        // Indexed verdicts come without NOT, so it is applied here. The result of prereqSatisfied
        // is taken as it is; negating it here too would change its verdict.
        bool passed = holds ? (element.negated() ? !*holds : *holds)
                            : prereqSatisfied(element, sheet_, list_, item_);
        return passed ? ElementOutcome::Passed : ElementOutcome::Failed;
    }

private:
    // The verdict before NOT, for the kinds the index serves; none for the others.
    std::optional<bool> indexed(const PrereqElement& element) {
        switch (element.kind) {
        case PrereqItemPresent: {
            // An element without a resolved list is looked up in the list that holds the checked
            // item. The count and category kinds below have no such fallback.
            ListWindow* list = element.list ? element.list : list_;
            return list && index_.named(list, element.text);
        }
        case PrereqComparison: {
            // A comparison with a dialog field, or with an operator outside the range, goes to the
            // single check.
            if (element.dialogField || element.op < CompareLess || element.op > CompareGreater)
                return std::nullopt;
            ListWindow* list = element.list ? element.list : list_;
            ListItem* item = list ? index_.named(list, element.text) : nullptr;
            // A missing list or item makes the comparison false, which a NOT then turns into a
            // pass.
            return item && compareItemvalue(item, element.op, valueToInt(element.value));
        }
        case PrereqListCount:
        case PrereqCategoryCount: return countHolds(element);
        case PrereqCategories: return categoriesHold(element);
        default: return std::nullopt;
        }
    }

    std::optional<bool> countHolds(const PrereqElement& element) {
        if (!element.list)
            return false;
        const char* category = element.kind == PrereqCategoryCount ? element.category.c_str() : nullptr;
        int32_t value = valueToInt(element.value);
        // The cached total covers the whole list, the checked item included. Many items can share
        // it because each one corrects for itself below.
        int count = index_.count(element.list, category, element.op, value);
        if (item_ && index_.inTree(element.list, item_)) {
            std::string_view wanted = category ? std::string_view(category) : std::string_view();
            if (wanted.starts_with('*'))
                wanted.remove_prefix(1);
            // The checked item is taken off only if it was counted, so it must pass the same value
            // and category tests. With N of 2 and three matches including itself, 3 - 1 = 2 holds;
            // with two matches, 1 fails.
            if ((element.op == 0 || compareItemvalue(item_, element.op, value)) &&
                (!category || itemInCategory(item_, wanted)))
                --count;
        }
        return count >= element.n;
    }

    std::optional<bool> categoriesHold(const PrereqElement& element) {
        if (!element.list)
            return false;
        int32_t value = valueToInt(element.value);
        bool excluded = item_ && index_.inTree(element.list, item_);
        // A left-out sublist takes its children with it, and N of 0 counts categories only the
        // left-out item had: those are judged without the index.
        if (excluded && (item_->isSublist() || element.n <= 0))
            return std::nullopt;
        std::unordered_map<std::string, int> own;
        if (excluded) {
            // The item is tallied alone, from a copy whose next link is cut; otherwise its
            // following siblings would be counted as its own share.
            ListItem single = *item_;
            single.next = nullptr;
            CategoryTally* tally = nullptr;
            tallyCategories(&single, tally, nullptr, element.op, value, nullptr);
            for (CategoryTally* node = tally; node; node = node->next)
                own[foldCase(node->category)] += node->count;
            freeCategoryTally(tally);
        }
        int reached = 0;
        for (const auto& [name, count] : index_.tally(element.list, element.op, value)) {
            auto mine = own.find(name);
            // A category counts once at least N items remain after the item's own share is
            // removed, and M such categories settle it. With N of 2, a category of two items that
            // includes the checked one leaves 1 and is not reached.
            if (count - (mine == own.end() ? 0 : mine->second) >= element.n && ++reached >= element.m)
                return true;
        }
        return false;
    }

    FileInfo* sheet_;
    ListWindow* list_;
    ListItem* item_;
    SheetIndex& index_;
};

// requirementsMet (no exclusions, not a first addition) with the indexed judge.
bool itemMet(FileInfo* sheet, ListWindow* list, ListItem* item, SheetIndex& index) {
    // Items with this flag count as met in this pass, whatever their requirement text says.
    if (item->flags2 & ItemCheckOnInsert)
        return true;
    // The item's own checks, without its requirement text.
    std::string requirements;
    // Swapping the text out leaves requirementsMet with an empty one, so the text is not judged
    // there and again by the indexed judge below. It must be swapped back before any return, or
    // the item would lose its requirements.
    requirements.swap(item->requirements);
    bool checked = requirementsMet(sheet, list, item, false, false);
    requirements.swap(item->requirements);
    if (!checked)
        return false;
    if (item->requirements.empty())
        return true;
    IndexedMetJudge judge(sheet, list, item, index);
    return walkRequirementText(sheet, item->requirements, judge).allPassed();
}

// Walks the chain depth first. A sublist's children are checked whether or not the sublist itself
// passed, and as records go to the front, failing children end up ahead of their failing parent.
void checkChain(FileInfo* sheet, ListWindow* list, ListItem* chain, SheetIndex& index,
                std::deque<UnsatisfiedRecord>& records) {
    for (ListItem* item = chain; item; item = item->next) {
        if (!itemMet(sheet, list, item, index))
            records.push_front({item, list, {}});
        if (item->isSublist())
            checkChain(sheet, list, item->children, index, records);
    }
}

void checkList(FileInfo* sheet, ListWindow* list, bool checkLists, SheetIndex& index,
               std::deque<UnsatisfiedRecord>& records) {
    if (checkLists) {
        // The list's own message is recorded before its items, so it ends up behind them in the
        // result.
        std::optional<std::string> message;
        checkListExpression(sheet, list, message);
        if (message)
            records.push_front({nullptr, list, std::move(*message)});
    }
    checkChain(sheet, list, list->items, index, records);
}

}  // namespace

std::deque<UnsatisfiedRecord> checkAllRequirements(FileInfo* sheet) {
    std::deque<UnsatisfiedRecord> records;
    if (!sheet)
        return records;
    bool checkLists = settingOn(setting::CheckReq);
    // One index serves all lists of the pass, so a list named by requirements elsewhere is indexed
    // once. It is dropped at the end, and the next pass sees the sheet afresh.
    SheetIndex index;
    // The stored counts are capped by the array sizes, so a larger count does not lead past the
    // arrays.
    for (int i = 0; i < sheet->listCount && i < MaxSheetLists; ++i)
        checkList(sheet, &sheet->lists[i], checkLists, index, records);
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet->dialogs[d].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                checkList(sheet, field->list, checkLists, index, records);
    return records;
}

}  // namespace scrivan
