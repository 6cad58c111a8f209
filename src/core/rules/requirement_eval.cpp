// Whether requirements hold: element tests, the one walker with its judges, exclusions, list checks,
// the sheet-wide collection of unsatisfied items and the category tallies.
#include "rules/requirement_eval.h"

#include <new>
#include <unordered_map>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/help_files.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_values.h"
#include "rules/selection_rules.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// A category token of an item is read up to this many characters.
constexpr size_t MaxTallyTokenChars = 63;
constexpr std::string_view ValueNotAllowedText = "Value not allowed.";  // string 79

// Null for a missing sheet. expressionHolds tests the result before it evaluates; the list check
// hands it on to parseExp as it is.
SymbolTable* tableOf(FileInfo* sheet) { return sheet ? sheet->symbolTable : nullptr; }

// Truth of an evaluated requirement: a nonzero number or a non-empty text, so the text "0" is
// true. A result of another type is false here, whereas checkResultHolds lets such a result pass.
bool valueIsTrue(const TypedValue& result) {
    switch (result.type) {
    case TypeInteger: return result.i != 0;
    case TypeFloat: return result.f != 0.0f;
    case TypeString: return result.s && result.s[0] != '\0';
    default: return false;
    }
}

bool expressionHolds(PrereqElement& element, FileInfo* sheet, ListItem* testedItem) {
    SymbolTable* table = tableOf(sheet);
    if (!table)
        return false;
    TypedValue result;
    // The tested item is given for both item arguments. A nonzero return is an evaluation error:
    // the user sees it and the element does not hold.
    if (evaluateForItem(table, testedItem, testedItem, element.text, &result) != 0) {
        reportExpressionError(element.text);
        return false;
    }
    return valueIsTrue(result);
}

// Needs element.dialogField to be set, which elementHolds tests before it calls. A combo box is
// matched by the label of its selected entry, without regard to case and without looking at
// element.op; other fields compare the value of their variable.
bool dialogFieldHolds(const PrereqElement& element) {
    const DialogField* field = element.dialogField;
    if (field->kind == FieldComboBox) {
        if (element.value.type != TypeString)
            return false;
        std::optional<std::string> label =
            comboLabelAt(field->comboEntries, field->comboSelection, MaxPrereqTextChars + 1);
        return label && equalsNoCase(*label, textOf(element.value));
    }
    if (!field->variable)
        return false;
    // The range test relies on the compare constants running without a gap from CompareLess to
    // CompareGreater. An operator outside them gives a message and a failed element.
    if (element.op < CompareLess || element.op > CompareGreater) {
        showMessage("error in prereqSatisfied");
        return false;
    }
    return orderSatisfies(compareValues(field->variable->value, element.value), element.op);
}

// While the sheet-wide collection runs, look-ups of items by name go through an index per list,
// built on first use, that gives the same item as findItemByAnyName: the first in tree order
// whose original name or name matches. The lists do not change during the collection.
class NameIndex {
public:
    // try_emplace tells whether the list is new to the index, so a list's tree is walked once, at
    // the first look-up in it. A name that is not found gives null, as a missing item does.
    ListItem* find(ListWindow* list, std::string_view name) {
        auto [entry, made] = lists_.try_emplace(list);
        if (made)
            add(entry->second, list->items);
        auto found = entry->second.find(name);
        return found == entry->second.end() ? nullptr : found->second;
    }

private:
    using Names = std::unordered_map<std::string_view, ListItem*, NoCaseHash, NoCaseEqual>;

    // A sublist without ItemAddWholeList is a mere container: its children are entered, its own
    // name is not. With the flag it is entered like an item and its children stay out.
    static void add(Names& names, ListItem* chain) {
        for (ListItem* item = chain; item; item = item->next) {
            if (item->isSublist() && !(item->flags2 & ItemAddWholeList)) {
                add(names, item->children);
                continue;
            }
            // try_emplace keeps an entry that exists, which makes the first item in tree order
            // win. If the first item has the original name "Sword" and the name "Blade", a later
            // item named "Blade" does not displace it. The keys are views, so the texts behind
            // them must stay unchanged while the index lives.
            names.try_emplace(item->original, item);
            names.try_emplace(item->name, item);
        }
    }

    std::unordered_map<const ListWindow*, Names> lists_;
};

// Null outside collectUnsatisfiedItems, which points it at a local index and clears it before
// returning. While it is null, namedItem searches the tree directly.
NameIndex* activeNameIndex = nullptr;

