// The print driver.
#include "gui/print/print_driver.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextEdit>
#include <deque>
#include <memory>
#include <optional>

#include "base/host.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/random.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/delete_list.h"
#include "files/files.h"
#include "files/paths.h"
#include "filters/filter_record.h"
#include "filters/filter_run.h"
#include "filters/filter_sheet.h"
#include "filters/rtf_output.h"
#include "gui/platform/active_window_keeper.h"
#include "gui/platform/shell_execute.h"
#include "gui/platform/shell_state.h"
#include "gui/print/paint/page_printing.h"
#include "gui/print/paint/pdf_file.h"
#include "gui/print/printer_access.h"
#include "print/auxiliary_files.h"
#include "print/engine_template_filter.h"
#include "print/template_for_printing.h"
#include "print/text_file_format.h"
#include "sheet/sheet_file_list.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Carries one print from its command to the finished pages. printSheet gathers in a PrintJob what
// the command needs, and runPrint then opens the printer, asks the user when told to, lays the
// pages out for the printer's metrics and paints copy by copy through a PageSession. PrintScope
// and PrintProgress undo, when destroyed, what a print changes around it: blank-sheet mode, the
// current folder and the disabled frame. Output of a filter that names an extension leaves this
// path and goes to another program. Associated files are printed by calling printSheet again,
// without the dialog.
constexpr int MaxPrinterNameChars = 127;
// The limit also ends the search in a folder that can't be written, where every attempt fails just
// as it does for a name already taken.
constexpr int TempNameTries = 100;

// Ends the blank-sheet mode and goes back to the folder a filter run left, whatever the path out.
struct PrintScope {
    // Set only when printSheet runs a filter itself; a print of ready output leaves the current
    // folder alone.
    std::optional<std::string> previousFolder;
    ~PrintScope() {
        // Reached on every return from printSheet, refusals included, so a caller that wants a
        // second print in blank-sheet mode must set the mode again first.
        setBlankSheet(false);
        if (previousFolder && !previousFolder->empty())
            changeDirectory(*previousFolder);
    }
};

// The frame disabled and the progress dialog shown for the length of a print, a cancelled one too:
// the frame takes input again only once the print is over. After it the window that was in front
// is in front again.
class PrintProgress {
public:
    PrintProgress(QWidget* frame, const QString& text) : frame_(frame) {
        // runPrint's copy loop tests this flag, so one left over from an earlier cancelled print
        // would end this one before its first page.
        setPrintCancelled(false);
        if (frame_)
            frame_->setEnabled(false);
        dialog_ = new PrintProgressDialog(frame_, text);
        dialog_->show();
    }
    ~PrintProgress() {
        // Enabled before the dialog goes, so that the frame can take the activation when the
        // dialog closes.
        if (frame_)
            frame_->setEnabled(true);
        delete dialog_.data();
        inFront_.restore();
    }
    // Before each page: false once the user cancelled.
    bool page(int number) {
        // Asked before the dialog is updated, so a page that will not be printed is not announced.
        if (!abortProc())
            return false;
        if (dialog_)
            dialog_->showPage(number);
        return true;
    }

private:
    ActiveWindowKeeper inFront_;  // noted before the frame is disabled
    // Both pointers turn null if their widget is destroyed during the print; page() and the
    // destructor then pass over it.
    QPointer<QWidget> frame_;
    QPointer<PrintProgressDialog> dialog_;
};

std::string titleOf(FileInfo* sheet, QWidget* textWindow) {
    if (textWindow)
        return textWindow->windowTitle().toStdString();
    return sheet ? sheet->name.str() : std::string();
}

std::string cut(const std::string& text) { return utf8Cut(text, MaxPrinterNameChars); }

// What one print prepares before the printer is known.
struct PrintJob {
    int command = 0;
    FileInfo* sheet = nullptr;
    bool landscape = false;
    // Used when the caller gives no filter. The pointer below may then point into this very
    // object, so a prepared job must not be moved.
    Filter ownFilter;
    Filter* filter = nullptr;
    std::string output;
    // Keeps alive a template opened for this job; one handed in stays the caller's and is reached
    // through tmpl alone.
    std::unique_ptr<PrintTemplate> ownTemplate;
    PrintTemplate* tmpl = nullptr;
    // The same object serves the preparation of the pages and their painting, so it has to live as
    // long as the job.
    EngineTemplateFilter engine;
    // Filled only for PrintThroughTemplate, and replaced whole when the dialog brings other
    // metrics.
    std::optional<PreparedPrint> prepared;
    std::unique_ptr<DetailsPrinter> details;
    PageSetup setup;
    QTextEdit* text = nullptr;
    std::string textName;
};

