// Printing in the program: sample characters printed to PDF files whose pages, paper and text are
// read back with poppler's tools; the print driver's page ranges and cancel through the PDF
// printer; the print preview of a character (its first and continuation pages), the page setup
// dialogs and the auxiliary files dialog, with their tour pictures; a resizable dialog's controls
// following its size.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSizeGrip>
#include <QDir>
#include <QProcess>
#include <QFontDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_sheet.h"
#include "filters/filter_writer.h"
#include "gui/platform/shell_execute.h"
#include "gui/print/aux_files_dialog.h"
#include "gui/print/page_setup_dialogs.h"
#include "gui/print/paint/pdf_printing.h"
#include "gui/print/print_driver.h"
#include "gui/print/print_preview.h"
#include "gui/print/printer_access.h"
#include "gui/print/text_properties_dialog.h"
#include "print/text_file_format.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/scripted_host.h"
#include "pdf_support.h"
#include "screenshot_support.h"
#include "font_dialog_support.h"
#include "shell_test_support.h"

namespace scrivan::test {
namespace {

// The page size as pdfinfo shows it ("612 x 792 pts").
QString paperSizeText(const QPageSize& paper) {
    // sizePoints gives whole points, 612 x 792 for US Letter. Callers compare this as a prefix,
    // because pdfinfo can add the paper's name after the size.
    QSize points = paper.sizePoints();
    return QStringLiteral("%1 x %2 pts").arg(points.width()).arg(points.height());
}

// Qt Test runs each private slot as a test of its own, with init before it. Most tests drive a
// blocking call, so whatever answers it is set up first: a queued file choice for the PDF's name,
// a DialogAnswer for the print dialog, a whenModalShows handler for a modal window. Printer,
// measure unit, source directory, program finder and shell runner are shared by the whole process,
// so a test that changes one has to put it back, or init must do it.
class PrintWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. The page range test points the remembered printer at another device
    // and port, and without this reset the change would reach the tests after it.
    void init() {
        // The PDF file printer stands for a printer.
        rememberedPrinter() = {"PDF", "PDF", "file"};
    }

    void sampleCharactersPrintToPdfsWithTheirPagesAndText() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        QTemporaryDir out;
        auto tamsin = loadSheetFile(sampleFile("Examples/Dravik/tamsin_reedwater.chr").toStdString());
        QVERIFY(tamsin);
        // The same request serves all three characters, and fields not set again carry over: the
        // resolution stays 300 throughout, and the third print still has the A4 paper chosen for
        // the second.
        PdfPrintRequest request;
        request.output = out.filePath(QStringLiteral("tamsin.pdf")).toStdString();
        request.resolution = 300;
        // The sheet's own template: its two pages, then the details page numbered on.
        QCOMPARE(printSheetToPdf(tamsin.get(), request), std::optional<int>(3));
        QString pdf = QString::fromStdString(request.output);
        QCOMPARE(pdfInfo(pdf, "Pages"), QStringLiteral("3"));
        QVERIFY(pdfInfo(pdf, "Page size").startsWith(paperSizeText(defaultPaper())));
        QVERIFY(inOrder(pdfPage(pdf, 1), {"The Lantern Marches", "Tamsin Reedwater", "Player: Sample player",
                                          "Homeland: Stilt Town", "Heft", "Fog-Sight", "Lampwright (3)", "Page 1"}));
        QVERIFY(inOrder(pdfPage(pdf, 2), {"The Lantern Marches", "Continued", "Reed Cloak", "Page 2"}));
        QVERIFY(inOrder(pdfPage(pdf, 3), {"Tamsin Reedwater", "Lamplighter of the Narrows",
                                          "tamsin_reedwater.chr: printed", "Page 3"}));

        // A4 and a character without a continuation page: one template page and its details.
        auto wenna = loadSheetFile(sampleFile("Examples/Dravik/wenna_ash.chr").toStdString());
        QVERIFY(wenna);
        request.output = out.filePath(QStringLiteral("wenna.pdf")).toStdString();
        request.paper = QPageSize(QPageSize::A4);
        // The number of details pages is left open here. The count returned must be at least one
        // and must agree with what pdfinfo reads from the file.
        std::optional<int> pages = printSheetToPdf(wenna.get(), request);
        QVERIFY(pages && *pages >= 1);
        pdf = QString::fromStdString(request.output);
        QCOMPARE(pdfInfo(pdf, "Pages"), QString::number(*pages));
        // A4 is about 595.28 points wide, so the prefix fits whether pdfinfo shows the width whole
        // or with decimals.
        QVERIFY(pdfInfo(pdf, "Page size").startsWith(QLatin1String("595")));
        QVERIFY(inOrder(pdfPage(pdf, 1), {"Wenna Ash", "Boat-Hook", "Page 1"}));

        // Through a filter that names no output extension: its output laid onto the pages.
        auto osric = loadSheetFile(sampleFile("Examples/Dravik/osric_fenmoor.chr").toStdString());
        QVERIFY(osric);
        request.output = out.filePath(QStringLiteral("osric.pdf")).toStdString();
        request.filterName = "dravik_forum.flt";
        QCOMPARE(printSheetToPdf(osric.get(), request), std::optional<int>(1));
        pdf = QString::fromStdString(request.output);
        QCOMPARE(pdfInfo(pdf, "Pages"), QStringLiteral("1"));
        QVERIFY(inOrder(pdfPage(pdf, 1), {"[b]Osric Fenmoor[/b]", "[b]Attributes:[/b] Heft 9", "[b]Skills:[/b]"}));
        // The macro may evaluate its message even when the check holds, so the message must not
        // index an empty list. With a message present, its text becomes the failure output.
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
    }

