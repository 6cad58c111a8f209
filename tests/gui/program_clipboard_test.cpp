// The program's clipboard formats on QClipboard, offscreen: a put announces its private type with
// no data, another owner's text frees the held copy, a second put frees the first, the frame going
// empties the program's formats; the options of the item edit dialog and the print-template
// objects travel through it.
#include <QtTest>

#include <QClipboard>
#include <QListWidget>
#include <QMimeData>

#include "base/program_clipboard.h"
#include "gui/dialogs/option_list_control.h"
#include "gui/dialogs/options_area.h"
#include "gui/platform/qt_clipboard_system.h"
#include "gui/platform/list_row_painter.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/print_template_window.h"
#include "gui/windows/text_edit_window.h"
#include "items/option_clipboard.h"
#include "print/template_editing.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "list_test_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Filled by releaseTagged in the order copies are freed. Comparing the whole vector with a
// one-name list checks both which copy was freed and that nothing else was.
std::vector<std::string> released;

struct Tagged {
    std::string name;
};
// Passed along with the object to putClipboardObject, which calls it when the held copy is
// dropped. The name is recorded first because the delete ends its life.
void releaseTagged(Tagged* object) {
    released.push_back(object->name);
    delete object;
}

// A clipboard without mime data gives an empty list, so callers can compare or search without a
// null check.
QStringList clipboardFormats() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->formats() : QStringList();
}

// The caller hands the new option to copyOptionToClipboard and must not delete it afterwards, as
// the clipboard then holds this very object.
ItemOption* newOption(const char* name) {
    auto* option = new ItemOption;
    option->name = name;
    return option;
}

// Walks the chain from the item's first option; an item with none counts 0.
int optionCount(const ListItem* item) {
    int n = 0;
    for (const ItemOption* o = item->options; o; o = o->next)
        ++n;
    return n;
}

// Opens the item's edit dialog and runs the action on its options area, then closes it with OK.
void editOptions(ListWindowChild* list, const char* item, std::function<void(OptionsArea*)> action) {
    QListWidget* rows = list->listWidget();
    rows->setCurrentRow(rowOf(rows, item));
    bool ran = false;
    // Registered before the command is sent, since a modal dialog would otherwise hold up the test
    // with nobody to close it.
    whenModalShows([&](QDialog* dialog) {
        if (auto* area = dialog->findChild<OptionsArea*>()) {
            action(area);
            ran = true;
        }
        // Runs even when the dialog has no options area, so the dialog still closes and the
        // failure shows up through ran.
        dialog->accept();
    });
    list->onCommand(CmdModify);
    ShellFixture::settle();
    // QVERIFY2 returns from this helper only: the test is marked failed, but its remaining lines
    // still run.
    QVERIFY2(ran, item);
}

// Gives null both when no window was made and when the window is of another class, because
// qobject_cast passes null through. Callers verify the result before using it.
PrintTemplateWindow* openTemplate(const QString& path) {
    MdiChild* made = nullptr;
    openDocument(nullptr, path.toStdString(), QFileInfo(path).fileName().toStdString(), &made, false);
    return qobject_cast<PrintTemplateWindow*>(made);
}

}  // namespace