// The element's own list comes first; an element without one is looked up in the list being
// judged. With neither there is no item, and the element does not hold.
ListItem* namedItem(const PrereqElement& element, ListWindow* currentList) {
    ListWindow* list = element.list ? element.list : currentList;
    if (!list)
        return nullptr;
    if (activeNameIndex)
        return activeNameIndex->find(list, element.text);
    return findItemByAnyName(list->items, element.text);
}

bool itemValueHolds(const PrereqElement& element, ListWindow* currentList) {
    if (element.op < CompareLess || element.op > CompareGreater) {
        showMessage("error in prereqSatisfied");
        return false;
    }
    // A missing item fails the comparison whatever the operator is, so "less than" does not hold
    // for an item that is not there.
    ListItem* item = namedItem(element, currentList);
    return item && compareItemvalue(item, element.op, valueToInt(element.value));
}

// Holds when at least n items are counted. A null category asks countItems for a count without a
// category; the operator and value go along as a further condition on the counted items.
bool countHolds(const PrereqElement& element, ListItem* testedItem, bool byCategory) {
    if (!element.list)
        return false;
    int count = countItems(element.list->items, testedItem,
                                      byCategory ? element.category.c_str() : nullptr, element.op,
                                      valueToInt(element.value));
    return count >= element.n;
}

// Holds when at least m categories have at least n items each, the tested item left out. With n =
// 2, m = 3 and tallies of 2, 1, 4 and 2, reached goes 1, 1, 2, 3 and the fourth category decides
// it.
bool categoriesHold(const PrereqElement& element, ListItem* testedItem) {
    if (!element.list)
        return false;
    CategoryTally* tally = nullptr;
    tallyCategories(element.list->items, tally, testedItem, element.op, valueToInt(element.value), nullptr);
    int reached = 0;
    bool holds = false;
    for (CategoryTally* node = tally; node && !holds; node = node->next)
        if (node->count >= element.n && ++reached >= element.m)
            holds = true;
    freeCategoryTally(tally);
    return holds;
}

// Judges the bare element; the NOT mark is applied afterwards by prereqSatisfied. A comparison
// goes to the dialog field when the element has one, otherwise to an item's value.
bool elementHolds(PrereqElement& element, FileInfo* sheet, ListWindow* currentList, ListItem* testedItem) {
    switch (element.kind) {
    case PrereqExpression: return expressionHolds(element, sheet, testedItem);
    case PrereqItemPresent: return namedItem(element, currentList) != nullptr;
    case PrereqComparison:
        return element.dialogField ? dialogFieldHolds(element) : itemValueHolds(element, currentList);
    case PrereqListCount: return countHolds(element, testedItem, false);
    case PrereqCategoryCount: return countHolds(element, testedItem, true);
    case PrereqCategories: return categoriesHold(element, testedItem);
    default: return false;
    }
}

// ---- element sources of the walker

template <typename NextElement>
WalkResult walk(NextElement nextElement, RequirementJudge& judge) {
    // The walker reads a text as stages parted by THEN, each made of groups parted by OR, each
    // made of elements joined by AND. "A and B or C then D" has the groups {A, B} and {C} in stage
    // one and {D} in stage two. If A fails while B and C pass, the first group ends with 1 of 2
    // passed, the second with 1 of 1, and by the default rules stage one passes.
    WalkResult result;
    GroupCount group;
    StageCount stage;
    for (;;) {
        PrereqElement* element = nullptr;
        bool atEnd = false;
        // A false return means the text could not be parsed. Elements judged before that point
        // have already had their effect on the judge, and the stage in progress is not counted.
        if (!nextElement(element, atEnd)) {
            result.syntaxError = true;
            return result;
        }
        if (!element)
            return result;
        ++group.elements;
        switch (judge.judgeElement(*element, stage)) {
        case ElementOutcome::Passed: ++group.passed; break;
        case ElementOutcome::FailedByNewItem: ++group.failedByNewItem; break;
        case ElementOutcome::Failed: break;
        }
        int32_t separator = element->separator;
        // The last element closes its group even if its separator is AND. The group must be closed
        // before the stage is tested below, because closeGroup is what adds it to the stage's
        // counts.
        if (separator != SeparatorAnd || atEnd) {
            judge.closeGroup(group, separator, stage);
            group = GroupCount();
        }
        if (separator == SeparatorThen || atEnd) {
            ++result.stages;
            // A judge that stops here never sees the elements of later stages. One that goes on
            // gets them all, and result.stages and result.passedStages then differ by the failed
            // stages.
            if (judge.stagePasses(stage)) {
                ++result.passedStages;
            } else if (judge.stopsAtFailedStage()) {
                result.stoppedAtFailedStage = true;
                return result;
            }
            stage = StageCount();
        }
        if (atEnd)
            return result;
    }
}

}  // namespace