// Takes either finished text, as after a preview, or runs the filter here. The finished text is
// not filtered again, so the print matches what was previewed.
bool prepareFilter(QWidget* owner, PrintJob& job, Filter* filter, const std::string* output, const std::string* name,
                   PrintScope& scope) {
    job.filter = filter ? filter : &job.ownFilter;
    if (output) {
        // Page setup and orientation come from the filter, so text alone is not enough to print.
        if (!filter) {
            showMessage("No filter provided to print text.");
            return false;
        }
        job.output = *output;
    } else {
        // Stored in the scope before the filter runs, so a failed run goes back to the old folder
        // too.
        scope.previousFolder = enterTempFolder();
        // A given filter is loaded already (multiple filtering): it runs as it is.
        std::optional<std::string> made = filter ? runFilter(job.sheet, *filter, false)
                                                 : filterSheet(job.sheet, *job.filter, false, name);
        if (!made)
            return false;
        job.output = std::move(*made);
    }
    // Read only after the run: when the caller gave no filter, job.filter is an empty record until
    // filterSheet has been called with it.
    job.landscape = job.filter->landscape != 0;
    job.setup = job.filter->pageSetup;
    return true;
}

bool prepareTemplate(PrintJob& job, PrintTemplate* tmpl, const std::string* name) {
    if (tmpl) {
        job.tmpl = tmpl;
    } else {
        job.ownTemplate = openPrintTemplate(job.sheet, name);
        job.tmpl = job.ownTemplate.get();
    }
    // A template handed in is checked like one opened here. The sheet is dereferenced, so the
    // caller must have ruled out null, as printSheet does.
    if (!job.tmpl || !checkTemplateForSheet(*job.sheet, *job.tmpl))
        return false;
    job.landscape = job.tmpl->flags & TemplateLandscape;
    return true;
}

// Pages produced (or details counted) for the printer's metrics; false after a message.
bool prepareForPrinter(PrintJob& job, const PrinterMetrics& metrics) {
    // May run twice in one print: for the printer as first created, and again if the dialog leaves
    // it with other metrics.
    if (job.command == PrintThroughTemplate) {
        job.prepared = prepareTemplatePrint(*job.tmpl, job.sheet, job.engine, metrics);
        return job.prepared.has_value();
    }
    if (job.command == PrintDetails) {
        // Kept from the first call, so a second one only counts the pages again for the new
        // metrics.
        if (!job.details)
            job.details = std::make_unique<DetailsPrinter>(job.sheet);
        job.details->countPages(metrics);
    }
    return true;
}

// The number of pages the dialog and the range work with. A template print of 2 template pages and
// 3 details pages gives 5; commands whose length is not known beforehand give NoPageLimit.
int wholeRange(PrintJob& job, const PrinterMetrics& metrics) {
    if (job.command == PrintThroughTemplate && job.prepared)
        return job.prepared->templatePages + job.prepared->detailsPages;
    if (job.command == PrintDetails && job.details)
        return job.details->countPages(metrics);
    return NoPageLimit;
}

PrintOutcome printTextWindow(PageSession& session, PrintJob& job, const PageRange& range, const PageCallback& onPage) {
    // Built again for each copy on the edit control's own document, which must stay alive until
    // the pages are painted.
    DetailsPrinter text(*job.text->document(), job.textName, job.setup);
    return printDetailsPages(session, text, range, onPage);
}

