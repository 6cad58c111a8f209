// The dialogs and menus that open only from inside another dialog or Select Item (which the command
// sweep does not reach) carry each Alt+letter once: each is opened on the sample, directly or by its parent's
// button, its letters checked as the sweep checks a command's dialogs, and cancelled.
#include <QtTest>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include "gui/dialogs/host_dialogs.h"
#include "gui/dialogs/item_property_sheet.h"
#include "gui/dialogs/list_sort_dialog.h"
#include "gui/dialogs/option_editor_dialog.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/option_list_editor.h"
#include "gui/dialogs/option_value_dialogs.h"
#include "gui/dialogs/requirement_editor_dialog.h"
#include "gui/dialogs/requirements_dialogs.h"
#include "gui/dialogs/search_change_dialog.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/dialogs/select_option_dialog.h"
#include "gui/dialogs/selection_rules_dialog.h"
#include "gui/dialogs/text_search_dialogs.h"
#include "gui/dialogs/item_notes_dialog.h"
#include "gui/media/die_roller_options.h"
#include "gui/media/names_dialog.h"
#include "gui/media/picture_library.h"
#include "gui/print/page_setup_dialogs.h"
#include "gui/print/template_dialogs.h"
#include "gui/print/text_properties_dialog.h"
#include "items/option_application.h"
#include "rules/requirements.h"
#include "rules/search_change.h"
#include "rules/selection_rules.h"
#include "gamesystem/game_systems.h"
#include "sheet/sheet_lookup.h"
#include "mnemonic_check.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Ends the dialog as Cancel does.
void cancelDialog(QDialog* dialog) {
    QPointer<QDialog> alive = dialog;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property("ctlId").toInt() == 2 && b->isVisible() && b->isEnabled()) {
            b->click();
            break;
        }
    if (alive && alive->isVisible())
        alive->reject();
    if (alive && alive->isVisible())
        alive->done(QDialog::Rejected);
}

// A satisfy-category session with two candidates.
struct TwoCandidates final : SatisfyCategoryDialog {
    std::string title() const override { return "Items in Lore for Old Script"; }
    std::string countLine() const override { return "Required: 1; Present: 0"; }
    std::vector<std::string> rows() const override { return {"Herb Lore", "Tide Lore"}; }
    int selectedRow() const override { return 0; }
    bool add(int) override { return false; }
    void close() override {}
    bool ended() const override { return false; }
    RowContext rowContext(int) const override { return {}; }
    void refresh() override {}
};

}  // namespace

class DialogLettersTest : public QObject {
    Q_OBJECT

    QStringList clashes_;
    QSet<QString> checked_;  // the classes and titles of the windows checked

    void check(QWidget* window) {
        QString name = QString::fromLatin1(window->metaObject()->className());
        checked_ << name << window->windowTitle();
        for (const QString& clash : letterClashesOf(window))
            clashes_ << QStringLiteral("%1 \"%2\": %3").arg(name, window->windowTitle(), clash);
    }

    // Runs open, which shows a modal dialog or a popup menu: its letters are checked, then inside
    // runs on the dialog (to open what its buttons open), then it is cancelled.
    void probe(const std::function<void()>& open, std::function<void(DialogObject*)> inside = {}) {
        respond(QApplication::activeModalWidget(), std::move(inside), hangGuard());
        open();
    }
    void respond(QWidget* parent, std::function<void(DialogObject*)> inside, QDeadlineTimer limit) {
        QTimer::singleShot(10, this, [this, parent, inside, limit] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                check(popup);
                popup->close();
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == parent || !dialog->isVisible()) {
                if (!limit.hasExpired())
                    respond(parent, inside, limit);
                return;
            }
            check(dialog);
            QPointer<QDialog> alive = dialog;
            if (inside)
                if (auto* object = qobject_cast<DialogObject*>(dialog))
                    inside(object);
            if (alive && alive->isVisible())
                cancelDialog(alive);
        });
    }
    // Inside a dialog: what each of its buttons opens, probed in turn.
    std::function<void(DialogObject*)> buttons(std::vector<int> ids) {
        return [this, ids](DialogObject* dialog) {
            for (int id : ids)
                probe([dialog, id] { dialog->dispatchCommand(id); });
        };
    }

