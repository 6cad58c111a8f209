// The filter and template choosers: Set Copy/Print Filters stores the names it lists, "Filter Name"
// lists the game system's files, preselects, remembers and forgets its choice, offers the blank
// sheet only for templates, and does nothing on OK without a row; the Copy filter run asks through it.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "base/registry_settings.h"
#include "base/string_table.h"
#include "filters/filter_run.h"
#include "filters/filter_sheet.h"
#include "gui/dialogs/filter_choosers.h"
#include "gui/platform/command_ids.h"
#include "screenshot_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Null when the dialog is not a DialogObject or the item is of another widget type. The callers
// use the result without checking it, so the id and T have to match the dialog's item.
template <typename T>
T* control(QDialog* dialog, int id) {
    auto* object = qobject_cast<DialogObject*>(dialog);
    return object ? qobject_cast<T*>(object->getItem(id)) : nullptr;
}

QStringList rowsOf(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

QStringList itemsOf(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Kept in sorted order because the tests sort what a dialog lists before comparing; a new sample
// file goes in at its sorted place.
const QStringList SampleFilters{"dravik_export.flt", "dravik_forum.flt", "dravik_page.flt",
                                "dravik_roster.flt", "dravik_summary.flt", "dravik_v2_sheet.flt"};
const QStringList SampleTemplates{"dravik.prt", "dravik_v2.prt"};

// What a "Filter Name" dialog showed when it opened.
struct ChooserView {
    QString title;
    QStringList rows;
    // Empty when the list has no current row.
    QString selected;
    QString description;
    QString gameSystem;
    bool blankVisible = false;
};

// Copies everything into plain values while the dialog is up, so a test can still compare them
// once the modal call has returned.
ChooserView viewOf(QDialog* dialog) {
    auto* list = control<QListWidget>(dialog, FilterNameDialog::FileListId);
    ChooserView view;
    view.title = dialog->windowTitle();
    view.rows = rowsOf(list);
    view.selected = list->currentItem() ? list->currentItem()->text() : QString();
    view.description = control<QLineEdit>(dialog, FilterNameDialog::DescriptionId)->text();
    view.gameSystem = control<QLabel>(dialog, FilterNameDialog::GameSystemId)->text();
    // isHidden() tells whether the box itself was hidden; isVisible() would also be false because
    // of a parent that is not on screen.
    view.blankVisible = !control<QCheckBox>(dialog, FilterNameDialog::BlankSheetId)->isHidden();
    return view;
}

// Runs "Filter Name", looks at it, optionally selects a row and ticks the blank box, then presses the button.
bool runChooser(FileInfo* sheet, std::string& name, const char* pattern, int titleId, int kind, ChooserView& view,
                const QString& select = QString(), bool tickBlank = false, int button = 1) {
    // Set up before chooseFilterFile, which does not return until a button handled in here closes
    // the dialog. The references captured stay valid because both happen within this call.
    whenModalShows([&](QDialog* dialog) {
        // Taken before any row is selected or box ticked, so the view holds the dialog's own
        // preselection and not the test's choice.
        view = viewOf(dialog);
        auto* list = control<QListWidget>(dialog, FilterNameDialog::FileListId);
        // An empty name keeps the preselected row. A name that is not listed gives index -1, which
        // clears the current row.
        if (!select.isEmpty())
            list->setCurrentRow(view.rows.indexOf(select));
        if (tickBlank)
            control<QCheckBox>(dialog, FilterNameDialog::BlankSheetId)->setChecked(true);
        // Command 1 is OK and 2 is Cancel.
        qobject_cast<DialogObject*>(dialog)->dispatchCommand(button);
    });
    return chooseFilterFile(nullptr, sheet, name, pattern, titleId, kind);
}

}  // namespace

class FilterChoosersTest : public QObject {
    Q_OBJECT
private slots:
    void setCopyPrintFiltersStoresTheNames() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        // The first-listed check further down only means something if the sheet starts without a
        // filter.
        QVERIFY(sheet->filter.empty());

        QStringList filters, templates;
        QString shownFilter, shownTemplate;
        whenModalShows([&](QDialog* dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("GetFiltersDlg"));
            auto* filterCombo = control<QComboBox>(dialog, GetFiltersDialog::CopyFilterComboId);
            auto* templateCombo = control<QComboBox>(dialog, GetFiltersDialog::PrintTemplateComboId);
            filters = itemsOf(filterCombo);
            templates = itemsOf(templateCombo);
            shownFilter = filterCombo->currentText();
            shownTemplate = templateCombo->currentText();
            saveScreenshot(dialog, QStringLiteral("filter_set_copy_print_filters"));
            // Only the filter is changed; the template combo keeps what it showed, yet OK stores
            // both.
            filterCombo->setCurrentText(QStringLiteral("dravik_page.flt"));
            qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
        });
        QVERIFY(shell.frame->onCommand(CmdSetCopyPrintFilters));
        // Has to come before the sort, after which front() would be the alphabetically first name
        // and no longer the first one listed.
        QCOMPARE(shownFilter, filters.front());  // the sheet names none: the first listed
        filters.sort();
        QCOMPARE(filters, SampleFilters);
        templates.sort();
        QCOMPARE(templates, SampleTemplates);
        QCOMPARE(sheet->filter.str(), std::string("dravik_page.flt"));
        QCOMPARE(sheet->printTemplate.str(), std::string("dravik.prt"));
        QVERIFY(isModified(sheet));
        QVERIFY(window->isWindowModified());

        // Opened again it shows the stored names; Cancel changes nothing.
        sheet->printTemplate = std::string("typed_by_hand.prt");
        whenModalShows([&](QDialog* dialog) {
            shownFilter = control<QComboBox>(dialog, GetFiltersDialog::CopyFilterComboId)->currentText();
            shownTemplate = control<QComboBox>(dialog, GetFiltersDialog::PrintTemplateComboId)->currentText();
            // Edited before Cancel, so that the last check would notice if the edit were stored
            // anyway.
            control<QComboBox>(dialog, GetFiltersDialog::CopyFilterComboId)->setCurrentText("other.flt");
            qobject_cast<DialogObject*>(dialog)->dispatchCommand(2);
        });
        // Called directly instead of through the command because its result is wanted: false after
        // Cancel.
        QVERIFY(!chooseFilters(shell.frame.get(), sheet));
        QCOMPARE(shownFilter, QStringLiteral("dravik_page.flt"));
        // This name is none of the sample's templates, so the combo has to show a stored name even
        // when no listed file matches it.
        QCOMPARE(shownTemplate, QStringLiteral("typed_by_hand.prt"));
        QCOMPARE(sheet->filter.str(), std::string("dravik_page.flt"));
    }

    void filterNameListsPreselectsAndRemembers() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();

        ChooserView view;
        // Goes in as the default to preselect and comes back as the chosen file.
        std::string name = "dravik_page.flt";
        QVERIFY(runChooser(sheet, name, "*.flt", StrUseCopyFilter, FileTextFilter, view, "dravik_summary.flt"));
        QCOMPARE(view.title, QStringLiteral("Use Copy Filter for osric_fenmoor.chr"));
        QStringList sorted = view.rows;
        sorted.sort();
        QCOMPARE(sorted, SampleFilters);
        QCOMPARE(view.selected, QStringLiteral("dravik_page.flt"));  // the caller's default
        // Describes dravik_page.flt, the row current on opening, not dravik_summary.flt, which is
        // selected afterwards.
        QCOMPARE(view.description, QStringLiteral("HTML character page"));
        QCOMPARE(view.gameSystem, QStringLiteral("Dravik"));
        QVERIFY(!view.blankVisible);
        QCOMPARE(name, std::string("dravik_summary.flt"));
        QCOMPARE(lastChosenFilter(), std::string("dravik_summary.flt"));
        QCOMPARE(filterChoosers().lastChosenFilter(), std::string("dravik_summary.flt"));

        // The remembered choice wins over the default while the title stays the same.
        name = "dravik_page.flt";
        // The default passed is dravik_page.flt, but dravik_summary.flt was accepted last under
        // this title and is preselected. Cancel returns false and leaves the name as it was
        // passed.
        QVERIFY(!runChooser(sheet, name, "*.flt", StrUseCopyFilter, FileTextFilter, view, QString(), false, 2));
        QCOMPARE(view.selected, QStringLiteral("dravik_summary.flt"));
        QCOMPARE(name, std::string("dravik_page.flt"));

        // The template chooser offers the blank sheet, which goes to the filter runs.
        name.clear();
        QVERIFY(runChooser(sheet, name, "*.prt", StrUsePrintTemplate, FilePrintTemplate, view,
                           QStringLiteral("dravik.prt"), true));
        QCOMPARE(view.title, QStringLiteral("Use Print Template for osric_fenmoor.chr"));
        QStringList rows = view.rows;
        rows.sort();
        QCOMPARE(rows, SampleTemplates);
        QVERIFY(view.blankVisible);
        QCOMPARE(name, std::string("dravik.prt"));
        QVERIFY(blankSheet());
        // The flag outlives the dialog, so it is cleared here; otherwise the final check could not
        // tell a leftover tick from one set by the filter chooser.
        setBlankSheet(false);

        // Back in the filter chooser the template choice is forgotten: the default is preselected.
        name = "dravik_page.flt";
        // No row is named, so OK accepts the preselected one. The template run in between used
        // another title, which is why dravik_summary.flt is not offered again.
        QVERIFY(runChooser(sheet, name, "*.flt", StrUseCopyFilter, FileTextFilter, view));
        QCOMPARE(view.selected, QStringLiteral("dravik_page.flt"));
        QVERIFY(!blankSheet());
    }

    void aGameSystemWithoutFiltersOffersNothing() {
        ShellFixture shell;
        FileInfo sheet;
        sheet.name = std::string("stranger.chr");
        sheet.gameSystemName = std::string("Nowhere");
        ChooserView view;
        int okPresses = 0;
        // Written out instead of using runChooser because two buttons are pressed during one
        // showing.
        whenModalShows([&](QDialog* dialog) {
            view = viewOf(dialog);
            auto* object = qobject_cast<DialogObject*>(dialog);
            object->dispatchCommand(1);
            // Counts 1 only if the dialog is still up after OK; had OK closed it, the count would
            // stay 0. The Cancel that follows is what ends the modal call.
            okPresses += dialog->isVisible() ? 1 : 0;  // OK without a row leaves the dialog open
            object->dispatchCommand(2);
        });
        std::string name = "dravik_page.flt";
        QVERIFY(!chooseFilterFile(nullptr, &sheet, name, "*.flt", StrUseCopyFilter, FileTextFilter));
        QVERIFY(view.rows.isEmpty());
        QCOMPARE(okPresses, 1);
        QCOMPARE(name, std::string("dravik_page.flt"));
    }

    void aCopyRunAsksThroughTheChooserWhenAskForFiltersIsOn() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        {
            // The braces end the key's lifetime right after the write, before the filter run
            // starts.
            auto key = openProgramKey();
            writeSetting(key.get(), setting::AskForFilters, 1);
        }
        ChooserView view;
        whenModalShows([&](QDialog* dialog) {
            view = viewOf(dialog);
            saveScreenshot(dialog, QStringLiteral("filter_chooser"));
            control<QListWidget>(dialog, FilterNameDialog::FileListId)
                ->setCurrentRow(view.rows.indexOf(QStringLiteral("dravik_summary.flt")));
            qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
        });
        Filter filter;
        // The filter passed in is empty; the row picked in the handler above decides which file
        // the run uses.
        std::optional<std::string> output = filterSheet(window->sheet(), filter, true, nullptr);
        QVERIFY(output);
        QVERIFY(output->find("Osric Fenmoor") != std::string::npos);
        // The same title as in the direct chooser test, which shows that the run asked for a copy
        // filter and not for a template.
        QCOMPARE(view.title, QStringLiteral("Use Copy Filter for osric_fenmoor.chr"));
    }
};

// Supplies main() with the application object the dialogs need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(FilterChoosersTest)
#include "filter_choosers_test.moc"