// NOT is applied to the outcome as a whole, so whatever makes elementHolds give false, such as a
// missing list or an expression that cannot be evaluated, satisfies a negated element.
bool prereqSatisfied(PrereqElement& element, FileInfo* sheet, ListWindow* currentList, ListItem* testedItem) {
    bool holds = elementHolds(element, sheet, currentList, testedItem);
    return element.negated() ? !holds : holds;
}

// The default rule: a group passes when all its elements did. A group that failed with at least
// one element broken by the new item is counted apart, which AllowJudge needs to tell whose fault
// the failure is.
void RequirementJudge::closeGroup(const GroupCount& group, int32_t, StageCount& stage) {
    ++stage.groups;
    if (group.passed == group.elements)
        ++stage.passedGroups;
    else if (group.failedByNewItem > 0)
        ++stage.groupsFailedByNewItem;
}

// Groups are alternatives, so one that passes carries the stage.
bool RequirementJudge::stagePasses(const StageCount& stage) const { return stage.passedGroups > 0; }

// One element object is reused for the whole text and its value is cleared before each parse. The
// pointer given to the judge is therefore good for that one call; a judge that wants to keep an
// element must copy it, as UnsatisfiedJudge does.
WalkResult walkRequirementText(FileInfo* sheet, std::string_view text, RequirementJudge& judge) {
    PrereqElement element;
    size_t position = 0;
    bool started = false;
    auto next = [&](PrereqElement*& out, bool& atEnd) {
        if (started && (element.separator == SeparatorEnd || position >= text.size())) {
            out = nullptr;
            return true;
        }
        started = true;
        clearPrereqValue(element);
        std::optional<size_t> rest = parsePrereq(sheet, text, position, element);
        if (!rest)
            return false;
        position = *rest;
        // Either an end separator or a used-up text marks the last element, so that walk closes
        // the group and the stage with it.
        atEnd = element.separator == SeparatorEnd || position >= text.size();
        out = &element;
        return true;
    };
    return walk(next, judge);
}

// Hands the judge the chain's own elements, so changes it makes to them stay. A null chain gives a
// result with no stages, and an end separator ends the walk even when more nodes follow.
WalkResult walkPrereqChain(PrereqElement* chain, RequirementJudge& judge) {
    PrereqElement* current = chain;
    auto next = [&](PrereqElement*& out, bool& atEnd) {
        out = current;
        if (current) {
            atEnd = current->separator == SeparatorEnd || !current->next;
            // Stepping on before the element is judged means that the walk does not depend on what
            // the judge does to this element's next pointer.
            current = current->next;
        }
        return true;
    };
    return walk(next, judge);
}

// ---- the judges

namespace {

// The plain judge: the default group and stage rules over prereqSatisfied, which takes care of
// NOT.
class MetJudge final : public RequirementJudge {
public:
    MetJudge(FileInfo* sheet, ListWindow* list, ListItem* item) : sheet_(sheet), list_(list), item_(item) {}
    ElementOutcome judgeElement(PrereqElement& element, const StageCount&) override {
        return prereqSatisfied(element, sheet_, list_, item_) ? ElementOutcome::Passed : ElementOutcome::Failed;
    }

private:
    FileInfo* sheet_;
    ListWindow* list_;
    ListItem* item_;
};

// Judges the requirements of an item already on the sheet against a new item: a NOT element that the
// new item would break fails because of it; the stage fails only when none of its groups passed
// and one of them failed because of the new item.
class AllowJudge final : public RequirementJudge {
public:
    AllowJudge(FileInfo* sheet, ListWindow* list, ListItem* item, ListItem* newItem)
        : sheet_(sheet), list_(list), item_(item), newItem_(newItem) {}

    // Special treatment is for negated presence and category-count elements when the new item is
    // not the holder itself. The rest is judged by plain, with the new item as the tested item,
    // and a failure there is not blamed on the new item.
    ElementOutcome judgeElement(PrereqElement& element, const StageCount&) override {
        if (element.negated() && item_ != newItem_) {
            if (element.kind == PrereqItemPresent)
                return presenceOutcome(element);
            if (element.kind == PrereqCategoryCount)
                return categoryCountOutcome(element);
        }
        return plain(element);
    }

