// Satisfying requirements: single elements, chains of elements by the stage rule, an item's own
// requirements with the recursion chain, and the category dialog run through the host.
#include "rules/satisfy_requirements.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "base/host.h"
#include "base/messages.h"
#include "base/modal_loops.h"
#include "base/numbers.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "items/item_costs.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "rules/list_item_edit.h"
#include "rules/requirement_eval.h"
#include "rules/requirements.h"
#include "rules/selection_rules.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_state.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Makes unmet requirement elements hold by changing the sheet, then tests them again instead of
// taking the change as enough. satisfyItemRequirements gathers an item's unmet elements and hands
// them to satisfyAll, which walks them by stage and calls satisfyPrereq for those the walk tries;
// that adds or edits an item, sets a dialog field or runs the category session. A missing item
// goes through satisfyItemRequirements itself before it is added, so the calls nest, and a chain
// of stack nodes carries the names in work to stop cycles. What an attempt achieved is kept in the
// element's satisfied flag.
FieldValueSetter fieldSetter = nullptr;

int chainDepth(const SatisfyChain* chain) {
    int depth = 0;
    for (const SatisfyChain* node = chain; node; node = node->previous)
        ++depth;
    return depth;
}

void markSatisfied(PrereqElement& element) { element.flags |= PrereqSatisfied; }
bool isSatisfied(const PrereqElement& element) { return (element.flags & PrereqSatisfied) != 0; }

// A level text that is a whole number as it stands ("3", "-1"), not a formula.
bool plainInteger(std::string_view text, int* value) {
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, *value);
    // from_chars takes no leading blank or plus sign and stops at the first character that does
    // not belong to the number, so the whole text must be used up: "3+1" stops at the plus and is
    // refused, though value already holds 3 by then. An empty text or a number too large for int
    // is refused as well.
    return !text.empty() && error == std::errc() && at == end;
}

bool listIsFull(const ListWindow* list) { return list->maxItems > 0 && listHoldsAtLeast(list, list->maxItems); }

// The list an element names (resolved when it was parsed), or the given one when it names none.
ListWindow* elementList(FileInfo* sheet, const PrereqElement& element, ListWindow* given) {
    if (element.list)
        return element.list;
    if (element.listName.empty())
        return given;
    return findList(sheet, element.listName);
}

// Sets the level of a new item (not yet in any list) to the text, with its cost: the cost of the
// evaluated level that the text gives with the bonus the item holds (none before it is placed).
void setNewItemLevel(FileInfo* sheet, ListItem* item, const std::string& text, int level) {
    item->levelText = text;
    float cost = 0;
    // An item without a cost formula keeps the cost it has. With one, level 3 and a bonus of 2 are
    // priced as level 5, while 3 is stored as the level. When no cost can be worked out the old
    // cost stays and the level is set all the same.
    if (!itemCostFormula(*item).empty()) {
        if (costForLevel(sheet, item, level + floatToInt(symbolBonus(item->levelVariable)), &cost))
            item->cost = cost;
        else
            showMessage("Unable to compute cost");
    }
    item->level = integerValue(level);
    item->levelValue = static_cast<float>(level);
}

// Sets the level of an item in a list from a level text: its standing effects are taken back at
// the values they were applied at and applied again for the new value. A refused level leaves the
// item's level text and level value as they were.
bool setListedItemLevel(FileInfo* sheet, ListWindow* list, ListItem* item, const std::string& text,
                        float levelValue) {
    computeCostModifiers(item);
    computeTotalCost(item);
    // The quiet bit is put back as it was: an item that was quiet on entry stays quiet, and one
    // that was not has the bit cleared again, whether or not the level was taken.
    uint32_t quiet = item->flags & ItemQuiet;
    item->flags |= ItemQuiet;
    int ok = setItemLevelText(sheet, list, item, text, true, false);
    item->flags = (item->flags & ~ItemQuiet) | quiet;
    if (ok)
        item->levelValue = levelValue;
    updateItemTotals(item);
    if (ok)
        markModified(sheet, 1);
    return ok != 0;
}

