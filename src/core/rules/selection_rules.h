// Selection rules: the rule kinds and their tests, the per-game-system and per-category rule maps,
// the on/off switches in the settings, and the active rule set that decides which master items a
// list may show.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "rules/check_tree_node.h"

namespace scrivan {

struct FileInfo;
struct ListItem;
struct GameSystem;
struct MasterList;
class ProgramKey;

// The Type texts of the rule kinds.
inline constexpr std::string_view ExpressionRuleType = "Expression";
inline constexpr std::string_view SuppressCategoryRuleType = "Suppress Category";
inline constexpr std::string_view SuppressItemRuleType = "Suppress Item";
inline constexpr std::string_view SuppressItemPrefixRuleType = "Suppress Item Prefix";
inline constexpr std::string_view SuppressDatasheetIdRuleType = "Suppress Datasheet ID";
inline constexpr std::string_view RulesListRuleType = "Rules List";

// A rule of a ".rules" file. The plain rule tests like an Expression rule.
class SelectionRule : public CheckTreeNode {
public:
    ~SelectionRule() override = default;

    bool isChecked() const override { return checked; }
    bool setChecked(bool state) override;
    std::string getText() const override { return description; }
    // Name, registry key, Value and Description of the other rule.
    virtual void copyFrom(const SelectionRule& other);
    virtual std::string_view typeName() const { return ExpressionRuleType; }
    // True when the item may be shown; the previous item is the one before it in its chain.
    bool test(FileInfo* sheet, ListItem* item, ListItem* previous);
    // Writes the rule's section into its file in the source directory.
    virtual bool writeToFile(const GameSystem& gameSystem) const;
    virtual void attach(CheckTree*) {}
    virtual void detach() {}

    // Each setter marks the rule modified only when the value changes.
    void setName(std::string_view text);
    void setValue(std::string_view text);
    void setDescription(std::string_view text);
    void setDuplicatesOnly(bool on);
    void setDefaultValue(bool on);
    void setNot(bool on);

    // The switch under the rule's registry key and name; DefaultValue when there is none.
    bool readEnabled(const ProgramKey* key) const;
    bool writeEnabled(const ProgramKey* key) const;

    // One non-empty entry of the Value (an empty entry names nothing).
    struct Entry {
        std::string text;
        bool negated;
    };
    // The entries of the Value, read again whenever the Value changed.
    const std::vector<Entry>& entries() const;

    bool enabled = false;
    bool checked = false;
    bool modified = false;
    bool deleted = false;
    bool duplicatesOnly = false;
    bool defaultValue = false;
    bool notFlag = false;
    bool isNew = false;
    std::string file;         // its ".rules" file, without folder
    std::string registryKey;  // "Rules\system" or "Rules\system\category"
    std::string category;     // empty for a rule of the whole game system
    std::string name;
    std::string value;
    std::string description;

protected:
    struct Verdict {
        bool allowed;
        bool final;  // given as it is, not inverted by Not
    };
    // The kind's own verdict, before Not.
    virtual Verdict verdict(FileInfo* sheet, ListItem* item);


private:
    mutable std::string entriesFrom_;
    mutable std::vector<Entry> entries_;
    mutable bool entriesRead_ = false;
};

class ExpressionRule final : public SelectionRule {};

class SuppressCategoryRule final : public SelectionRule {
public:
    std::string_view typeName() const override { return SuppressCategoryRuleType; }

protected:
    Verdict verdict(FileInfo* sheet, ListItem* item) override;
};

class SuppressItemRule final : public SelectionRule {
public:
    std::string_view typeName() const override { return SuppressItemRuleType; }

protected:
    Verdict verdict(FileInfo* sheet, ListItem* item) override;
};

class SuppressItemPrefixRule final : public SelectionRule {
public:
    std::string_view typeName() const override { return SuppressItemPrefixRuleType; }

protected:
    Verdict verdict(FileInfo* sheet, ListItem* item) override;
};

class SuppressDatasheetIdRule final : public SelectionRule {
public:
    std::string_view typeName() const override { return SuppressDatasheetIdRuleType; }

protected:
    Verdict verdict(FileInfo* sheet, ListItem* item) override;
};

// Switches a list of other rules together in the rules dialog; it hides nothing itself.
class RulesListRule final : public SelectionRule {
public:
    std::string_view typeName() const override { return RulesListRuleType; }
    bool setChecked(bool state) override;
    void attach(CheckTree* tree) override { tree_ = tree; }
    void detach() override { tree_ = nullptr; }

    GameSystem* gameSystem = nullptr;

protected:
    Verdict verdict(FileInfo*, ListItem*) override { return {true, true}; }

private:
    CheckTree* tree_ = nullptr;
};

// Walks a text split at ";": each entry, and whether it began with "!" (not part of the entry).
// Entries are not trimmed; the walk ends after the last entry.
class ListTokenizer {
public:
    explicit ListTokenizer(std::string_view text) : text_(text) {}
    bool next(std::string_view& entry, bool& negated);

private:
    std::string_view text_;
    size_t position_ = 0;
    bool done_ = false;
};

// The rules of a game system or of one category, by name without case, in the order they were set.
struct RuleMap {
public:
    SelectionRule* lookup(std::string_view name) const;
    // Enters the rule under its name, replacing (and deleting) a rule of that name.
    SelectionRule* set(std::unique_ptr<SelectionRule> rule);
    std::unique_ptr<SelectionRule> remove(std::string_view name);
    void removeAll();
    size_t size() const { return rules_.size(); }
    SelectionRule* at(size_t index) const { return rules_[index].get(); }

    // The folder node the rules dialog shows for the map; null outside the dialog.
    CheckTreeNode* folder = nullptr;

private:
    std::vector<std::unique_ptr<SelectionRule>> rules_;
    std::unordered_map<std::string, size_t, NoCaseHash, NoCaseEqual> index_;
};

// A new rule of the kind named by the type (another type makes a plain rule), switched off, flags clear.
std::unique_ptr<SelectionRule> createRule(GameSystem* gameSystem, std::string_view type, std::string_view registryKey,
                                          std::string_view category, std::string_view name, std::string_view value,
                                          std::string_view description);

// The map of the game system's own rules (empty category) or of the category's master list, made
// when missing; a missing master list is made empty and appended. The holder gets that master list
// (null for the game system's own map).
RuleMap& ruleMapFor(GameSystem& gameSystem, std::string_view category, MasterList** holder = nullptr);
// Deletes the game system's rule maps and their rules (its own and those of its master lists).
void freeRuleMaps(GameSystem& gameSystem);
// The registry key of a rule: "Rules\system" or "Rules\system\category".
std::string ruleRegistryKey(std::string_view gameSystemName, std::string_view category);

// The enabled rules that apply to a list filled from a master list: the sheet's game system's own,
// then those of the master list of that name, each map in its order. Rules are not owned.
class ActiveRuleSet {
public:
    explicit ActiveRuleSet(FileInfo* sheet) : sheet_(sheet) {}
    // The item may be shown: every rule's test holds (the first refusal ends the walk).
    bool allows(ListItem* item, ListItem* previous) const;
    void add(SelectionRule* rule) { rules_.push_back(rule); }
    bool empty() const { return rules_.empty(); }
    const std::vector<SelectionRule*>& rules() const { return rules_; }
    FileInfo* sheet() const { return sheet_; }

private:
    FileInfo* sheet_;
    std::vector<SelectionRule*> rules_;
};

// Null when no enabled rule applies.
std::unique_ptr<ActiveRuleSet> buildActiveRules(FileInfo* sheet, std::string_view masterListName);

}  // namespace scrivan