    // Suppose the text is "A or not B" and A is missing. For a new item B the first group merely
    // fails and the second fails because of B, so the stage fails. For "A and not B" with a new
    // item C no group fails because of C, so the stage passes although A is missing.
    bool stagePasses(const StageCount& stage) const override {
        return stage.passedGroups > 0 || stage.groupsFailedByNewItem == 0;
    }

private:
    ElementOutcome plain(PrereqElement& element) {
        return prereqSatisfied(element, sheet_, list_, newItem_) ? ElementOutcome::Passed : ElementOutcome::Failed;
    }

    // An element that names no list is taken to mean list_, so the comparison below then succeeds.
    bool namesGivenList(const PrereqElement& element) const {
        if (!list_)
            return false;
        std::string_view named = element.listName.empty() ? list_->name.view() : std::string_view(element.listName);
        return equalsNoCase(named, list_->name.view());
    }

    // Looks at the new item's name alone. A forbidden item that is already on the sheet does not
    // count against the new one, so the element passes in that case.
    ElementOutcome presenceOutcome(const PrereqElement& element) const {
        if (namesGivenList(element) && equalsNoCase(element.text, newItem_->name))
            return ElementOutcome::FailedByNewItem;
        return ElementOutcome::Passed;
    }

    // The new item matters only if it goes into the named list and belongs to the category. Unlike
    // namesGivenList, an empty list name is not replaced by the name of list_ here.
    ElementOutcome categoryCountOutcome(PrereqElement& element) {
        if (!list_ || !equalsNoCase(element.listName, list_->name.view()) ||
            !itemInCategory(newItem_, element.category))
            return ElementOutcome::Passed;
        // A limit of one is reached by the new item alone, so nothing needs counting.
        if (element.n <= 1)
            return ElementOutcome::FailedByNewItem;
        // The threshold is lowered by one to stand for the new item. For "not 3 in the category"
        // the count is tested against 2: with two already there the negated element fails and the
        // new item is refused, with one there it passes. The original n is put back right after.
        --element.n;
        bool holds = prereqSatisfied(element, sheet_, list_, newItem_);
        ++element.n;
        return holds ? ElementOutcome::Passed : ElementOutcome::FailedByNewItem;
    }

    FileInfo* sheet_;
    ListWindow* list_;
    ListItem* item_;
    ListItem* newItem_;
};

// Keeps a copy of every failing element, in text order.
class UnsatisfiedJudge final : public RequirementJudge {
public:
    // Moves to the end of the caller's chain, so new copies follow what is already there. tail_
    // points at the caller's pointer or at a next field, so the chain must not be freed while the
    // judge is in use.
    UnsatisfiedJudge(FileInfo* sheet, ListWindow* list, ListItem* item, PrereqElement*& chain)
        : sheet_(sheet), list_(list), item_(item), tail_(&chain) {
        while (*tail_)
            tail_ = &(*tail_)->next;
    }
    ElementOutcome judgeElement(PrereqElement& element, const StageCount&) override {
        if (prereqSatisfied(element, sheet_, list_, item_))
            return ElementOutcome::Passed;
        // The walker reuses its element, hence the copy. It belongs to the caller's chain and is
        // released by freePrereqChain. Its satisfied flag is cleared because SatisfyAllJudge
        // passes a flagged element without trying it.
        auto* copy = new PrereqElement(element);
        copy->flags &= ~PrereqSatisfied;
        *tail_ = copy;
        tail_ = &copy->next;
        return ElementOutcome::Failed;
    }
    // Going on past a failed stage is what brings failing elements of later stages into the chain.
    bool stopsAtFailedStage() const override { return false; }

private:
    FileInfo* sheet_;
    ListWindow* list_;
    ListItem* item_;
    PrereqElement** tail_;
};

// An item that is not on a sheet, or a program without this service, passes. Otherwise a result of
// exactly 1 is needed.
bool runItemCheck(FileInfo* sheet, ListItem* item) {
    if (!item->sheet || !itemCheckServices().runCheckExpressions)
        return true;
    return itemCheckServices().runCheckExpressions(sheet, item, item->levelText) == 1;
}

}  // namespace

// An element already marked satisfied passes without an attempt. Once an earlier OR group of the
// stage is complete, the remaining alternatives are not attempted: in "A or B then C", success
// with A leaves B alone, while C is tried because a new stage starts with fresh counts.
ElementOutcome SatisfyAllJudge::judgeElement(PrereqElement& element, const StageCount& stage) {
    if (element.flags & PrereqSatisfied)
        return ElementOutcome::Passed;
    if (!stage.orChoiceHeld && attempt_ && attempt_(element))
        return ElementOutcome::Passed;
    return ElementOutcome::Failed;
}