// The "Items in %s for %s" dialog: the candidates of the category, Add and Close.
class SatisfyCategorySession final : public SatisfyCategoryDialog {
public:
    // Candidates are gathered once, when the session opens; later refresh takes rows out but none
    // are added. The host works with row numbers, so rows_ and shown_ must keep the same order and
    // length.
    SatisfyCategorySession(FileInfo* sheet, ListWindow* list, MasterList* master, PrereqElement& element,
                           ListItem* tested, const SatisfyChain* chain)
        : sheet_(sheet), list_(list), master_(master), element_(element), tested_(tested), chain_(chain) {
        if (settingOn(setting::ApplyRules))
            rules_ = buildActiveRules(sheet, list->category.view());
        fill(master->items);
        // The rows stand in name order, as in a sorted list box, wherever the master list has them.
        std::stable_sort(rows_.begin(), rows_.end(), [](const ListItem* a, const ListItem* b) {
            return compareNoCaseText(a->name, b->name) < 0;
        });
        showRows();
    }
    // The session owns the copies it made for showing, older ones included, and frees them only
    // here, so a copy given out by shownItem stays valid for as long as the session lives.
    ~SatisfyCategorySession() override {
        for (ListItem* made : made_)
            discardItem(made);
    }
    SatisfyCategorySession(const SatisfyCategorySession&) = delete;
    SatisfyCategorySession& operator=(const SatisfyCategorySession&) = delete;

    std::string title() const override {
        std::string category = element_.category;
        if (element_.op != CompareNone)
            category = formatText("%s %s %d", element_.category.c_str(), std::string(compareOpText(element_.op)).c_str(),
                                  valueToInt(element_.value));
        return formatText("Items in %s for %s", category.c_str(), tested_ ? tested_->name.c_str() : "");
    }
    std::string countLine() const override {
        return formatText("&Required: %d; Present: %d", element_.n, presentCount());
    }
    std::vector<std::string> rows() const override {
        std::vector<std::string> names;
        for (const ListItem* row : rows_)
            names.push_back(row->name);
        return names;
    }
    int selectedRow() const override { return selected_; }
    bool ended() const override { return ended_; }
    bool ok() const { return ok_; }

    bool add(int row) override;
    RowContext rowContext(int row) const override {
        if (row < 0 || row >= static_cast<int>(rows_.size()))
            return {sheet_, list_, nullptr, chain_};
        return {sheet_, list_, rows_[static_cast<size_t>(row)], chain_};
    }
    ListItem* shownItem(int row) const override {
        return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(row)] : nullptr;
    }
    void refresh() override;
    // Closing counts as OK even when too few items are present; the element is then left unmarked,
    // so satisfyPrereq does not take it as met.
    void close() override {
        if (presentCount() >= element_.n)
            markSatisfied(element_);
        end(true);
    }

private:
    void end(bool ok) {
        ended_ = true;
        ok_ = ok;
    }
    int presentCount() const {
        return countItems(list_->items, tested_, element_.category.c_str(), element_.op, valueToInt(element_.value));
    }
    bool holds(const ListItem* present) const {
        return element_.op == CompareNone || compareItemvalue(present, element_.op, valueToInt(element_.value));
    }
    void fill(ListItem* chain);
    bool addNew(ListItem* master);
    void showRows();
    ListItem* shownCopy(ListItem* master);

    FileInfo* sheet_;
    ListWindow* list_;
    MasterList* master_;
    PrereqElement& element_;
    ListItem* tested_;
    const SatisfyChain* chain_;
    std::unique_ptr<ActiveRuleSet> rules_;
    std::vector<ListItem*> rows_;
    // What each row shows, and every such copy made (a row drawn meanwhile may still hold an older one).
    std::vector<ListItem*> shown_;
    std::vector<ListItem*> made_;
    int selected_ = 0;
    bool ended_ = false;
    bool ok_ = false;
};

void SatisfyCategorySession::fill(ListItem* chain) {
    ListItem* previous = nullptr;
    // The loop step runs on continue too, so previous is the item just before in the master chain,
    // even one that was turned down. Inside a sublist it starts as null again.
    for (ListItem* item = chain; item; previous = item, item = item->next) {
        if (item->isSublist()) {
            fill(item->children);
            continue;
        }
        if (rules_ && !rules_->allows(item, previous))
            continue;
        // An item named as the tested one, or as one further out in the chain, is left out because
        // picking it would bring the requirement back to itself.
        if ((tested_ && equalsNoCase(item->name, tested_->name)) || !itemInCategory(item, element_.category) ||
            nameInChain(chain_, item->name))
            continue;
        // An item already in the list is offered only when it fails the comparison, as add can
        // then change its level. A missing one is left out when its own requirements would lead
        // back into the chain.
        if (ListItem* present = findItemByAnyName(list_->items, item->name)) {
            if (element_.op == CompareNone || holds(present))
                continue;
        } else if (!item->requirements.empty() &&
                   candidateNeedsChainItem(sheet_, list_, master_->items, item, chain_)) {
            continue;
        }
        rows_.push_back(item);
    }
}

