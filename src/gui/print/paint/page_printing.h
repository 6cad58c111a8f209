// Printing pages on a paged device (a printer or a PDF writer): the device's metrics, a painter
// and canvas on it, and the page loops of the ways a sheet prints: template pages followed by the
// sheet's details, a filter's output, a data-sheet listing, the details alone. Every loop asks
// before each page whether to go on, so a cancel stops after the page being printed.
#pragma once

#include <QPageLayout>
#include <QPainter>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/print/paint/details_printer.h"
#include "gui/print/paint/painter_canvas.h"
#include "print/print_template.h"
#include "print/printer_metrics.h"
#include "print/template_filter.h"

class QPagedPaintDevice;

namespace scrivan {

struct FileInfo;

// The metrics of a page layout at a resolution, drawn from the paper's corner: the printable area
// is the paper less the layout's minimum margins (the device's unprintable border).
PrinterMetrics metricsOfLayout(const QPageLayout& layout, int resolution);

// The page setup a filter's output or a listing is laid out with: one that sets no margins takes
// the device's unprintable border as its margins, or a quarter inch on a device that prints up to
// the paper's edges (a PDF file).
PageSetup withPrintableMargins(const PrinterMetrics& metrics, const PageSetup& setup);
// The rectangle a filter's output is laid into: the page less the margins of withPrintableMargins.
DeviceRect filterPageRect(const PrinterMetrics& metrics, const PageSetup& setup);
// Why the filter's margins leave no room for text on the page (naming them and the page); empty
// when they leave some.
std::string filterMarginsProblem(const PrinterMetrics& metrics, const PageSetup& setup);

// Told the running number of each page before it prints; false stops the print.
using PageCallback = std::function<bool(int page)>;

enum class PrintOutcome { Printed, Cancelled, Failed };

// A painter and canvas on a paged device for one document.
class PageSession {
public:
    PageSession(QPagedPaintDevice& device, const PrinterMetrics& metrics);
    ~PageSession();
    // Starts the document; false when the device refuses.
    bool begin();
    // Ends the document; false when a page could not be started or the device failed.
    bool end();

    QPainter& painter() { return painter_; }
    PainterCanvas& canvas() { return canvas_; }
    const PrinterMetrics& metrics() const { return metrics_; }

private:
    QPagedPaintDevice& device_;
    PrinterMetrics metrics_;
    QPainter painter_;
    PainterCanvas canvas_;
};

// The pages of a prepared template in the range, then (with a details printer) the details pages
// numbered on after them.
PrintOutcome printTemplatePages(PageSession& session, PrintTemplate& prepared, FileInfo* sheet,
                                TemplateFilter& filter, DetailsPrinter* details, const PageRange& range,
                                const PageCallback& onPage);
// A filter's output laid onto pages in filterPageRect.
PrintOutcome printFilterOutput(PageSession& session, const std::string& text, const PageSetup& setup,
                               const PageRange& range, const PageCallback& onPage);
// The listing of a data sheet in the page setup's margins (withPrintableMargins).
PrintOutcome printListing(PageSession& session, const FileInfo& dataSheet, const PageSetup& setup,
                          const PageCallback& onPage);
// The details pages in the range, numbered from 1.
PrintOutcome printDetailsPages(PageSession& session, DetailsPrinter& details, const PageRange& range,
                               const PageCallback& onPage);

// A template prepared for the sheet on a device of the metrics (measured for it), with its details
// printer unless the template inhibits details; null after a message.
struct PreparedPrint {
    std::unique_ptr<PrintTemplate> prepared;
    std::unique_ptr<DetailsPrinter> details;
    int templatePages = 0;
    int detailsPages = 0;
};
std::optional<PreparedPrint> prepareTemplatePrint(PrintTemplate& tmpl, FileInfo* sheet, TemplateFilter& filter,
                                                  const PrinterMetrics& metrics);

}  // namespace scrivan