    // scrivan-tool prints a sheet's pictures as the program does: the sample's portrait, and for a
    // portrait whose bytes do not decode the template's default picture in its place.
    void theToolPrintsPicturesAsTheProgramDoes() {
        // pdfimages is looked up by itself, since this test needs it in addition to the tools that
        // popplerInstalled answers for.
        if (!popplerInstalled() || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            QSKIP("poppler-utils (pdfimages) are not installed");
        QTemporaryDir out;
        auto osric = loadSheetFile(sampleFile("Examples/Dravik/osric_fenmoor.chr").toStdString());
        QVERIFY(osric);
        DialogField* field = getDialogField(osric.get(), "Lantern Sheet", "Portrait");
        QVERIFY(field && field->picture.holdsPicture());
        // Decoded before the raw bytes are cut below. The image then holds its own pixels, so
        // shortening the field's data leaves the reference picture whole.
        const QImage portrait = QImage::fromData(field->picture.raw.data(), static_cast<int>(field->picture.raw.size()));
        const QImage blank(sampleFile("Pictures/Dravik/portrait_blank.png"));
        // Equal sizes are a precondition for the rest: points are compared at the same coordinates
        // in both pictures, and the printed picture is recognised by this size.
        QVERIFY(!portrait.isNull() && portrait.size() == blank.size());
        // Cut short after its header: its kind and size read, its pixels do not.
        QString damaged = out.filePath(QStringLiteral("damaged.chr"));
        // Only the sheet in memory is cut and then saved under a new name, so the sample file
        // itself can still serve as the undamaged case.
        field->picture.raw.resize(field->picture.raw.size() / 3);
        QVERIFY(saveSheet(*osric, damaged.toStdString()));

        // The points where the two pictures differ plainly.
        auto distance = [](QRgb a, QRgb b) {
            // Sum of the differences in red, green and blue, from 0 to 765. For (255, 0, 0) and
            // (200, 40, 10) it is 55 + 40 + 10 = 105, just past the threshold of 100 used below.
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        };
        QList<QPoint> telling;
        // One pixel in every 4 by 4 block is sampled, starting two pixels in from the edge: 2, 6,
        // 10 and so on.
        for (int y = 2; y < blank.height(); y += 4)
            for (int x = 2; x < blank.width(); x += 4)
                if (distance(portrait.pixel(x, y), blank.pixel(x, y)) > 100)
                    telling << QPoint(x, y);
        // Without telling points the comparison loop further down would run zero times and pass
        // whatever was printed.
        QVERIFY(telling.size() >= 4);
        struct Case {
            QString sheet;
            const QImage* shown;
            const QImage* other;
        } cases[] = {{sampleFile("Examples/Dravik/osric_fenmoor.chr"), &portrait, &blank}, {damaged, &blank, &portrait}};
        // The two cases mirror each other: the whole sheet must show the portrait and not the
        // default picture, the damaged one the reverse. A tool that printed the same picture for
        // both would fail one of them.
        for (const Case& c : cases) {
            QString pdf = out.filePath(QStringLiteral("printed.pdf"));
            QProcess tool;
            tool.start(QStringLiteral(SCRIVAN_TOOL_PROGRAM),
                       {QStringLiteral("print"), QStringLiteral("--source"), QStringLiteral(SCRIVAN_SAMPLE_DIR),
                        QStringLiteral("--pdf"), pdf, c.sheet});
            // Waits up to two minutes in place of QProcess's default of 30 seconds. The tool is a
            // separate process, so nothing can be read from the PDF until it has ended.
            QVERIFY(tool.waitForFinished(120000));
            QCOMPARE(tool.exitCode(), 0);
            QDir images(out.filePath(QStringLiteral("images")));
            // Emptied for each case, so that a picture extracted for the first sheet cannot be
            // taken for one of the second. The removal has to come before mkdir, which fails on a
            // folder that exists.
            images.removeRecursively();
            QVERIFY(QDir(out.path()).mkdir(QStringLiteral("images")));
            // The equal -f and -l limit the extraction to page 1. pdfimages uses the last argument
            // as a name stem and adds a number and the extension, which is why the folder is
            // listed by *.png afterwards.
            poppler("pdfimages", {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                  QStringLiteral("1"), pdf, images.filePath(QStringLiteral("page"))});
            QImage printed;
            // pdfimages writes pictures at their stored pixel size, not at the size they take on
            // the page, so the portrait is found by its dimensions. Pictures of other sizes are
            // passed over, and of several that fit the last one is kept.
            for (const QString& name : images.entryList({QStringLiteral("*.png")}))
                if (QImage image(images.filePath(name)); image.size() == blank.size())
                    printed = image;
            QVERIFY2(!printed.isNull(), qPrintable(c.sheet + QStringLiteral(": no picture of the portrait's size")));
            // Each telling point is nearer the picture meant than the other one.
            for (const QPoint& at : telling)
                QVERIFY2(distance(printed.pixel(at), c.shown->pixel(at)) < distance(printed.pixel(at), c.other->pixel(at)),
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(c.sheet).arg(at.x()).arg(at.y())));
        }
    }