// A row shows its candidate as the list would: the item the list holds with the values it has, or
// the master item with the level and cost it would be added with. Each is a detached copy, so that
// nothing the list does while the dialog is open takes a row's item away.
ListItem* SatisfyCategorySession::shownCopy(ListItem* master) {
    ListItem* present = findItemByAnyName(list_->items, master->name);
    ListItem* from = present ? present : master;
    ++suppressMessages;  // the add itself says what is wrong
    ListItem* copy = copyItem(from, from->name, from->levelText);
    if (copy) {
        made_.push_back(copy);
        copy->next = nullptr;
        copy->parent = nullptr;
        copy->levelVariable = nullptr;
        copy->costVariable = nullptr;
        copy->sheet = sheet_;
        copy->list = list_;
        copy->listBoxRow = -1;
        if (!present) {
            std::string text;
            bool error = false;
            // A missing item is shown at the level the element asks for; without a comparison at
            // its nearest valid level, if it has a check expression and a cost formula; else at
            // its plain number. A level text that is a formula keeps the level and cost that were
            // copied.
            if (element_.op != CompareNone) {
                int level = setLevel(element_, text, SatisfyDialogLevelChars, &error);
                if (!error)
                    setNewItemLevel(sheet_, copy, text, level);
            } else if (!copy->checkExpression.empty() && !itemCostFormula(*copy).empty()) {
                ensureValidLevel(sheet_, copy);
            } else if (int level = 0; plainInteger(copy->levelText, &level)) {
                setNewItemLevel(sheet_, copy, copy->levelText, level);
            }
            computeCostModifiers(copy);
            computeTotalCost(copy);
        }
    }
    --suppressMessages;
    return copy ? copy : master;
}

void SatisfyCategorySession::showRows() {
    shown_.clear();
    for (ListItem* master : rows_)
        shown_.push_back(shownCopy(master));
}

void SatisfyCategorySession::refresh() {
    // An item that was added but still fails the comparison keeps its row, so it can be picked
    // again to set its level.
    std::erase_if(rows_, [&](ListItem* master) {
        ListItem* present = findItemByAnyName(list_->items, master->name);
        return present && holds(present);
    });
    showRows();
    int count = static_cast<int>(rows_.size());
    // With five rows and the last one selected, losing a row moves the selection from 4 to 3. When
    // no rows are left the first step gives -1 and the second brings it to 0, for which shownItem
    // gives null.
    if (selected_ >= count)
        selected_ = count - 1;
    if (selected_ < 0)
        selected_ = 0;
}

bool SatisfyCategorySession::addNew(ListItem* master) {
    // The candidate's own requirements are worked on before it is copied, so the items that could
    // be added for it are in the list first.
    if (!satisfyItemRequirements(sheet_, list_, &element_, master, chain_))
        return false;
    ListItem* copy = nullptr;
    if (element_.op != CompareNone) {
        std::string text;
        bool error = false;
        int level = setLevel(element_, text, SatisfyDialogLevelChars, &error);
        if (error)
            return false;
        copy = copyItem(master, master->name, text);
        if (copy)
            setNewItemLevel(sheet_, copy, text, level);
    } else {
        copy = copyItem(master, master->name, master->levelText);
        if (copy && !ensureValidLevel(sheet_, copy)) {
            discardItem(copy);
            return false;
        }
    }
    if (!copy)
        return false;
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;
    copy->next = nullptr;
    copy->parent = nullptr;
    // The list takes the copy over only on success; until then it is this method's to discard.
    if (!addItemToList(sheet_, list_, nullptr, copy, nullptr, nullptr, true)) {
        discardItem(copy);
        return false;
    }
    markModified(sheet_, 1);
    return true;
}

// The result tells whether the dialog stays open: a row out of range changes nothing and gives
// true, while an ended session gives false.
bool SatisfyCategorySession::add(int row) {
    if (ended_ || row < 0 || row >= static_cast<int>(rows_.size()))
        return !ended_;
    selected_ = row;
    ListItem* master = rows_[row];
    // A present item is set in place rather than added a second time. When no level can be found
    // for it, nothing changes and the dialog stays open, whereas a new item that cannot be added
    // ends the session without OK.
    if (ListItem* present = findItemByAnyName(list_->items, master->name)) {
        std::string text;
        bool error = false;
        setLevel(element_, text, SatisfyDialogLevelChars, &error);
        // Effects are taken back at the values they stand at, so they are never applied twice.
        if (!error)
            setListedItemLevel(sheet_, listOfItem(present), present, text, static_cast<float>(parseNumber(text)));
    } else if (!addNew(master)) {
        end(false);
        return false;
    }
    refresh();
    // The session ends by itself once the count is reached: with 2 required and 1 present, one
    // pick that fits is enough.
    if (presentCount() >= element_.n) {
        markSatisfied(element_);
        end(true);
        return false;
    }
    return true;
}

}  // namespace