// Prints a single copy; runPrint repeats it and starts the new page between copies.
PrintOutcome printOnce(PageSession& session, PrintJob& job, const PageRange& range, const PageCallback& onPage) {
    switch (job.command) {
    case PrintThroughFilter: return printFilterOutput(session, job.output, job.setup, range, onPage);
    case PrintThroughTemplate:
        // Dereferenced without a check: runPrint has already returned if prepareForPrinter could
        // not fill it.
        return printTemplatePages(session, *job.prepared->prepared, job.sheet, job.engine,
                                  job.prepared->details.get(), range, onPage);
    case PrintDataSheet: return printListing(session, *job.sheet, job.setup, onPage);
    case PrintTextWindow: return printTextWindow(session, job, range, onPage);
    // Only PrintDetails arrives here, since printSheet turns unknown commands away, and
    // prepareForPrinter has created details for it.
    default: return printDetailsPages(session, *job.details, range, onPage);
    }
}

// A PDF printer needs its file before it prints.
bool choosePdfFile(QPrinter& printer, const std::string& title) {
    // Other printers need no file, and a file name already set on the printer is kept.
    if (printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return true;
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Print to PDF";
    request.fileName = removeBadFileChars(title) + ".pdf";
    request.filters = {{"PDF Files", "*.pdf"}};
    FileChoice choice = host().chooseFile(request);
    // No path means the user backed out, which runPrint does not count as a failure.
    if (choice.paths.empty())
        return false;
    printer.setOutputFileName(QString::fromStdString(choice.paths.front()));
    return true;
}

void warnCouldNotPrint(const std::string& title, const std::string& reason) {
    // Passed as an argument and not as the format, so a percent sign in a sheet's name is shown as
    // it stands.
    showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning, "%s", couldNotPrintText(title, reason).c_str());
}

// The PDF writer takes the printer's paper, orientation and resolution, drawn from the paper's corner.
void layOutLike(QPdfWriter& writer, const QPrinter& printer) {
    QPageLayout layout = printer.pageLayout();
    // The metrics were taken from the printer, so the writer must have the same resolution for
    // positions computed from them to fit.
    writer.setResolution(printer.resolution());
    writer.setPageLayout(QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF(0, 0, 0, 0)));
    writer.setCreator(QStringLiteral("scrivan"));
}

// String 11 with the document, the printer and its port.
QString progressTextOf(const std::string& title, const RememberedPrinter& printer) {
    // Filled in by hand in one pass over the format: inserted text is not scanned again, so a
    // title containing "%s" can't use up the printer's place. A format "%s on %s" with title Anna
    // and device Laser gives "Anna on Laser", and the port is left out.
    std::string format = loadString(StrPrintProgress), text;
    const std::string* parts[] = {&title, &printer.device, &printer.port};
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Once the three parts are used up, a further "%s" is copied as plain text.
        if (format.compare(i, 2, "%s") == 0 && next < 3) {
            text += *parts[next++];
            // Moves onto the "s"; the loop's own step then passes it.
            ++i;
        } else {
            text += format[i];
        }
    }
    return QString::fromStdString(text);
}

// The driver, device and port of a printer, as the remembered printer keeps them.
RememberedPrinter printerEntry(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return {"PDF", "PDF", "file"};
    // One shortened name fills all three fields, so the progress text shows it for both device and
    // port.
    std::string name = cut(printer.printerName().toStdString());
    return {name, name, name};
}

void rememberPrinter(const QPrinter& printer) { rememberedPrinter() = printerEntry(printer); }

