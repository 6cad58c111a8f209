// Whether requirements hold: single elements, whole texts with their groups and stages (one walker,
// judged by a plug-in per use), exclusions by items already on a sheet, list check expressions, the
// sheet-wide collection of unsatisfied items, and the per-category tallies of item chains.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/requirements.h"

namespace scrivan {

struct FileInfo;
struct ListWindow;
struct ListItem;
struct Symbol;
class ActiveRuleSet;

// ---- single elements

// The element holds on the sheet. The tested item is left out of every count; the current list is
// the list the tested item belongs to or is being added to (it serves elements without a list).
bool prereqSatisfied(PrereqElement& element, FileInfo* sheet, ListWindow* currentList, ListItem* testedItem);

// ---- the walker

// What one element counts for in its group.
enum class ElementOutcome { Passed, Failed, FailedByNewItem };

struct GroupCount {
    int elements = 0;
    int passed = 0;
    int failedByNewItem = 0;
};

struct StageCount {
    int groups = 0;
    int passedGroups = 0;
    int groupsFailedByNewItem = 0;
    bool orChoiceHeld = false;  // set by judges that stop trying a stage once one OR choice holds
};

// The rules by which one walk judges elements, closes groups and stages. Every requirement walk
// (met, allowed, unsatisfied elements, dialog lines, satisfying) is this walker with its own judge.
class RequirementJudge {
public:
    virtual ~RequirementJudge() = default;
    // Judges one element; the stage so far is given for judges that skip work inside it.
    virtual ElementOutcome judgeElement(PrereqElement& element, const StageCount& stage) = 0;
    // Counts a closed group into its stage: passed when all its elements passed, else failed because
    // of the new item when one of its elements was.
    virtual void closeGroup(const GroupCount& group, int32_t separator, StageCount& stage);
    // The closed stage passes: at least one group passed.
    virtual bool stagePasses(const StageCount& stage) const;
    // Whether a failing stage ends the walk.
    virtual bool stopsAtFailedStage() const { return true; }
};

struct WalkResult {
    bool syntaxError = false;
    int stages = 0;
    int passedStages = 0;
    bool stoppedAtFailedStage = false;
    // Every stage walked passed and the text was read to its end.
    bool allPassed() const { return !syntaxError && !stoppedAtFailedStage && passedStages == stages; }
};

// Walks the text element by element. The end of the text closes the last group and stage, also
// after a trailing ";", "|" or "~".
WalkResult walkRequirementText(FileInfo* sheet, std::string_view text, RequirementJudge& judge);
// Walks a chain of retained elements by their separators (the last one closes its group and stage).
WalkResult walkPrereqChain(PrereqElement* chain, RequirementJudge& judge);

// The judge of satisfying a chain of unsatisfied elements: an element already marked satisfied
// passes; others are tried by the attempt until an OR choice of their stage holds; a stage passes
// when an OR choice held or one of its groups passed, and every stage is walked.
class SatisfyAllJudge final : public RequirementJudge {
public:
    explicit SatisfyAllJudge(std::function<bool(PrereqElement&)> attempt) : attempt_(std::move(attempt)) {}
    ElementOutcome judgeElement(PrereqElement& element, const StageCount& stage) override;
    void closeGroup(const GroupCount& group, int32_t separator, StageCount& stage) override;
    bool stagePasses(const StageCount& stage) const override;
    bool stopsAtFailedStage() const override { return false; }

private:
    std::function<bool(PrereqElement&)> attempt_;
};

// ---- whole requirements

// The item's requirements hold. Check exclusions: also fail when an item already on the sheet
// excludes this one. First addition: the item is being added now; otherwise an item flagged
// "checkoninsert" holds without any test.
bool requirementsMet(FileInfo* sheet, ListWindow* list, ListItem* item, bool checkExclusions, bool firstAddition);
// The first item of the sheet whose requirements the new item would break, or null.
ListItem* findExcludingItem(FileInfo* sheet, ListWindow* list, ListItem* newItem);

// While one lives, findExcludingItem on its sheet looks only at the sheet's items whose requirements
// can refuse a new item (a negated item or category count; the others exclude nothing), gathered in
// the sheet's order when first needed, so
// that checking many new items does not walk the whole sheet for each. Whoever adds or removes
// items while it lives calls changed(), and they are gathered again.
class ExcludingItemsScope {
public:
    explicit ExcludingItemsScope(FileInfo* sheet);
    ~ExcludingItemsScope();
    ExcludingItemsScope(const ExcludingItemsScope&) = delete;
    ExcludingItemsScope& operator=(const ExcludingItemsScope&) = delete;
    void changed() { gathered_ = false; }
    // An item (with its children) came in: they are gathered again only when it can refuse one.
    void added(const ListItem* item);
    // The items whose requirements can refuse a new item, in the sheet's order.
    const std::vector<ListItem*>& holders();
    FileInfo* sheet() const { return sheet_; }

private:
    bool excludes(const std::string& requirements);

