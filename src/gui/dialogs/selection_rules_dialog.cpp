// The selection-rules dialogs over the core's rule maps and changes.
#include "gui/dialogs/selection_rules_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "base/host.h"
#include "base/messages.h"
#include "base/text.h"
#include "files/paths.h"
#include "files/profile_file.h"
#include "gamesystem/game_systems.h"
#include "gui/dialogs/check_tree.h"
#include "gui/dialogs/host_dialogs.h"
#include "sheet/game_system_records.h"

namespace scrivan {
namespace {

// The longest folder part chooseRuleFile accepts, in characters and not in bytes: 260 pass, 261
// are refused.
constexpr size_t MaxRuleFolderChars = 260;

// The length is passed along because a view need not end in a null character.
QString toQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A label whose mnemonic moves the focus to the control.
QLabel* labelFor(const char* text, QWidget* control) {
    auto* label = new QLabel(QString::fromUtf8(text), control->parentWidget());
    label->setBuddy(control);
    return label;
}

// Each pair is a command id and a caption. The id is what the dialog's OnCommand receives, and the
// leading stretch pushes the buttons to the right.
QHBoxLayout* buttonRow(DialogObject* dialog, std::initializer_list<std::pair<int, const char*>> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto& [id, text] : buttons)
        row->addWidget(dialog->addButton(id, QString::fromUtf8(text)));
    return row;
}

// The map is built on first use, so a listener can be added during static initialization whatever
// the order of the source files.
std::map<int, SelectionRulesListener>& listeners() {
    static std::map<int, SelectionRulesListener> all;
    return all;
}

}  // namespace

// ---- "Selection Rules for %s"

SelectionRulesDialog::SelectionRulesDialog(QWidget* parent, GameSystem& gameSystem, std::string category)
    : DialogObject("SelectionRules", parent, SelectionRulesHelpContext), gameSystem_(gameSystem),
      category_(std::move(category)) {
    tree_ = new CheckTreeView(this);
    setControlId(tree_, TreeId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttonRow(this, {{NewId, "&New..."}, {DeleteId, "&Delete"}, {ChangeId, "&Change..."}}));
    layout->addLayout(buttonRow(this, {{1, "OK"}, {2, "Cancel"}, {99, "&Help"}}));
    setMinimumSize(440, 380);
    // A double click takes the same path as the Change button. On a folder it does nothing more,
    // since changeRule acts only on rules.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { dispatchCommand(ChangeId); });
}

SelectionRulesDialog::~SelectionRulesDialog() {
    // The tree goes first, so that it never looks at a folder that is gone.
    delete tree_;
    // The folders belong to this dialog and go with it, while the maps stay with the game system.
    // A pointer left behind would make a later dialog take the map for one that already has a
    // folder.
    for (RuleMap* map : maps_)
        map->folder = nullptr;
}

// Puts a map under the dialog's care and shows its rules as rows, below the folder or, with a null
// folder, at the top level. Maps listed here are the ones forEachRule visits and the destructor
// cleans up.
void SelectionRulesDialog::fillRuleNodes(RuleMap& map, CheckTreeFolder* folder) {
    maps_.push_back(&map);
    for (size_t i = 0; i < map.size(); ++i) {
        SelectionRule* rule = map.at(i);
        // The working state starts afresh from the rule's stored enabled flag, so marks left by an
        // earlier run that was cancelled don't count in this one.
        rule->setChecked(rule->enabled);
        rule->deleted = false;
        rule->modified = false;
        tree_->insertNode(rule, folder);
    }
}

// Makes the folder row and links the map to it, but doesn't list the map in maps_: callers do
// that, through fillRuleNodes or by hand. The folder is held by a unique_ptr, so its address stays
// the same when folders_ grows.
CheckTreeFolder* SelectionRulesDialog::addFolder(RuleMap& map, const std::string& name) {
    folders_.push_back(std::make_unique<CheckTreeFolder>(name));
    CheckTreeFolder* folder = folders_.back().get();
    map.folder = folder;
    tree_->insertNode(folder, nullptr);
    return folder;
}

