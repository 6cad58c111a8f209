// What printing asks and what it prints beyond a sheet's own template: the template and filter
// choosers with their blank sheet, Set Copy/Print Filters for a sheet that names nothing, the
// filter chosen for a sheet reused for its associated files, multiple filtering's print modes,
// text-file windows and details with their page setup, and the command line's "/p" of a data sheet.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "base/registry_settings.h"
#include "files/command_line.h"
#include "filters/filter_run.h"
#include "gui/dialogs/filter_choosers.h"
#include "gui/dialogs/multiple_filter_dialog.h"
#include "gui/print/print_driver.h"
#include "gui/windows/details_window.h"
#include "gui/windows/text_file_window.h"
#include "print/text_file_format.h"
#include "support/scripted_host.h"
#include "pdf_support.h"
#include "screenshot_support.h"
#include "shell_test_support.h"

namespace scrivan::test {
namespace {

// The key is opened and released within the call, so the value is stored before the code under
// test opens a key of its own.
void setSetting(const IntSetting& setting, long value) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    writeSetting(key.get(), setting, value);
}

// Finds a control by the number in its "ctlId" property, at any depth below the dialog. A widget
// without the property reads as 0, so 0 is no usable id. The type narrows the search, and null
// comes back when nothing matches; callers use the result unchecked, so a wrong id crashes the
// test.
template <typename T>
T* control(QWidget* dialog, int id) {
    for (T* widget : dialog->findChildren<T*>())
        if (widget->property("ctlId").toInt() == id)
            return widget;
    return nullptr;
}

QStringList rowsOf(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Answers "Filter Name": the row of that name, the blank sheet ticked when asked, OK.
void chooseInFilterName(QDialog* dialog, const QString& row, bool blank = false) {
    auto* list = control<QListWidget>(dialog, FilterNameDialog::FileListId);
    // A name that is not in the list gives -1, which clears the selection, so the chooser would be
    // answered with no row selected. The cast is there because setCurrentRow takes an int.
    list->setCurrentRow(static_cast<int>(rowsOf(list).indexOf(row)));
    if (blank)
        control<QCheckBox>(dialog, FilterNameDialog::BlankSheetId)->setChecked(true);
    qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
}

// The text of all pages together, for checks where the page does not matter; pdfPage serves those
// about one page. The final "-" sends the text to standard output, and -layout keeps the
// arrangement on the page.
QString pdfText(const QString& pdf) {
    return poppler("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

}  // namespace

// A print command blocks in its modal dialogs, so each test arranges every answer before issuing
// it: whenModalShows for choosers and previews, queueFileChoice for the PDF file names,
// DialogAnswer for the Print dialog, whose counters are checked later. The PDF files are then read
// back with poppler.
class PrintChoicesTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this slot before each test function, so a printer remembered during one test
    // does not carry over into the next.
    void init() {
        // The PDF file printer stands for a printer.
        rememberedPrinter() = {"PDF", "PDF", "file"};
    }

    void theTemplateChooserOffersABlankSheetThatEndsWithThePrint() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        // With 1, a print asks for its template or filter even if the sheet names one; this test
        // needs the chooser twice.
        setSetting(setting::AskForFilters, 1);
        QTemporaryDir out;
        SheetWindow* window = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(window);
        DialogAnswer answer({false, 1, NoPageLimit, 1});

        // Preview through the template with the blank sheet ticked, then Print from the preview.
        QString title, previewed;
        QStringList rows;
        bool blankShown = false;
        // The nesting follows the order in which the windows open. The preview comes up once the
        // chooser is answered, so its handler is registered before that answer is given.
        whenModalShows([&](QDialog* chooser) {
            title = chooser->windowTitle();
            rows = rowsOf(control<QListWidget>(chooser, FilterNameDialog::FileListId));
            // isHidden tells whether the box itself was hidden, which is how a chooser that does
            // not offer a blank sheet would differ.
            blankShown = !control<QCheckBox>(chooser, FilterNameDialog::BlankSheetId)->isHidden();
            saveScreenshot(chooser, QStringLiteral("print_template_chooser"));
            whenModalShows([&](QDialog* preview) {
                previewed = preview->objectName();
                // Starts the print from the preview, which then asks for the PDF file queued
                // below.
                qobject_cast<DialogObject*>(preview)->dispatchCommand(105);
            });
            chooseInFilterName(chooser, QStringLiteral("dravik.prt"), true);
        });
        QString blank = out.filePath(QStringLiteral("blank.pdf"));
        shell.host.queueFileChoice({{blank.toStdString()}, 0, 0});
        // Returns after the chooser, the preview and the print started from it are done, so the
        // results can be checked straight away.
        QVERIFY(window->onCommand(CmdPreviewThroughTemplate));
        QCOMPARE(title, QStringLiteral("Use Print Template for tamsin_reedwater.chr"));
        // Sorted first, because the test is about which templates are offered and not about their
        // order.
        rows.sort();
        QCOMPARE(rows, (QStringList{"dravik.prt", "dravik_v2.prt"}));
        QVERIFY(blankShown);
        QCOMPARE(previewed, QStringLiteral("PrintPreview"));
        QCOMPARE(answer.shown, 1);
        // The tick lasts for one print. Were the flag still set, the next sheet would come out
        // blank too.
        QVERIFY(!blankSheet());
        // The template's own texts stay; fields and lists are empty.
        QVERIFY(inOrder(pdfPage(blank, 1), {"The Lantern Marches", "Player:", "Heft", "Skills"}));
        // Each of these texts belongs to the filled-in sheet. The text itself is passed as the
        // message, so a failure names the one that leaked through.
        for (const char* filled : {"Tamsin Reedwater", "Stilt Town", "Lampwright"})
            QVERIFY2(!pdfPage(blank, 1).contains(QLatin1String(filled)), filled);

        // The next print asks again; without the box the sheet prints filled in.
        whenModalShows([&](QDialog* chooser) { chooseInFilterName(chooser, QStringLiteral("dravik.prt")); });
        QString filled = out.filePath(QStringLiteral("filled.pdf"));
        shell.host.queueFileChoice({{filled.toStdString()}, 0, 0});
        QVERIFY(window->onCommand(CmdPrintThroughTemplate));
        QVERIFY(inOrder(pdfPage(filled, 1), {"The Lantern Marches", "Tamsin Reedwater", "Page 1"}));
        // The chosen template is remembered after the print, under its bare file name.
        QCOMPARE(lastChosenFilter(), std::string("dravik.prt"));
        // lastText is asked for only if there is a message, since an empty list has no last one to
        // give.
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.lastText().c_str());
    }

