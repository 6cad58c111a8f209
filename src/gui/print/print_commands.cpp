// Printing commands.
#include "gui/print/print_commands.h"

#include <QApplication>
#include <memory>
#include <optional>

#include "files/delete_list.h"
#include "files/files.h"
#include "filters/filter_record.h"
#include "filters/filter_run.h"
#include "filters/filter_sheet.h"
#include "filters/multiple_filter.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/shell_state.h"
#include "gui/print/aux_files_dialog.h"
#include "gui/print/page_setup_dialogs.h"
#include "gui/print/print_driver.h"
#include "gui/print/print_preview.h"
#include "print/template_for_printing.h"
#include "print/text_file_format.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

QWidget* ownerOf(const CommandContext& context) { return context.window ? context.window : context.frame; }

// The template is opened once: what the preview showed is what Print prints, a blank sheet chosen
// in the template chooser included (the preview ends the blank-sheet mode; the print takes it up
// again and ends it in its turn). The associated files follow as after File > Print.
bool previewThroughTemplate(const CommandContext& context) {
    std::unique_ptr<PrintTemplate> tmpl = openPrintTemplate(context.sheet, nullptr);
    if (!tmpl)
        return true;
    OpenSheetWatch open(context.sheet);
    bool blank = blankSheet();
    if (printPreview(ownerOf(context), context.sheet, PreviewThroughTemplate, nullptr, nullptr, tmpl.get()) ==
        PreviewPrintResult) {
        setBlankSheet(blank);
        if (printSheet(ownerOf(context), context.sheet, PrintThroughTemplate, nullptr, nullptr, nullptr, true, nullptr,
                       tmpl.get()) &&
            open.stillOpen())
            printAssociatedFiles(ownerOf(context), context.sheet, PrintThroughTemplate, nullptr);
    }
    setBlankSheet(false);
    return true;
}

// The filter runs once: its output is previewed and, when asked, printed.
bool previewThroughFilter(const CommandContext& context) {
    TemporaryFilesOfRun written;  // the files the filter writes go when the preview and its print end
    Filter filter;
    std::optional<std::string> output;
    {
        std::optional<std::string> previous = enterTempFolder();
        output = filterSheet(context.sheet, filter, false, nullptr);
        if (previous && !previous->empty())
            changeDirectory(*previous);
    }
    OpenSheetWatch open(context.sheet);
    if (output && printPreview(ownerOf(context), context.sheet, PreviewThroughFilter, &filter, &*output, nullptr) ==
                      PreviewPrintResult &&
        printSheet(ownerOf(context), context.sheet, PrintThroughFilter, nullptr, &filter, &*output, true, nullptr,
                   nullptr) &&
        open.stillOpen())
        printAssociatedFiles(ownerOf(context), context.sheet, PrintThroughFilter, nullptr);
    setBlankSheet(false);
    return true;
}

// Print of a text-file window: its edit control in the text page setup.
bool printTextFile(const CommandContext& context) {
    if (!context.window)
        return false;
    PageSetup setup;
    readTextFileFormat(setup);
    printSheet(context.window, nullptr, PrintTextWindow, &setup, nullptr, nullptr, true, nullptr, nullptr,
               context.window);
    return true;
}

// Print Details of a details window: the sheet's details (the open window's text), then its
// associated files' details.
bool printDetails(const CommandContext& context) {
    PageSetup setup;
    readTextFileFormat(setup);
    printWithAssociatedFiles(ownerOf(context), context.sheet, PrintDetails, &setup);
    return true;
}

// The window printing from multiple filtering opens over: the filtering dialog.
QWidget* activeOwner() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return shellState().frame;
}

// Multiple filtering, one sheet on its own pages without the Print dialog.
bool printMultipleFilterSheet(FileInfo& sheet, bool throughTemplate, Filter* filter) {
    return printSheet(activeOwner(), &sheet, throughTemplate ? PrintThroughTemplate : PrintThroughFilter, nullptr,
                      throughTemplate ? nullptr : filter, nullptr, false, nullptr, nullptr);
}

// Multiple filtering on the same pages: the joined output as one document of a blank sheet named
// for it, previewed first when asked, printed through the Print dialog.
bool printMultipleFilterOutput(const Filter& filter, std::string_view title, std::string text, bool preview) {
    FileInfo document;
    document.name = std::string(title);
    Filter used = filter;
    if (preview && printPreview(activeOwner(), &document, PreviewThroughFilter, &used, &text, nullptr) !=
                       PreviewPrintResult)
        return true;
    return printSheet(activeOwner(), &document, PrintThroughFilter, nullptr, &used, &text, true, nullptr, nullptr);
}

}  // namespace

void installPrintCommands() {
    setMultipleFilterPrinting({printMultipleFilterSheet, printMultipleFilterOutput});
    registerCommand(CmdPrintTextFile, {printTextFile, {}, false});
    registerCommand(CmdPrintDetails, {printDetails, {}, true});
    registerCommand(CmdPrintThroughTemplate, {[](const CommandContext& c) {
                                                  printWithAssociatedFiles(ownerOf(c), c.sheet, PrintThroughTemplate,
                                                                           nullptr);
                                                  return true;
                                              },
                                              {}, true});
    registerCommand(CmdPrintThroughFilter, {[](const CommandContext& c) {
                                                printWithAssociatedFiles(ownerOf(c), c.sheet, PrintThroughFilter, nullptr);
                                                return true;
                                            },
                                            {}, true});
    registerCommand(CmdPreviewThroughTemplate, {previewThroughTemplate, {}, true});
    registerCommand(CmdPreviewThroughFilter, {previewThroughFilter, {}, true});
    registerCommand(CmdPageSetup, {[](const CommandContext& c) {
                                       filterPageSetup(ownerOf(c), c.sheet);
                                       return true;
                                   },
                                   {}, true});
    registerCommand(CmdPrintAuxiliaryFiles, {[](const CommandContext& c) {
                                                 printAuxiliaryFiles(c.frame);
                                                 return true;
                                             },
                                             {}, false});
}

}  // namespace scrivan