void SatisfyAllJudge::closeGroup(const GroupCount& group, int32_t separator, StageCount& stage) {
    ++stage.groups;
    if (group.passed == group.elements) {
        ++stage.passedGroups;
        // The choice is held only when an OR follows the complete group, since that is when
        // alternatives in the same stage are still to come.
        if (separator == SeparatorOr)
            stage.orChoiceHeld = true;
    }
}

bool SatisfyAllJudge::stagePasses(const StageCount& stage) const {
    return stage.orChoiceHeld || stage.passedGroups > 0;
}

// Items flagged ItemCheckOnInsert are checked at their first addition and count as met afterwards,
// before any other test. Then come exclusions, the item's own check and the requirement text; the
// first failure decides.
bool requirementsMet(FileInfo* sheet, ListWindow* list, ListItem* item, bool checkExclusions, bool firstAddition) {
    if (!firstAddition && (item->flags2 & ItemCheckOnInsert))
        return true;
    if (checkExclusions && findExcludingItem(sheet, list, item))
        return false;
    if (!runItemCheck(sheet, item))
        return false;
    if (item->requirements.empty())
        return true;
    MetJudge judge(sheet, list, item);
    return walkRequirementText(sheet, item->requirements, judge).allPassed();
}

bool requirementsAllowItem(FileInfo* sheet, ListWindow* list, ListItem* item, ListItem* newItem) {
    if (item->requirements.empty())
        return true;
    AllowJudge judge(sheet, list, item, newItem);
    WalkResult result = walkRequirementText(sheet, item->requirements, judge);
    // A text that cannot be parsed does not refuse the new item. A stage that fails before the bad
    // spot does, because the walk stops there and never meets the syntax error.
    return result.syntaxError || !result.stoppedAtFailedStage;
}

namespace {

// Depth first: an item is tested before its children, and the first one that refuses is returned.
ListItem* findExcludingInChain(FileInfo* sheet, ListWindow* list, ListItem* chain, ListItem* newItem) {
    for (ListItem* item = chain; item; item = item->next) {
        if (!requirementsAllowItem(sheet, list, item, newItem))
            return item;
        if (item->isSublist())
            if (ListItem* found = findExcludingInChain(sheet, list, item->children, newItem))
                return found;
    }
    return nullptr;
}

// Calls the visit with each list of the sheet, then each list field of its dialogs, in order;
// stops when the visit gives true.
template <typename Visit>
bool forEachSheetList(FileInfo* sheet, Visit visit) {
    // Both bounds are needed: the count says how many lists are in use, the constant keeps the
    // index inside the array.
    for (int i = 0; i < sheet->listCount && i < MaxSheetLists; ++i)
        if (visit(&sheet->lists[i]))
            return true;
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet->dialogs[d].fields; field; field = field->next)
            if (field->kind == FieldList && field->list && visit(field->list))
                return true;
    return false;
}

}  // namespace

namespace {
// The innermost living scope, or null. Each scope remembers the one before it and puts it back
// when destroyed, so scopes must end in the reverse order of their creation.
ExcludingItemsScope* excludingScope = nullptr;
}  // namespace

ExcludingItemsScope::ExcludingItemsScope(FileInfo* sheet) : sheet_(sheet), previous_(excludingScope) {
    excludingScope = this;
}

ExcludingItemsScope::~ExcludingItemsScope() { excludingScope = previous_; }

namespace {

// Whether a requirement text can refuse a new item: only its negated presence and category-count
// elements can fail because of one; every other element is judged as it stands, so that a text
// without them allows every new item (requirementsAllowItem).
class ExclusionScan final : public RequirementJudge {
public:
    ElementOutcome judgeElement(PrereqElement& element, const StageCount&) override {
        if (element.negated() && (element.kind == PrereqItemPresent || element.kind == PrereqCategoryCount))
            found = true;
        return ElementOutcome::Passed;
    }
    // Without stopping, the scan reaches elements of later stages too. In a text with a syntax
    // error it still sees those before the error, the same ones requirementsAllowItem can judge.
    bool stopsAtFailedStage() const override { return false; }
    bool found = false;
};

}  // namespace

bool ExcludingItemsScope::excludes(const std::string& requirements) {
    // The answer is remembered per text, so items that share a requirement text cost one parse.
    auto [known, fresh] = scanned_.try_emplace(requirements, false);
    if (fresh) {
        ExclusionScan scan;
        walkRequirementText(sheet_, requirements, scan);
        known->second = scan.found;
    }
    return known->second;
}

