// Satisfying requirements: the chain of items being satisfied, levels for comparisons, and the
// look-ahead through master items that require each other.
#include "rules/requirement_satisfy.h"

#include <cstdint>
#include <unordered_set>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "rules/requirement_eval.h"
#include "rules/requirements.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// Supports satisfying requirements by working out the level a comparison asks for and by detecting
// requirements that lead back to an item already being satisfied. The chain of such items is
// linked through previous and compared by name without case; a null chain matches nothing.
// candidateNeedsChainItem follows unsatisfied elements from master item to master item until one
// names an item of that chain.
bool nameInChain(const SatisfyChain* chain, std::string_view name) {
    for (const SatisfyChain* node = chain; node; node = node->previous)
        if (equalsNoCase(node->name, name))
            return true;
    return false;
}

int setLevel(const PrereqElement& element, std::string& text, size_t size, bool* error) {
    if (error)
        *error = false;
    size_t keep = size == 0 ? 0 : size - 1;
    if (element.value.type == TypeString) {
        if (element.op == CompareEqual) {
            // Only the text carries a string value; the return value is 0 here as well as for a
            // real level of 0.
            text = utf8Cut(textOf(element.value), keep);
        } else {
            showMessageBox("Incorrect Requirement", MsgIconWarning,
                           "Only equals allowed in requirements using string values: %s", element.valueText.c_str());
            if (error)
                *error = true;
        }
        return 0;
    }
    int32_t base = valueToInt(element.value);
    int32_t level = 0;
    switch (element.op) {
    // Strict operators move one step past the value: "<5" gives 4 and ">5" gives 6. At the limits
    // of int32_t the value is kept, because the step would overflow.
    case CompareLess: level = base == INT32_MIN ? base : base - 1; break;
    case CompareGreater: level = base == INT32_MAX ? base : base + 1; break;
    case CompareLessEqual:
    case CompareEqual:
    case CompareGreaterEqual: level = base; break;
    default:
        showMessage("error in setLevel");
        return 0;
    }
    text = utf8Cut(formatInteger(level), keep);
    return level;
}

namespace {

bool needsChainItem(FileInfo* sheet, ListWindow* list, ListItem* masterItems, ListItem* candidate,
                    const SatisfyChain* chain, std::unordered_set<const ListItem*>& seen) {
    // Each candidate is expanded once, which ends the recursion when two masters require each
    // other. A repeat may answer false, since a true result already stops the search.
    if (candidate->requirements.empty() || !seen.insert(candidate).second)
        return false;
    PrereqElement* elements = nullptr;
    unsatisfiedPrereqs(sheet, list, candidate, elements);
    bool needs = false;
    for (PrereqElement* element = elements; element && !needs; element = element->next) {
        // Only a positive demand for an item or its level can lead to another item. Separators are
        // ignored, so one OR alternative naming a chain item is enough.
        if ((element->kind != PrereqItemPresent && element->kind != PrereqComparison) || element->negated() ||
            element->dialogField)
            continue;
        if (nameInChain(chain, element->text)) {
            needs = true;
            break;
        }
        // With X in the chain, a candidate requiring B whose master requires X gives true through
        // this step.
        ListItem* master = findItemFromDataSheet(masterItems, element->text, candidate->dataSheetId.view());
        if (master && needsChainItem(sheet, list, masterItems, master, chain, seen))
            needs = true;
    }
    // The loop leaves by break or by its condition, never by return, so the retained copies are
    // freed here on both ways.
    freePrereqChain(elements);
    return needs;
}

}  // namespace

bool candidateNeedsChainItem(FileInfo* sheet, ListWindow* list, ListItem* masterItems, ListItem* candidate,
                             const SatisfyChain* chain) {
    // The visited set starts empty for each query, because a false answer holds only for this
    // chain and the sheet's present state.
    std::unordered_set<const ListItem*> seen;
    return needsChainItem(sheet, list, masterItems, candidate, chain, seen);
}

}  // namespace scrivan