// False means the print failed. Backing out of the print dialog or the PDF file choice returns
// true, and so does cancelling during the pages unless a step fails.
bool runPrint(QWidget* owner, PrintJob& job, bool ask) {
    std::string title = titleOf(job.sheet, job.text);
    std::string error;
    std::unique_ptr<QPrinter> printer = createPrinter(job.landscape, error);
    if (!printer) {
        showMessage("%s", error.c_str());
        return false;
    }
    // The pages are laid out before the dialog opens, because the dialog is given their number.
    PrinterMetrics metrics = getPrinterMetrics(*printer);
    if (!prepareForPrinter(job, metrics))
        return false;
    PrintDialogChoice choice;
    int whole = wholeRange(job, metrics);
    if (ask) {
        if (!runPrintDialog(owner, *printer, whole, choice))
            return true;
        PrinterMetrics chosen = getPrinterMetrics(*printer);
        // With equal metrics the pages made before the dialog still fit and are kept.
        if (!(chosen == metrics)) {
            // Another printer: the pages are produced again for it.
            metrics = chosen;
            if (!prepareForPrinter(job, metrics))
                return false;
            int again = wholeRange(job, metrics);
            // A range ending at the old last page is taken to mean the end and moves with the new
            // count: if 5 pages become 7, a range of 1 to 5 becomes 1 to 7, while 1 to 3 stays.
            if (choice.to == whole)
                choice.to = again;
            whole = again;
        }
    }
    if (job.command == PrintThroughFilter) {
        // Checked after the dialog, since only then is the printer that will be used settled.
        if (std::string problem = filterMarginsProblem(metrics, job.setup); !problem.empty()) {
            warnCouldNotPrint(title, problem);
            return false;
        }
    }
    // Asked before PrintProgress disables the frame.
    if (!choosePdfFile(*printer, title))
        return true;
    // A PDF file is painted through its own writer, so that it takes the old file's place only whole.
    std::unique_ptr<PdfFile> pdf;
    // Points at the printer, or into pdf below, which therefore has to outlive the page session.
    QPagedPaintDevice* device = printer.get();
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        std::string reason;
        pdf = PdfFile::create(printer->outputFileName().toStdString(), reason);
        if (!pdf) {
            warnCouldNotPrint(title, reason);
            return false;
        }
        layOutLike(pdf->writer(), *printer);
        device = &pdf->writer();
    }
    PageRange range = correctPageRange(choice.range, choice.from, choice.to, whole);
    // Only these two commands have a real page count in whole. With 5 pages, a range ending at 9
    // is cut to end at 5.
    if (job.command == PrintThroughTemplate || job.command == PrintDetails)
        range.to = std::min(range.to, whole);
    // The progress names the printer chosen in the dialog, which is remembered only after the print.
    QString progressText = progressTextOf(title, printerEntry(*printer));
    bool failed = false;
    std::string reason;
    {
        // The inner block ends the session, closes the progress dialog and enables the frame again
        // before the PDF file is placed or a warning appears.
        PrintProgress progress(shellState().frame, progressText);
        PageSession session(*device, metrics);
        failed = !session.begin();
        PageCallback onPage = [&progress](int page) { return progress.page(page); };
        // A copy count of 0 or less still prints one copy.
        for (int copy = 0; !failed && !printCancelled() && copy < std::max(1, choice.copies); ++copy) {
            // Without the new page the second copy would start on the last page of the first.
            if (copy > 0 && !device->newPage())
                failed = true;
            else
                failed = printOnce(session, job, range, onPage) == PrintOutcome::Failed;
        }
        // A session that does not end well after a cancel is not reported as a failure.
        if (!session.end() && !printCancelled())
            failed = true;
    }
    // A cancelled print keeps the pages it printed, as a printer does.
    if (!failed && pdf)
        failed = !pdf->place(reason);
    // Only placing the PDF file can fill reason; a failure while painting is reported with the
    // reason empty.
    if (failed) {
        warnCouldNotPrint(title, reason);
        return false;
    }
    // Prints without the dialog, such as those of associated files, leave the remembered printer
    // as it was.
    if (ask)
        rememberPrinter(*printer);
    return true;
}

}  // namespace

// The command decides which arguments count: filter and output belong to filter prints, tmpl to
// template prints, textWindow to text windows, and name to filter or template prints for which
// none was handed in.
bool printSheet(QWidget* owner, FileInfo* sheet, int command, const PageSetup* setup, Filter* filter,
                const std::string* output, bool ask, const std::string* name, PrintTemplate* tmpl,
                QWidget* textWindow) {
    TemporaryFilesOfRun written;  // what the filter writes for this print goes when it ends
    // Destroyed after the job and before the temporary files' guard, so the old folder is current
    // again when that guard ends.
    PrintScope scope;
    PrintJob job;
    job.command = command;
    job.sheet = sheet;
    switch (command) {
    case PrintThroughFilter:
        if (!prepareFilter(owner, job, filter, output, name, scope))
            return false;
        // True means the output is dealt with, even if only by a message, so nothing is painted
        // here.
        if (printThroughApplication(owner, "print", *job.filter, job.output))
            return true;
        break;
    case PrintThroughTemplate:
        if (!sheet || !prepareTemplate(job, tmpl, name))
            return false;
        break;
    case PrintDataSheet:
        if (!sheet)
            return false;
        // A setup from the caller goes before the one kept in the sheet.
        job.setup = setup ? *setup : sheet->pageInfo;
        break;
    case PrintTextWindow:
        // The edit control is found by its object name, so renaming it in the window would make
        // this print return false.
        job.text = textWindow ? textWindow->findChild<QTextEdit*>(QStringLiteral("edit")) : nullptr;
        if (!job.text)
            return false;
        // The footer names the window's file, or its title while it has none.
        job.textName = (textWindow->windowFilePath().isEmpty() ? textWindow->windowTitle()
                                                               : textWindow->windowFilePath()).toStdString();
        if (setup)
            job.setup = *setup;
        else
            readTextFileFormat(job.setup);
        break;
    case PrintDetails:
        if (!sheet)
            return false;
        break;
    default:
        showMessage("Unexpected command");
        return false;
    }
    return runPrint(owner, job, ask);
}