// Keeps the gathered holders valid when an item joins the sheet. If the item, or anything below
// it, can refuse new items, the list is dropped and the next holders() call gathers it again;
// otherwise it stays as it is. Nothing needs doing before the first gathering.
void ExcludingItemsScope::added(const ListItem* item) {
    if (!gathered_ || !item)
        return;
    auto refuses = [this](const ListItem* node) { return !node->requirements.empty() && excludes(node->requirements); };
    if (refuses(item) || (item->isSublist() && walkItemTree(item->children, [&](ListItem* node) {
                              return refuses(node) ? ItemWalk::Stop : ItemWalk::Continue;
                          }) != nullptr))
        gathered_ = false;
}

// Gathers on first use the items whose texts can refuse a new item, from all lists of the sheet.
// The vector holds plain pointers and does not own the items.
const std::vector<ListItem*>& ExcludingItemsScope::holders() {
    if (gathered_)
        return holders_;
    holders_.clear();
    forEachSheetList(sheet_, [&](ListWindow* owner) {
        walkItemTree(owner->items, [&](ListItem* item) {
            if (!item->requirements.empty() && excludes(item->requirements))
                holders_.push_back(item);
            return ItemWalk::Continue;
        });
        // False keeps forEachSheetList going, so that no list is left out.
        return false;
    });
    gathered_ = true;
    return holders_;
}

// With a scope active for this sheet only its holders are asked, which leaves out texts that could
// never refuse anything. Without one, or for another sheet, all items are walked. In both cases
// list is passed on as given, not replaced by the list that owns the holder.
ListItem* findExcludingItem(FileInfo* sheet, ListWindow* list, ListItem* newItem) {
    if (!sheet)
        return nullptr;
    if (excludingScope && excludingScope->sheet() == sheet) {
        for (ListItem* holder : excludingScope->holders())
            if (!requirementsAllowItem(sheet, list, holder, newItem))
                return holder;
        return nullptr;
    }
    ListItem* found = nullptr;
    forEachSheetList(sheet, [&](ListWindow* owner) {
        found = findExcludingInChain(sheet, list, owner->items, newItem);
        return found != nullptr;
    });
    return found;
}

namespace {

// Here a result of a type other than number or text counts as allowed. A float is tested after
// conversion to an integer, so a fraction that converts to 0 fails, although valueIsTrue would
// accept it.
bool checkResultHolds(const TypedValue& result) {
    switch (result.type) {
    case TypeInteger: return result.i != 0;
    case TypeFloat: return floatToInt(result.f) != 0;
    case TypeString: return result.s && result.s[0] != '\0';
    default: return true;
    }
}

// Picks the message in this order: the standard text when the list has none, the message service
// if there is one, the text as written, or, after a leading "$", the value of the formula behind
// it.
std::string listCheckMessage(FileInfo* sheet, const ListWindow* list) {
    if (list->checkMessage.empty())
        return std::string(ValueNotAllowedText);
    if (itemCheckServices().evalMessageText)
        return itemCheckServices().evalMessageText(sheet, nullptr, list->checkMessage, "");
    if (list->checkMessage.front() != '$')
        return list->checkMessage;
    std::string_view formula = std::string_view(list->checkMessage).substr(1);
    TypedValue result;
    if (parseExp(tableOf(sheet), formula, &result) != 0) {
        reportExpressionError(formula);
        // If the formula fails, its error has been shown and the raw text, "$" included, serves as
        // the message.
        return list->checkMessage;
    }
    return valueToText(result);
}

}  // namespace

// The return value does not tell whether the check failed: 0 means out of memory, 1 everything
// else. A failed check shows in message being set, so a result of 0 for a list without its own
// text gives 1 and "Value not allowed.". An expression that cannot be evaluated is reported and
// leaves message empty.
int checkListExpression(FileInfo* sheet, ListWindow* list, std::optional<std::string>& message) {
    message.reset();
    if (list->checkExpression.empty())
        return 1;
    TypedValue result;
    if (parseExp(tableOf(sheet), list->checkExpression, &result) != 0) {
        reportExpressionError(list->checkExpression);
        return 1;
    }
    if (checkResultHolds(result))
        return 1;
    try {
        message = listCheckMessage(sheet, list);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return 0;
    }
    return 1;
}