    // A filter's output prints in points on every device: the same text height and face at a low
    // and a high resolution, for a filter with no text size and one with its own face and size.
    void filterOutputPrintsInPointsAtEveryResolution() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdftotext, pdffonts) are not installed");
        ShellFixture shell;
        QTemporaryDir out;
        QFile sized(out.filePath(QStringLiteral("sized.flt")));
        QVERIFY(sized.open(QIODevice::WriteOnly));
        sized.write("@gamesystem Dravik\r\n@face Courier New\r\n@fontinfo 480 0 0 0\r\n"
                    "Large %@Lantern Sheet.CharName%\r\n");
        // Closing writes out QFile's buffer. The print reads the filter by its name, so the bytes
        // must be on disk by then.
        sized.close();
        auto osric = loadSheetFile(sampleFile("Examples/Dravik/osric_fenmoor.chr").toStdString());
        QVERIFY(osric);
        // One row per filter. The second asks for 480 in @fontinfo and expects 24 points, twenty
        // units to the point. The word is given as it stands between spaces, with markup and
        // comma, and the face is the one expected inside the PDF, LiberationMono where the filter
        // says Courier New.
        struct Case {
            QString filter;
            QString word;
            double points;  // the size asked for
            const char* face;
        } cases[] = {
            {QStringLiteral("dravik_forum.flt"), QStringLiteral("Fenmoor[/b],"), 12, "LiberationSans"},
            {sized.fileName(), QStringLiteral("Large"), 24, "LiberationMono"},
        };
        for (const Case& c : cases) {
            QList<PdfWord> seen;
            // At 72 dots per inch one device pixel is one point; at 1200 a point is 1200 / 72,
            // about 16.7 pixels. A size taken in pixels instead of points would differ by that
            // factor between the two files.
            for (int resolution : {72, 1200}) {
                PdfPrintRequest request;
                request.output = out.filePath(QStringLiteral("at%1.pdf").arg(resolution)).toStdString();
                request.resolution = resolution;
                request.filterName = c.filter.toStdString();
                QCOMPARE(printSheetToPdf(osric.get(), request), std::optional<int>(1));
                QString pdf = QString::fromStdString(request.output);
                seen.append(pdfWord(pdf, 1, c.word));
                // The list must hold exactly this one name, so a second font slipping into the
                // output fails as well.
                QCOMPARE(pdfFontNames(pdf), QStringList{QLatin1String(c.face)});
            }
            // A word's box is about the font's line height, a little more than its size.
            for (const PdfWord& word : seen)
                QVERIFY2(word.height() > c.points && word.height() < c.points * 1.5,
                         qPrintable(c.word + QStringLiteral(": %1 pt").arg(word.height())));
            // The height may differ by 5 percent of the text size and the width by four times
            // that: 0.6 and 2.4 points for the 12 point filter, 1.2 and 4.8 for the 24 point one.
            // This leaves room for rounding to whole pixels at 72 dots per inch.
            QVERIFY(std::abs(seen[0].height() - seen[1].height()) < 0.05 * c.points);
            QVERIFY(std::abs(seen[0].right - seen[0].left - (seen[1].right - seen[1].left)) < 0.05 * c.points * 4);
        }
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
    }

    void aPrintRangeTakesTemplateAndDetailsPagesAndCancelStopsAfterAPage() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        QTemporaryDir out;
        SheetWindow* window = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(window);
        QString ranged = out.filePath(QStringLiteral("ranged.pdf"));
        // The progress names the printer the print goes to, not the one remembered from before.
        rememberedPrinter() = {"PDF", "Last used printer", "lpt9"};
        QStringList progressTexts;
        QTimer reader;
        // An interval of zero fires whenever the event loop is otherwise idle. printSheet blocks
        // this function, so the progress window can be looked at only from events handled while
        // the print runs.
        reader.setInterval(0);
        connect(&reader, &QTimer::timeout, [&] {
            // Collects each distinct "... on ..." text once. The list compared later therefore has
            // a single entry only if the text never changed during the print, for example from one
            // printer's name to another's.
            if (auto* progress = shell.frame->findChild<PrintProgressDialog*>(QStringLiteral("PrintDlg")))
                for (QLabel* label : progress->findChildren<QLabel*>())
                    if (label->text().contains(QLatin1String(" on ")) && !progressTexts.contains(label->text()))
                        progressTexts.append(label->text());
        });
        reader.start();
        {
            // Answers the print dialog with the range from page 2 to page 3. The answer and its
            // queued file name are in place before printSheet, which asks for both during the
            // call. The block ends this answer before the next print sets up its own.
            DialogAnswer answer({true, 2, 3, 1});
            shell.host.queueFileChoice({{ranged.toStdString()}, 0, 0});
            QVERIFY(printSheet(window, window->sheet(), PrintThroughTemplate, nullptr, nullptr, nullptr, true,
                               nullptr, nullptr));
            QCOMPARE(answer.offered, 3);  // two template pages and one details page
        }
        reader.stop();
        QCOMPARE(progressTexts, QStringList{QStringLiteral("'tamsin_reedwater.chr' on PDF on file")});
        // Printing also replaces the remembered printer: the device set above was "Last used
        // printer", and afterwards it is the one the print went to.
        QCOMPARE(rememberedPrinter().device, std::string("PDF"));
        // The program's PDF printer takes the paper the command line's printing takes.
        QVERIFY(pdfInfo(ranged, "Page size").startsWith(paperSizeText(defaultPaper())));
        QCOMPARE(pdfInfo(ranged, "Pages"), QStringLiteral("2"));
        // Pages keep the numbers they have in the full print. The first page of this PDF is headed
        // "Page 2", so a range must not restart the numbering.
        QVERIFY(inOrder(pdfPage(ranged, 1), {"Continued", "Page 2"}));
        QVERIFY(inOrder(pdfPage(ranged, 2), {"Lamplighter of the Narrows", "Page 3"}));

        // Cancel while page 1 is printed: nothing after it, no failure message, the frame usable.
        QString cancelled = out.filePath(QStringLiteral("cancelled.pdf"));
        QTimer watcher;
        watcher.setInterval(0);
        // Watches the label with id 102, which shows the page being printed, and presses the
        // window's button as soon as it reads "1". While no progress window exists the conditional
        // gives an empty list, so the loop does nothing.
        connect(&watcher, &QTimer::timeout, [&] {
            auto* progress = shell.frame->findChild<PrintProgressDialog*>(QStringLiteral("PrintDlg"));
            for (QLabel* label : progress ? progress->findChildren<QLabel*>() : QList<QLabel*>())
                if (label->property("ctlId").toInt() == 102 && label->text() == QLatin1String("1"))
                    progress->findChild<QPushButton*>()->click();
        });
        watcher.start();
        {
            DialogAnswer answer({false, 1, NoPageLimit, 1});
            shell.host.queueFileChoice({{cancelled.toStdString()}, 0, 0});
            // A cancelled print still returns true, since it is no failure. printCancelled is what
            // tells it from a finished one.
            QVERIFY(printSheet(window, window->sheet(), PrintThroughTemplate, nullptr, nullptr, nullptr, true,
                               nullptr, nullptr));
        }
        watcher.stop();
        QVERIFY(printCancelled());
        QVERIFY(shell.frame->isEnabled());
        // The page being printed at the time of the cancel is completed, so the PDF is readable
        // and has one page rather than the whole character.
        QCOMPARE(pdfInfo(cancelled, "Pages"), QStringLiteral("1"));
        QVERIFY(shell.host.messages.empty());
    }

    void associatedFilesPrintOnceEach() {
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        QTemporaryDir folder;
        QString main = copySample("Examples/Dravik/tamsin_reedwater.chr", folder);
        // Copied beside the main sheet, because the first association below is a bare file name
        // without a folder.
        copySample("Examples/Dravik/wenna_ash.chr", folder);
        SheetWindow* window = openPath(main);
        QVERIFY(window);
        // Wenna twice (by two spellings of her name) and Tamsin herself: Wenna prints once after Tamsin.
        window->sheet()->associatedFiles.add("wenna_ash.chr");
        // This spelling differs in two ways from the bare name: a full path and capital letters.
        // Both have to be recognised as the same character.
        window->sheet()->associatedFiles.add(folder.filePath(QStringLiteral("WENNA_ASH.chr")).toStdString());
        window->sheet()->associatedFiles.add(main.toStdString());
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        // One more name is queued than prints are expected. Should a duplicate be printed, it
        // would take the third name, and both the dialog count and the check for extra.pdf would
        // show it.
        for (const char* name : {"tamsin.pdf", "wenna.pdf", "extra.pdf"})
            shell.host.queueFileChoice({{folder.filePath(QString::fromLatin1(name)).toStdString()}, 0, 0});
        QVERIFY(printWithAssociatedFiles(window, window->sheet(), PrintThroughTemplate, nullptr));
        QCOMPARE(shell.host.fileDialogs.size(), size_t(2));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("wenna.pdf"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("extra.pdf"))));
        QVERIFY(shell.host.messages.empty());
    }

    void thePreviewShowsTheFirstAndTheContinuationPage() {
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        SheetWindow* window = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(window);
        QStringList seen;
        // The handler is registered first, because previewSheet returns only after the dialog has
        // ended. It runs inside the dialog's own event loop and hands its findings back through
        // the captured list.
        whenModalShows([&](QDialog* dialog) {
            auto* preview = qobject_cast<PrintPreviewDialog*>(dialog);
            QVERIFY(preview);
            // Resized and laid out before anything is captured, so that the screenshots show a
            // whole page at a fixed size.
            preview->resize(900, 1100);
            QCoreApplication::processEvents();
            auto label = [&] {
                for (QLabel* l : preview->findChildren<QLabel*>())
                    if (l->property("ctlId").toInt() == 104)
                        return l->text();
                return QString();
            };
            // Matches the full text including the ampersand that marks the shortcut key, and gives
            // null when there is no such button. The cast on the last return gives both returns
            // the same type, which the deduced return type needs.
            auto button = [&](const char* text) {
                for (QPushButton* b : preview->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String(text))
                        return b;
                return static_cast<QPushButton*>(nullptr);
            };
            seen << label();
            QVERIFY(!button("&Previous Page")->isEnabled());
            saveScreenshot(preview, QStringLiteral("print_preview_first_page"));
            button("&Next Page")->click();
            seen << label();
            saveScreenshot(preview, QStringLiteral("print_preview_continuation_page"));
            button("&Next Page")->click();
            seen << label();
            QVERIFY(!button("&Next Page")->isEnabled());
            button("Close")->click();
        });
        // 2 is the result of closing the preview. The sheet has two template pages and one details
        // page, hence the three labels expected next.
        QCOMPARE(previewSheet(window, window->sheet(), PreviewThroughTemplate), 2);
        // A failed check inside the handler leaves only the handler, so what it saw is compared
        // again out here.
        QCOMPARE(seen, (QStringList{"1 of 3", "2 of 3", "3 of 3"}));
        QVERIFY(shell.host.messages.empty());
    }

    // A preview that goes while maximised leaves the frame maximised; one that goes in its normal
    // state leaves the frame as it was. Closed by its button or by the window's close alike.
    void aPreviewClosedMaximisedMaximisesTheFrame() {
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        SheetWindow* window = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(window);
        QWidget* frame = shell.frame.get();
        struct Case {
            bool maximise;
            bool byButton;
        };
        // Three runs: maximised and closed by the button, maximised and closed by the window,
        // normal and closed by the button.
        for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
            // The run before may have left the frame maximised. Each run needs a normal frame to
            // start from, otherwise the last check would pass without the preview having done
            // anything.
            frame->showNormal();
            QCoreApplication::processEvents();
            QVERIFY(!frame->isMaximized());
            // The result alone does not prove that a dialog appeared: a preview refused for its
            // margins gives 2 as well, as a later test shows. This flag does.
            bool shown = false;
            whenModalShows([&](QDialog* dialog) {
                shown = true;
                if (c.maximise) {
                    dialog->showMaximized();
                    // Lets the window take on its maximised state before it is closed, since that
                    // state at closing is what decides about the frame.
                    QCoreApplication::processEvents();
                }
                if (c.byButton) {
                    for (QPushButton* b : dialog->findChildren<QPushButton*>())
                        if (b->text() == QLatin1String("Close"))
                            b->click();
                } else {
                    dialog->close();
                }
            });
            QCOMPARE(previewSheet(window, window->sheet(), PreviewThroughTemplate), 2);
            QVERIFY(shown);
            // The frame's change of state may need a turn of the event loop before isMaximized
            // reports it.
            QCoreApplication::processEvents();
            QCOMPARE(frame->isMaximized(), c.maximise);
        }
        frame->showNormal();
        QVERIFY(shell.host.messages.empty());
    }

    // The keys scroll the preview to every part of the page while the focus stays on the buttons:
    // the arrows by a line, Page Up and Page Down by a page, Home and End to the top and the bottom.
    void thePreviewScrollsByKeys() {
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        SheetWindow* window = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(window);
        bool checked = false;
        whenModalShows([&](QDialog* dialog) {
            // Closed whatever happens here, so a failed check ends the preview too.
            std::unique_ptr<QDialog, void (*)(QDialog*)> closer(dialog, [](QDialog* d) {
                // This deleter ends the dialog instead of freeing it. After the Escape at the end
                // the dialog is already hidden, and then nothing is done a second time.
                if (d->isVisible())
                    d->done(2);
            });
            auto* preview = qobject_cast<PrintPreviewDialog*>(dialog);
            QVERIFY(preview);
            preview->showNormal();
            // A small window, so that the page is larger than the view and both scroll bars have a
            // range to move through.
            preview->resize(500, 400);
            QCoreApplication::processEvents();
            // The key presses below go to the focus widget, which may be null until the window has
            // been activated, so this waits for it.
            QTRY_VERIFY_WITH_TIMEOUT(preview->focusWidget(), test::HangGuardMs);
            QScrollBar* v = preview->display()->verticalScrollBar();
            QScrollBar* h = preview->display()->horizontalScrollBar();
            // Precondition for the exact positions below. With less than a page of vertical
            // travel, or 8 or less sideways, the steps would be cut off at the ends of the range.
            QVERIFY(v->maximum() > v->pageStep() && h->maximum() > 8);
            // Sends the key to whatever widget has the focus, not to the scroll area, so the test
            // covers the way from a focused button to the scroll bars.
            auto press = [&](Qt::Key key) { QTest::keyClick(preview->focusWidget(), key); };
            press(Qt::Key_End);
            QCOMPARE(v->value(), v->maximum());
            press(Qt::Key_Home);
            QCOMPARE(v->value(), 0);
            press(Qt::Key_PageDown);
            QCOMPARE(v->value(), v->pageStep());
            press(Qt::Key_Down);
            QCOMPARE(v->value(), v->pageStep() + 8);
            press(Qt::Key_Up);
            // Undoes the two moves before: Up takes off the 8 added by Down, Page Up the page
            // step, and the bar is back at 0.
            press(Qt::Key_PageUp);
            QCOMPARE(v->value(), 0);
            // The limit of 1000 presses ends the loop when the key does not scroll. The comparison
            // after it then fails, instead of the test hanging.
            for (int i = 0; i < 1000 && h->value() < h->maximum(); ++i)
                press(Qt::Key_Right);
            QCOMPARE(h->value(), h->maximum());
            press(Qt::Key_Left);
            QCOMPARE(h->value(), h->maximum() - 8);
            QVERIFY(qobject_cast<QPushButton*>(preview->focusWidget()));
            // Set after the last check, so the test outside can tell a handler that ran to its end
            // from one that a failed check left early.
            checked = true;
            press(Qt::Key_Escape);
        });
        QCOMPARE(previewSheet(window, window->sheet(), PreviewThroughTemplate), 2);
        QVERIFY(checked);
    }

    // Printing through a filter whose output goes to another program says what was done: the file
    // written and the program it went to, or that no program prints such files.
    void printingThroughAnotherProgramSaysWhatItDid() {
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        SheetWindow* window = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(window);
        QString handed;
        // Stands in for starting a program: it records the path and returns 0 as success.
        // setShellRunner returns the runner in place before, which is put back at the end because
        // this one refers to a local variable.
        ShellRunner runner = setShellRunner([&](const QString&, const QString&, const QString& path, const QString&) {
            handed = path;
            return 0;
        });
        for (bool installed : {true, false}) {
            shell.host.messages.clear();
            // Cleared for each round, so that an empty path in the second round means nothing was
            // handed over and not that the first round's path is still there.
            handed.clear();
            // Knows a program for the verb "print" only, and in the second round for none at all.
            // The two rounds thus lead to the two different messages.
            ProgramFinder finder = setProgramFinder([installed](const QString&, const QString& verb) {
                return installed && verb == QLatin1String("print") ? std::optional<QString>(QStringLiteral("lp"))
                                                                   : std::optional<QString>();
            });
            std::string name = "dravik_summary.flt";
            printSheet(window, window->sheet(), PrintThroughFilter, nullptr, nullptr, nullptr, false, &name, nullptr);
            // Put back before the checks, because a failing check returns from the function at
            // once.
            setProgramFinder(std::move(finder));
            QCOMPARE(shell.host.messages.size(), size_t(1));
            QString said = QString::fromStdString(shell.host.messages[0].text);
            if (installed)
                QCOMPARE(said, QStringLiteral("The filter's output was written to %1 and handed to lp to print.").arg(handed));
            else
                QCOMPARE(said, QStringLiteral("No program prints .txt files here, so the filter's output was not printed."));
            QCOMPARE(handed.isEmpty(), !installed);
        }
        setShellRunner(std::move(runner));
    }

    void pageSetupKeepsTheFilterOnCancelAndRewritesItOnOk() {
        ShellFixture shell;
        QTemporaryDir source;
        // An OK in this dialog rewrites the filter file. The test works on a copy in a folder of
        // its own and makes that folder the source directory, so the sample stays as it is.
        QFile::copy(sampleFile("dravik_summary.flt"), source.filePath(QStringLiteral("dravik_summary.flt")));
        // QFile::copy takes the permissions along. If the sample is read-only its copy is too, and
        // the rewrite on OK needs write access.
        QFile::setPermissions(source.filePath(QStringLiteral("dravik_summary.flt")), QFile::ReadOwner | QFile::WriteOwner);
        std::string previousSource = sourceDirectory();
        setSourceDirectory(source.path().toStdString());
        setMeasureUnit(1);
        SheetWindow* window = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(window);
        window->sheet()->filter = "dravik_summary.flt";
        QString path = source.filePath(QStringLiteral("dravik_summary.flt"));
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QByteArray before = original.readAll();
        // Closed so that the same object can be opened again after the cancel, which starts
        // reading from the beginning.
        original.close();

        QString shownInCm;
        whenModalShows([&](QDialog* dialog) {
            saveScreenshot(dialog, QStringLiteral("page_setup_of_filter"));
            // The first line edit is the left margin, as the value read back from marginLeft
            // further down confirms.
            auto* edit = dialog->findChildren<QLineEdit*>().value(0);
            // A typed length may carry its own unit. Switching to centimetres rewrites the field,
            // 1 x 2.54 = 2.54cm, and rejecting the dialog must then leave the file byte for byte
            // as it was.
            edit->setText(QStringLiteral("1in"));
            for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
                if (radio->text() == QLatin1String("&Centimeters"))
                    radio->click();
            shownInCm = edit->text();
            dialog->reject();
        });
        filterPageSetup(window, window->sheet());
        QCOMPARE(shownInCm, QStringLiteral("2.54cm"));
        QCOMPARE(measureUnit(), 0);  // the unit chosen stays the program's
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        original.close();

        whenModalShows([&](QDialog* dialog) {
            dialog->findChildren<QLineEdit*>().value(0)->setText(QStringLiteral("2cm"));
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("OK"))
                    b->click();
        });
        filterPageSetup(window, window->sheet());
        Filter reread;
        // Read again from disk rather than from the sheet, which shows that OK wrote the file.
        QVERIFY(loadFilter(window->sheet(), path.toStdString(), reread, false));
        // Margins are stored in 1440ths of an inch: 2 / 2.54 x 1440 = 1133.86, rounded to 1134.
        QCOMPARE(int(reread.pageSetup.marginLeft), 1134);

        PageSetup text;
        readTextFileFormat(text);
        whenModalShows([&](QDialog* dialog) {
            saveScreenshot(dialog, QStringLiteral("page_setup_of_text"));
            // Unticks the first check box found in the dialog. The OK that follows must store it
            // as showFooters 0.
            dialog->findChild<QCheckBox*>()->setChecked(false);
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("OK"))
                    b->click();
        });
        QVERIFY(textPageSetup(window, text));
        QCOMPARE(text.showFooters, 0);
        // The source directory has to be set back before the temporary folder is removed at the
        // end of the function.
        setSourceDirectory(previousSource);
        setMeasureUnit(-1);
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
    }

    // Margins that are no whole hundredth of the unit shown come back as they were after an OK
    // with nothing typed, and after the unit was switched; a field typed into is read.
    void pageSetupOkKeepsTheMarginsNotTypedInto() {
        ShellFixture shell;
        QTemporaryDir source;
        QString path = source.filePath(QStringLiteral("dravik_summary.flt"));
        QFile::copy(sampleFile("dravik_summary.flt"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        std::string previousSource = sourceDirectory();
        setSourceDirectory(source.path().toStdString());
        SheetWindow* window = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(window);
        window->sheet()->filter = "dravik_summary.flt";
        // Loads the file anew on each call, so it reports what an OK wrote. The four numbers are
        // copied out before freeFilter, because p refers into the filter being freed.
        auto margins = [&] {
            Filter filter;
            loadFilter(window->sheet(), path.toStdString(), filter, false);
            const PageSetup& p = filter.pageSetup;
            QList<int> read{p.marginLeft, p.marginRight, p.marginTop, p.marginBottom};
            freeFilter(filter);
            return read;
        };
        {
            Filter filter;
            QVERIFY(loadFilter(window->sheet(), path.toStdString(), filter, false));
            // 2160 and 1440 are whole in both units, 1.5 and 1 inch or 3.81 and 2.54 cm. 240 is
            // not: it is 0.1667 inch or 0.4233 cm, and read back from a field showing 0.17in or
            // 0.42cm it would become 245 or 238.
            filter.pageSetup.marginLeft = 2160;
            filter.pageSetup.marginRight = 1440;
            filter.pageSetup.marginTop = 240;
            filter.pageSetup.marginBottom = 300;
            QVERIFY(writeFilter(path.toStdString(), filter));
            freeFilter(filter);
        }
        // Finds any kind of button, push or radio, by its exact text and clicks the first match. A
        // text that matches none fails the test under that name.
        auto click = [](QDialog* dialog, const char* text) {
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                if (b->text() == QLatin1String(text)) {
                    b->click();
                    return;
                }
            QFAIL(text);
        };
        struct Case {
            int unit;                    // 1 inches, 0 centimetres
            std::vector<const char*> clicks;  // before OK
            const char* top;             // typed into Top, or null
            QList<int> after;
        } cases[] = {
            {0, {}, nullptr, {2160, 1440, 240, 300}},
            {1, {}, nullptr, {2160, 1440, 240, 300}},
            {0, {"&Inches"}, nullptr, {2160, 1440, 240, 300}},
            {1, {"&Centimeters", "&Inches"}, nullptr, {2160, 1440, 240, 300}},
            {0, {}, "0.5cm", {2160, 1440, 283, 300}},
            {1, {}, "0.2", {2160, 1440, 288, 300}},
        };
        // The cases share one file that is not reset in between, so their order matters. The first
        // four expect the top margin to be still 240; the fifth writes 0.5 / 2.54 x 1440 = 283,
        // and the sixth replaces that with 0.2 x 1440 = 288, its plain number being read in the
        // unit shown.
        for (const Case& c : cases) {
            setMeasureUnit(c.unit);
            whenModalShows([&](QDialog* dialog) {
                for (const char* button : c.clicks)
                    click(dialog, button);
                if (c.top)
                    dialog->findChildren<QLineEdit*>().value(2)->setText(QString::fromLatin1(c.top));
                click(dialog, "OK");
            });
            filterPageSetup(window, window->sheet());
            QCOMPARE(margins(), c.after);
        }

        // The text page setup the same: OK untouched and a unit switch keep each margin.
        PageSetup text;
        // Each of these would change in at least one unit if it were read back from two decimals:
        // 240 as 0.17in gives 245, 300 as 0.21in gives 302, 245 as 0.43cm gives 244, and 1441 as
        // 1in gives 1440.
        text.marginLeft = 240;
        text.marginRight = 300;
        text.marginTop = 245;
        text.marginBottom = 1441;
        // The second round starts from the structure the first one left, so a drift in either unit
        // would still be there at the end.
        for (int unit : {0, 1}) {
            setMeasureUnit(unit);
            whenModalShows([&](QDialog* dialog) {
                // Chooses the unit that is not the current one, so in both rounds the fields are
                // rewritten before OK.
                click(dialog, unit == 0 ? "&Inches" : "&Centimeters");
                click(dialog, "OK");
            });
            QVERIFY(textPageSetup(window, text));
            QCOMPARE((QList<int>{text.marginLeft, text.marginRight, text.marginTop, text.marginBottom}),
                     (QList<int>{240, 300, 245, 1441}));
        }
        setSourceDirectory(previousSource);
        setMeasureUnit(-1);
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
    }

    // The lengths of the text properties come back as they were after an OK with nothing typed,
    // and a listed tab stop chosen and set again only changes its kind.
    void textPropertiesOkKeepsTheLengthsNotTypedInto() {
        ShellFixture shell;
        for (int unit : {0, 1}) {
            setMeasureUnit(unit);
            TextProperties format;
            // Lengths that two decimals cannot hold in both units. For example, 302 shows as
            // 0.53cm, which reads back as 300, and 238 shows as 0.17in, which reads back as 245.
            format.defTab = 245;
            format.firstIndent = 240;
            format.leftIndent = 300;
            format.columns = 2;
            format.columnSpacing = 302;
            format.lineSpacing = 238;
            format.tabs = {{240, 0}};
            whenModalShows([&](QDialog* dialog) {
                // Looks a button up by the id kept in its "ctlId" property, and gives null if
                // there is none. Id 1 is the OK button.
                auto control = [&](int id) {
                    for (QAbstractButton* w : dialog->findChildren<QAbstractButton*>())
                        if (w->property("ctlId").toInt() == id)
                            return w;
                    return static_cast<QAbstractButton*>(nullptr);
                };
                control(106)->click();  // another kind for the stop shown
                control(110)->click();  // Set
                control(1)->click();
            });
            QVERIFY(editTextProperties(shell.frame.get(), format));
            QCOMPARE((QList<int>{format.defTab, format.firstIndent, format.leftIndent, format.columnSpacing,
                                 format.lineSpacing}),
                     (QList<int>{245, 240, 300, 302, 238}));
            // Setting a stop that is already listed must replace it. If the position were taken
            // from the rounded text, 240 would become another number and a second stop would
            // appear.
            QCOMPARE(format.tabs.size(), size_t(1));
            QCOMPARE(int(format.tabs[0].position), 240);
        }
        setMeasureUnit(-1);
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
    }

    // The template's font choice keeps a face this machine lacks, the size and the styles unless
    // they are changed there.
    void textFontKeepsWhatWasNotChanged() {
        ShellFixture shell;
        TextProperties format;
        format.face = "Times New Roman";
        format.size = 210;
        // The two style bits together are the 9 seen in the expected text below. There the pitch
        // 0x12 appears as 18 and the colour 0x102030 as 1056816.
        format.style = TextBold | TextStrikeout;
        format.pitchAndFamily = 0x12;
        format.charset = 0;
        format.textColor = 0x102030;
        // Joins the properties to be kept into one text, so a single comparison covers them all
        // and a failure shows which one changed. The first round expects "Times New Roman 210 9 18
        // 1056816".
        auto described = [](const TextProperties& f) {
            return QStringLiteral("%1 %2 %3 %4 %5").arg(QString::fromStdString(f.face.str())).arg(f.size).arg(f.style)
                .arg(int(f.pitchAndFamily)).arg(f.textColor);
        };
        const QString before = described(format);
        // A size of 0 means that nothing is typed. The second round goes on with the same format
        // and types 14 points, stored as 14 x 20 = 280, while face, styles, pitch and colour must
        // stay.
        for (auto [size, after] : {std::pair{0, before}, {14, QStringLiteral("Times New Roman 280 9 18 1056816")}}) {
            whenModalShows([size = size](QDialog* dialog) {
                if (size) {
                    // The font dialog is a child of the dialog shown, so the size is typed into
                    // the inner one while the outer one is accepted.
                    typeFontSize(dialog->findChild<QFontDialog*>(), size);
                }
                dialog->accept();
            });
            QVERIFY(chooseTextFont(shell.frame.get(), format));
            QCOMPARE(described(format), after);
        }
    }

    void textPropertiesValidateAndKeepTabStopsInOrder() {
        ShellFixture shell;
        setMeasureUnit(1);
        TextProperties format;
        format.rotation = 900;
        format.tabs = {{1440, 0}};
        whenModalShows([&](QDialog* dialog) {
            // Searches all widgets and not just buttons, because combo boxes and line edits are
            // reached by id here too. The callers cast the result without a check, so an id must
            // belong to the kind of control named in the cast.
            auto control = [&](int id) {
                for (QWidget* w : dialog->findChildren<QWidget*>())
                    if (w->property("ctlId").toInt() == id)
                        return w;
                return static_cast<QWidget*>(nullptr);
            };
            // The list of orientations goes in steps of 900: entry 1 stands for 900, and entry 3,
            // chosen below, is stored as 2700.
            auto* orientation = static_cast<QComboBox*>(control(119));
            QCOMPARE(orientation->currentIndex(), 1);  // 900: the second entry
            auto* tabs = static_cast<QComboBox*>(control(103));
            QCOMPARE(tabs->currentText(), QStringLiteral("1in"));
            // A stop at a position already listed changes its kind only; a new one goes in order.
            static_cast<QRadioButton*>(control(106))->click();
            static_cast<QPushButton*>(control(110))->click();
            // The other kind was chosen for the 1in stop just before and is still selected. Typing
            // 0.5in and pressing Set then adds a second stop, which has to be listed ahead of the
            // first.
            tabs->setEditText(QStringLiteral("0.5in"));
            static_cast<QPushButton*>(control(110))->click();
            QCOMPARE(tabs->count(), 2);
            QCOMPARE(tabs->itemText(0), QStringLiteral("0.5in"));
            // Zero columns are refused with a message and the dialog stays open, so the same
            // dialog can be corrected to 2. A column spacing of 0, on the other hand, is accepted.
            static_cast<QLineEdit*>(control(115))->setText(QStringLiteral("0"));
            static_cast<QPushButton*>(control(1))->click();
            QVERIFY(dialog->isVisible());  // refused: the dialog stays open
            static_cast<QLineEdit*>(control(115))->setText(QStringLiteral("2"));
            static_cast<QLineEdit*>(control(116))->setText(QStringLiteral("0"));
            orientation->setCurrentIndex(3);
            static_cast<QPushButton*>(control(1))->click();
        });
        QVERIFY(editTextProperties(shell.frame.get(), format));
        // One message in all: the first OK was refused, the second went through without complaint.
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QCOMPARE(shell.host.messages[0].text, std::string("Number of columns must be non-negative integer value"));
        QCOMPARE(int(format.columns), 2);
        QCOMPARE(int(format.columnSpacing), 0);
        QCOMPARE(int(format.rotation), 2700);
        QCOMPARE(format.tabs.size(), size_t(2));
        // 0.5 x 1440 = 720, placed before the stop at 1440, which was listed first. That one kept
        // its position and changed only its kind, from 0 to 1.
        QCOMPARE(int(format.tabs[0].position), 720);
        QCOMPARE(int(format.tabs[1].position), 1440);
        QCOMPARE(int(format.tabs[1].kind), 1);
        setMeasureUnit(-1);
    }

    void auxiliaryFilesOpenAndPrintThroughTheirPrograms() {
        ShellFixture shell;
        QStringList started;
        // Answers with a different program for each verb, so the log below shows which verb the
        // dialog looked up as well as which one it ran.
        ProgramFinder finder = setProgramFinder([](const QString&, const QString& verb) {
            return std::optional<QString>(verb == QLatin1String("print") ? QStringLiteral("printer")
                                                                           : QStringLiteral("viewer"));
        });
        // Logs program, verb and bare file name, without the folder, which depends on where the
        // sample files lie.
        ShellRunner runner = setShellRunner([&](const QString& program, const QString& verb, const QString& path,
                                                const QString&) {
            started << program + QLatin1Char(' ') + verb + QLatin1Char(' ') + QFileInfo(path).fileName();
            return 0;
        });
        PrintAuxFilesDialog dialog(shell.frame.get());
        whenModalShows([&](QDialog* shown) {
            auto* aux = static_cast<PrintAuxFilesDialog*>(shown);
            QCOMPARE(aux->list()->count(), 2);
            QCOMPARE(aux->list()->currentRow(), 0);
            saveScreenshot(aux, QStringLiteral("print_auxiliary_files"));
            for (QPushButton* b : aux->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("&Open"))
                    b->click();
            // Moves on to the second file, so that the log also proves that the buttons act on the
            // selected row and not on a fixed one.
            aux->list()->setCurrentRow(1);
            for (QPushButton* b : aux->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("&Print"))
                    b->click();
            QVERIFY(aux->isVisible());  // the dialog stays open after opening or printing
            aux->endDialog(2);
        });
        dialog.doModal();
        // This runner refers to the local list of started programs, so it must be gone before the
        // function returns.
        setShellRunner(std::move(runner));
        setProgramFinder(std::move(finder));
        QCOMPARE(started, (QStringList{"viewer open dravik_manual.html", "printer print dravik_quick_reference.txt"}));
        QVERIFY(shell.host.messages.empty());
    }

    // A resizable dialog moves its controls once for each change of its size: grown by 40 and 30,
    // the growing controls take exactly that and the others keep their distance to the frame; back
    // at the first size everything is where it was; and it does not get smaller than that.
    void resizableDialogsMoveTheirControlsOnceForEachChange() {
        ShellFixture shell;
        // The change expected of one control for one step of growth: how far it moves, dx and dy,
        // and how much it grows, dw and dh.
        struct Moved {
            int id, dx, dy, dw, dh;
        };
        struct Case {
            // A function rather than a finished dialog, so that each dialog is built inside the
            // loop and freed before the next one.
            std::function<DialogObject*()> make;
            QList<Moved> moved;  // every control of the dialog
        };
        // Controls that only move: down by the 30 the dialog grows in height, keeping their size
        // and their distance from the left.
        const QList<Moved> buttonsDown{{103, 0, 30, 0, 0}, {1, 0, 30, 0, 0}, {2, 0, 30, 0, 0}, {99, 0, 30, 0, 0}};
        QList<Case> cases{
            {[&] { return new PrintAuxFilesDialog(shell.frame.get()); },
             QList<Moved>{{100, 0, 0, 40, 0}, {101, 0, 0, 40, 30}} + buttonsDown},
        };
        for (const Case& c : cases) {
            // The dialog is created with the frame as its parent, but this pointer deletes it
            // first, at the end of the turn. Qt then takes it off the parent's list, so it is not
            // deleted twice.
            std::unique_ptr<DialogObject> dialog(c.make());
            QString name = dialog->objectName();
            whenModalShows([&](QDialog*) {
                // A failed check returns from the handler at once. The guard ends the dialog on
                // that way out too, otherwise doModal would not return.
                auto closer = qScopeGuard([&] { dialog->endDialog(2); });
                QCoreApplication::processEvents();
                QVERIFY2(dialog->resizer(), qPrintable(name));
                // Taken after pending events are handled, so the size and the positions read from
                // here on are those of the finished layout.
                const QSize start = dialog->size();
                auto geometries = [&] {
                    QMap<int, QRect> rects;
                    for (const Moved& m : c.moved)
                        rects[m.id] = dialog->getItem(m.id)->geometry();
                    return rects;
                };
                // The grip's distance from the lower right corner of the dialog. QRect's right and
                // bottom are the last pixels inside, so a grip that touches the corner gives 1 and
                // 1, not 0. Without a grip both readings are the same invalid size and compare
                // equal.
                auto sizeGrip = [&] {
                    QSizeGrip* grip = dialog->findChild<QSizeGrip*>();
                    return grip ? QSize(dialog->width() - grip->geometry().right(),
                                        dialog->height() - grip->geometry().bottom()) : QSize();
                };
                const QMap<int, QRect> first = geometries();
                const QSize gripGap = sizeGrip();
                // Sizes are computed from the start and not from the step before: in step 2 the
                // dialog is 80 wider and 60 higher, so control 101 must be exactly that much
                // larger and the buttons 60 lower. Controls moved twice for one change would
                // overshoot already in step 1.
                for (int step = 1; step <= 2; ++step) {
                    dialog->resize(start + QSize(40 * step, 30 * step));
                    QCoreApplication::processEvents();
                    const QMap<int, QRect> grown = geometries();
                    for (const Moved& m : c.moved) {
                        QRect expected = first[m.id].translated(m.dx * step, m.dy * step);
                        // Changing the size of the rectangle keeps its top left corner, so the
                        // growth is added after the move without disturbing it.
                        expected.setSize(expected.size() + QSize(m.dw * step, m.dh * step));
                        QVERIFY2(grown[m.id] == expected, qPrintable(QStringLiteral("%1 control %2 after step %3")
                                                                        .arg(name).arg(m.id).arg(step)));
                    }
                    QCOMPARE(sizeGrip(), gripGap);
                }
                dialog->resize(start);
                QCoreApplication::processEvents();
                QVERIFY2(geometries() == first, qPrintable(name));
                QCOMPARE(sizeGrip(), gripGap);
                dialog->resize(start - QSize(50, 50));
                QCoreApplication::processEvents();
                // The request for 50 less each way has no effect, because the starting size is
                // also the smallest one.
                QCOMPARE(dialog->size(), start);
            });
            dialog->doModal();
        }
    }

    // Filter output goes to another program only as a document: not by a kind that runs, and not
    // when its contents are a script or a launcher whatever its extension says.
    void filterOutputGoesToOtherProgramsOnlyAsADocument() {
        ShellFixture shell;
        QStringList started;
        // A program is found for every file and verb, so when nothing is started, the cause is the
        // output itself and not the want of a viewer.
        ProgramFinder finder = setProgramFinder([](const QString&, const QString&) {
            return std::optional<QString>(QStringLiteral("viewer"));
        });
        QByteArray handed;
        ShellRunner runner = setShellRunner([&](const QString&, const QString&, const QString& path, const QString&) {
            started << QFileInfo(path).suffix();
            // The contents are read at the moment of the handover. The variable keeps those of the
            // last file handed over, which after the loop is the RTF one, so that row has to stay
            // last.
            handed = readFile(path);
            return 0;
        });
        struct Case {
            const char* extension;
            const char* output;
            bool handed;
        } cases[] = {
            {".txt", "Osric Fenmoor\r\n", true},
            {".bat.", "echo hello\r\n", false},
            {".desktop", "[Desktop Entry]\nExec=true\n", false},
            {".txt", "#!/bin/sh\necho hello\n", false},
            {".html", "[Desktop Entry]\nType=Application\nExec=true\n", false},
            {".rtf", "{\\rtf1\\ansi Caf\xC3\xA9}", true},
        };
        for (const Case& c : cases) {
            shell.host.messages.clear();
            started.clear();
            Filter filter;
            filter.extension = c.extension;
            // Returns true for refused output as well. What tells the two apart is whether the
            // runner was called and whether a message was shown, exactly one of them in each case.
            QVERIFY(printThroughApplication(shell.frame.get(), "open", filter, c.output));
            QCOMPARE(started.size(), c.handed ? 1 : 0);
            QCOMPARE(shell.host.messages.size(), size_t(c.handed ? 0 : 1));
            if (!c.handed)
                QVERIFY2(shell.host.messages[0].text.find("is not handed to another program") != std::string::npos,
                         shell.host.messages[0].text.c_str());
        }
        // RTF goes 7-bit, as a word processor reads it.
        QCOMPARE(handed, QByteArray("{\\rtf1\\ansi Caf\\'E9}"));
        setShellRunner(std::move(runner));
        setProgramFinder(std::move(finder));
        // The file handed over is the user's alone, in a folder that is the user's alone.
        QFileInfo temp(QString::fromStdString(getTempFolder()));
        // Neither the group nor others may read the folder, and others may not enter it. The
        // masked permissions must therefore be empty.
        QCOMPARE(temp.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }

    // Print to File replaces a PDF only with the whole new one and never writes through a link (the
    // link is replaced, the file it named kept); a file that cannot be written says why before
    // anything prints.
    void printToFileReplacesThePdfWholeAndSaysWhyItCannot() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo) are not installed");
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        QTemporaryDir out;
        SheetWindow* window = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(window);
        QString precious = out.filePath(QStringLiteral("precious.txt"));
        writeFile(precious, "precious");
        QString linked = out.filePath(QStringLiteral("linked.pdf"));
        // The print goes to the link's name. Opening that name for writing would follow it and
        // overwrite the text file, so the checks below look at both ends.
        QVERIFY(QFile::link(precious, linked));
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        shell.host.queueFileChoice({{linked.toStdString()}, 0, 0});
        QVERIFY(printSheet(window, window->sheet(), PrintThroughTemplate, nullptr, nullptr, nullptr, true, nullptr,
                           nullptr));
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.messages[0].text.c_str());
        QVERIFY(!QFileInfo(linked).isSymLink());
        QVERIFY(!pdfInfo(linked, "Pages").isEmpty());
        QCOMPARE(readFile(precious), QByteArray("precious"));
        // The new PDF is not to leave a temporary file behind in the folder it was written to.
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());

        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("folder")));
        struct Case {
            QString path;
            QString reason;
        } cases[] = {
            {out.filePath(QStringLiteral("folder")), out.filePath(QStringLiteral("folder")) + QStringLiteral(" is a folder")},
            {out.filePath(QStringLiteral("missing/wenna.pdf")),
             QStringLiteral("the folder %1 does not exist").arg(out.filePath(QStringLiteral("missing")))},
        };
        // Both targets are refused after the name has been chosen, once for being a folder and
        // once because its folder does not exist.
        for (const Case& c : cases) {
            shell.host.messages.clear();
            shell.host.queueFileChoice({{c.path.toStdString()}, 0, 0});
            QVERIFY(!printSheet(window, window->sheet(), PrintThroughTemplate, nullptr, nullptr, nullptr, true,
                                nullptr, nullptr));
            QCOMPARE(shell.host.messages.size(), size_t(1));
            QCOMPARE(QString::fromStdString(shell.host.messages[0].text),
                     QStringLiteral("Could not print wenna_ash.chr: %1.").arg(c.reason));
        }
        // The refusal must not create the folder named in the path either.
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("missing"))));
    }

    // A filter without margins prints inside the page's printable border, a quarter inch on a PDF;
    // margins that leave no room are refused, naming them, before a file is asked for, and the
    // preview refuses them too.
    void filterMarginsKeepOffTheEdgeAndNoRoomIsRefused() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdftotext) are not installed");
        ShellFixture shell;
        QTemporaryDir out;
        SheetWindow* window = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(window);
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        QString pdf = out.filePath(QStringLiteral("forum.pdf"));
        std::string forum = "dravik_forum.flt";
        shell.host.queueFileChoice({{pdf.toStdString()}, 0, 0});
        QVERIFY(printSheet(window, window->sheet(), PrintThroughFilter, nullptr, nullptr, nullptr, true, &forum,
                           nullptr));
        PdfWord first = pdfWord(pdf, 1, QStringLiteral("[b]Wenna"));
        // A quarter inch is 18 points; 17.9 allows for rounding in the PDF. The upper bounds, 24
        // and 30, make sure the text starts at the border and not at some larger margin. The top
        // gets more room, as the word's box need not begin at the top of its line.
        QVERIFY2(first.left >= 17.9 && first.left < 24 && first.top >= 17.9 && first.top < 30,
                 qPrintable(QStringLiteral("%1, %2").arg(first.left).arg(first.top)));

        QString narrow = out.filePath(QStringLiteral("narrow.flt"));
        // Left and right take 8.4 inches together. Letter paper is 8.5 inches wide and leaves a
        // tenth of an inch, A4 at 8.27 leaves nothing.
        writeFile(narrow, "@gamesystem Dravik\r\n@margins 4.2in 4.2in 1in 1in\r\nName %@Lantern Sheet.CharName%\r\n");
        std::string name = narrow.toStdString();
        // Counted before the print, so that an unchanged count afterwards proves the refusal came
        // before any file name was asked for.
        size_t asked = shell.host.fileDialogs.size();
        QVERIFY(!printSheet(window, window->sheet(), PrintThroughFilter, nullptr, nullptr, nullptr, true, &name,
                            nullptr));
        QCOMPARE(shell.host.fileDialogs.size(), asked);
        QCOMPARE(shell.host.messages.size(), size_t(1));
        // Ends before the page's own size, so the comparison holds whatever the default paper is.
        const std::string refusal = "Could not print wenna_ash.chr: the filter's margins, left 4.20 in and right 4.20 "
                                    "in, leave no room on a page ";
        QVERIFY2(shell.host.messages[0].text.starts_with(refusal), shell.host.messages[0].text.c_str());

        shell.host.messages.clear();
        Filter filter;
        QVERIFY(loadFilter(window->sheet(), name, filter, true));
        std::string output = "Name Wenna Ash\r\n";
        bool previewed = false;
        // No dialog is expected here. The timer would fire in the event loop of one that opened
        // after all, note it and close it, so that the test fails instead of hanging.
        QTimer::singleShot(0, [&previewed] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                previewed = true;
                dialog->reject();
            }
        });
        QCOMPARE(printPreview(window, window->sheet(), PreviewThroughFilter, &filter, &output, nullptr), 2);
        // Without a dialog no event loop has run yet. This lets the timer fire now, while the flag
        // it refers to still exists.
        QCoreApplication::processEvents();
        QVERIFY(!previewed);
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QVERIFY2(shell.host.messages[0].text.starts_with(refusal), shell.host.messages[0].text.c_str());
        freeFilter(filter);
    }

    // A filter's long output previews on the pages that printing gives it: the same count and the
    // same last page, whatever the screen's resolution does to the height of its lines.
    void aLongFilterOutputPreviewsOnThePagesItPrints() {
        if (!popplerInstalled())
            QSKIP("poppler-utils (pdfinfo) are not installed");
        ShellFixture shell;
        QTemporaryDir out;
        SheetWindow* window = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(window);
        QByteArray text = "@gamesystem Dravik\r\n@dest\r\n";
        // 180 numbered lines, each padded to three digits so that they are of nearly equal length,
        // fill several pages.
        for (int i = 1; i <= 180; ++i)
            text += "Line " + QByteArray::number(i).rightJustified(3, '0') +
                    " of the long output for %@Lantern Sheet.CharName%, with words enough to be a line\r\n";
        QString path = out.filePath(QStringLiteral("long.flt"));
        writeFile(path, text);
        std::string name = path.toStdString();
        DialogAnswer answer({false, 1, NoPageLimit, 1});
        QString pdf = out.filePath(QStringLiteral("long.pdf"));
        shell.host.queueFileChoice({{pdf.toStdString()}, 0, 0});
        QVERIFY(printSheet(window, window->sheet(), PrintThroughFilter, nullptr, nullptr, nullptr, true, &name,
                           nullptr));
        int printed = pdfInfo(pdf, "Pages").toInt();
        // With at least three pages, a page break that drifts from one page to the next has room
        // to show.
        QVERIFY2(printed >= 3, qPrintable(QString::number(printed)));

        Filter filter;
        // The preview takes text that has already been filtered, so the filter is run here and
        // fills in the Filter as well. The print above did this step itself from the filter's
        // name.
        std::optional<std::string> output = filterSheet(window->sheet(), filter, false, &name);
        QVERIFY(output);
        QStringList seen;
        whenModalShows([&](QDialog* dialog) {
            auto* preview = qobject_cast<PrintPreviewDialog*>(dialog);
            QVERIFY(preview);
            auto next = preview->findChildren<QPushButton*>();
            QPushButton* nextPage = nullptr;
            for (QPushButton* b : next)
                if (b->text() == QLatin1String("&Next Page"))
                    nextPage = b;
            for (QLabel* l : preview->findChildren<QLabel*>())
                if (l->property("ctlId").toInt() == 104)
                    seen << l->text();
            // Goes on until the button is disabled on the last page. If no such button was found
            // the loop is skipped, and the label read again afterwards then fails the comparison.
            while (nextPage && nextPage->isEnabled())
                nextPage->click();
            for (QLabel* l : preview->findChildren<QLabel*>())
                if (l->property("ctlId").toInt() == 104)
                    seen << l->text();
            saveScreenshot(preview, QStringLiteral("print_preview_long_filter_last_page"));
            dialog->done(2);
        });
        QCOMPARE(printPreview(window, window->sheet(), PreviewThroughFilter, &filter, &*output, nullptr), 2);
        // Freed only after the preview has closed, because the preview is given a pointer to it.
        freeFilter(filter);
        // One arg call fills both places marked %1, so with 4 pages printed the texts are "1 of 4"
        // and "4 of 4".
        QCOMPARE(seen, (QStringList{QStringLiteral("1 of %1").arg(printed),
                                    QStringLiteral("%1 of %1").arg(printed)}));
        QVERIFY(shell.host.messages.empty());
    }

private:
    // The file is closed, and so written out, when the function returns. A QVERIFY that fails in
    // here marks the test as failed but returns only from this helper, not from the test that
    // called it.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, the same as an empty one. The callers compare
    // with contents that are not empty, so either case fails there.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The template is the sheet's own: no chooser.
    static void setSettingOff(const IntSetting& setting) {
        // The key is held just for this one write and released at the end of the function.
        std::unique_ptr<ProgramKey> key = openProgramKey();
        writeSetting(key.get(), setting, 0);
    }
};

}  // namespace
}  // namespace scrivan::test

// Supplies main with the application object and runs the slots of the class. As the class with
// Q_OBJECT is defined in a source file, its moc output has to be included below it.
QTEST_MAIN(scrivan::test::PrintWindowsTest)
#include "print_windows_test.moc"