namespace {

// The name associated files of the main sheet's game system and type print with: the choice made
// in "Filter Name" for the main sheet when the choosers asked, else the main sheet's own name.
std::string associatedFilesName(const FileInfo& sheet, int command) {
    const FilterChoosers& choosers = filterChoosers();
    // Both callbacks are tested because either may be uninstalled; calling an empty one would
    // throw.
    bool asked = settingOn(setting::AskForFilters) && choosers.chooseFilterFile && choosers.lastChosenFilter;
    if (asked && (command == PrintThroughFilter || command == PrintThroughTemplate))
        return choosers.lastChosenFilter();
    return command == PrintThroughFilter ? sheet.filter.str() : sheet.printTemplate.str();
}

}  // namespace

OpenSheetWatch::OpenSheetWatch(const FileInfo* sheet) : sheet_(sheet) {
    if (sheet) {
        // Id and address are noted while the sheet is known to exist, so that stillOpen never has
        // to dereference a sheet closed in the meantime.
        id_ = sheet->id;
        open_ = findOpenSheet(id_) == sheet;
    }
}

bool OpenSheetWatch::stillOpen() const {
    // A sheet that was not in the open list at the start can't be judged by that list later, so
    // any sheet given counts as still there.
    if (!open_)
        return sheet_ != nullptr;
    return findOpenSheet(id_) == sheet_;
}

bool printWithAssociatedFiles(QWidget* owner, FileInfo* sheet, int command, const PageSetup* setup) {
    OpenSheetWatch open(sheet);
    if (!printSheet(owner, sheet, command, setup, nullptr, nullptr, true, nullptr, nullptr))
        return false;
    // If the sheet was closed during its own print, its list of associated files can't be read any
    // more; the print still counts as done.
    return !open.stillOpen() || printAssociatedFiles(owner, sheet, command, setup);
}

// Works through the associated files breadth first: if A lists B and C, and B lists D, the order
// is B, C, D. The main sheet is read throughout, so it must stay open until this returns.
bool printAssociatedFiles(QWidget* owner, FileInfo* sheet, int command, const PageSetup* setup) {
    if (!sheet || sheet->associatedFiles.empty() || !settingOn(setting::PrintAssociatedFiles))
        return true;
    std::string mainName = associatedFilesName(*sheet, command);
    std::deque<std::string> queue;
    for (const std::string& file : sheet->associatedFiles)
        queue.push_back(resolveSheetPath(sheet->path.view(), file));
    StringSet printed;
    // The main sheet counts as printed from the start, so a file that lists it back does not print
    // it twice.
    printed.add(sheet->path.view());
    while (!queue.empty()) {
        std::string path = queue.front();
        queue.pop_front();
        // Tested on leaving the queue, because several sheets may have queued the same file before
        // it was printed.
        if (printed.contains(path))
            continue;
        // Noted before opening, so a file that can't be opened is not tried again.
        printed.add(path);
        SheetRecord other = openSheetFile(path);
        if (!other)
            continue;
        // Resolved against the sheet that lists them and not the main sheet, whose folder may be
        // another.
        for (const std::string& file : other->associatedFiles)
            queue.push_back(resolveSheetPath(other->path.view(), file));
        bool sameKind = equalsNoCase(other->gameSystemName.view(), sheet->gameSystemName.view()) &&
                        equalsNoCase(other->sheetType.view(), sheet->sheetType.view());
        std::string own = command == PrintThroughFilter ? other->filter.str() : other->printTemplate.str();
        // The main sheet's name is used only for the same game system and type, compared without
        // regard to case; otherwise, or when that name is empty, the other sheet's own name is
        // used.
        std::string chosen = sameKind && !mainName.empty() ? mainName : own;
        if (chosen == own && !own.empty() && !dataFilePath(own))
            continue;  // the other sheet names a file outside the data folder (the refusal told)
        // An empty name is passed as null, and the first print that fails ends the whole run.
        if (!printSheet(owner, other.get(), command, setup, nullptr, nullptr, false, chosen.empty() ? nullptr : &chosen,
                        nullptr))
            return false;
    }
    return true;
}

