// "Selection Rules for %s" with its rule editors "New Selection Rule", "Edit Rule" and
// "New Category", the rule-file chooser, and the notice that the rules changed, which list
// windows and Select Item follow.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/platform/dialog_object.h"
#include "rules/rule_changes.h"
#include "rules/selection_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace scrivan {

struct GameSystem;
class CheckTreeView;

class SelectionRulesDialog final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { TreeId = 100, NewId = 101, DeleteId = 102, ChangeId = 103 };
    SelectionRulesDialog(QWidget* parent, GameSystem& gameSystem, std::string category);
    ~SelectionRulesDialog() override;
    CheckTreeView* tree() const { return tree_; }
    // Whether OK applied a change.
    bool changed() const { return changed_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void fillRuleNodes(RuleMap& map, CheckTreeFolder* folder);
    CheckTreeFolder* addFolder(RuleMap& map, const std::string& name);
    void forEachRule(const std::function<void(SelectionRule&)>& action);
    void newRule();
    void changeRule();
    void deleteRule();
    void finish(int result);

    GameSystem& gameSystem_;
    std::string category_;
    CheckTreeView* tree_;
    std::vector<std::unique_ptr<CheckTreeFolder>> folders_;
    std::vector<RuleMap*> maps_;
    bool changed_ = false;
};

class NewRuleDialog final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { CategoryId = 101, FileId = 102, BrowseId = 103, TypeId = 104 };
    NewRuleDialog(QWidget* parent, GameSystem& gameSystem);
    // What OK made: a rule (with the category it is for), or the wish for a new category.
    NewRuleResult result;

protected:
    bool OnCommand(int id) override;

private:
    GameSystem& gameSystem_;
    QComboBox* category_;
    QComboBox* type_;
    QLineEdit* file_;
};

class EditRuleDialog final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { NameId = 100, ValueId = 101, DescriptionId = 102, TypeId = 103, FileId = 104,
                     DuplicatesId = 105, DefaultId = 106, NotId = 107 };
    EditRuleDialog(QWidget* parent, GameSystem& gameSystem, SelectionRule& rule);

protected:
    bool OnCommand(int id) override;

private:
    GameSystem& gameSystem_;
    SelectionRule& rule_;
};

class NewCategoryDialog final : public DialogObject {
    Q_OBJECT
public:
    enum ControlId { NameId = 100 };
    explicit NewCategoryDialog(QWidget* parent);
    std::string name() const;

protected:
    bool OnCommand(int id) override;

private:
    QLineEdit* name_;
};

// Runs "Selection Rules for %s" opened at the category's folder; non-zero when it ended with OK and
// a rule was switched, deleted, or changed while switched on (the listeners are told).
int showSelectionRules(QWidget* owner, GameSystem* gameSystem, const std::string& category);
// "Select Rule File": the chosen file's name without its folder into the text.
bool chooseRuleFile(QWidget* owner, std::string& file);
// The game-system chooser of the frame's Selection Rules; null when cancelled.
GameSystem* chooseRulesGameSystem(QWidget* owner);

// Listeners of changed selection rules (list windows, Select Item): added once, told after every
// change with the game system whose rules changed.
using SelectionRulesListener = std::function<void(GameSystem*)>;
int addSelectionRulesListener(SelectionRulesListener listener);
void removeSelectionRulesListener(int id);
void notifySelectionRulesChanged(GameSystem* gameSystem);

}  // namespace scrivan
