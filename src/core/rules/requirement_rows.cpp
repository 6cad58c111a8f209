// The requirement dialogs' rows: element descriptions, the rows of one item with their elements,
// the offer of the next element to satisfy, and the rows of the sheet-wide collection.
#include "rules/requirement_rows.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_values.h"
#include "rules/satisfy_requirements.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Turns requirement elements into the dialogs' text and rows. RequirementRows::fill parses an
// item's requirement text and keeps the elements as copies in a chain it owns; the rows point into
// that chain, and the satisfied flag on an element is the state they share. The judges here read
// only those flags, so a change made elsewhere on the sheet shows in allSatisfied and
// firstUnsatisfiedRow only after reevaluate. The free functions at the end sort and count the
// records of the sheet-wide collection.
constexpr const char* CheckOnInsertText = "Requirements checked only when item first added.";
constexpr const char* ValueNotAllowedText = "The value is not allowed.";

// A "$" message evaluated on the sheet when it gives a string; the message as written otherwise.
std::string messageText(FileInfo* sheet, const std::string& message) {
    if (!sheet || !sheet->symbolTable || message.empty() || message.front() != '$')
        return message;
    TypedValue result;
    // The "$" is cut off before evaluation. A failed parse or a result that is not a string falls
    // back to the raw message, "$" included.
    if (parseExp(sheet->symbolTable, std::string_view(message).substr(1), &result) != 0 || result.type != TypeString)
        return message;
    return valueToText(result);
}

std::string comparison(const PrereqElement& element) {
    return insertPrereq(element.op) + valueToText(element.value);
}

std::string namedText(const PrereqElement& element) {
    if (element.listName.empty())
        return element.text;
    return formatText("%s: %s", element.listName.c_str(), element.text.c_str());
}

std::string countText(const PrereqElement& element) {
    const char* list = element.listName.c_str();
    const char* category = element.category.c_str();
    switch (element.kind) {
    case PrereqListCount: return formatText("%d %s", element.n, list);
    case PrereqCategoryCount:
        // A negated count of n means fewer than n: n = 3 reads "No more than 2", and n = 1 reads
        // "No".
        if (!element.negated())
            return formatText("%d %s %s", element.n, category, list);
        if (element.n == 1)
            return formatText("No %s %s", category, list);
        return formatText("No more than %d %s %s", element.n - 1, category, list);
    default: return formatText("%d item(s) in %d categories in %s", element.n, element.m, list);
    }
}

std::string bodyText(const PrereqElement& element) {
    switch (element.kind) {
    case PrereqExpression: return element.text;
    case PrereqItemPresent: return namedText(element);
    case PrereqComparison: return namedText(element) + comparison(element);
    case PrereqListCount:
    case PrereqCategoryCount:
    case PrereqCategories:
        // Without an operator the comparison is left out, since insertPrereq would show an error
        // for it.
        return element.op == CompareNone ? countText(element) : countText(element) + comparison(element);
    case PrereqExcludedLine:
        return formatText("%s:%s excludes this item.", element.listName.c_str(), element.text.c_str());
    default: return element.message;
    }
}

bool satisfiable(int kind) {
    return kind == PrereqItemPresent || kind == PrereqComparison || kind == PrereqCategoryCount;
}

bool isDisplayKind(int kind) { return kind == PrereqExcludedLine || kind == PrereqMessageLine; }

// The name of the list an item belongs to, found through its parents.
std::string listNameOf(const ListItem* item) {
    // Starts at the item itself and climbs until a parent carries a list; the result is empty when
    // none does.
    for (const ListItem* at = item; at; at = at->parent)
        if (at->list)
            return std::string(at->list->name.view());
    return {};
}

// Walks the retained elements by their flags: the answer is the first unsatisfied element of a
// stage that no satisfied OR choice covers; a failing stage ends the walk with it.
class OfferJudge final : public RequirementJudge {
public:
    ElementOutcome judgeElement(PrereqElement& element, const StageCount& stage) override {
        if (element.flags & PrereqSatisfied)
            return ElementOutcome::Passed;
        // Only the first failing element is kept, as its row index. Once an OR choice holds, later
        // elements of the stage are no longer offered.
        if (!stage.orChoiceHeld && !answer)
            answer = element.listBoxIndex;
        return ElementOutcome::Failed;
    }
    void closeGroup(const GroupCount& group, int32_t separator, StageCount& stage) override {
        RequirementJudge::closeGroup(group, separator, stage);
        // A fully passed group followed by OR settles the stage, so an element noted from an
        // earlier group is dropped. A passed last group has another separator and is caught in
        // stagePasses through passedGroups.
        if (group.passed == group.elements && separator == SeparatorOr) {
            stage.orChoiceHeld = true;
            answer.reset();
        }
    }
    bool stagePasses(const StageCount& stage) const override {
        bool passes = stage.orChoiceHeld || stage.passedGroups > 0;
        // With rows A, OR, B and only B satisfied, A has left answer at 0; the stage passes
        // through B, so it is cleared here. The method is const, hence the mutable answer.
        if (passes)
            answer.reset();
        return passes;
    }