    FileInfo* sheet_;
    ExcludingItemsScope* previous_;
    bool gathered_ = false;
    std::vector<ListItem*> holders_;
    // Requirement texts repeat over many items: each is scanned once.
    std::unordered_map<std::string, bool> scanned_;
};
// The item's requirements still hold as far as the new item can break them.
bool requirementsAllowItem(FileInfo* sheet, ListWindow* list, ListItem* item, ListItem* newItem);

// The list's check expression: 1, with the message set when the expression is false; 0 when memory
// ran out.
int checkListExpression(FileInfo* sheet, ListWindow* list, std::optional<std::string>& message);

// Retained copies of the failing elements of the item's requirements, in text order, satisfied flag
// cleared, chained through `next` (freed with freePrereqChain). 1 when the whole text was walked, 0
// after a syntax error (the elements found so far stay) or when memory ran out.
int unsatisfiedPrereqs(FileInfo* sheet, ListWindow* list, ListItem* item, PrereqElement*& chain);
void freePrereqChain(PrereqElement*& chain);

// ---- the sheet-wide collection of unsatisfied items

// One entry: an item whose requirements fail, or a list message (no item).
struct UnsatisfiedRecord {
    ListItem* item = nullptr;
    ListWindow* list = nullptr;
    std::string message;
};

// Collects the sheet anew: list check messages (while "CheckReq" is on) and items whose
// requirements fail, over the lists and then the list fields of the dialogs. False when memory ran
// out ("Insufficient memory." shown).
bool collectUnsatisfiedItems(FileInfo* sheet);
// The collection, newest first, and the sheet it was collected for.
const std::deque<UnsatisfiedRecord>& unsatisfiedRecords();
FileInfo* unsatisfiedSheet();
void freeUnsatisfiedRecords();
// Collects (under the busy cursor) and gives true when that succeeded and found nothing; the
// collection is freed afterwards.
bool allRequirementsMet(FileInfo* sheet);

// ---- category tallies

// One node per category, newest category first.
struct CategoryTally {
    CategoryTally* next = nullptr;
    std::string category;
    int32_t count = 0;
    double cost = 0;
};

// Adds the chain's items to the tally: the excluded item (a sublist with its children) is left out,
// sublists add their children, items the rule set (when given) refuses are skipped, and with an
// operator only items whose value passes count. Category tokens beginning with "*" never count.
// 1, or 0 when memory ran out.
int tallyCategories(ListItem* chain, CategoryTally*& tally, const ListItem* excluded, int op, int value,
                    ActiveRuleSet* rules);
void freeCategoryTally(CategoryTally*& tally);
// Fills the arrays given (names, costs, counts; each may be null) with the categories of the named
// list: their number, 0 when the list is missing, -1 on failure.
int categoryTallyArrays(FileInfo* sheet, std::string_view listName, Symbol* names, Symbol* costs, Symbol* counts);
// Inserts the chain's category names into the sorted array (ascending without case, after equal ones).
void sortedCategoryNames(ListItem* chain, std::vector<std::string>& names, ActiveRuleSet* rules);

}  // namespace scrivan