// The old setter is handed back so that a caller can put it in again. Null takes the setter out,
// and elements on dialog fields then fail unless they hold already.
FieldValueSetter setFieldValueSetter(FieldValueSetter setter) {
    FieldValueSetter previous = fieldSetter;
    fieldSetter = setter;
    return previous;
}

bool ensureValidLevel(FileInfo* sheet, ListItem* item) {
    if (!item || item->checkExpression.empty() || itemCostFormula(*item).empty())
        return true;
    int level = 0;
    if (!findNearestValidLevel(sheet, item, &level))
        return true;
    setNewItemLevel(sheet, item, formatInteger(level), level);
    return true;
}

bool satisfyItemRequirements(FileInfo* sheet, ListWindow* list, const PrereqElement* element, ListItem* item,
                             const SatisfyChain* chain) {
    (void)element;
    if (!item)
        return false;
    // The chain is tested before this item's own node is added, so the item is refused only when
    // it is already in work further out. A chain that holds 64 names is refused with the same
    // message.
    if (nameInChain(chain, item->name) || chainDepth(chain) >= MaxSatisfyDepth) {
        showMessageBox("Recursive Requirement", MsgIconInformation, "Recursive item requirement for '%s'",
                       item->name.c_str());
        return false;
    }
    // The node lives on this call's stack and points outward, so nothing may keep it after this
    // call returns.
    SatisfyChain node{chain, item->name};
    if (requirementsMet(sheet, list, item, false, false))
        return true;
    PrereqElement* elements = nullptr;
    if (!unsatisfiedPrereqs(sheet, list, item, elements)) {
        freePrereqChain(elements);
        return false;
    }
    // What satisfyAll reaches is not passed on: true here means that the elements were worked on,
    // and some may still be unmet. The elements are this function's to free, even after a
    // requirement text that could not be read.
    satisfyAll(sheet, list, item, elements, &node);
    freePrereqChain(elements);
    return true;
}

bool satisfyAll(FileInfo* sheet, ListWindow* list, ListItem* testedItem, PrereqElement* elements,
                const SatisfyChain* chain) {
    // The sheet changes while the walk goes on, so a later element is tried against the items that
    // an earlier one brought in.
    SatisfyAllJudge judge([&](PrereqElement& element) { return satisfyPrereq(sheet, list, testedItem, element, chain); });
    WalkResult result = walkPrereqChain(elements, judge);
    return !result.syntaxError && result.passedStages >= result.stages;
}

bool satisfyCategoryCount(FileInfo* sheet, ListItem* testedItem, PrereqElement& element, const SatisfyChain* chain) {
    if (element.negated())
        return true;
    ListWindow* list = element.list ? element.list : findList(sheet, element.listName);
    if (!list) {
        showMessage("List '%s' doesn't exist -- can't add item.", element.listName.c_str());
        return false;
    }
    // With n at 2 and two fitting items present no dialog opens. The test for a full list comes
    // after this one, so a full list that already has enough gives no message.
    if (countItems(list->items, testedItem, element.category.c_str(), element.op, valueToInt(element.value)) >=
        element.n)
        return true;
    if (listIsFull(list)) {
        showMessage("List '%s' is full; cannot add any more", list->name.c_str());
        return false;
    }
    MasterList* master = findSheetMasterList(sheet, list->category.view());
    if (!master) {
        showMessage("Category '%s' doesn't exist (specified for list '%s').", list->category.c_str(),
                    element.listName.c_str());
        return false;
    }
    SatisfyCategorySession session(sheet, list, master, element, testedItem, chain);
    ModalLoopHold hold;
    // When the host gives false the answer is a refusal whatever was picked, but items added
    // meanwhile stay in the list.
    if (!host().runSatisfyCategory(session))
        return false;
    return session.ok();
}