    mutable std::optional<int> answer;
};

// Counts stages by the elements' flags, walking every stage.
class FlagJudge final : public RequirementJudge {
public:
    ElementOutcome judgeElement(PrereqElement& element, const StageCount&) override {
        return (element.flags & PrereqSatisfied) ? ElementOutcome::Passed : ElementOutcome::Failed;
    }
    bool stopsAtFailedStage() const override { return false; }
};

}  // namespace

std::string insertPrereq(int op) {
    std::string_view text = compareOpText(op);
    if (text.empty()) {
        showMessage("error in insertPrereq");
        return "??";
    }
    return std::string(text);
}

// The element's own message wins over generated text and gets no "NOT". Category counts are exempt
// from the prefix because countText already words their negation. A size of 0 is handled apart, as
// size - 1 would wrap around.
std::string describePrereq(FileInfo* sheet, const PrereqElement& element, size_t size) {
    std::string line;
    if (!element.message.empty())
        line = messageText(sheet, element.message);
    else if (element.negated() && element.kind != PrereqCategoryCount)
        line = "NOT " + bodyText(element);
    else
        line = bodyText(element);
    return size == 0 ? std::string() : utf8Cut(line, size - 1);
}

std::string PrereqRow::text() const {
    switch (kind) {
    case PrereqRowKind::OrLine: return "--- OR ---";
    case PrereqRowKind::ThenLine: return "--- THEN ---";
    default: return (satisfied() ? "\t" : "*\t") + description;
    }
}

// ---- RequirementRows

RequirementRows::~RequirementRows() { clear(); }

// Rows point into the chain, so they go first. tail_ must be reset as well: retain decides by it
// whether to start a chain, and would otherwise link onto a freed element.
void RequirementRows::clear() {
    rows_.clear();
    freePrereqChain(chain_);
    tail_ = nullptr;
}

PrereqElement* RequirementRows::retain(const PrereqElement& element) {
    auto* copy = new PrereqElement(element);
    // The copy must not carry over the source's link, because it becomes the new end of the chain.
    copy->next = nullptr;
    if (tail_)
        tail_->next = copy;
    else
        chain_ = copy;
    tail_ = copy;
    return copy;
}

void RequirementRows::addRow(PrereqRowKind kind, PrereqElement* element) {
    PrereqRow row;
    row.kind = kind;
    row.element = element;
    if (element) {
        // Taken before the push, so it is the index this row is about to get. Separator lines
        // count too: in A, OR, B the element B gets 2.
        element->listBoxIndex = static_cast<int32_t>(rows_.size());
        row.description = describePrereq(sheet_, *element);
    }
    rows_.push_back(std::move(row));
}

bool RequirementRows::fill(FileInfo* sheet, ListWindow* list, ListItem* item, bool addMode) {
    // Old rows are dropped before the item is tested, so a null item leaves the object empty.
    clear();
    sheet_ = sheet;
    list_ = list;
    item_ = item;
    if (!item)
        return false;
    // Display rows stand as stages of their own, so that an exclusion or a refused value keeps
    // the whole requirement unsatisfied whatever Satisfy does.
    auto displayRow = [&](PrereqRowKind kind, int32_t elementKind, bool satisfied, std::string text,
                          std::string listName) {
        PrereqElement element;
        element.kind = elementKind;
        element.separator = SeparatorThen;
        element.text = std::move(text);
        element.listName = std::move(listName);
        // Message lines are described through their message, so a text beginning with "$" is
        // evaluated on the sheet like an element's own message.
        if (elementKind == PrereqMessageLine)
            element.message = element.text;
        if (satisfied)
            element.flags |= PrereqSatisfied;
        addRow(kind, retain(element));
    };
    if (addMode)
        if (ListItem* excluding = findExcludingItem(sheet, list, item))
            displayRow(PrereqRowKind::Exclusion, PrereqExcludedLine, false, excluding->name, listNameOf(excluding));
    if (item->flags & ItemCheckOnInsert)
        displayRow(PrereqRowKind::CheckOnInsert, PrereqMessageLine, true, CheckOnInsertText, {});
    if (item->sheet && !item->checkExpression.empty()) {
        std::string message;
        int checked = runCheckExpressions(sheet, item, &item->levelText, &message);
        // Negative means the expression could not be evaluated, 0 that it refuses the value; other
        // results add no row.
        if (checked < 0)
            return false;
        if (checked == 0) {
            // The message from the check run comes first, then the item's own, then the fixed
            // text.
            if (message.empty())
                message = item->checkMessage.empty() ? ValueNotAllowedText : item->checkMessage;
            displayRow(PrereqRowKind::CheckMessage, PrereqMessageLine, false, message, {});
        }
    }
    std::string_view text = item->requirements;
    size_t position = 0;
    while (position < text.size()) {
        PrereqElement element;
        std::optional<size_t> rest = parsePrereq(sheet, text, position, element);
        if (!rest)
            return false;
        position = *rest;
        // The flag is set on the retained copy, not on the local element, since the row and the
        // judges read the copy.
        PrereqElement* kept = retain(element);
        if (prereqSatisfied(*kept, sheet, list, item))
            kept->flags |= PrereqSatisfied;
        else
            kept->flags &= ~PrereqSatisfied;
        addRow(PrereqRowKind::Element, kept);
        if (kept->separator == SeparatorOr)
            addRow(PrereqRowKind::OrLine, nullptr);
        else if (kept->separator == SeparatorThen)
            addRow(PrereqRowKind::ThenLine, nullptr);
        // An end separator finishes the loop even if the position is still short of the text's
        // size.
        if (kept->separator == SeparatorEnd)
            break;
    }
    // The last element closes the text whatever its separator said.
    if (tail_)
        tail_->separator = SeparatorEnd;
    // A text ending in OR or THEN has already added its separator line, with no element to follow
    // it. Only rows at the end are removed, so the stored listBoxIndex values stay right.
    while (!rows_.empty() && !rows_.back().isEntry())
        rows_.pop_back();
    return true;
}