bool SelectionRulesDialog::OnInitDialog() {
    setWindowTitle(QStringLiteral("Selection Rules for %1").arg(toQ(gameSystem_.name.view())));
    // The rules without a category come first, as top-level rows with no folder.
    fillRuleNodes(ruleMapFor(gameSystem_, ""), nullptr);
    for (MasterList* master = gameSystem_.masterLists; master; master = master->next) {
        std::string name(master->name.view());
        RuleMap& map = ruleMapFor(gameSystem_, name);
        // Every master list gets a folder, even when it has no rules yet.
        CheckTreeFolder* folder = addFolder(map, name);
        fillRuleNodes(map, folder);
        // The category the caller asked for is matched without regard to case. Its folder is
        // opened and selected, which also keeps the fallback below from choosing the first row.
        if (!category_.empty() && equalsNoCase(name, category_)) {
            tree_->expandNode(folder, CheckTreeView::Expand::Open);
            tree_->selectNode(folder);
        }
    }
    // Attached only after all rows are in and the check marks are set. finish undoes this.
    forEachRule([this](SelectionRule& rule) { rule.attach(tree_); });
    if (!tree_->currentItem() && tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
    center();
    return true;
}

// Visits the rules marked as deleted too, since deleting takes away only the row and leaves the
// rule in its map.
void SelectionRulesDialog::forEachRule(const std::function<void(SelectionRule&)>& action) {
    for (RuleMap* map : maps_)
        for (size_t i = 0; i < map->size(); ++i)
            action(*map->at(i));
}

// Both OK and Cancel end here. The rules live longer than the tree, so they must let go of it
// before the dialog closes and the destructor deletes it.
void SelectionRulesDialog::finish(int result) {
    forEachRule([](SelectionRule& rule) { rule.detach(); });
    done(result);
}

// Runs up to two dialogs in a row: the first settles type, category and file, the second either
// names a new category or edits the new rule. Cancelling either one leaves the maps and the tree
// without a new entry.
void SelectionRulesDialog::newRule() {
    NewRuleDialog asked(this, gameSystem_);
    if (asked.doModal() != 1)
        return;
    if (asked.result.outcome == NewRuleResult::AskCategory) {
        NewCategoryDialog category(this);
        if (category.doModal() != 1)
            return;
        MasterList* holder = nullptr;
        // When the call finds a master list for the typed name, holder is set and the folder shows
        // that list's own name instead of the typed text.
        RuleMap& map = ruleMapFor(gameSystem_, category.name(), &holder);
        // A map that has its folder is already in the tree, and a second folder for it would be a
        // duplicate.
        if (!map.folder) {
            CheckTreeFolder* folder = addFolder(map, holder ? std::string(holder->name.view()) : category.name());
            // addFolder doesn't list the map. Without this the destructor would leave its folder
            // pointer dangling and forEachRule would pass over its rules.
            maps_.push_back(&map);
            tree_->selectNode(folder);
        }
        return;
    }
    std::unique_ptr<SelectionRule> rule = std::move(asked.result.rule);
    if (!rule)
        return;
    // The rule still belongs to the local pointer while it is edited, so a cancel simply drops it.
    rule->attach(tree_);
    EditRuleDialog edit(this, gameSystem_, *rule);
    if (edit.doModal() != 1)
        return;
    RuleMap& map = ruleMapFor(gameSystem_, rule->category);
    // A rule without a category needs no folder: the map's folder stays null and the row goes to
    // the top level.
    if (!map.folder && !rule->category.empty()) {
        addFolder(map, rule->category);
        maps_.push_back(&map);
    }
    // A rule of the same name is replaced: its row goes before the rule does.
    if (SelectionRule* replaced = map.lookup(rule->name))
        tree_->deleteNode(replaced);
    // The map takes the rule over and the local pointer is empty from here on, so the row is made
    // from the pointer that set returns.
    SelectionRule* entered = map.set(std::move(rule));
    tree_->insertNode(entered, map.folder);
    tree_->selectNode(entered);
}

void SelectionRulesDialog::changeRule() {
    // The selected node may be a folder, or there may be none. The cast gives null for both and
    // the command does nothing.
    auto* rule = dynamic_cast<SelectionRule*>(tree_->selectedNode());
    if (!rule)
        return;
    EditRuleDialog edit(this, gameSystem_, *rule);
    if (edit.doModal() == 1)
        tree_->refreshNode(rule);
}

void SelectionRulesDialog::deleteRule() {
    auto* rule = dynamic_cast<SelectionRule*>(tree_->selectedNode());
    if (!rule)
        return;
    // Only the row goes now. The rule stays in its map with the mark, so Cancel leaves it there,
    // and the next run clears the mark and shows it again.
    tree_->deleteNode(rule);
    rule->deleted = true;
}

bool SelectionRulesDialog::OnCommand(int id) {
    switch (id) {
    case 1:
        // The changes are applied while the dialog is still open. changed_ then tells
        // showSelectionRules whether the listeners need to hear of it.
        changed_ = applyRuleChanges(gameSystem_);
        finish(1);
        return true;
    case 2: finish(2); return true;
    case NewId: newRule(); return true;
    case DeleteId: deleteRule(); return true;
    case ChangeId: changeRule(); return true;
    default: return DialogObject::OnCommand(id);
    }
}

// ---- "New Selection Rule"

NewRuleDialog::NewRuleDialog(QWidget* parent, GameSystem& gameSystem)
    : DialogObject("NewRule", parent, NewRuleHelpContext), gameSystem_(gameSystem) {
    setWindowTitle(QStringLiteral("New Selection Rule"));
    category_ = new QComboBox(this);
    setControlId(category_, CategoryId);
    for (MasterList* master = gameSystem.masterLists; master; master = master->next)
        category_->addItem(toQ(master->name.view()));
    // The entry for no category is sorted in among the names, so its index isn't known beforehand
    // and it has to be selected by its text.
    category_->addItem(toQ(NoCategoryText));
    category_->model()->sort(0);
    category_->setCurrentText(toQ(NoCategoryText));
    type_ = new QComboBox(this);
    setControlId(type_, TypeId);
    for (std::string_view type : newRuleTypes())
        type_->addItem(toQ(type));
    type_->setCurrentIndex(0);
    file_ = new QLineEdit(toQ(defaultRuleFile(gameSystem)), this);
    setControlId(file_, FileId);

    auto* grid = new QGridLayout(this);
    grid->addWidget(labelFor("&Category:", category_), 0, 0);
    grid->addWidget(category_, 0, 1, 1, 2);
    grid->addWidget(labelFor("&Type:", type_), 1, 0);
    grid->addWidget(type_, 1, 1, 1, 2);
    grid->addWidget(labelFor("&File:", file_), 2, 0);
    grid->addWidget(file_, 2, 1);
    grid->addWidget(addButton(BrowseId, QStringLiteral("&Browse...")), 2, 2);
    grid->addLayout(buttonRow(this, {{1, "OK"}, {2, "Cancel"}, {99, "&Help"}}), 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(380);
}

bool NewRuleDialog::OnCommand(int id) {
    if (id == BrowseId) {
        // The current text is offered as the file name, and chooseRuleFile changes it only when it
        // succeeds. The field therefore keeps its text after a cancel.
        std::string file = file_->text().toStdString();
        if (chooseRuleFile(this, file))
            file_->setText(toQ(file));
        return true;
    }
    if (id != 1)
        return DialogObject::OnCommand(id);
    // The result stays in the dialog for newRule to read after the close. That includes the rule
    // itself, which newRule moves out.
    result = makeNewRule(gameSystem_, type_->currentText().toStdString(), category_->currentText().toStdString(),
                         file_->text().toStdString());
    // These two outcomes keep the dialog open with its entries. Any other one closes it with 1,
    // also the one that asks for a new category and brings no rule.
    if (result.outcome == NewRuleResult::NoFileName || result.outcome == NewRuleResult::Refused)
        return true;
    done(1);
    return true;
}

// ---- "Edit Rule"

EditRuleDialog::EditRuleDialog(QWidget* parent, GameSystem& gameSystem, SelectionRule& rule)
    : DialogObject("EditRule", parent, EditRuleHelpContext), gameSystem_(gameSystem), rule_(rule) {
    setWindowTitle(QStringLiteral("Edit Rule"));
    auto* type = new QLabel(toQ(rule.typeName()), this);
    setControlId(type, TypeId);
    // A rule from "a.rules" in the category "Spells" shows as "a.rules:Spells". Without a
    // category, the text for none follows the colon. The field is read-only, as neither part can
    // be changed here.
    std::string where = rule.file + ":" + (rule.category.empty() ? std::string(NoCategoryText) : rule.category);
    auto* file = new QLineEdit(toQ(where), this);
    file->setReadOnly(true);
    setControlId(file, FileId);
    // This helper and the next one register each control under its id, because OnCommand reads the
    // entries back by id and the dialog keeps no pointers to them.
    auto edit = [this](int id, const std::string& text) {
        auto* line = new QLineEdit(toQ(text), this);
        setControlId(line, id);
        return line;
    };
    auto check = [this](int id, const char* text, bool on) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        box->setChecked(on);
        setControlId(box, id);
        return box;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Type:"), this), 0, 0);
    grid->addWidget(type, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("File:"), this), 1, 0);
    grid->addWidget(file, 1, 1);
    QLineEdit* name = edit(NameId, rule.name);
    QLineEdit* value = edit(ValueId, rule.value);
    QLineEdit* description = edit(DescriptionId, rule.description);
    grid->addWidget(labelFor("&Name:", name), 2, 0);
    grid->addWidget(name, 2, 1);
    grid->addWidget(labelFor("&Value:", value), 3, 0);
    grid->addWidget(value, 3, 1);
    grid->addWidget(labelFor("&Description:", description), 4, 0);
    grid->addWidget(description, 4, 1);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(check(NotId, "N&OT", rule.notFlag));
    boxes->addWidget(check(DuplicatesId, "D&uplicates Only", rule.duplicatesOnly));
    boxes->addWidget(check(DefaultId, "&Active by Default", rule.defaultValue));
    boxes->addStretch(1);
    grid->addLayout(boxes, 5, 0, 1, 2);
    grid->addLayout(buttonRow(this, {{1, "OK"}, {2, "Cancel"}, {99, "&Help"}}), 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(440);
}

bool EditRuleDialog::OnCommand(int id) {
    if (id != 1)
        return DialogObject::OnCommand(id);
    // The entries are gathered apart from the rule, and commitRuleEdit decides about them. Unless
    // it takes them, the dialog stays open with what was typed. Only the name is trimmed: spaces
    // around the value or the description are passed on.
    RuleEditFields fields;
    fields.name = getItemText(NameId).trimmed().toStdString();
    fields.value = getItemText(ValueId).toStdString();
    fields.description = getItemText(DescriptionId).toStdString();
    fields.notFlag = isChecked(NotId);
    fields.duplicatesOnly = isChecked(DuplicatesId);
    fields.defaultValue = isChecked(DefaultId);
    if (commitRuleEdit(gameSystem_, rule_, fields) == RuleEditOutcome::Taken)
        done(1);
    return true;
}

// ---- "New Category"

NewCategoryDialog::NewCategoryDialog(QWidget* parent) : DialogObject("NewCategory", parent, NewCategoryHelpContext) {
    setWindowTitle(QStringLiteral("New Category"));
    name_ = new QLineEdit(this);
    name_->setMaxLength(static_cast<int>(MaxNewCategoryChars));
    setControlId(name_, NameId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelFor("&Category name:", name_));
    layout->addWidget(name_);
    layout->addLayout(buttonRow(this, {{1, "OK"}, {2, "Cancel"}, {99, "&Help"}}));
    setMinimumWidth(300);
}

// Trimmed, so a name of nothing but spaces counts as empty and OK refuses it.
std::string NewCategoryDialog::name() const { return name_->text().trimmed().toStdString(); }

bool NewCategoryDialog::OnCommand(int id) {
    // OK without a name is swallowed and the dialog stays open. Everything else goes to the base
    // class.
    if (id == 1 && name().empty())
        return true;
    return DialogObject::OnCommand(id);
}

// ---- running them

int showSelectionRules(QWidget* owner, GameSystem* gameSystem, const std::string& category) {
    if (!gameSystem)
        return 0;
    SelectionRulesDialog dialog(owner, *gameSystem, category);
    // Both are needed: closed with OK, and something really changed. An OK without changes returns
    // 0 and notifies nobody.
    bool changed = dialog.doModal() == 1 && dialog.changed();
    if (changed)
        notifySelectionRulesChanged(gameSystem);
    return changed ? 1 : 0;
}

bool chooseRuleFile(QWidget* owner, std::string& file) {
    (void)owner;
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.title = "Select Rule File";
    request.folder = sourceDirectory();
    request.fileName = file;
    request.filters = {{"Rule File", "*.rules"}};
    request.helpContext = RuleFileHelpContext;
    FileChoice choice = host().chooseFile(request);
    // An empty choice with error 0 is a plain cancel and gets no message. In either case the
    // caller's file name is left as it was.
    if (choice.paths.empty()) {
        if (choice.error != 0)
            showMessage("Can't get file names (error %ld)", static_cast<long>(choice.error));
        return false;
    }
    const std::string& path = choice.paths.front();
    // Either kind of slash ends the folder part. For "/rules/x.rules" the folder measured is
    // "/rules", 6 characters. A path without a slash has no folder to measure.
    size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos && utf8Length(std::string_view(path).substr(0, slash)) > MaxRuleFolderChars) {
        showMessage("Illegal file name.");
        return false;
    }
    // Only the name is handed back. The folder the user browsed to is dropped.
    file = fileNameOfPath(path);
    return true;
}

GameSystem* chooseRulesGameSystem(QWidget* owner) {
    std::vector<std::string> names;
    // Filled in step with names, so the index chosen in the dialog is also the index of the
    // system. A cancel gives -1 and returns null.
    std::vector<GameSystem*> systems;
    for (GameSystem* system = allGameSystems(); system; system = system->next) {
        names.emplace_back(system->name.view());
        systems.push_back(system);
    }
    PickOneDialog dialog(owner, "SelectRulesSystem", SelectionRulesHelpContext, "Select Game System",
                         "Game system whose selection rules to edit:", names);
    int chosen = dialog.doModal() == 1 ? dialog.chosen() : -1;
    return chosen >= 0 ? systems[static_cast<size_t>(chosen)] : nullptr;
}

// ---- listeners

int addSelectionRulesListener(SelectionRulesListener listener) {
    // Ids count up from 1 and are not given out again after a removal, so an old id can't remove
    // somebody else's listener.
    static int next = 0;
    listeners()[++next] = std::move(listener);
    return next;
}

// An id that isn't there, or was removed before, does nothing.
void removeSelectionRulesListener(int id) { listeners().erase(id); }

void notifySelectionRulesChanged(GameSystem* gameSystem) {
    // The round runs over a copy, so a listener may add or remove listeners while it is called
    // without upsetting the loop. One removed during the round is still called in it, and one
    // added waits for the next.
    std::map<int, SelectionRulesListener> current = listeners();
    for (auto& [id, listener] : current)
        listener(gameSystem);
}

}  // namespace scrivan