private slots:
    void everyDialogOpenedFromADialogCarriesEachLetterOnce() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        FileInfo* sheet = window ? window->sheet() : nullptr;
        QVERIFY(sheet && sheet->gameSystem);
        GameSystem& gameSystem = *sheet->gameSystem;
        ListWindow* skills = findList(sheet, "Skills");
        QVERIFY(skills && skills->items);

        // Picture Search and its options.
        probe([&] { PictureSearch(sheet, window, nullptr).doModal(); }, buttons({PsOptions}));
        // The names finder's information and notes.
        probe([&] { runNamesFinder(window, false); }, buttons({NamesDlg::InfoId, NamesDlg::NotesId}));
        // The satisfy-category dialog of Requirements' Satisfy.
        TwoCandidates candidates;
        probe([&] { runSatisfyCategoryWindow(window, candidates); });
        // Select Item's Find, and an item's Requirements.
        MasterList* master = findSheetMasterList(sheet, "Skills");
        QVERIFY(master);
        {
            SelectItemDialog select(window, master);
            select.show();
            check(&select);
            probe([&] { select.onCommand(109); });
        }
        probe([&] { showRequirements(window, sheet, skills, skills->items, false, nullptr); });
        // The option dialogs of an item's Options.
        OptionEditBuffer buffer;
        buffer.kind = OptionAdd;
        buffer.name = "Severity";
        buffer.value = "?:2;mild, 1;grave, 2;dire, 3";
        OptionEditBuffer folder;
        probe([&] { SelectOptionDialog(window, &gameSystem.optionLists, nullptr).doModal(); });
        probe([&] { KindChooserDialog(window, buffer, false).doModal(); });
        probe([&] { KindChooserDialog(window, folder, true).doModal(); });
        for (bool full : {false, true}) {
            OptionEditBuffer edited = buffer;
            probe([&] { OptionEditorDialog(window, edited, sheet, nullptr, full).doModal(); });
        }
        probe([&] { OptionValueDialog(window, buffer, sheet->symbolTable).doModal(); }, buttons({122}));
        probe([&] { OptionListNameDialog(window, buffer).doModal(); });
        // An item's notes, and a new alternate format of its properties.
        probe([&] { runItemNotesDialog(window, skills->items); });
        AltFormat format;
        AltFormatArray formats;
        probe([&] { AltFormatDialog(window, format, formats, -1).doModal(); });
        // The option list's context menu.
        OptionListControl options(window);
        options.show();
        probe([&] {
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(4, 4), options.mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(&options, &key);
        });
        // The requirement editor, for each kind of element.
        std::string requirements;
        RequirementsPageContext context = requirementsContext(sheet, skills, &requirements);
        for (int32_t kind : {PrereqItemPresent, PrereqExpression}) {
            PrereqElement element;
            element.kind = kind;
            probe([&] { RequirementEditorDialog(window, element, context).doModal(); });
        }
        // The selection rules and the dialogs of its buttons.
        probe([&] { SelectionRulesDialog(window, gameSystem, std::string()).doModal(); });
        probe([&] { NewRuleDialog(window, gameSystem).doModal(); });
        probe([&] { NewCategoryDialog(window).doModal(); });
        SuppressItemRule rule;
        probe([&] { EditRuleDialog(window, gameSystem, rule).doModal(); });
        // Sort, search and change, find and replace, go to line.
        probe([&] { ListSortDialog(window).doModal(); });
        SearchState& search = searchState();
        QVERIFY(startSearch(search, sheet, skills, nullptr));
        probe([&] { SearchChangeDialog(window, search, ListToolView{}).doModal(); });
        for (bool replace : {false, true})
            probe([&] { TextSearchDialog(window, replace, [](int) {}).doModal(); });
        probe([&] { GotoLineDialog(window, 1).doModal(); });
        // The die roller's options.
        probe([&] { DieRollerOptionsDlg(readDieRollerOptions(), window).doModal(); });
        // Page setup's Text Format, and the font of that.
        PageSetup setup;
        probe([&] { textPageSetup(window, setup); });
        TextProperties text;
        probe([&] { editTextProperties(window, text); }, buttons({102}));
        probe([&] { chooseFontFace(window, text); });
        LineFill lines;
        probe([&] { cellLinesDialog(window, lines); });

        QVERIFY2(clashes_.isEmpty(), qPrintable(clashes_.join(QLatin1Char('\n'))));
        // Each was reached (by its class, or by its title where its class declares no meta-object).
        for (const char* name :
             {"scrivan::SelectItemDialog", "Find Item", "scrivan::RequirementsDialog", "scrivan::PictureSearch", "scrivan::PictureSearchOptions", "scrivan::NamesDlg", "Name Information",
              "Name File Notes", "scrivan::SatisfyCategoryWindow", "scrivan::SelectOptionDialog",
              "scrivan::KindChooserDialog", "scrivan::OptionEditorDialog", "scrivan::OptionValueDialog",
              "scrivan::CheckExpressionDialog", "scrivan::OptionListNameDialog", "scrivan::AltFormatDialog", "QMenu",
              "scrivan::RequirementEditorDialog", "scrivan::SelectionRulesDialog", "scrivan::NewRuleDialog",
              "scrivan::NewCategoryDialog", "scrivan::EditRuleDialog", "scrivan::ListSortDialog",
              "scrivan::SearchChangeDialog", "scrivan::TextSearchDialog", "scrivan::GotoLineDialog",
              "scrivan::DieRollerOptionsDlg", "Text File Page Setup", "Text Properties", "Font", "Font Face",
              "Cell Lines"})
            QVERIFY2(checked_.contains(QString::fromLatin1(name)), name);
        QVERIFY(checked_.contains(QString::fromStdString(skills->items->name)));  // its notes
    }
};

QTEST_MAIN(DialogLettersTest)
#include "dialog_letters_test.moc"
