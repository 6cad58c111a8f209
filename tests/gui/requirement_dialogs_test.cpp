// The requirement and selection-rule dialogs on the sample: "Requirements" with Satisfy, Satisfy
// All and "DisallowIfNotSatisfied", "Unsatisfied Requirements" from the Tools command, the check
// tree by click and Space, "Selection Rules for %s" with its editors writing the ".rules" file and
// the settings, and the choice dialogs of the host.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/registry_settings.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "gui/dialogs/check_tree.h"
#include "gui/dialogs/host_dialogs.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/dialogs/selection_rules_dialog.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/list_row_painter.h"
#include "items/list_format.h"
#include "rules/list_item_edit.h"
#include "rules/selection_rules.h"
#include "screenshot_support.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Drives modal requirement, rule and choice dialogs from inside their own event loops. Opening one
// blocks the test, so steps are armed on a timer first, run while the dialog stands, and report
// back through captured flags and strings. A step that opens a second dialog arms another timer
// before sending the command. The helpers here read rows, find controls by id, close dialogs left
// standing and build a world whose rule files can be written. After the blocking call returns, the
// tests check the sheet, the settings store and the rule text for what the dialog left behind.
QStringList rowsOf(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

template <typename T>
T* control(DialogObject* dialog, int id) {
    // Null when the id names no control or one of another type. The callers use the result at
    // once, so the template argument has to match the control's real class.
    return qobject_cast<T*>(dialog->getItem(id));
}

// Runs the action on the next modal dialog that is not the one given (a dialog opened from it).
void whenNextModalShows(QDialog* over, std::function<void(QDialog*)> action,
                        QDeadlineTimer limit = test::hangGuard()) {
    // The timer fires in whichever event loop is running, which is how the action gets into a
    // dialog whose opening call has not returned. It has to be armed before that call.
    QTimer::singleShot(10, [over, action, limit] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The outer dialog can still be the active modal one at the first ticks, so it is passed
        // over by pointer. Without that test the action would run on the wrong dialog.
        if (dialog && dialog != over && dialog->isVisible()) {
            // A failed QVERIFY in the action returns from the action alone. The dialog would then
            // keep its event loop running and the test would hang, so a dialog still visible
            // afterwards is rejected.
            action(dialog);
            if (dialog->isVisible())
                dialog->reject();
        }
        else if (!limit.hasExpired())
            whenNextModalShows(over, action, limit);
    });
}