// On success an empty file already exists under the returned path, which holds the name until the
// caller writes to it. On failure path is left unchanged.
bool makeTempFileName(const std::string& folder, std::string& path, const std::string& extension) {
    for (int attempt = 0; attempt < TempNameTries; ++attempt) {
        // The extension brings its own dot: ".txt" and the number 4711 give "qr4711.txt".
        std::string candidate = fromFsPath(toFsPath(folder) / ("qr" + std::to_string(nextRandom()) + extension));
        QFile file(QString::fromStdString(candidate));
        // Created exclusively and for the user alone: a file that appeared under the name meanwhile
        // is never taken over.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

// False only when the filter names no extension, which leaves the printing to the caller. Each
// later exit returns true, since the user has then been told or the file handed over.
bool printThroughApplication(QWidget* owner, const std::string& verb, const Filter& filter, const std::string& output) {
    if (filter.extension.empty())
        return false;
    // The kind is judged by the extension alone, before anything is written.
    if (std::string why = documentKindRefusal("output" + filter.extension); !why.empty()) {
        showMessageBox("Unable to Print", MsgIconWarning,
                       "The filter's output (%s) is not handed to another program: %s.", filter.extension.c_str(),
                       why.c_str());
        return true;
    }
    std::string folder = getTempFolder();
    std::string path;
    if (!makeTempFileName(folder, path, filter.extension)) {
        showMessage("Unable to create temporary file to print file through external application");
        return true;
    }
    QString file = QString::fromStdString(path);
    QFile written(file);
    std::string bytes = filterOutputAsWritten(filter, path, output);
    // A short write counts as a failure, so a cut-off document is not handed on.
    bool whole = written.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                 written.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    // Closed before the checks and the other program open it, so that they find the complete
    // content.
    written.close();
    if (!whole) {
        showMessage("Unable to create temporary file %s to print/view file.", path.c_str());
        QFile::remove(file);
        return true;
    }
    // Asked a second time, now about the written file itself, which has to be removed again if
    // refused.
    if (QString why = documentRefusal(file); !why.isEmpty()) {
        showMessageBox("Unable to Print", MsgIconWarning,
                       "The filter's output (%s) is not handed to another program: %s.", filter.extension.c_str(),
                       why.toStdString().c_str());
        QFile::remove(file);
        return true;
    }
    // The other program works out of sight (a print) or not at all: either way the user is told.
    bool printing = verb == "print";
    std::optional<QString> program = findAssociatedProgram(file, QString::fromStdString(verb));
    if (!program) {
        QFile::remove(file);
        showMessageBox(printing ? "Unable to Print" : "Unable to Preview", MsgIconWarning,
                       "No program %s %s files here, so the filter's output was not %s.", printing ? "prints" : "opens",
                       filter.extension.c_str(), printing ? "printed" : "shown");
        return true;
    }
    int result = shellExecute(*program, QString::fromStdString(verb), file, QString::fromStdString(folder));
    if (result == 0) {
        // The other program may still be reading the file after this returns, so it goes on the
        // delete list instead of being removed at once.
        addToDeleteList(path);
        if (printing)
            showMessageBox("Print", MsgIconInformation, "The filter's output was written to %s and handed to %s to print.",
                           path.c_str(), program->toStdString().c_str());
        return true;
    }
    showMessageBox("Unable to Print", MsgIconWarning, "Unable to print through the specified application \r\n(%s, error %d)",
                   program->toStdString().c_str(), result);
    // No program took the file over, so it can go immediately.
    QFile::remove(file);
    return true;
}

}  // namespace scrivan