// Returns 1 when the text was read through, whether or not anything is unsatisfied, and 0 for a
// syntax error or lack of memory. Elements appended before a failure stay in chain, and the caller
// frees them in either case.
int unsatisfiedPrereqs(FileInfo* sheet, ListWindow* list, ListItem* item, PrereqElement*& chain) {
    if (item->requirements.empty())
        return 1;
    try {
        UnsatisfiedJudge judge(sheet, list, item, chain);
        return walkRequirementText(sheet, item->requirements, judge).syntaxError ? 0 : 1;
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return 0;
    }
}

void freePrereqChain(PrereqElement*& chain) {
    while (chain) {
        // The link must be read before its node is deleted. The caller's pointer ends up null, so
        // a second call does nothing.
        PrereqElement* next = chain->next;
        delete chain;
        chain = next;
    }
}

// ---- the sheet-wide collection

namespace {

struct UnsatisfiedCollection {
    std::deque<UnsatisfiedRecord> records;
    FileInfo* sheet = nullptr;
};

// One collection serves the whole program, created on first use. A new run replaces the records of
// the last one.
UnsatisfiedCollection& collection() {
    static UnsatisfiedCollection instance;
    return instance;
}

// Exclusions are left out, and since this is no first addition, items flagged ItemCheckOnInsert
// count as met. Children are looked at even when their parent is already recorded.
void collectUnsatisfiedInChain(FileInfo* sheet, ListWindow* list, ListItem* chain) {
    for (ListItem* item = chain; item; item = item->next) {
        if (!requirementsMet(sheet, list, item, false, false))
            collection().records.push_front({item, list, {}});
        if (item->isSublist())
            collectUnsatisfiedInChain(sheet, list, item->children);
    }
}

void collectList(FileInfo* sheet, ListWindow* list, bool checkLists) {
    if (checkLists) {
        std::optional<std::string> message;
        checkListExpression(sheet, list, message);
        // A record without an item stands for the list's own check. As records are pushed to the
        // front, a list with a message and failing items A and B, in that order, gives B, A,
        // message.
        if (message)
            collection().records.push_front({nullptr, list, std::move(*message)});
    }
    collectUnsatisfiedInChain(sheet, list, list->items);
}

}  // namespace

// Always starts by dropping the old records; a null sheet then leaves none and succeeds. False
// means memory ran out, and the records gathered so far remain.
bool collectUnsatisfiedItems(FileInfo* sheet) {
    freeUnsatisfiedRecords();
    collection().sheet = sheet;
    if (!sheet)
        return true;
    bool checkLists = settingOn(setting::CheckReq);
    NameIndex index;
    activeNameIndex = &index;
    bool ok = true;
    try {
        forEachSheetList(sheet, [&](ListWindow* list) {
            collectList(sheet, list, checkLists);
            return false;
        });
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        ok = false;
    }
    // The index is a local, so the pointer must be cleared before returning. The line stands after
    // the catch so that it is reached when memory runs out as well.
    activeNameIndex = nullptr;
    return ok;
}

const std::deque<UnsatisfiedRecord>& unsatisfiedRecords() { return collection().records; }
FileInfo* unsatisfiedSheet() { return collection().sheet; }

void freeUnsatisfiedRecords() {
    collection().records.clear();
    collection().sheet = nullptr;
}

// Uses the shared collection and empties it at the end, so records from an earlier
// collectUnsatisfiedItems are gone after this call. An incomplete collection may be empty too,
// which is why ok is part of the answer.
bool allRequirementsMet(FileInfo* sheet) {
    showBusyCursor(true);
    bool ok = collectUnsatisfiedItems(sheet);
    showBusyCursor(false);
    bool met = ok && collection().records.empty();
    freeUnsatisfiedRecords();
    return met;
}

// ---- category tallies