bool satisfyPrereq(FileInfo* sheet, ListWindow* list, ListItem* testedItem, PrereqElement& element,
                   const SatisfyChain* chain) {
    if (element.kind == PrereqCategoryCount) {
        // The return value is not used, since it is also true for a dialog closed before the count
        // was reached; the flag tells the two apart.
        satisfyCategoryCount(sheet, testedItem, element, chain);
        return isSatisfied(element);
    }
    if ((element.kind != PrereqItemPresent && element.kind != PrereqComparison) || element.negated())
        return isSatisfied(element);

    if (element.dialogField) {
        if (prereqSatisfied(element, sheet, list, nullptr)) {
            markSatisfied(element);
            return true;
        }
        std::string text;
        bool error = false;
        setLevel(element, text, SatisfyLevelChars, &error);
        // Satisfied only when the field took the value (and the element holds with it).
        if (!error && fieldSetter && fieldSetter(sheet, element.dialogField, text) &&
            prereqSatisfied(element, sheet, list, nullptr))
            markSatisfied(element);
        return isSatisfied(element);
    }

    ListWindow* target = elementList(sheet, element, list);
    if (!target) {
        showMessage("List '%s' doesn't exist -- can't add item.", element.listName.c_str());
        return false;
    }
    ListItem* item = findItemByAnyName(target->items, element.text);
    bool modify = item != nullptr;
    // Presence alone settles this kind of element, so further down a present item means that a
    // comparison is being worked on.
    if (modify && element.kind == PrereqItemPresent) {
        markSatisfied(element);
        return true;
    }
    if (!modify) {
        if (listIsFull(target)) {
            showMessage("List '%s' is full; cannot add '%s'", target->name.c_str(), element.text.c_str());
            return isSatisfied(element);
        }
        MasterList* master = findSheetMasterList(sheet, target->category.view());
        if (!master) {
            showMessage("Category '%s' doesn't exist (specified for list '%s').", target->category.c_str(),
                        element.listName.c_str());
            return false;
        }
        ListItem* from = findItemFromDataSheet(master->items, element.text,
                                               testedItem ? testedItem->dataSheetId.view() : std::string_view());
        if (!from) {
            showMessageBox(testedItem ? testedItem->name.c_str() : "", MsgIconWarning,
                           "Item '%s' not found in category '%s'.", element.text.c_str(), target->category.c_str());
            return false;
        }
        item = copyItem(from, from->name, from->levelText);
        if (!item)
            return false;
        // From here the loose copy belongs to this function, and each way out must discard it
        // until addItemToList has taken it.
        item->levelVariable = nullptr;
        item->costVariable = nullptr;
        item->next = nullptr;
        item->parent = nullptr;
        item->list = nullptr;
        item->sheet = sheet;
        if (!equalsNoCase(master->name.view(), target->category.view()))
            item->originalCategory = std::string(master->name.view());
    }
    // A new item whose own requirements come back to an item being satisfied is not added.
    if (!item->requirements.empty() && !satisfyItemRequirements(sheet, target, &element, item, chain) && !modify) {
        // Only a new item is turned back. The requirements of a present one are worked on too, but
        // a refusal does not stop its level from being changed.
        discardItem(item);
        return false;
    }
    // A present item keeps its own level unless the element compares it.
    std::string modifiedText = item->levelText;
    float modifiedValue = item->levelValue;
    if (element.kind == PrereqComparison) {
        if (modify && prereqSatisfied(element, sheet, target, testedItem)) {
            markSatisfied(element);
            return true;
        }
        std::string text;
        bool error = false;
        int level = setLevel(element, text, SatisfyLevelChars, &error);
        if (error) {
            if (!modify)
                discardItem(item);
            return isSatisfied(element);
        }
        if (modify) {
            // The element compares the evaluated level; the level text is that less the bonus
            // the item's variable holds. Set below, where the standing effects are taken back at
            // the values they were applied at.
            if (int32_t bonus = floatToInt(symbolBonus(item->levelVariable));
                bonus != 0 && element.value.type != TypeString) {
                // If the wanted level is 5 and the variable holds a bonus of 2, level becomes 3
                // and the text "3", because 3 plus the bonus evaluates to 5.
                level -= bonus;
                text = formatInteger(level);
            }
            modifiedText = text;
            modifiedValue = static_cast<float>(level);
        } else {
            setNewItemLevel(sheet, item, text, level);
        }
    } else if (!modify && !ensureValidLevel(sheet, item)) {
        discardItem(item);
        return false;
    }
    if (modify) {
        // The element is tested again after the level is set, since a level can be accepted and
        // still evaluate to one that fails the comparison.
        if (setListedItemLevel(sheet, listOfItem(item), item, modifiedText, modifiedValue) &&
            prereqSatisfied(element, sheet, target, testedItem))
            markSatisfied(element);
        return isSatisfied(element);
    }
    if (!addItemToList(sheet, target, nullptr, item, nullptr, nullptr, true)) {
        discardItem(item);
        return false;
    }
    markModified(sheet, 1);
    // The new item stays in the list even when the element still fails with it; the caller learns
    // that from the flag.
    if (prereqSatisfied(element, sheet, target, testedItem))
        markSatisfied(element);
    return isSatisfied(element);
}

}  // namespace scrivan