    void aSheetNamingNoFilterAsksForItsFiltersFirst() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        // With 0, prints do not ask for a filter as a rule; the dialog below appears because the
        // sheet names none.
        setSetting(setting::AskForFilters, 0);
        QTemporaryDir out;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        // The condition the test rests on: if the sample named a filter, the dialog would not open
        // and the test would prove nothing.
        QVERIFY(window->sheet()->filter.empty());
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        QString opened;
        whenModalShows([&](QDialog* dialog) {
            opened = dialog->objectName();
            control<QComboBox>(dialog, GetFiltersDialog::CopyFilterComboId)->setCurrentText("dravik_forum.flt");
            qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
        });
        QString pdf = out.filePath(QStringLiteral("osric.pdf"));
        shell.host.queueFileChoice({{pdf.toStdString()}, 0, 0});
        QVERIFY(window->onCommand(CmdPrintThroughFilter));
        QCOMPARE(opened, QStringLiteral("GetFiltersDlg"));
        // The choice is kept in the sheet itself: its filter was empty before and now names the
        // one picked in the dialog.
        QCOMPARE(window->sheet()->filter.str(), std::string("dravik_forum.flt"));
        // The "[b]" marks are the forum filter's output, so they show that the chosen filter was
        // applied and not a template.
        QVERIFY(inOrder(pdfPage(pdf, 1), {"[b]Osric Fenmoor[/b]", "[b]Skills:[/b]"}));
        QVERIFY(shell.host.messages.empty());
    }

    void associatedFilesPrintThroughTheFilterChosenForTheMainSheet() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        setSetting(setting::AskForFilters, 1);
        QTemporaryDir folder;
        // Both sheets are copied into one folder because the association below is by bare file
        // name. The copies also keep the samples unchanged.
        QString main = copySample("Examples/Dravik/tamsin_reedwater.chr", folder);
        copySample("Examples/Dravik/wenna_ash.chr", folder);
        SheetWindow* window = openPath(main);
        QVERIFY(window);
        // Added to the open sheet in memory; the print has to take the list from there and not
        // from the file.
        window->sheet()->associatedFiles.add("wenna_ash.chr");
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        int choosers = 0;
        whenModalShows([&](QDialog* chooser) {
            ++choosers;
            chooseInFilterName(chooser, QStringLiteral("dravik_forum.flt"));
        });
        QString tamsin = folder.filePath(QStringLiteral("tamsin.pdf"));
        QString wenna = folder.filePath(QStringLiteral("wenna.pdf"));
        // The queued files are used in order, so the main sheet's comes first and the associated
        // sheet's second. The checks below would fail if the sheets printed the other way round.
        shell.host.queueFileChoice({{tamsin.toStdString()}, 0, 0});
        shell.host.queueFileChoice({{wenna.toStdString()}, 0, 0});
        QVERIFY(window->onCommand(CmdPrintThroughFilter));
        QCOMPARE(choosers, 1);  // the associated sheet is not asked about
        // One Print dialog serves both sheets, although each goes to a PDF file of its own.
        QCOMPARE(answer.shown, 1);
        QVERIFY(inOrder(pdfPage(tamsin, 1), {"[b]Tamsin Reedwater[/b]"}));
        QVERIFY(inOrder(pdfPage(wenna, 1), {"[b]Wenna Ash[/b]", "[b]Skills:[/b]"}));
        QVERIFY(shell.host.messages.empty());
    }

    // Print in a print preview prints as File > Print does: the associated files follow.
    void printFromAPreviewPrintsTheAssociatedFilesToo() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        setSetting(setting::AskForFilters, 1);
        QTemporaryDir folder;
        QString main = copySample("Examples/Dravik/tamsin_reedwater.chr", folder);
        copySample("Examples/Dravik/wenna_ash.chr", folder);
        SheetWindow* window = openPath(main);
        QVERIFY(window);
        window->sheet()->associatedFiles.add("wenna_ash.chr");
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        // The last column fits the way of printing: through the template the name appears plain,
        // through the forum filter inside "[b]" marks.
        const struct {
            int command;
            const char* chosen;
            const char* printed;  // a text of the associated sheet's pages
        } cases[] = {{CmdPreviewThroughTemplate, "dravik.prt", "Wenna Ash"},
                     {CmdPreviewThroughFilter, "dravik_forum.flt", "[b]Wenna Ash[/b]"}};
        for (const auto& c : cases) {
            // Counted afresh in each round, while the Print dialog's count runs on over both.
            int previews = 0;
            whenModalShows([&](QDialog* chooser) {
                whenModalShows([&](QDialog* preview) {
                    ++previews;
                    qobject_cast<DialogObject*>(preview)->dispatchCommand(105);
                });
                chooseInFilterName(chooser, QString::fromLatin1(c.chosen));
            });
            // The command number in the names gives each round its own files, so the second round
            // cannot pass on what the first one wrote.
            QString tamsin = folder.filePath(QStringLiteral("tamsin%1.pdf").arg(c.command));
            QString wenna = folder.filePath(QStringLiteral("wenna%1.pdf").arg(c.command));
            shell.host.queueFileChoice({{tamsin.toStdString()}, 0, 0});
            shell.host.queueFileChoice({{wenna.toStdString()}, 0, 0});
            QVERIFY(window->onCommand(c.command));
            QCOMPARE(previews, 1);
            // The whole document is searched, since the page does not matter here; the message
            // names the template or filter of the failing round.
            QVERIFY2(pdfText(tamsin).contains(QLatin1String("Tamsin Reedwater")), c.chosen);
            QVERIFY2(pdfText(wenna).contains(QLatin1String(c.printed)), c.chosen);
        }
        QCOMPARE(answer.shown, 2);  // the associated sheets print without the Print dialog
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.lastText().c_str());
    }

    // After a print the window that was in front is in front again, its field with the focus: what
    // the user types next goes into the sheet printed, not into the one open behind it.
    void theWindowInFrontStaysInFrontAfterAPrint() {
        ShellFixture shell;
        setSetting(setting::AskForFilters, 1);
        QTemporaryDir out;
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        auto toPdf = [&](const QString& name) {
            shell.host.queueFileChoice({{out.filePath(name).toStdString()}, 0, 0});
        };
        // The optional step runs before the chooser is answered, so a handler for the window that
        // follows is in place in time. An empty function means there is none.
        auto chooseTemplate = [](std::function<void()> then) {
            whenModalShows([then](QDialog* chooser) {
                if (then)
                    then();
                chooseInFilterName(chooser, QStringLiteral("dravik.prt"));
            });
        };
        struct Way {
            const char* what;
            const char* sheet;
            size_t files;  // the PDF files the print asks for
            std::function<void(MdiChild*)> print;
        };
        // The entries capture the helpers by reference and run later, in the loop below, within
        // the same scope. The two ways with an associated file ask for two PDF files, the others
        // for one.
        const Way ways[] = {
            {"through the template", "Examples/Dravik/wenna_ash.chr", 1,
             [&](MdiChild* window) {
                 chooseTemplate({});
                 toPdf(QStringLiteral("wenna.pdf"));
                 window->onCommand(CmdPrintThroughTemplate);
             }},
            {"with an associated file", "Examples/Dravik/osric_fenmoor.chr", 2,
             [&](MdiChild* window) {
                 chooseTemplate({});
                 toPdf(QStringLiteral("osric.pdf"));
                 toPdf(QStringLiteral("osric_tamsin.pdf"));
                 window->onCommand(CmdPrintThroughTemplate);
             }},
            {"with an associated file whose PDF file is not given", "Examples/Dravik/osric_fenmoor.chr", 2,
             [&](MdiChild* window) {
                 // One file is queued for two questions, so the second goes unanswered, as when
                 // the user cancels it. It still counts as asked, which is why this way expects 2.
                 chooseTemplate({});
                 toPdf(QStringLiteral("osric_alone.pdf"));
                 window->onCommand(CmdPrintThroughTemplate);
             }},
            {"from the preview", "Examples/Dravik/wenna_ash.chr", 1,
             [&](MdiChild* window) {
                 chooseTemplate([] {
                     whenModalShows(
                         [](QDialog* preview) { qobject_cast<DialogObject*>(preview)->dispatchCommand(105); });
                 });
                 toPdf(QStringLiteral("previewed.pdf"));
                 window->onCommand(CmdPreviewThroughTemplate);
             }},
        };
        // Opened first, so each sheet opened later lies in front of it. Its name field is the one
        // that would catch stray typing.
        SheetWindow* behind = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(behind);
        auto* behindName = controlNamed<QLineEdit>(behind, "CharName");
        QString behindBefore = behindName->text();
        for (const Way& way : ways) {
            SheetWindow* front = openSample(way.sheet);
            QVERIFY2(front, way.what);
            // Lets pending events run so that the focus has arrived before it is checked.
            ShellFixture::settle();
            auto* name = controlNamed<QLineEdit>(front, "CharName");
            // The starting point has to be right: without the focus in this field before the
            // print, finding it there afterwards would say little.
            QVERIFY2(QApplication::focusWidget() == name, way.what);
            // The host's list grows over all rounds, so each round looks at the increase. It shows
            // that the associated file was really reached in the ways that have one.
            size_t asked = shell.host.fileDialogs.size();
            way.print(front);
            // The frame active again, as the window manager makes it once the progress window goes.
            shell.frame->activateWindow();
            ShellFixture::settle();
            QVERIFY2(shell.host.fileDialogs.size() == asked + way.files, way.what);
            QVERIFY2(shell.frame->activeChild() == front, way.what);
            QVERIFY2(QApplication::focusWidget() == name, way.what);
            // The keys go to whatever has the focus and not to the field directly, so a wrong
            // focus shows up as text in the other sheet.
            QTest::keyClicks(QApplication::focusWidget(), "Zed");
            // Checking the end holds whether the keys were added to the name or replaced a
            // selected one.
            QVERIFY2(name->text().endsWith(QLatin1String("Zed")), way.what);
            QVERIFY2(behindName->text() == behindBefore, way.what);
            // The window goes before the next round, because a later way opens the same sheet
            // again and has to start from a fresh one.
            front->destroyWindow();
            ShellFixture::settle();
        }
    }

    void multipleFilteringPrintsOnTheSamePagesOrEachThroughItsTemplate() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        setSetting(setting::AskForFilters, 0);
        QTemporaryDir folder;
        QStringList sheets;
        // Osric's associated file, Tamsin's sheet, comes in before him.
        for (const char* name : {"Examples/Dravik/wenna_ash.chr", "Examples/Dravik/osric_fenmoor.chr",
                                 "Examples/Dravik/tamsin_reedwater.chr"})
            sheets << copySample(name, folder);
        QString party = folder.filePath(QStringLiteral("party.pdf"));
        QStringList each{folder.filePath(QStringLiteral("one.pdf")), folder.filePath(QStringLiteral("two.pdf")),
                         folder.filePath(QStringLiteral("three.pdf"))};
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        // Kept apart from the handler below because a failing QVERIFY leaves just this lambda; the
        // command that closes the dialog is still sent, so the test does not hang.
        auto steps = [&](MultipleFilterDialog* dialog) {
            // Tamsin's sheet is already in the list when its own turn comes, brought in by
            // Osric's, so the check excludes Failed and does not demand a new entry.
            for (const QString& sheet : sheets)
                QVERIFY(dialog->addSheetFile(sheet.toStdString()) != SheetFileList::Failed);
            auto* filters = qobject_cast<QListWidget*>(dialog->getItem(MultipleFilterDialog::FilterListId));
            filters->setCurrentRow(static_cast<int>(rowsOf(filters).indexOf(QStringLiteral("dravik_forum.flt"))));
            // Print through the filter, on the same pages: one document through the Print dialog.
            qobject_cast<QRadioButton*>(dialog->getItem(MultiPrintFilter))->click();
            auto* samePage = qobject_cast<QAbstractButton*>(dialog->getItem(MultipleFilterDialog::SamePageId));
            // A click toggles the box, so it is clicked only when off; otherwise it would switch
            // the same pages off.
            if (!samePage->isChecked())
                samePage->click();
            // One file for three sheets: on the same pages they make a single document.
            shell.host.queueFileChoice({{party.toStdString()}, 0, 0});
            dialog->dispatchCommand(MultipleFilterDialog::RunId);
            auto* files = qobject_cast<QListWidget*>(dialog->getItem(MultipleFilterDialog::FileListId));
            // A run empties the list, so the sheets have to be added again for the second one.
            QCOMPARE(files->count(), 0);
            // Through each sheet's template, without the Print dialog.
            for (const QString& sheet : sheets)
                dialog->addSheetFile(sheet.toStdString());
            qobject_cast<QRadioButton*>(dialog->getItem(MultiPrintTemplate))->click();
            // Here each sheet is a print of its own and asks for its own file, so three are
            // queued.
            for (const QString& pdf : each)
                shell.host.queueFileChoice({{pdf.toStdString()}, 0, 0});
            dialog->dispatchCommand(MultipleFilterDialog::RunId);
            QCOMPARE(files->count(), 0);
        };
        whenModalShows([&](QDialog* shown) {
            steps(qobject_cast<MultipleFilterDialog*>(shown));
            // Closes the dialog, which lets the command below return.
            qobject_cast<DialogObject*>(shown)->dispatchCommand(2);
        });
        QVERIFY(shell.frame->onCommand(CmdFilterCharacterSheets));
        // Two runs but one Print dialog: the first run showed it and the second printed its three
        // documents without it.
        QCOMPARE(answer.shown, 1);
        QString joined = pdfText(party);
        for (const char* name : {"[b]Wenna Ash[/b]", "[b]Osric Fenmoor[/b]", "[b]Tamsin Reedwater[/b]"})
            QVERIFY2(joined.contains(QLatin1String(name)), name);
        // The three texts are joined because the sheets do not print in the order they were added;
        // the check is that each name occurs, not in which file.
        QString printed;
        for (const QString& pdf : each)
            printed += pdfPage(pdf, 1);
        for (const char* name : {"Wenna Ash", "Osric Fenmoor", "Tamsin Reedwater"})
            QVERIFY2(printed.contains(QLatin1String(name)), name);
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.lastText().c_str());
    }

    void textFilesPrintInTheTextPageSetup() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        QTemporaryDir folder;
        QString path = folder.filePath(QStringLiteral("notes.txt"));
        {
            // Opened without text mode, so the line ends are written as given on every platform.
            // The scope closes the file before the program opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("First line of the notes\r\nSecond line\r\n");
        }
        MdiChild* made = nullptr;
        openDocument(nullptr, path.toStdString(), "notes.txt", &made, true);
        TextFileWindow* window = nullptr;
        // The window is looked up by its type, which also checks that the document was opened as a
        // text file; otherwise the pointer stays null.
        for (MdiChild* child : mdiChildren())
            if (auto* text = qobject_cast<TextFileWindow*>(child))
                window = text;
        QVERIFY(window);
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        QString footed = folder.filePath(QStringLiteral("footed.pdf"));
        shell.host.queueFileChoice({{footed.toStdString()}, 0, 0});
        QVERIFY(window->onCommand(CmdPrintTextFile));
        QCOMPARE(pdfInfo(footed, "Pages"), QStringLiteral("1"));
        // The last two texts come from the footers. They are the ones that have to vanish once
        // footers are switched off below.
        QVERIFY(inOrder(pdfPage(footed, 1), {"First line of the notes", "Second line", "notes.txt: printed", "Page 1"}));

        // Page Setup in the text window: the text page setup, written back to the settings.
        QString opened;
        whenModalShows([&](QDialog* dialog) {
            opened = dialog->objectName();
            // Takes the first check box found in the dialog; the stored showFooters checked below
            // shows that it is the one for the footers.
            dialog->findChild<QCheckBox*>()->setChecked(false);
            qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
        });
        QVERIFY(window->onCommand(CmdPageSetup));
        QCOMPARE(opened, QStringLiteral("TextPageSetup"));
        // Read from the settings into a fresh object, so the 0 shows that the choice was stored
        // and not just kept in the window.
        PageSetup stored;
        readTextFileFormat(stored);
        QCOMPARE(int(stored.showFooters), 0);
        QString plain = folder.filePath(QStringLiteral("plain.pdf"));
        shell.host.queueFileChoice({{plain.toStdString()}, 0, 0});
        // The same window prints again without being reopened, so it has to pick up the new setup
        // by itself.
        QVERIFY(window->onCommand(CmdPrintTextFile));
        QVERIFY(inOrder(pdfPage(plain, 1), {"First line of the notes", "Second line"}));
        QVERIFY(!pdfPage(plain, 1).contains(QLatin1String("Page 1")));
        QVERIFY(shell.host.messages.empty());
    }

    void detailsPrintWithTheOpenWindowsText() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        setSetting(setting::AskForFilters, 0);
        QTemporaryDir out;
        SheetWindow* window = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(window);
        QVERIFY(openDetailsWindow(window->sheet()));
        auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(window->sheet()));
        QVERIFY(details);
        // A new cursor stands at the start of the document, so the words come before the existing
        // text. They are not saved, and finding them in print shows that the open window was the
        // source.
        QTextCursor cursor(details->edit()->document());
        cursor.insertText(QStringLiteral("Unkept words. "));
        DialogAnswer answer({false, 1, NoPageLimit, 1});

        // From the sheet window: the template's pages, then the details as the open window has them.
        QString sheetPdf = out.filePath(QStringLiteral("sheet.pdf"));
        shell.host.queueFileChoice({{sheetPdf.toStdString()}, 0, 0});
        QVERIFY(printSheet(window, window->sheet(), PrintThroughTemplate, nullptr, nullptr, nullptr, true, nullptr,
                           nullptr));
        // The details fill the third page, which leaves two for the template. The Print dialog has
        // to offer all three, so the details are counted before it opens.
        QCOMPARE(answer.offered, 3);
        QVERIFY(inOrder(pdfPage(sheetPdf, 3), {"Unkept words.", "Lamplighter of the Narrows", "Page 3"}));

        // Print Details alone: its pages numbered from 1.
        QString detailsPdf = out.filePath(QStringLiteral("details.pdf"));
        shell.host.queueFileChoice({{detailsPdf.toStdString()}, 0, 0});
        QVERIFY(details->onCommand(CmdPrintDetails));
        // The same text printed alone gives one page, numbered 1 where it was 3 above, and carries
        // a footer with the sheet's file name.
        QCOMPARE(pdfInfo(detailsPdf, "Pages"), QStringLiteral("1"));
        QVERIFY(inOrder(pdfPage(detailsPdf, 1),
                        {"Unkept words.", "Lamplighter of the Narrows", "tamsin_reedwater.chr: printed", "Page 1"}));
        QVERIFY(shell.host.messages.empty());
    }

    void theCommandLinePrintsADataSheetAsItsListing() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        QTemporaryDir out;
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        QString pdf = out.filePath(QStringLiteral("gear.pdf"));
        shell.host.queueFileChoice({{pdf.toStdString()}, 0, 0});
        // Filled in by hand in place of parsing a command line, so the test covers what is done
        // with the request and not how it is read.
        CommandLine line;
        line.print = true;
        line.files = {sampleFile("dravik_gear.cds").toStdString()};
        openCommandLineFiles(line, nullptr);
        QCOMPARE(answer.shown, 1);
        // These headings belong to the listing of a data sheet, which prints without a template or
        // filter being asked for.
        QVERIFY(inOrder(pdfPage(pdf, 1), {"Datasheet: dravik_gear.cds", "Game System: Dravik"}));
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.lastText().c_str());
    }
};

}  // namespace scrivan::test

// Stands outside the namespace, so the class is named in full. The moc file follows because the
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(scrivan::test::PrintChoicesTest)
#include "print_choices_test.moc"