// Tests that need the desktop's clipboard build their own ShellFixture, and its lifetime is that
// of the frame. The order of locals and scopes therefore decides when the held copy is freed.
class ProgramClipboardTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so names freed while an earlier test wound
    // down don't count in the next.
    void init() { released.clear(); }

    void aPutAnnouncesOnlyThePrivateTypeAndAnotherOwnerFreesTheCopy() {
        ShellFixture shell;
        QVERIFY(putClipboardObject(ClipFormat::OptionList, new Tagged{"folder"}, releaseTagged));
        QString type = programFormatMimeType(ClipFormat::OptionList);
        QCOMPARE(type, QStringLiteral("application/x-qt-windows-mime;value=\"SCROptListFormat\""));
        // The line mode type is also spelled out as a constant, which has to stay equal to the
        // computed name.
        QCOMPARE(QString::fromLatin1(LineModeMimeType), programFormatMimeType(ClipFormat::LineMode));
        QCOMPARE(clipboardFormats(), QStringList{type});
        QVERIFY2(QGuiApplication::clipboard()->mimeData()->data(type).isEmpty(), "the copy stays in the program");
        QVERIFY(heldClipboardCopy(ClipFormat::OptionList));

        // The test plays the other owner itself: setText replaces the mime data that the put
        // installed. No settle() follows, so the copy has to be freed within this call.
        QGuiApplication::clipboard()->setText(QStringLiteral("another owner"));
        QCOMPARE(released, std::vector<std::string>{"folder"});
        QCOMPARE(clipboardOwnerFormat(), ClipFormat::None);
        QVERIFY(!clipboardOffers(ClipFormat::OptionList));
        QCOMPARE(getClipboardOptionList(), nullptr);
    }

    void aSecondPutFreesTheFirst() {
        ShellFixture shell;
        QVERIFY(putClipboardObject(ClipFormat::DialogFields, new Tagged{"fields"}, releaseTagged));
        ItemOption* option = newOption("Sharp");
        QVERIFY(copyOptionToClipboard(option));
        // The two puts use different formats, yet the first copy is freed: one copy is held at a
        // time, whatever its format.
        QCOMPARE(released, std::vector<std::string>{"fields"});
        QCOMPARE(clipboardFormats(), QStringList{programFormatMimeType(ClipFormat::Options)});
        QCOMPARE(getClipboardOption(), option);
        QCOMPARE(heldClipboardCopy(ClipFormat::DialogFields), nullptr);
    }

    void theFrameGoingEmptiesTheProgramsFormats() {
        {
            // The inner scope destroys the fixture, and the frame with it, before the checks
            // below.
            ShellFixture shell;
            QVERIFY(putClipboardObject(ClipFormat::Item, new Tagged{"item"}, releaseTagged));
            QVERIFY(clipboardOffers(ClipFormat::Item));
        }
        QCOMPARE(released, std::vector<std::string>{"item"});
        QVERIFY(!clipboardFormats().contains(programFormatMimeType(ClipFormat::Item)));
        QCOMPARE(clipboardOwnerFormat(), ClipFormat::None);
        // Without the frame the clipboard in memory stands in, and the desktop's is left alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QVERIFY(copyOptionToClipboard(newOption("Loose")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        // No frame is left whose going would free the option, so the test frees it itself.
        freeClipboardCopy();
    }

    void anOptionCopiedInOneItemsEditDialogPastesIntoAnother() {
        ShellFixture shell;
        FileInfo* sheet = sheetOf(openSample("Examples/Dravik/osric_fenmoor.chr"));
        ListWindowChild* gear = openList(sheet, "Equipment");
        QVERIFY(gear);
        ListItem* cloak = findItem(itemsOf(sheet, "Equipment"), "Reed Cloak");
        QVERIFY(cloak && cloak->options);
        // Kept by value, so the later comparison doesn't depend on the cloak's option surviving
        // the edit dialog.
        std::string copiedName = cloak->options->name;
        editOptions(gear, "Reed Cloak", [](OptionsArea* area) {
            // Row 0 is the item's first option, the one whose name was saved above.
            area->list()->setCurrentRow(0);
            area->runCommand(206);
        });
        QCOMPARE(clipboardFormats(), QStringList{programFormatMimeType(ClipFormat::Options)});
        QVERIFY(getClipboardOption());

        // Another item whose edit dialog shows its options, in any list of the sheet.
        ListItem* other = nullptr;
        ListWindowChild* otherList = nullptr;
        // Both loops stop once other is set, so one list window is opened, for the first item that
        // fits. Sublists and items without options are passed over.
        for (int i = 0; i < sheet->listCount && !other; ++i)
            for (ListItem* item = sheet->lists[size_t(i)].items; item && !other; item = item->next)
                if (item != cloak && !item->isSublist() && item->options) {
                    other = item;
                    otherList = openList(sheet, sheet->lists[size_t(i)].name.str().c_str());
                }
        QVERIFY(other && otherList);
        int before = optionCount(other);
        editOptions(otherList, other->name.c_str(), [](OptionsArea* area) { area->runCommand(205); });
        QCOMPARE(optionCount(other), before + 1);
        bool found = false;
        for (const ItemOption* o = other->options; o; o = o->next)
            found = found || o->name == copiedName;
        QVERIFY(found);
        QVERIFY2(getClipboardOption() != other->options, "the pasted option is a copy");

        // Once another program owns the clipboard, Paste inserts nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
        QCOMPARE(getClipboardOption(), nullptr);
        editOptions(otherList, other->name.c_str(), [](OptionsArea* area) { area->runCommand(205); });
        // With 2 options at the start, the first paste makes 3 and this one leaves 3.
        QCOMPARE(optionCount(other), before + 1);
    }

    void templateObjectsAreHeldBesideTheirTextAndPasteOnlyWhileHeld() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplatePage& page = *t.currentPage();
        TemplateObject* text = nullptr;
        for (const ObjectPointer& o : page.objects)
            if (isTextKind(o->kind) && o->text && !o->text->empty() && !text)
                text = o.get();
        QVERIFY(text);
        // Clearing the selection first makes the cut take exactly one object.
        selectAll(t, false);
        setSelected(*text, true);
        // Copied before the cut, which takes the object that text points to off the page.
        std::string words = *text->text;
        int before = page.objectCount();

        window->onCommand(CmdCut);
        QCOMPARE(page.objectCount(), before - 1);
        QVERIFY(clipboardFormats().contains(programFormatMimeType(ClipFormat::TemplateObjects)));
        // Other programs get the text.
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), words);
        window->onCommand(CmdPaste);
        window->onCommand(CmdPaste);
        // Pasting doesn't use up the held objects: from 10, the cut leaves 9, two pastes make 11,
        // and the plain text below makes 12.
        QCOMPARE(page.objectCount(), before + 1);

        // Another owner's text: the objects are gone and Paste makes a text object of that text.
        QGuiApplication::clipboard()->setText(QStringLiteral("Plain words"));
        QCOMPARE(heldClipboardCopy(ClipFormat::TemplateObjects), nullptr);
        window->onCommand(CmdPaste);
        QCOMPARE(page.objectCount(), before + 2);
        // A pasted object goes to the end of the page's list.
        QCOMPARE(*page.objects.back()->text, std::string("Plain words"));
        window->destroyWindow();
    }

    void aRefusedCutKeepsTheObjects() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        // With everything selected, a cut that went ahead would change the count.
        selectAll(t, true);
        int before = t.currentPage()->objectCount();
        MemoryClipboardSystem refusing;
        refusing.setOpenFails(true);
        ClipboardSystem* installed = setClipboardSystem(&refusing);
        window->onCommand(CmdCut);
        // Put back before any check, because a failing QCOMPARE returns at once and would leave
        // the local object installed after its life ended.
        setClipboardSystem(installed);
        QCOMPARE(shell.host.lastText(), std::string("Can't open clipboard"));
        QCOMPARE(t.currentPage()->objectCount(), before);
        window->destroyWindow();
    }
};

// The test class is declared in a .cpp file, so the generated moc code is included here, after the
// class.
QTEST_MAIN(ProgramClipboardTest)
#include "program_clipboard_test.moc"