// whenModalShows that closes the dialog when the steps left it open (after a failed check).
void whenShown(std::function<void(QDialog*)> action) {
    // This takes whatever modal dialog whenModalShows hands it, so it serves for the outermost
    // dialog. One opened on top of another needs whenNextModalShows, which knows which dialog to
    // ignore.
    whenModalShows([action](QDialog* dialog) {
        action(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// A copy of a master item of the sheet's game system, not yet in any list.
ListItem* masterCopy(FileInfo* sheet, const char* category, const char* name) {
    // Gives null when either the category or the item is missing. Otherwise the caller owns the
    // copy and gives it up with discardItem.
    MasterList* master = findSheetMasterList(sheet, category);
    ListItem* from = master ? findItemByAnyName(master->items, name) : nullptr;
    if (!from)
        return nullptr;
    ListItem* copy = copyItem(from, from->name, from->levelText);
    // The copy must not point into the master list it came from, or a walk from it would run on
    // into the master's items. It belongs to no list yet, but it does name the sheet its
    // requirements are judged against.
    copy->next = copy->parent = nullptr;
    copy->list = nullptr;
    copy->sheet = sheet;
    return copy;
}

// A sample sheet with the sample's rule file copied to a source directory of its own, so that the
// dialogs write there.
struct SampleWorld {
    // The order matters: the sheet is opened first, the old source directory is remembered next,
    // and only then is the temporary one set. Were the old one read after the switch, the
    // destructor would restore a folder that is about to be deleted.
    SampleWorld() {
        window = openSample("Examples/Dravik/osric_fenmoor.chr");
        sheet = window ? window->sheet() : nullptr;
        previousSource = sourceDirectory();
        QFile::copy(sampleFile("dravik.rules"), folder.filePath("dravik.rules"));
        // A copied file can take over a read-only permission from the sample, and the dialogs
        // could then not write their changes to it.
        QFile::setPermissions(folder.filePath("dravik.rules"), QFile::ReadOwner | QFile::WriteOwner);
        setSourceDirectory(folder.path().toStdString());
    }
    ~SampleWorld() { setSourceDirectory(previousSource); }
    QString rulesText() const {
        // Opened without text translation, so line ends are compared as they stand in the file. A
        // file that can't be opened reads as an empty string.
        QFile file(folder.filePath("dravik.rules"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared first because the constructor opens a sheet, which needs the shell. Members are
    // destroyed in reverse order, so the shell also outlives the temporary folder.
    ShellFixture shell;
    QTemporaryDir folder;
    SheetWindow* window = nullptr;
    FileInfo* sheet = nullptr;
    std::string previousSource;
};

}  // namespace

// Qt Test calls each private slot as a separate test. Each builds its fixture on its own stack,
// SampleWorld where a sheet or rule file is needed and a bare ShellFixture elsewhere. The flags
// such as ran are needed because a dialog that never appears would skip the checks in its lambda
// without failing anything.
class RequirementDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Follows one requirement from unmet to met. The sheet has no Lampwright, so the row starts
    // with "*" and OK is disabled. Satisfy adds that skill, the mark goes, OK is enabled, and the
    // call returns true.
    void satisfyMakesTheItemConfirmable() {
        SampleWorld world;
        QVERIFY(world.sheet);
        // Written before the dialog opens, since this setting is what makes OK depend on the
        // requirements being met.
        world.shell.store->write("Preferences", "DisallowIfNotSatisfied", "1");
        ListWindow* advantages = findList(world.sheet, "Advantages");
        ListItem* sworn = masterCopy(world.sheet, "Advantages", "Lantern-Sworn");
        QVERIFY(advantages && sworn);
        bool ran = false;
        whenShown([&](QDialog* shown) {
            ran = true;
            auto* dialog = qobject_cast<RequirementsDialog*>(shown);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Requirements"));
            QCOMPARE(control<QLabel>(dialog, RequirementsDialog::ItemNameId)->text(), QStringLiteral("Lantern-Sworn"));
            auto* list = control<QListWidget>(dialog, RequirementsDialog::ListId);
            QCOMPARE(rowsOf(list), QStringList{"*\tOnly a trained lampwright may swear the lantern oath."});
            QVERIFY(control<QLabel>(dialog, RequirementsDialog::LegendId)->isVisibleTo(dialog));
            QCOMPARE(control<QLineEdit>(dialog, RequirementsDialog::RowTextId)->text(),
                     QStringLiteral("Only a trained lampwright may swear the lantern oath."));
            QVERIFY(!dialog->getItem(1)->isEnabled());
            QVERIFY(dialog->getItem(RequirementsDialog::SatisfyId)->isEnabled());
            QVERIFY(dialog->getItem(RequirementsDialog::SatisfyAllId)->isEnabled());
            saveScreenshot(dialog, QStringLiteral("requirements_unsatisfied"));
            // Sent to the dialog as a command because a disabled button takes no click. This
            // checks that the command is refused as well, not just that the button is grey.
            dialog->dispatchCommand(1);  // refused while unsatisfied
            QVERIFY(dialog->isVisible());

            // The click is handled before mouseClick returns, so the new skill, the row and the
            // buttons can be checked straight away without running the event loop. If the skill is
            // missing, the failure prints the last message the host was given.
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog->getItem(RequirementsDialog::SatisfyId)), Qt::LeftButton);
            ListItem* lampwright = findItemByAnyName(itemsOf(world.sheet, "Skills"), "Lampwright");
            QVERIFY2(lampwright, world.shell.host.lastText().c_str());
            QCOMPARE(QString::fromStdString(lampwright->levelText), QStringLiteral("2"));
            QCOMPARE(rowsOf(list), QStringList{"\tOnly a trained lampwright may swear the lantern oath."});
            QVERIFY(!control<QLabel>(dialog, RequirementsDialog::LegendId)->isVisibleTo(dialog));
            QVERIFY(dialog->getItem(1)->isEnabled());
            QVERIFY(!dialog->getItem(RequirementsDialog::SatisfyId)->isEnabled());
            QVERIFY(!dialog->getItem(RequirementsDialog::SatisfyAllId)->isEnabled());
            saveScreenshot(dialog, QStringLiteral("requirements_satisfied"));
            dialog->dispatchCommand(1);
        });
        QVERIFY(showRequirements(world.window, world.sheet, advantages, sworn, true, nullptr));
        QVERIFY(ran);
        QVERIFY(isModified(world.sheet));
        // A true answer is only consent: the dialog put the copy in no list, so it is still the
        // test's to free.
        discardItem(sworn);
    }

    // Covers two ways to be turned down. An exclusion shows as an unmet row that neither Satisfy
    // nor Satisfy All can clear, so only Cancel leaves. A requirement that can't be parsed gives a
    // message and a false answer.
    void exclusionsAndSyntaxErrors() {
        SampleWorld world;
        world.shell.store->write("Preferences", "DisallowIfNotSatisfied", "1");
        ListWindow* advantages = findList(world.sheet, "Advantages");
        ListItem* blind = masterCopy(world.sheet, "Advantages", "Fog-Sight");
        QVERIFY(blind);
        bool ran = false;
        whenShown([&](QDialog* shown) {
            ran = true;
            auto* dialog = qobject_cast<RequirementsDialog*>(shown);
            auto* list = control<QListWidget>(dialog, RequirementsDialog::ListId);
            // Only the first row is compared, so the test does not depend on what else the item
            // may ask for.
            QCOMPARE(rowsOf(list).first(), QStringLiteral("*\tDisadvantages:Night-Blind excludes this item."));
            QVERIFY(!dialog->getItem(RequirementsDialog::SatisfyId)->isEnabled());
            dialog->dispatchCommand(RequirementsDialog::SatisfyAllId);
            QVERIFY(!dialog->getItem(1)->isEnabled());  // an exclusion is never satisfied
            saveScreenshot(dialog, QStringLiteral("requirements_excluded"));
            // Cancel always works.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY(!showRequirements(world.window, world.sheet, advantages, blind, true, nullptr));
        QVERIFY(ran);

        blind->requirements = "#x,Skills";
        // The messages are emptied so that the next check can be met only by this call. No steps
        // are armed for a dialog here, as the syntax error is expected to end the call before one
        // opens.
        world.shell.host.messages.clear();
        QVERIFY(!showRequirements(world.window, world.sheet, advantages, blind, false, nullptr));
        QVERIFY(!world.shell.host.messages.empty());
        QVERIFY(QString::fromStdString(world.shell.host.lastText()).startsWith("Syntax error in requirement"));
        discardItem(blind);
    }

    void unsatisfiedRequirementsFromTheToolsCommand() {
        SampleWorld world;
        ListItem* fog = findItemByAnyName(itemsOf(world.sheet, "Advantages"), "Trained Reflexes");
        QVERIFY(fog);
        // Changes the sheet's own item, not a copy. The sheet lacks Lampwright, so this entry
        // becomes unsatisfied and has to turn up in the list built by the command.
        fog->requirements = "Skills:Lampwright";
        bool ran = false;
        whenShown([&](QDialog* shown) {
            ran = true;
            auto* dialog = qobject_cast<UnsatisfiedRequirementsDialog*>(shown);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Unsatisfied Requirements"));
            auto* list = control<QListWidget>(dialog, UnsatisfiedRequirementsDialog::ListId);
            QStringList rows = rowsOf(list);
            QVERIFY2(rows.contains("Advantages: Trained Reflexes"), qPrintable(rows.join('|')));
            QStringList sorted = rows;
            // Sorts a copy of the shown rows without regard to case and compares it with the
            // original, so the test holds whatever other unsatisfied items the sample has.
            std::sort(sorted.begin(), sorted.end(),
                      [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
            QCOMPARE(rows, sorted);
            QString count = control<QLabel>(dialog, UnsatisfiedRequirementsDialog::CountId)->text();
            // The label starts with the number and only its ending is checked: one row must give
            // the singular "1 item", any other count the plural "items".
            QVERIFY2(count.endsWith(rows.size() == 1 ? "1 item with unsatisfied requirements"
                                                     : "items with unsatisfied requirements"),
                     qPrintable(count));
            saveScreenshot(dialog, QStringLiteral("requirements_unsatisfied_list"));

            // Show opens "Requirements" for the row.
            list->setCurrentRow(static_cast<int>(rows.indexOf("Advantages: Trained Reflexes")));
            bool shownInner = false;
            // The list dialog stays visible beneath the one Show opens, so it is named as the
            // dialog to ignore. ShowId blocks until the inner dialog is closed, which is why
            // shownInner can be checked on the line after it.
            whenNextModalShows(dialog, [&](QDialog* inner) {
                shownInner = true;
                QCOMPARE(rowsOf(control<QListWidget>(qobject_cast<DialogObject*>(inner), RequirementsDialog::ListId)),
                         QStringList{"*\tSkills: Lampwright"});
                qobject_cast<DialogObject*>(inner)->dispatchCommand(2);
            });
            dialog->dispatchCommand(UnsatisfiedRequirementsDialog::ShowId);
            QVERIFY(shownInner);

            // The row is looked up again by its text, because its number from before Show need not
            // still hold.
            list->setCurrentRow(static_cast<int>(rowsOf(list).indexOf("Advantages: Trained Reflexes")));
            dialog->dispatchCommand(UnsatisfiedRequirementsDialog::SatisfyId);
            QVERIFY(!rowsOf(list).contains("Advantages: Trained Reflexes"));
            QVERIFY(findItemByAnyName(itemsOf(world.sheet, "Skills"), "Lampwright"));
            dialog->dispatchCommand(2);
        });
        // The command returns only when the dialog has closed, so ran already has its final value
        // on the next line.
        QVERIFY(world.window->onCommand(CmdCheckRequirements));
        QVERIFY(ran);
    }

    // Uses the tree without a dialog. The folder takes Space as open and close, while a rule takes
    // Space or a click on its image as check and uncheck. A click on the text only selects.
    void checkTreeTogglesByClickAndSpace() {
        ShellFixture shell;
        // The nodes outlive the tree that shows them, as the game system's rules outlive a dialog.
        CheckTreeFolder folder("Skills");
        std::unique_ptr<SelectionRule> b = createRule(nullptr, "Suppress Item", "k", "", "b", "x", "Bravo");
        std::unique_ptr<SelectionRule> a = createRule(nullptr, "Suppress Item", "k", "", "a", "x", "alpha");
        std::unique_ptr<SelectionRule> c = createRule(nullptr, "Suppress Item", "k", "", "c", "x", "Charlie");
        CheckTreeView tree;
        tree.resize(300, 200);
        tree.insertNode(&folder, nullptr);
        tree.insertNode(b.get(), &folder);
        tree.insertNode(c.get(), &folder);
        tree.insertNode(a.get(), &folder);
        auto* folderItem = static_cast<QTreeWidgetItem*>(folder.treeItem);
        // The rules went in as Bravo, Charlie, alpha and are shown as alpha, Bravo, Charlie. A
        // comparison by character code would put the lower-case alpha last, so this also proves
        // that case is ignored.
        QCOMPARE(folderItem->child(0)->text(0), QStringLiteral("alpha"));
        QCOMPARE(folderItem->child(2)->text(0), QStringLiteral("Charlie"));
        tree.show();
        // The rows have to be laid out on a shown window before their rectangles can be used as
        // places to click.
        QVERIFY(QTest::qWaitForWindowExposed(&tree));

        // Space on a folder opens and closes it and checks nothing.
        tree.selectNode(&folder);
        QTest::keyClick(&tree, Qt::Key_Space);
        QVERIFY(folderItem->isExpanded());
        QTest::keyClick(&tree, Qt::Key_Space);
        QVERIFY(!folderItem->isExpanded());
        // The second Space closed the folder, and a row inside a closed folder has an empty
        // rectangle. It has to be open before the clicks below can land.
        tree.expandNode(&folder, CheckTreeView::Expand::Open);
        QVERIFY(!a->checked && !b->checked);

        auto* bItem = static_cast<QTreeWidgetItem*>(b->treeItem);
        QRect text = tree.visualItemRect(bItem);
        // Five pixels in from the right edge is on the row but clear of the image, so the rule
        // becomes the selected node and its check stays off.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(text.right() - 5, text.center().y()));
        QVERIFY(!b->checked);
        QCOMPARE(tree.selectedNode(), b.get());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.imageRect(bItem).center());
        QVERIFY(b->checked);
        // The clicks left Bravo selected, so Space now acts on the rule and takes off the check
        // that the image click set.
        QTest::keyClick(&tree, Qt::Key_Space);
        QVERIFY(!b->checked);

        // Changing the description alone moves nothing; refreshNode writes the new text and sorts
        // again. Bravo stood at index 1, and as Zulu it comes after Charlie at index 2.
        b->description = "Zulu";
        tree.refreshNode(b.get());
        QCOMPARE(folderItem->child(2)->text(0), QStringLiteral("Zulu"));
        // Deleting takes the row away and clears the rule's treeItem, but the rule itself stays
        // with its unique_ptr. The cleared pointer is what lets a second delete be recognised and
        // answered with null.
        QCOMPARE(tree.deleteNode(c.get()), c.get());
        QCOMPARE(c->treeItem, nullptr);
        QCOMPARE(tree.deleteNode(c.get()), nullptr);
    }

    // Opens the same dialog three times over one world to tell a rule's two states apart: checked
    // is the mark in the dialog, enabled is what has been applied. Cancel must leave enabled and
    // the store alone, while OK carries the marks into both.
    void selectionRulesToggleAndApply() {
        SampleWorld world;
        GameSystem* dravik = world.sheet->gameSystem;
        QVERIFY(dravik);
        QString before = world.rulesText();
        // Arms the steps, opens the dialog through its command and returns once it has closed.
        // Each call therefore sees the state that the one before it stored.
        auto run = [&](std::function<void(SelectionRulesDialog*)> steps) {
            bool ran = false;
            whenShown([&](QDialog* shown) {
                ran = true;
                steps(qobject_cast<SelectionRulesDialog*>(shown));
            });
            world.window->onCommand(CmdSelectionRules);
            QVERIFY(ran);
        };
        auto ruleItem = [](SelectionRulesDialog* dialog, const char* description) {
            // Searches the whole tree for the description, which is what a row shows. The rule
            // maps and the settings use the rule's name instead, so "Hide the background packages"
            // is "No Backgrounds" there. Null means no such row, which the Delete step relies on.
            QList<QTreeWidgetItem*> found =
                dialog->tree()->findItems(QString::fromUtf8(description), Qt::MatchExactly | Qt::MatchRecursive);
            return found.isEmpty() ? nullptr : found.first();
        };

        // Cancel drops the switches.
        run([&](SelectionRulesDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Selection Rules for Dravik"));
            QTreeWidgetItem* item = ruleItem(dialog, "Fog-Sight is not taken in this campaign");
            QVERIFY(item);
            dialog->tree()->setCurrentItem(item);
            QTest::keyClick(dialog->tree(), Qt::Key_Space);
            QVERIFY(dialog->tree()->selectedNode()->isChecked());
            dialog->dispatchCommand(2);
        });
        // Nothing may have been written, not even a "0": the store has no value under that name
        // after Cancel.
        QVERIFY(!world.shell.store->read("Rules\\Dravik", "No Fog-Sight"));
        QVERIFY(!ruleMapFor(*dravik, "").lookup("No Fog-Sight")->enabled);

        // A Rules List switches the rules it lists; OK stores every changed switch.
        run([&](SelectionRulesDialog* dialog) {
            QTreeWidgetItem* list = ruleItem(dialog, "The rules of a first character");
            QVERIFY(list);
            QTest::mouseClick(dialog->tree()->viewport(), Qt::LeftButton, {}, dialog->tree()->imageRect(list).center());
            // Checking the list marks the rules it names at once, before OK, so the user sees what
            // would be switched.
            QVERIFY(ruleMapFor(*dravik, "").lookup("No Backgrounds")->checked);
            QTreeWidgetItem* lore = ruleItem(dialog, "Skills whose names begin with Old are lost");
            QVERIFY(lore && lore->parent());
            dialog->tree()->expandItem(lore->parent());
            saveScreenshot(dialog, QStringLiteral("selection_rules"));
            dialog->dispatchCommand(1);
        });
        // The list is stored under its own name as well as the rules it switched on. These rules
        // have no category, so their values lie directly under the game system's key.
        QCOMPARE(world.shell.store->read("Rules\\Dravik", "Starting Character"), std::optional<std::string>("1"));
        QCOMPARE(world.shell.store->read("Rules\\Dravik", "No Arcane Gifts"), std::optional<std::string>("1"));
        QCOMPARE(world.shell.store->read("Rules\\Dravik", "No Backgrounds"), std::optional<std::string>("1"));
        QVERIFY(ruleMapFor(*dravik, "").lookup("No Backgrounds")->enabled);
        // Switching rules on and off belongs to the settings; the rule file must come out
        // unchanged, character for character.
        QCOMPARE(world.rulesText(), before);

        // The switches show as stored when the dialog opens again; Delete and OK blank the section.
        run([&](SelectionRulesDialog* dialog) {
            QVERIFY(ruleMapFor(*dravik, "").lookup("No Backgrounds")->checked);
            dialog->tree()->setCurrentItem(ruleItem(dialog, "Hide the background packages"));
            dialog->dispatchCommand(SelectionRulesDialog::DeleteId);
            QVERIFY(!ruleItem(dialog, "Hide the background packages"));
            dialog->dispatchCommand(1);
        });
        QVERIFY(!ruleMapFor(*dravik, "").lookup("No Backgrounds"));
        // Deleting does not cut the section from the file. Its name and Type stay while Value and
        // Description are emptied, although the map in memory no longer finds the rule.
        QVERIFY(world.rulesText().contains("[No Backgrounds]\nType=Suppress Datasheet ID\nValue=\nDescription=\n"));
    }

    // Works up to three dialogs deep: the rule list, the New dialog over it, and the editor over
    // that. At each level the steps for the next dialog are armed just before the command that
    // opens it, with the current dialog named as the one to ignore.
    void newAndEditedRules() {
        SampleWorld world;
        GameSystem* dravik = world.sheet->gameSystem;
        world.shell.host.messages.clear();
        bool ran = false;
        whenShown([&](QDialog* shown) {
            ran = true;
            auto* rules = qobject_cast<SelectionRulesDialog*>(shown);
            // New: "New Selection Rule", then "Edit Rule" with a refused OK and the message.
            bool edited = false;
            whenNextModalShows(rules, [&](QDialog* newShown) {
                auto* asked = qobject_cast<NewRuleDialog*>(newShown);
                QVERIFY(asked);
                QCOMPARE(asked->windowTitle(), QStringLiteral("New Selection Rule"));
                QCOMPARE(control<QLineEdit>(asked, NewRuleDialog::FileId)->text(), QStringLiteral("Dravik.rules"));
                QCOMPARE(control<QComboBox>(asked, NewRuleDialog::CategoryId)->currentText(), QStringLiteral("(None)"));
                control<QComboBox>(asked, NewRuleDialog::CategoryId)->setCurrentText(QStringLiteral("Skills"));
                control<QComboBox>(asked, NewRuleDialog::TypeId)->setCurrentText(QStringLiteral("Suppress Item"));
                // With the file name emptied, OK must give a message and leave the dialog open, so
                // the same dialog can then be filled in properly.
                control<QLineEdit>(asked, NewRuleDialog::FileId)->clear();
                saveScreenshot(asked, QStringLiteral("selection_rules_new"));
                asked->dispatchCommand(1);
                QCOMPARE(world.shell.host.messages.back().caption, std::string("File Name Required"));
                QVERIFY(asked->isVisible());
                // Only the last part of the path is kept: "/elsewhere/house" becomes
                // "house.rules", with the category added after a colon for display. The file is
                // thus written to the source directory and not to the folder typed here.
                control<QLineEdit>(asked, NewRuleDialog::FileId)->setText(QStringLiteral("/elsewhere/house"));
                whenNextModalShows(asked, [&](QDialog* editShown) {
                    auto* edit = qobject_cast<EditRuleDialog*>(editShown);
                    QVERIFY(edit);
                    QCOMPARE(control<QLabel>(edit, EditRuleDialog::TypeId)->text(), QStringLiteral("Suppress Item"));
                    QCOMPARE(control<QLineEdit>(edit, EditRuleDialog::FileId)->text(), QStringLiteral("house.rules:Skills"));
                    control<QLineEdit>(edit, EditRuleDialog::NameId)->setText(QStringLiteral("No Haggling"));
                    // The value is still empty at this point, so OK is refused and the editor
                    // stays open for the missing fields.
                    edit->dispatchCommand(1);
                    QCOMPARE(world.shell.host.messages.back().caption, std::string("Missing Value"));
                    QCOMPARE(world.shell.host.lastText(), std::string("All fields in the rule must have a value."));
                    control<QLineEdit>(edit, EditRuleDialog::ValueId)->setText(QStringLiteral("Haggling"));
                    control<QLineEdit>(edit, EditRuleDialog::DescriptionId)->setText(QStringLiteral("No haggling"));
                    // A rule that is on by default appears checked in the tree as soon as it is
                    // made, and OK then stores it as "1" with the other switches.
                    control<QCheckBox>(edit, EditRuleDialog::DefaultId)->setChecked(true);
                    saveScreenshot(edit, QStringLiteral("selection_rules_edit"));
                    edited = true;
                    edit->dispatchCommand(1);
                });
                asked->dispatchCommand(1);
            });
            rules->dispatchCommand(SelectionRulesDialog::NewId);
            QVERIFY(edited);
            QCOMPARE(rules->tree()->selectedNode()->getText(), std::string("No haggling"));
            QVERIFY(rules->tree()->selectedNode()->isChecked());

            // Change: a duplicate name is refused with its caption; Cancel keeps the rule as it was.
            rules->tree()->setCurrentItem(
                rules->tree()->findItems("Skills whose names begin with Old are lost", Qt::MatchExactly | Qt::MatchRecursive)
                    .first());
            // Both name and value are changed, but the name is taken in this category. After the
            // refusal and Cancel the rule must still hold "Old", so the typed "Older" may not have
            // reached it.
            whenNextModalShows(rules, [&](QDialog* editShown) {
                auto* edit = qobject_cast<EditRuleDialog*>(editShown);
                control<QLineEdit>(edit, EditRuleDialog::NameId)->setText(QStringLiteral("No Haggling"));
                control<QLineEdit>(edit, EditRuleDialog::ValueId)->setText(QStringLiteral("Older"));
                edit->dispatchCommand(1);
                QCOMPARE(world.shell.host.messages.back().caption, std::string("Duplicate Rule Name"));
                QCOMPARE(world.shell.host.lastText(),
                         std::string("A rule by the name of 'No Haggling' already exists in the Skills category."));
                edit->dispatchCommand(2);
            });
            rules->dispatchCommand(SelectionRulesDialog::ChangeId);
            QCOMPARE(ruleMapFor(*dravik, "Skills").lookup("No Old Lore")->value, std::string("Old"));

            // New Category adds a folder.
            whenNextModalShows(rules, [&](QDialog* newShown) {
                auto* asked = qobject_cast<NewRuleDialog*>(newShown);
                control<QComboBox>(asked, NewRuleDialog::TypeId)->setCurrentText(QStringLiteral("Category"));
                // Choosing the type "Category" makes OK open the category dialog in place of the
                // rule editor.
                whenNextModalShows(asked, [&](QDialog* categoryShown) {
                    auto* category = qobject_cast<NewCategoryDialog*>(categoryShown);
                    QVERIFY(category);
                    category->dispatchCommand(1);  // empty: stays
                    QVERIFY(category->isVisible());
                    control<QLineEdit>(category, NewCategoryDialog::NameId)->setText(QStringLiteral("Boats"));
                    saveScreenshot(category, QStringLiteral("selection_rules_new_category"));
                    category->dispatchCommand(1);
                });
                asked->dispatchCommand(1);
            });
            rules->dispatchCommand(SelectionRulesDialog::NewId);
            // Without the recursive flag findItems looks at top-level rows only, so this also
            // proves that the category became a folder of its own and not a child of another.
            QVERIFY(!rules->tree()->findItems("Boats", Qt::MatchExactly).isEmpty());
            rules->dispatchCommand(1);
        });
        world.window->onCommand(CmdSelectionRules);
        QVERIFY(ran);
        QFile house(world.folder.filePath("house.rules"));
        QVERIFY(house.open(QIODevice::ReadOnly));
        // A rule in a category carries it in the section name, "Skills:No Haggling", while the
        // settings below use the category as a further key and the bare rule name as the value.
        QVERIFY(QString::fromUtf8(house.readAll()).contains("[Skills:No Haggling]\nType=Suppress Item\nValue=Haggling\n"));
        QCOMPARE(world.shell.store->read("Rules\\Dravik\\Skills", "No Haggling"), std::optional<std::string>("1"));
        // The new category reaches beyond the dialog: the game system has a master list of that
        // name afterwards.
        QVERIFY(findMasterList(dravik, "Boats"));
    }

    // A new rule named as one of its category is refused as a duplicate: the old rule and its one
    // row stay, and the tree reads no rule that went.
    void aNewRuleOfAnExistingNameIsRefused() {
        SampleWorld world;
        GameSystem* dravik = world.sheet->gameSystem;
        bool ran = false, refused = false;
        whenShown([&](QDialog* shown) {
            ran = true;
            auto* rules = qobject_cast<SelectionRulesDialog*>(shown);
            whenNextModalShows(rules, [&](QDialog* newShown) {
                auto* asked = qobject_cast<NewRuleDialog*>(newShown);
                control<QComboBox>(asked, NewRuleDialog::CategoryId)->setCurrentText(QStringLiteral("Skills"));
                control<QComboBox>(asked, NewRuleDialog::TypeId)->setCurrentText(QStringLiteral("Suppress Item"));
                whenNextModalShows(asked, [&](QDialog* editShown) {
                    auto* edit = qobject_cast<EditRuleDialog*>(editShown);
                    // The existing rule is "No Old Lore". Typing it in lower case shows that names
                    // are compared without regard to case.
                    control<QLineEdit>(edit, EditRuleDialog::NameId)->setText(QStringLiteral("no old lore"));
                    control<QLineEdit>(edit, EditRuleDialog::ValueId)->setText(QStringLiteral("Lore"));
                    control<QLineEdit>(edit, EditRuleDialog::DescriptionId)->setText(QStringLiteral("Lore is lost"));
                    edit->dispatchCommand(1);
                    // Kept in a flag and not checked on the spot, so that the Cancel below is sent
                    // whatever the outcome and the outer dialogs can finish.
                    refused = edit->isVisible() &&
                              world.shell.host.messages.back().caption == std::string("Duplicate Rule Name");
                    edit->dispatchCommand(2);
                });
                asked->dispatchCommand(1);
            });
            rules->dispatchCommand(SelectionRulesDialog::NewId);
            QVERIFY(refused);
            auto rows = [&](const char* text) {
                return rules->tree()->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive).size();
            };
            QCOMPARE(rows("Skills whose names begin with Old are lost"), 1);
            QCOMPARE(rows("Lore is lost"), 0);
            // Painting makes the tree read the rules behind its visible rows, so a row left
            // pointing at a freed rule would be read here.
            rules->grab();
            rules->dispatchCommand(1);
        });
        world.window->onCommand(CmdSelectionRules);
        QVERIFY(ran);
        QCOMPARE(ruleMapFor(*dravik, "Skills").lookup("No Old Lore")->value, std::string("Old"));
    }

    void listenersHearOfChanges() {
        SampleWorld world;
        int heard = 0;
        // Adds 1 only when the call names this sheet's game system, so the count below means
        // exactly one notice for one OK, with calls for other systems left out.
        int id = addSelectionRulesListener([&](GameSystem* system) { heard += system == world.sheet->gameSystem; });
        whenShown([&](QDialog* shown) {
            auto* dialog = qobject_cast<SelectionRulesDialog*>(shown);
            dialog->tree()->setCurrentItem(dialog->tree()->findItems("Fog-Sight is not taken in this campaign",
                                                                     Qt::MatchExactly | Qt::MatchRecursive).first());
            QTest::keyClick(dialog->tree(), Qt::Key_Space);
            dialog->dispatchCommand(1);
        });
        QCOMPARE(showSelectionRules(world.window, world.sheet->gameSystem, "Skills"), 1);
        QCOMPARE(heard, 1);
        // The listener refers to heard and world on this stack, so it has to be taken off before
        // they go.
        removeSelectionRulesListener(id);
    }

    // The first two dialogs are built on the stack and never run, so their controls can be worked
    // directly. The last one goes through runSetValue and needs armed steps. In each case the
    // answer is an index into the list the caller gave, not a row number.
    void choiceDialogs() {
        ShellFixture shell;
        ChooseItemsRequest request;
        request.title = "Pick Gear";
        request.prompt = "Choose from 1 to 2 items. Click an item in the list to choose it.";
        request.choices = {"Rope", "Lantern", "Oil Flask"};
        request.minimum = 1;
        request.maximum = 2;
        ChooseItemsDialog choose(nullptr, request);
        auto* list = control<QListWidget>(&choose, ChooseItemsDialog::ListId);
        QCOMPARE(rowsOf(list), (QStringList{"Lantern", "Oil Flask", "Rope"}));
        // OK follows the allowed range of 1 to 2: it is off with nothing selected, on with two,
        // off again with three, and usable once the third is dropped.
        QVERIFY(!choose.getItem(1)->isEnabled());
        list->item(2)->setSelected(true);
        list->item(0)->setSelected(true);
        QVERIFY(choose.getItem(1)->isEnabled());
        QCOMPARE(control<QLabel>(&choose, ChooseItemsDialog::CountsId)->text(), QStringLiteral("2 of 3 items selected."));
        list->item(1)->setSelected(true);
        QVERIFY(!choose.getItem(1)->isEnabled());
        list->item(1)->setSelected(false);
        // The rows are sorted, so row 0 is Lantern, choice 1, and row 2 is Rope, choice 0. The
        // answer {1, 0} follows the order of the rows, although Rope was selected first.
        QCOMPARE(choose.chosen(), (std::vector<int>{1, 0}));
        choose.show();
        saveScreenshot(&choose, QStringLiteral("choose_items"));

        PickOneDialog pick(nullptr, "SetValue", 200, "Set Value", "Home port:", {"Saltmere", "Eelbrook"});
        QVERIFY(!pick.getItem(1)->isEnabled());
        control<QListWidget>(&pick, PickOneDialog::ListId)->setCurrentRow(0);
        QVERIFY(pick.getItem(1)->isEnabled());
        // Sorting puts Eelbrook in row 0, but it was given second, so choosing that row must
        // answer 1.
        QCOMPARE(pick.chosen(), 1);
        pick.show();
        saveScreenshot(&pick, QStringLiteral("set_value"));

        // Asked of an item the user is not adding (an update), the question names the sheet and
        // the item, and starts on the value the sheet holds.
        SetValueRequest asked;
        asked.prompt = "Home port:";
        asked.values = {"Saltmere", "Eelbrook"};
        asked.context = "aeris.chr, Knacks: Wing-Sworn";
        // Index 0 is Saltmere, which sorting shows in the second row. OK is clicked without
        // choosing anything, so an answer of 0 proves that the starting value was selected and
        // turned back into the caller's index.
        asked.initial = 0;
        QString title;
        QString prompt;
        whenModalShows([&title, &prompt](QDialog* dialog) {
            title = dialog->windowTitle();
            auto* shown = static_cast<DialogObject*>(dialog);
            prompt = control<QLabel>(shown, PickOneDialog::PromptId)->text();
            qobject_cast<QPushButton*>(shown->getItem(1))->click();
        });
        QCOMPARE(runSetValue(nullptr, asked), 0);
        QCOMPARE(title, QStringLiteral("Set Value: aeris.chr, Knacks: Wing-Sworn"));
        QCOMPARE(prompt, QStringLiteral("aeris.chr, Knacks: Wing-Sworn\nHome port:"));
    }

    void satisfyCategoryWindow() {
        ShellFixture shell;
        // A session that needs two picks.
        struct Session final : SatisfyCategoryDialog {
            std::string title() const override { return "Items in Lore for Old Script"; }
            // The "&" marks a keyboard shortcut and does not show in the label's text, which is
            // why the expected count line below has none.
            std::string countLine() const override {
                return "&Required: 2; Present: " + std::to_string(added.size());
            }
            std::vector<std::string> rows() const override { return left; }
            int selectedRow() const override { return 0; }
            // Moves the row's name from the offered to the added ones. The second pick sets
            // isEnded and returns false, which tells the window that there is nothing more to ask.
            bool add(int row) override {
                added.push_back(left[static_cast<size_t>(row)]);
                left.erase(left.begin() + row);
                isEnded = added.size() >= 2;
                return !isEnded;
            }
            void close() override { isEnded = true; }
            bool ended() const override { return isEnded; }
            // Finds the item by name and not by position, since rows move up as picks are taken. A
            // row out of range gives an empty context.
            RowContext rowContext(int row) const override {
                for (ListItem* item : {&herb, &tide, &old})
                    if (row >= 0 && row < static_cast<int>(left.size()) && item->name == left[static_cast<size_t>(row)])
                        return {nullptr, nullptr, item, nullptr};
                return {};
            }
            void refresh() override {}
            // Mutable because the const rowContext has to hand out pointers to items that are not
            // const.
            mutable ListItem herb, tide, old;
            std::vector<std::string> left{"Herb Lore", "Tide Lore", "Old Script"};
            std::vector<std::string> added;
            bool isEnded = false;
        } session;
        session.herb.name = "Herb Lore";
        session.tide.name = "Tide Lore";
        session.old.name = "Old Script";
        bool ran = false;
        whenShown([&](QDialog* shown) {
            ran = true;
            auto* window = qobject_cast<SatisfyCategoryWindow*>(shown);
            QCOMPARE(window->windowTitle(), QStringLiteral("Items in Lore for Old Script"));
            QCOMPARE(control<QLabel>(window, SatisfyCategoryWindow::CountId)->text(),
                     QStringLiteral("Required: 2; Present: 0"));
            // Each row is drawn as list rows are, from the candidate it stands for.
            auto* rows = control<QListWidget>(window, SatisfyCategoryWindow::ListId);
            QVERIFY(qobject_cast<ListRowDelegate*>(rows->itemDelegate()));
            QCOMPARE(widgetRowItem(rows, 0), &session.herb);
            QCOMPARE(widgetRowItem(rows, 2), &session.old);
            // Add takes the row the session calls selected, here always row 0, so Herb Lore goes
            // first and the list is filled again with the two that remain.
            window->dispatchCommand(SatisfyCategoryWindow::AddId);
            QCOMPARE(rowsOf(control<QListWidget>(window, SatisfyCategoryWindow::ListId)),
                     (QStringList{"Tide Lore", "Old Script"}));
            // No closing command follows: the false answer from add is what should end the window.
            window->dispatchCommand(SatisfyCategoryWindow::AddId);  // the second ends it
        });
        QVERIFY(runSatisfyCategoryWindow(nullptr, session));
        QVERIFY(ran);
        QCOMPARE(session.added, (std::vector<std::string>{"Herb Lore", "Tide Lore"}));
    }

    // As a user meets it on the sample: adding Old Script to a new sheet, Satisfy of its lore
    // requirement offers the other lore skills, drawn as the Skills list draws them; Add takes one.
    void satisfyCategoryWindowOnTheSample() {
        ShellFixture shell;
        // The fixture's answers, but the category question shows its window.
        struct WindowHost final : Host {
            // Passes messages on to the fixture's scripted answers and replaces just the category
            // question, so that the real window appears while the other questions still get their
            // prepared replies.
            explicit WindowHost(ScriptedHost& answers) : answers(answers) {}
            int runMessageDialog(const MessageRequest& request) override { return answers.runMessageDialog(request); }
            void systemMessageBox(const std::string& caption, const std::string& text, int style) override {
                answers.systemMessageBox(caption, text, style);
            }
            bool runSatisfyCategory(SatisfyCategoryDialog& dialog) override {
                return runSatisfyCategoryWindow(nullptr, dialog);
            }
            ScriptedHost& answers;
        } windowHost(shell.host);
        Host* previous = setHost(&windowHost);
        // A failed check returns early, and the program would then keep a pointer to a host on a
        // stack that is gone. The guard is declared after windowHost, so it puts the old host back
        // before windowHost is destroyed.
        auto restore = qScopeGuard([previous] { setHost(previous); });
        SheetWindow* opened = openSample("dravik.cst");
        FileInfo* sheet = opened ? opened->sheet() : nullptr;
        QVERIFY(sheet);
        ListWindow* skills = findList(sheet, "Skills");
        ListItem* old = masterCopy(sheet, "Skills", "Old Script");
        QVERIFY(skills && old);
        // The new sheet must start without skills; the expected "Present: 0" and the full list of
        // three lore skills depend on it.
        QVERIFY(!skills->items);
        QStringList offered;
        QString title, count;
        QStringList drawn;  // the first row's columns: Herb Lore as it would be added
        whenShown([&](QDialog* requirements) {
            whenNextModalShows(requirements, [&](QDialog* shown) {
                auto* window = qobject_cast<SatisfyCategoryWindow*>(shown);
                QVERIFY(window);
                title = window->windowTitle();
                count = control<QLabel>(window, SatisfyCategoryWindow::CountId)->text();
                auto* rows = control<QListWidget>(window, SatisfyCategoryWindow::ListId);
                offered = rowsOf(rows);
                // The columns are taken before Add closes the window and its rows go. The text is
                // copied out so that it can be compared with the listed item later.
                if (ListItem* herb = widgetRowItem(rows, 0))
                    for (const ListColumn& column :
                         formatListLine(sheet, sheet->gameSystem, herb, itemRowFormat(herb, false), 0, 1000, 1))
                        drawn << QString::fromStdString(column.text);
                saveScreenshot(window, QStringLiteral("satisfy_category"));
                window->dispatchCommand(SatisfyCategoryWindow::AddId);  // Herb Lore satisfies it
            });
            // Blocks until the category window has closed, so the OK after it finds the
            // requirement already met by Herb Lore.
            static_cast<DialogObject*>(requirements)->dispatchCommand(RequirementsDialog::SatisfyId);
            static_cast<DialogObject*>(requirements)->dispatchCommand(1);
        });
        QVERIFY(showRequirements(opened, sheet, skills, old, true, nullptr));
        QCOMPARE(title, QStringLiteral("Items in Lore for Old Script"));
        QCOMPARE(count, QStringLiteral("Required: 1; Present: 0"));
        // Old Script is not offered, as it is the item being added and can't meet its own
        // requirement.
        QCOMPARE(offered, (QStringList{"Herb Lore", "River Signs", "Tide Lore"}));
        // The row showed what the list shows for the added item: its ranks, marks and roll.
        ListItem* herb = findItemByAnyName(skills->items, "Herb Lore");
        QVERIFY(herb);
        QStringList listed;
        for (const ListColumn& column : formatListLine(sheet, sheet->gameSystem, herb, itemRowFormat(herb, false), 0, 1000, 1))
            listed << QString::fromStdString(column.text);
        // Fixes the first three columns to known text, so the comparison after it can't pass
        // merely because both lines came out empty or wrong in the same way.
        QCOMPARE(listed.mid(0, 3), (QStringList{"Herb Lore", "1", "2"}));
        QCOMPARE(drawn, listed);
        discardItem(old);
    }
};

// Supplies main with a QApplication and runs the slots. The class is declared in a source file and
// not a header, so its generated moc code has to be included after it.
QTEST_MAIN(RequirementDialogsTest)
#include "requirement_dialogs_test.moc"
