// Applying the selection-rules dialog's changes, making a new rule and taking the fields of
// "Edit Rule" into a rule.
#include "rules/rule_changes.h"

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "rules/rules_file.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"

namespace scrivan {
namespace {

// Carries out what the rules dialogs decide, keeping three places in step: the rule maps in
// memory, each rule's section in its file, and the enabled state stored under the program key.
// applyRuleChanges runs applyMap over the game system's map and those of its master lists.
// makeNewRule builds a rule but enters it in no map; commitRuleEdit then fills in or changes its
// fields, and moves a rule that is already entered to its new name. A section that must go is not
// deleted but written with an empty Value and Description, which the reader skips.
constexpr std::string_view RuleFileExtension = ".rules";

bool applyMap(GameSystem& gameSystem, RuleMap* map, const ProgramKey* key) {
    if (!map)
        return false;
    bool changed = false;
    // The index advances only when the rule stays, since a removal brings the next rule to the
    // same place.
    for (size_t i = 0; i < map->size();) {
        SelectionRule* rule = map->at(i);
        if (rule->deleted) {
            // Taking ownership keeps the rule alive after it has left the map, so its section can
            // still be written.
            std::unique_ptr<SelectionRule> taken = map->remove(rule->name);
            // The reader skips a section without Value and Description from now on.
            taken->value.clear();
            taken->description.clear();
            taken->writeToFile(gameSystem);
            changed = true;
            continue;
        }
        // A modified rule that is off and stays off does not count as a change; one being switched
        // on or off counts through this test whether or not it was modified.
        if (rule->checked != rule->enabled) {
            rule->enabled = rule->checked;
            rule->writeEnabled(key);
            changed = true;
        } else if (rule->enabled && rule->modified) {
            changed = true;
        }
        ++i;
    }
    return changed;
}

// The fields "Edit Rule" may change, to put back after a refusal.
struct RuleSnapshot {
    explicit RuleSnapshot(const SelectionRule& rule)
        : name(rule.name), value(rule.value), description(rule.description), notFlag(rule.notFlag),
          duplicatesOnly(rule.duplicatesOnly), defaultValue(rule.defaultValue), modified(rule.modified) {}
    // Assigns the fields directly instead of through the rule's setters, and puts modified back
    // too, so the rule counts as edited only if it did before.
    void restore(SelectionRule& rule) const {
        rule.name = name;
        rule.value = value;
        rule.description = description;
        rule.notFlag = notFlag;
        rule.duplicatesOnly = duplicatesOnly;
        rule.defaultValue = defaultValue;
        rule.modified = modified;
    }
    std::string name, value, description;
    bool notFlag, duplicatesOnly, defaultValue, modified;
};

// Writes the rule's old section without Value and Description, so that a reader skips it.
bool blankSection(GameSystem& gameSystem, SelectionRule& rule, const std::string& oldName) {
    // writeToFile builds the section name and contents from the rule itself, so the rule briefly
    // carries the old name and empty texts. They are put back whether or not the write succeeds.
    RuleSnapshot current(rule);
    rule.name = oldName;
    rule.value.clear();
    rule.description.clear();
    bool written = rule.writeToFile(gameSystem);
    current.restore(rule);
    return written;
}

}  // namespace

const std::vector<std::string_view>& newRuleTypes() {
    static const std::vector<std::string_view> types = {
        SuppressCategoryRuleType, ExpressionRuleType,  SuppressItemRuleType, SuppressItemPrefixRuleType,
        SuppressDatasheetIdRuleType, RulesListRuleType, CategoryRuleType,
    };
    return types;
}

std::string defaultRuleFile(const GameSystem& gameSystem) {
    return std::string(gameSystem.name.view()) + std::string(RuleFileExtension);
}

std::string ruleFileName(std::string_view typed) {
    std::string_view name = trimSpaces(typed);
    // Including ":" also removes a drive without a slash: "C:mine" gives "mine", which ends up as
    // "mine.rules".
    size_t slash = name.find_last_of("/\\:");
    if (slash != std::string_view::npos)
        name = name.substr(slash + 1);
    // Trimmed again because blanks may have followed the last slash.
    name = trimSpaces(name);
    if (name.empty() || name == "." || name == "..")
        return {};
    std::string kept(name);
    // The size test keeps the subtraction from wrapping below zero on short names. Case is
    // ignored, so "mine.RULES" is kept as typed.
    bool hasExtension = kept.size() >= RuleFileExtension.size() &&
                        equalsNoCase(std::string_view(kept).substr(kept.size() - RuleFileExtension.size()),
                                     RuleFileExtension);
    if (!hasExtension)
        kept += RuleFileExtension;
    return kept;
}

bool applyRuleChanges(GameSystem& gameSystem) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    bool changed = applyMap(gameSystem, gameSystem.rules, key.get());
    // applyMap stands on the left of || so that it runs for every master list; the other way
    // round, the first change would stop the rest from being applied.
    for (MasterList* master = gameSystem.masterLists; master; master = master->next)
        changed = applyMap(gameSystem, master->rules, key.get()) || changed;
    closeProgramKey(key);
    return changed;
}

