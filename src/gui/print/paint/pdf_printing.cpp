// A sheet printed to a PDF file.
#include "gui/print/paint/pdf_printing.h"

#include <QFile>
#include <QLocale>
#include <QPdfWriter>

#include "base/messages.h"
#include "filters/filter_sheet.h"
#include "gui/print/paint/page_printing.h"
#include "print/engine_template_filter.h"
#include "print/template_for_printing.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// A PDF writer of the paper and orientation, drawn from the paper's corner.
struct PdfDevice {
    PdfDevice(const PdfPrintRequest& request, bool landscape) : writer(QString::fromStdString(request.output)) {
        writer.setResolution(request.resolution);
        writer.setPageLayout(QPageLayout(request.paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("scrivan"));
        metrics = metricsOfLayout(writer.pageLayout(), request.resolution);
    }
    QPdfWriter writer;
    PrinterMetrics metrics;
};

std::optional<int> finish(PageSession& session, PrintOutcome outcome, const PdfPrintRequest& request) {
    bool ended = session.end();
    if (outcome != PrintOutcome::Printed || !ended || !QFile::exists(QString::fromStdString(request.output))) {
        showMessage("Could not print %s", request.output.c_str());
        return std::nullopt;
    }
    return session.canvas().pagesBegun();
}

std::optional<int> printThroughTemplate(FileInfo* sheet, const std::string& name, const PdfPrintRequest& request) {
    std::unique_ptr<PrintTemplate> tmpl = readTemplateByName(name);
    if (!tmpl || !checkTemplateForSheet(*sheet, *tmpl))
        return std::nullopt;
    EngineTemplateFilter filter;
    PdfDevice device(request, tmpl->flags & TemplateLandscape);
    std::optional<PreparedPrint> prepared = prepareTemplatePrint(*tmpl, sheet, filter, device.metrics);
    if (!prepared)
        return std::nullopt;
    PageSession session(device.writer, device.metrics);
    if (!session.begin())
        return finish(session, PrintOutcome::Failed, request);
    PageRange all{1, prepared->templatePages + prepared->detailsPages};
    PrintOutcome outcome = printTemplatePages(session, *prepared->prepared, sheet, filter, prepared->details.get(),
                                              all, {});
    return finish(session, outcome, request);
}

std::optional<int> printThroughFilter(FileInfo* sheet, const std::string& name, const PdfPrintRequest& request) {
    Filter filter;
    std::optional<std::string> output = filterSheet(sheet, filter, false, &name);
    if (!output)
        return std::nullopt;
    if (!filter.extension.empty()) {
        showMessage("The filter %s writes %s files, which their own program prints", name.c_str(),
                    filter.extension.c_str());
        return std::nullopt;
    }
    PdfDevice device(request, filter.landscape != 0);
    PageSession session(device.writer, device.metrics);
    if (!session.begin())
        return finish(session, PrintOutcome::Failed, request);
    PrintOutcome outcome = printFilterOutput(session, *output, filter.pageSetup, {}, {});
    return finish(session, outcome, request);
}

std::optional<int> printDataSheet(FileInfo* sheet, const PdfPrintRequest& request) {
    PdfDevice device(request, false);
    PageSession session(device.writer, device.metrics);
    if (!session.begin())
        return finish(session, PrintOutcome::Failed, request);
    return finish(session, printListing(session, *sheet, sheet->pageInfo, {}), request);
}

}  // namespace

QPageSize defaultPaper() {
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                        : QPageSize::A4);
}

std::optional<int> printSheetToPdf(FileInfo* sheet, const PdfPrintRequest& request) {
    if (!sheet)
        return std::nullopt;
    if (request.templateName)
        return printThroughTemplate(sheet, *request.templateName, request);
    if (request.filterName)
        return printThroughFilter(sheet, *request.filterName, request);
    if (sheet->kind == FileDataSheet || sheet->kind == FileMacroDataSheet)
        return printDataSheet(sheet, request);
    if (!sheet->printTemplate.empty())
        return printThroughTemplate(sheet, sheet->printTemplate.str(), request);
    if (!sheet->filter.empty())
        return printThroughFilter(sheet, sheet->filter.str(), request);
    showMessage("%s names no print template and no filter to print it with", sheet->name.str().c_str());
    return std::nullopt;
}

}  // namespace scrivan