namespace {

// Matches without regard to case and keeps the first spelling met. New nodes go to the front:
// "Elf;Mage;elf" gives Mage with 1, then Elf with 2.
CategoryTally* tallyNode(CategoryTally*& tally, std::string_view name) {
    for (CategoryTally* node = tally; node; node = node->next)
        if (equalsNoCase(node->category, name))
            return node;
    auto* node = new CategoryTally;
    node->category = std::string(name);
    node->next = tally;
    tally = node;
    return node;
}

void tallyTokens(std::string_view categories, const ListItem* item, CategoryTally*& tally) {
    size_t pos = 0;
    while (pos < categories.size()) {
        std::string token;
        size_t end = copyToken(token, MaxTallyTokenChars + 1, categories.substr(pos), ";");
        // Steps over the token and its ";". In "Elf;Mage" the position goes from 0 to 4 and then
        // to 9, past the length of 8, which ends the loop.
        pos += end + 1;
        if (token.empty() || token.front() == '*')
            continue;
        CategoryTally* node = tallyNode(tally, token);
        ++node->count;
        // The item's full cost goes to each of its categories and is not divided, so the costs of
        // all categories can add up to more than the list's total.
        node->cost += item->totalCost;
    }
}

void tallyChain(ListItem* chain, CategoryTally*& tally, const ListItem* excluded, int op, int value,
                ActiveRuleSet* rules) {
    ListItem* previous = nullptr;
    for (ListItem* item = chain; item; previous = item, item = item->next) {
        // Skipping comes before the sublist test, so an excluded sublist takes all its children
        // with it. The loop header still records it as the previous item for the rules.
        if (item == excluded)
            continue;
        // A sublist is not tallied itself, only what is in it. The nested call starts again
        // without a previous item.
        if (item->isSublist()) {
            tallyChain(item->children, tally, excluded, op, value, rules);
            continue;
        }
        if (rules && !rules->allows(item, previous))
            continue;
        // CompareNone switches the value condition off; otherwise items that fail the comparison
        // are left out together with their options.
        if (op != CompareNone && !compareItemvalue(item, op, value))
            continue;
        tallyTokens(item->category, item, tally);
        // Options count on their own: an option with the same category as its item raises that
        // category's count again and adds the item's cost once more.
        for (const ItemOption* option = item->options; option; option = option->next)
            tallyTokens(option->category, item, tally);
    }
}

}  // namespace

// Gives 0 without a message when memory runs out. The nodes made until then stay in tally, so
// callers free it after a failure too.
int tallyCategories(ListItem* chain, CategoryTally*& tally, const ListItem* excluded, int op, int value,
                    ActiveRuleSet* rules) {
    try {
        tallyChain(chain, tally, excluded, op, value, rules);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void freeCategoryTally(CategoryTally*& tally) {
    while (tally) {
        CategoryTally* next = tally->next;
        delete tally;
        tally = next;
    }
}

// Gives the number of categories, or -1 when memory runs out. Zero has two meanings: an unknown
// list leaves the arrays untouched, a list without categories empties them. Any of the three
// arrays may be null and is then skipped.
int categoryTallyArrays(FileInfo* sheet, std::string_view listName, Symbol* names, Symbol* costs, Symbol* counts) {
    ListWindow* list = findList(sheet, listName);
    if (!list)
        return 0;
    CategoryTally* tally = nullptr;
    if (!tallyCategories(list->items, tally, nullptr, CompareNone, 0, nullptr)) {
        freeCategoryTally(tally);
        return -1;
    }
    int n = 0;
    for (CategoryTally* node = tally; node; node = node->next)
        ++n;
    for (Symbol* array : {names, costs, counts}) {
        if (!array)
            continue;
        // The old elements go first, even when there is nothing to store, so no values of an
        // earlier call remain.
        freeArrayElements(array);
        if (n > 0 && !allocArrayElements(array, n)) {
            freeCategoryTally(tally);
            return -1;
        }
    }
    // The same index in the three arrays belongs to the same category. The order is that of the
    // tally, last new category first, not alphabetical.
    int j = 0;
    for (CategoryTally* node = tally; node; node = node->next, ++j) {
        if (costs)
            putArrayElement(costs, j, floatValue(static_cast<float>(node->cost)));
        if (counts)
            putArrayElement(counts, j, integerValue(node->count));
        if (names) {
            TypedValue name;
            if (!setTextValue(name, node->category)) {
                showOutOfMemory();
                freeCategoryTally(tally);
                return -1;
            }
            putArrayElement(names, j, name);
        }
    }
    freeCategoryTally(tally);
    return n;
}

// Adds to names rather than replacing them, so what is already there must be sorted the same way.
// Names are unique within one call, but a category that names already holds is entered again.
void sortedCategoryNames(ListItem* chain, std::vector<std::string>& names, ActiveRuleSet* rules) {
    CategoryTally* tally = nullptr;
    tallyCategories(chain, tally, nullptr, CompareNone, 0, rules);
    for (CategoryTally* node = tally; node; node = node->next) {
        if (node->category.empty())
            continue;
        auto at = names.begin();
        // Stops at the first name that sorts later: with "Elf" and "Orc" present, "Mage" passes
        // "Elf" and goes in before "Orc". Equal names are passed too, so a new one lands behind
        // them.
        while (at != names.end() && compareNoCaseText(*at, node->category) <= 0)
            ++at;
        names.insert(at, node->category);
    }
    freeCategoryTally(tally);
}

}  // namespace scrivan