NewRuleResult makeNewRule(GameSystem& gameSystem, std::string_view type, std::string_view category,
                          std::string_view fileText) {
    NewRuleResult result;
    if (equalsNoCase(type, CategoryRuleType)) {
        result.outcome = NewRuleResult::AskCategory;
        return result;
    }
    std::string file = ruleFileName(fileText);
    if (file.empty()) {
        showMessageBox("File Name Required", MsgIconWarning, "You must specify a file name for the new rule.");
        result.outcome = NewRuleResult::NoFileName;
        return result;
    }
    if (category == NoCategoryText)
        category = {};
    // Only the registry key uses the shortened category; the rule itself gets the full one.
    std::string key = ruleRegistryKey(gameSystem.name.view(), utf8Cut(category, MaxRuleKeyCategoryChars));
    std::unique_ptr<SelectionRule> rule;
    try {
        // Name, value and description start empty and are left for commitRuleEdit, which refuses
        // to take them empty.
        rule = createRule(&gameSystem, type, key, category, "", "", "");
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        result.outcome = NewRuleResult::NoMemory;
        return result;
    }
    rule->file = file;
    // Done before the rule is handed out, so a file owned by another game system is refused now
    // and not after the user has filled in the rule.
    if (!prepareRuleFile(*rule, gameSystem, nullptr)) {
        result.outcome = NewRuleResult::Refused;
        return result;
    }
    rule->isNew = true;
    result.rule = std::move(rule);
    result.outcome = NewRuleResult::Made;
    return result;
}

RuleEditOutcome commitRuleEdit(GameSystem& gameSystem, SelectionRule& rule, const RuleEditFields& fields) {
    RuleMap& map = ruleMapFor(gameSystem, rule.category);
    // A change of case alone is no rename here; otherwise "Sword" to "sword" would find the rule
    // itself and be refused as a duplicate.
    bool renamed = !equalsNoCase(fields.name, rule.name);
    if (renamed && map.lookup(fields.name)) {
        std::string category = rule.category.empty() ? std::string("whole-file") : rule.category;
        showMessageBox("Duplicate Rule Name", MsgIconWarning,
                       "A rule by the name of '%s' already exists in the %s category.", fields.name.c_str(),
                       category.c_str());
        return RuleEditOutcome::DuplicateName;
    }
    if (fields.value.empty() || fields.name.empty() || fields.description.empty()) {
        showMessageBox("Missing Value", MsgIconWarning, "All fields in the rule must have a value.");
        return RuleEditOutcome::MissingValue;
    }
    RuleSnapshot before(rule);
    // Must be worked out before setName, while the map and the rule still agree on the name.
    // Comparing addresses tells this rule from another one with the same name.
    bool entered = !rule.name.empty() && map.lookup(rule.name) == &rule;
    bool nameChanged = rule.name != fields.name;
    rule.setName(fields.name);
    rule.setDescription(fields.description);
    rule.setValue(fields.value);
    rule.setNot(fields.notFlag);
    rule.setDuplicatesOnly(fields.duplicatesOnly);
    rule.setDefaultValue(fields.defaultValue);
    if (rule.modified && !rule.writeToFile(gameSystem)) {
        before.restore(rule);
        return RuleEditOutcome::WriteFailed;
    }
    if (rule.isNew && rule.defaultValue)
        rule.setChecked(true);
    if (entered && nameChanged) {
        // The old section would be read again at the next start as a second rule.
        if (!equalsNoCase(before.name, rule.name))
            blankSection(gameSystem, rule, before.name);
        // The map still holds the rule under its old name, so before.name is the one to remove.
        // The rule stays alive in owned until it is entered again, which keeps the caller's
        // reference valid.
        std::unique_ptr<SelectionRule> owned = map.remove(before.name);
        map.set(std::move(owned));
        std::unique_ptr<ProgramKey> key = openProgramKey();
        rule.writeEnabled(key.get());
        closeProgramKey(key);
    }
    return RuleEditOutcome::Taken;
}

}  // namespace scrivan