bool RequirementRows::anyMarked() const {
    // Separator lines also report satisfied() as false, so isEntry must filter them out.
    return std::any_of(rows_.begin(), rows_.end(), [](const PrereqRow& row) { return row.isEntry() && !row.satisfied(); });
}

bool RequirementRows::canSatisfy(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return false;
    const PrereqRow& at = rows_[static_cast<size_t>(row)];
    // isEntry comes first because separator lines have no element to read the kind from. Exclusion
    // and message rows are refused by their kind.
    return at.isEntry() && !at.satisfied() && satisfiable(at.element->kind);
}

bool RequirementRows::allSatisfied() const {
    if (!chain_)
        return true;
    FlagJudge judge;
    WalkResult result = walkPrereqChain(chain_, judge);
    return result.passedStages >= result.stages;
}

// The row given may be one that canSatisfy refuses: an exclusion row forms the first stage and
// fails it, so 0 is returned.
std::optional<int> RequirementRows::firstUnsatisfiedRow() const {
    if (!chain_)
        return std::nullopt;
    OfferJudge judge;
    WalkResult result = walkPrereqChain(chain_, judge);
    if (result.passedStages >= result.stages && !result.stoppedAtFailedStage)
        return std::nullopt;
    return judge.answer;
}

// Display rows keep their flag but still count when unsatisfied. The number is of rows, not
// stages: with A OR B and only A held it is 1, although allSatisfied is true.
int RequirementRows::reevaluate() {
    int unsatisfied = 0;
    for (PrereqRow& row : rows_) {
        if (!row.isEntry())
            continue;
        PrereqElement& element = *row.element;
        if (!isDisplayKind(element.kind)) {
            if (prereqSatisfied(element, sheet_, list_, item_))
                element.flags |= PrereqSatisfied;
            else
                element.flags &= ~PrereqSatisfied;
            row.description = describePrereq(sheet_, element);
        }
        if (!row.satisfied())
            ++unsatisfied;
    }
    return unsatisfied;
}

// The row's description is not rewritten here; reevaluate does that.
bool RequirementRows::satisfyRow(int row, const SatisfyChain* chain) {
    if (!canSatisfy(row))
        return false;
    PrereqElement& element = *rows_[static_cast<size_t>(row)].element;
    return satisfyPrereq(sheet_, list_, item_, element, chain);
}

bool RequirementRows::satisfyEverything(const SatisfyChain* chain) {
    // chain_ holds this item's elements, while the parameter chain holds the items already being
    // satisfied.
    return satisfyAll(sheet_, list_, item_, chain_, chain);
}

// ---- the sheet-wide rows

std::vector<UnsatisfiedRow> unsatisfiedRows(const std::deque<UnsatisfiedRecord>& records) {
    std::vector<UnsatisfiedRow> rows;
    for (const UnsatisfiedRecord& record : records) {
        std::string list = record.list ? std::string(record.list->name.view()) : std::string();
        const std::string& what = record.item ? record.item->name : record.message;
        rows.push_back({formatText("%s: %s", list.c_str(), what.c_str()), record});
    }
    // Records with equal text keep the collection's order. Each row copies its record, but the
    // item and list pointers in it still refer to the sheet's objects.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const UnsatisfiedRow& a, const UnsatisfiedRow& b) { return compareNoCaseText(a.text, b.text) < 0; });
    return rows;
}

std::string unsatisfiedCountText(size_t count) {
    if (count == 0)
        return "No unsatisfied requirements";
    if (count == 1)
        return "1 item with unsatisfied requirements";
    return formatText("%d items with unsatisfied requirements", static_cast<int>(count));
}

}  // namespace scrivan
