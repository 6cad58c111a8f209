// What the requirement dialogs show: the one-line description of an element, the rows of an item's
// "Requirements" (with the elements they stand for, re-evaluated after satisfying), and the rows of
// a sheet's "Unsatisfied Requirements".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/requirement_eval.h"
#include "rules/requirements.h"

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;
struct SatisfyChain;

// The requirement dialogs' lines hold at most this many characters.
constexpr size_t PrereqLineChars = 512;
constexpr int RequirementsHelpContext = 147;
constexpr int UnsatisfiedRequirementsHelpContext = 119;

// The text of an operator ("<" .. ">"); any other value shows "error in insertPrereq" and gives "??".
std::string insertPrereq(int op);

// The element's description as the dialogs show it after their prefix, at most size - 1 characters.
// A "$" message is evaluated on the sheet when one is given.
std::string describePrereq(FileInfo* sheet, const PrereqElement& element, size_t size = PrereqLineChars);

// What a row of "Requirements" stands for.
enum class PrereqRowKind {
    Exclusion,      // an item on the sheet excludes the one being added
    CheckOnInsert,  // "Requirements checked only when item first added."
    CheckMessage,   // the item's check expression refuses its value
    Element,        // one element of the requirement text
    OrLine,         // "--- OR ---"
    ThenLine,       // "--- THEN ---"
};

struct PrereqRow {
    PrereqRowKind kind = PrereqRowKind::Element;
    // The element the row stands for (owned by the rows); null for the two separator lines.
    PrereqElement* element = nullptr;
    std::string description;

    bool isEntry() const { return element != nullptr; }
    bool satisfied() const { return element && (element->flags & PrereqSatisfied) != 0; }
    // The list-box text: "*\t" before an unsatisfied entry, "\t" before a satisfied one.
    std::string text() const;
};

// The rows of one item's "Requirements" and the elements behind them, chained in row order so
// that satisfying walks them by the stage rule. Display rows (exclusion and messages) form stages
// of their own and keep their recorded state: re-evaluation never touches them.
class RequirementRows {
public:
    RequirementRows() = default;
    RequirementRows(const RequirementRows&) = delete;
    RequirementRows& operator=(const RequirementRows&) = delete;
    ~RequirementRows();

    // Fills the rows for the item; in add mode an item that excludes it comes first. False after a
    // syntax error in the requirement text (the rows made so far stay) or when the check expression
    // cannot be evaluated.
    bool fill(FileInfo* sheet, ListWindow* list, ListItem* item, bool addMode);

    const std::vector<PrereqRow>& rows() const { return rows_; }
    PrereqElement* chain() const { return chain_; }
    // Some row carries the "*" mark (the legend is shown).
    bool anyMarked() const;
    // The row is an unsatisfied element that Satisfy can work on (kinds 1, 2 and 4).
    bool canSatisfy(int row) const;
    // Every stage holds by the elements' satisfied flags.
    bool allSatisfied() const;
    // OK may close the dialog: always, unless "DisallowIfNotSatisfied" and some stage fails.
    bool okAllowed(bool disallowIfNotSatisfied) const { return !disallowIfNotSatisfied || allSatisfied(); }
    // The row to offer next: the first unsatisfied element of the first failing stage that no
    // satisfied OR choice covers; none when every stage holds.
    std::optional<int> firstUnsatisfiedRow() const;

    // Sets each element's satisfied flag anew on the sheet and rewrites its row. Gives the number of
    // rows still unsatisfied.
    int reevaluate();
    // Satisfy on the row; true when its element now holds.
    bool satisfyRow(int row, const SatisfyChain* chain);
    // Satisfy All; true when every stage holds afterwards.
    bool satisfyEverything(const SatisfyChain* chain);

private:
    PrereqElement* retain(const PrereqElement& element);
    void addRow(PrereqRowKind kind, PrereqElement* element);
    void clear();

    FileInfo* sheet_ = nullptr;
    ListWindow* list_ = nullptr;
    ListItem* item_ = nullptr;
    std::vector<PrereqRow> rows_;
    PrereqElement* chain_ = nullptr;
    PrereqElement* tail_ = nullptr;
};

// "Unsatisfied Requirements": one row per record of the collection, sorted by text without case.
struct UnsatisfiedRow {
    std::string text;  // "list: item" or "list: message"
    UnsatisfiedRecord record;
};
std::vector<UnsatisfiedRow> unsatisfiedRows(const std::deque<UnsatisfiedRecord>& records);
// "No unsatisfied requirements", "1 item with unsatisfied requirements", "%d items with ...".
std::string unsatisfiedCountText(size_t count);

}  // namespace scrivan
