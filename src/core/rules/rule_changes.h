// What the selection-rules dialogs change: the switches, deletions and edits applied to a game
// system's rules, the ".rules" files and the settings, and the making of a new rule.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

struct GameSystem;
class SelectionRule;

constexpr int SelectionRulesHelpContext = 208;
constexpr int EditRuleHelpContext = 209;
constexpr int NewRuleHelpContext = 210;
constexpr int RuleFileHelpContext = 211;
constexpr int NewCategoryHelpContext = 212;
// Characters of a new rule's category in its registry key, and of a new category's name.
constexpr size_t MaxRuleKeyCategoryChars = 31;
constexpr size_t MaxNewCategoryChars = 32;
inline constexpr std::string_view NoCategoryText = "(None)";
// The type a new rule may have that asks for a category instead.
inline constexpr std::string_view CategoryRuleType = "Category";

// The types "New Selection Rule" offers, in the order shown.
const std::vector<std::string_view>& newRuleTypes();
// "%s.rules" with the game system's name.
std::string defaultRuleFile(const GameSystem& gameSystem);
// The name a new rule's file is kept under: the typed text without its folder, ending in ".rules";
// empty when nothing of a name is left.
std::string ruleFileName(std::string_view typed);

// Applies the rules dialog's changes to the game system's own map and then each master list's map:
// a deleted rule is blanked in its file and removed; a check state that differs from the enabled
// state becomes it and is stored; an enabled rule that was modified counts too. True when any rule
// changed in one of these ways.
bool applyRuleChanges(GameSystem& gameSystem);

// What "New Selection Rule" made of its fields.
struct NewRuleResult {
    enum Outcome { Made, AskCategory, NoFileName, Refused, NoMemory } outcome = Refused;
    std::unique_ptr<SelectionRule> rule;
};
// A new rule of the type for the category (empty or "(None)" for the game system's own rules),
// its file prepared. "File Name Required" and the file's own refusal are shown here.
NewRuleResult makeNewRule(GameSystem& gameSystem, std::string_view type, std::string_view category,
                          std::string_view fileText);

// The fields of "Edit Rule".
struct RuleEditFields {
    std::string name;
    std::string value;
    std::string description;
    bool notFlag = false;
    bool duplicatesOnly = false;
    bool defaultValue = false;
};
enum class RuleEditOutcome { Taken, DuplicateName, MissingValue, WriteFailed };
// OK of "Edit Rule": refuses a name another rule of the category has ("Duplicate Rule Name") and an
// empty field ("Missing Value"), then takes the fields and writes a modified rule to its file. A
// rule already in its map that was renamed blanks its old section, is entered under the new name
// and keeps its switch. A refusal leaves the rule as it was.
RuleEditOutcome commitRuleEdit(GameSystem& gameSystem, SelectionRule& rule, const RuleEditFields& fields);

}  // namespace scrivan
