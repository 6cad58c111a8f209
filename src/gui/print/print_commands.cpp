// Printing commands.
#include "gui/print/print_commands.h"

#include <memory>
#include <optional>

#include "files/files.h"
#include "filters/filter_record.h"
#include "filters/filter_run.h"
#include "filters/filter_sheet.h"
#include "gui/platform/command_registry.h"
#include "gui/print/aux_files_dialog.h"
#include "gui/print/page_setup_dialogs.h"
#include "gui/print/print_driver.h"
#include "gui/print/print_preview.h"
#include "print/template_for_printing.h"

namespace scrivan {
namespace {

QWidget* ownerOf(const CommandContext& context) { return context.window ? context.window : context.frame; }

// The template is opened once: what the preview showed is what Print prints.
bool previewThroughTemplate(const CommandContext& context) {
    std::unique_ptr<PrintTemplate> tmpl = openPrintTemplate(context.sheet, nullptr);
    if (!tmpl)
        return true;
    if (printPreview(ownerOf(context), context.sheet, PreviewThroughTemplate, nullptr, nullptr, tmpl.get()) ==
        PreviewPrintResult)
        printSheet(ownerOf(context), context.sheet, PrintThroughTemplate, nullptr, nullptr, nullptr, true, nullptr,
                   tmpl.get());
    setBlankSheet(false);
    return true;
}

// The filter runs once: its output is previewed and, when asked, printed.
bool previewThroughFilter(const CommandContext& context) {
    Filter filter;
    std::optional<std::string> output;
    {
        std::optional<std::string> previous = enterTempFolder();
        output = filterSheet(context.sheet, filter, false, nullptr);
        if (previous && !previous->empty())
            changeDirectory(*previous);
    }
    if (output && printPreview(ownerOf(context), context.sheet, PreviewThroughFilter, &filter, &*output, nullptr) ==
                      PreviewPrintResult)
        printSheet(ownerOf(context), context.sheet, PrintThroughFilter, nullptr, &filter, &*output, true, nullptr,
                   nullptr);
    setBlankSheet(false);
    return true;
}

}  // namespace

void installPrintCommands() {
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
