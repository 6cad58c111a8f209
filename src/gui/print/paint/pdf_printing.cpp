// A sheet printed to a PDF file.
#include "gui/print/paint/pdf_printing.h"

#include <QLocale>
#include <memory>

#include "base/messages.h"
#include "filters/filter_sheet.h"
#include "gui/print/paint/page_printing.h"
#include "gui/print/paint/pdf_file.h"
#include "print/engine_template_filter.h"
#include "print/template_for_printing.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// One print of a sheet into its file: the file's writer laid out for the paper and orientation,
// drawn from the paper's corner.
struct PdfPrint {
    FileInfo* sheet = nullptr;
    // The request and the file are only referred to: both belong to printSheetToPdf and its caller
    // and must outlive this object.
    const PdfPrintRequest& request;
    PdfFile& file;
    PrinterMetrics metrics;

    // Must run before a PageSession is made or a template prepared, as both take the metrics set
    // here. The orientation comes from the template or the filter, so each way of printing calls
    // it once that is known.
    void layOut(bool landscape) {
        QPdfWriter& writer = file.writer();
        writer.setResolution(request.resolution);
        // With no margins the painter's origin is the paper's corner; the margins of the print
        // come from the template or page setup instead.
        writer.setPageLayout(QPageLayout(request.paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("scrivan"));
        metrics = metricsOfLayout(writer.pageLayout(), request.resolution);
    }

    void refuse(const std::string& reason) const { showMessage("%s", couldNotPrintText(sheet->name.str(), reason).c_str()); }

    // The common end of every print whose session was made: the page count when the file is in
    // place, otherwise nothing. The old file is untouched until place is called, so leaving
    // earlier discards only the pages in memory.
    std::optional<int> finish(PageSession& session, PrintOutcome outcome) const {
        // Ended first whatever the outcome, since the PDF in the buffer is complete only once the
        // painter has finished.
        bool ended = session.end();
        // A cancel comes before the failure test and so gives no message, even if the session also
        // ended badly.
        if (outcome == PrintOutcome::Cancelled)
            return std::nullopt;
        if (outcome != PrintOutcome::Printed || !ended) {
            refuse(std::string());
            return std::nullopt;
        }
        std::string reason;
        if (!file.place(reason)) {
            refuse(reason);
            return std::nullopt;
        }
        return session.canvas().pagesBegun();
    }
};

std::optional<int> printThroughTemplate(PdfPrint& print, const std::string& name) {
    std::unique_ptr<PrintTemplate> tmpl = readTemplateByName(name);
    if (!tmpl || !checkTemplateForSheet(*print.sheet, *tmpl))
        return std::nullopt;
    EngineTemplateFilter filter;
    print.layOut(tmpl->flags & TemplateLandscape);
    // Prepared with the metrics of the layout just set, because the template is measured for the
    // device and its page counts depend on it.
    std::optional<PreparedPrint> prepared = prepareTemplatePrint(*tmpl, print.sheet, filter, print.metrics);
    if (!prepared)
        return std::nullopt;
    PageSession session(print.file.writer(), print.metrics);
    if (!session.begin())
        return print.finish(session, PrintOutcome::Failed);
    // The details are numbered on after the template's pages, so the range covers both: 3 template
    // pages and 2 of details give 1 to 5.
    PageRange all{1, prepared->templatePages + prepared->detailsPages};
    PrintOutcome outcome = printTemplatePages(session, *prepared->prepared, print.sheet, filter,
                                              prepared->details.get(), all, print.request.onPage);
    return print.finish(session, outcome);
}

std::optional<int> printThroughFilter(PdfPrint& print, const std::string& name) {
    Filter filter;
    // The filter runs before any layout, as its extension, orientation and page setup are read
    // from the filter object afterwards.
    std::optional<std::string> output = filterSheet(print.sheet, filter, false, &name);
    if (!output)
        return std::nullopt;
    if (!filter.extension.empty()) {
        showMessage("The filter %s writes %s files, which their own program prints", name.c_str(),
                    filter.extension.c_str());
        return std::nullopt;
    }
    print.layOut(filter.landscape != 0);
    // Needs the metrics from layOut, and comes before the session begins so that margins leaving
    // no room are refused with their reason before a page is painted.
    if (std::string problem = filterMarginsProblem(print.metrics, filter.pageSetup); !problem.empty()) {
        print.refuse(problem);
        return std::nullopt;
    }
    PageSession session(print.file.writer(), print.metrics);
    if (!session.begin())
        return print.finish(session, PrintOutcome::Failed);
    PrintOutcome outcome = printFilterOutput(session, *output, filter.pageSetup, {}, print.request.onPage);
    return print.finish(session, outcome);
}

std::optional<int> printDataSheet(PdfPrint& print) {
    // A listing is laid out in portrait whatever the sheet, with the margins taken from the
    // sheet's own page setup.
    print.layOut(false);
    PageSession session(print.file.writer(), print.metrics);
    if (!session.begin())
        return print.finish(session, PrintOutcome::Failed);
    return print.finish(session, printListing(session, *print.sheet, print.sheet->pageInfo, print.request.onPage));
}

}  // namespace

QPageSize defaultPaper() {
    // Only the US system gives Letter; a locale with UK imperial units gets A4.
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                        : QPageSize::A4);
}

// The first way that applies is taken: the request's template, its filter, the listing of a data
// sheet, then the sheet's own template and its own filter. A request can thus print a data sheet
// through a template, but a data sheet's own template is not consulted.
std::optional<int> printSheetToPdf(FileInfo* sheet, const PdfPrintRequest& request) {
    if (!sheet)
        return std::nullopt;
    // The file is checked before anything is printed, so that its reason comes first.
    std::string reason;
    std::unique_ptr<PdfFile> file = PdfFile::create(request.output, reason);
    if (!file) {
        showMessage("%s", couldNotPrintText(sheet->name.str(), reason).c_str());
        return std::nullopt;
    }
    // The print borrows the file, which this function owns until the chosen way of printing has
    // returned.
    PdfPrint print{sheet, request, *file, {}};
    if (request.templateName)
        return printThroughTemplate(print, *request.templateName);
    if (request.filterName)
        return printThroughFilter(print, *request.filterName);
    if (sheet->kind == FileDataSheet || sheet->kind == FileMacroDataSheet)
        return printDataSheet(print);
    if (!sheet->printTemplate.empty())
        return printThroughTemplate(print, sheet->printTemplate.str());
    if (!sheet->filter.empty())
        return printThroughFilter(print, sheet->filter.str());
    showMessage("%s names no print template and no filter to print it with", sheet->name.str().c_str());
    return std::nullopt;
}

}  // namespace scrivan
