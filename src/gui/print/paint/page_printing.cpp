// Page loops of printing on paged devices.
#include "gui/print/paint/page_printing.h"

#include <QPagedPaintDevice>

#include "print/data_sheet_listing.h"
#include "print/filter_pages.h"
#include "print/page_production.h"
#include "print/template_drawing.h"

namespace scrivan {
namespace {

struct CallbackContext {
    const PageCallback* onPage;
    bool stopped = false;
};

bool askForPage(void* context, int page) {
    auto* asked = static_cast<CallbackContext*>(context);
    if (*asked->onPage && !(*asked->onPage)(page)) {
        asked->stopped = true;
        return false;
    }
    return true;
}

PrintOutcome outcomeOf(PageSession& session, bool stopped) {
    if (!session.canvas().pagesOk())
        return PrintOutcome::Failed;
    return stopped ? PrintOutcome::Cancelled : PrintOutcome::Printed;
}

}  // namespace

PrinterMetrics metricsOfLayout(const QPageLayout& layout, int resolution) {
    QRect full = layout.fullRectPixels(resolution);
    QRect paint = layout.paintRectPixels(resolution);
    PrinterMetrics metrics;
    metrics.logPixelsX = metrics.logPixelsY = resolution;
    metrics.physicalWidth = full.width();
    metrics.physicalHeight = full.height();
    metrics.printableWidth = paint.width();
    metrics.printableHeight = paint.height();
    metrics.offsetX = paint.left();
    metrics.offsetY = paint.top();
    return metrics;
}

PageSession::PageSession(QPagedPaintDevice& device, const PrinterMetrics& metrics)
    : device_(device),
      metrics_(metrics),
      canvas_(&painter_, metrics.logPixelsX, metrics.logPixelsY, [this] { return device_.newPage(); }) {}

PageSession::~PageSession() {
    if (painter_.isActive())
        painter_.end();
}

bool PageSession::begin() { return painter_.begin(&device_); }

bool PageSession::end() { return painter_.end() && canvas_.pagesOk(); }

PrintOutcome printTemplatePages(PageSession& session, PrintTemplate& prepared, FileInfo* sheet,
                                TemplateFilter& filter, DetailsPrinter* details, const PageRange& range,
                                const PageCallback& onPage) {
    PainterCanvas& canvas = session.canvas();
    int pages = prepared.pageCount();
    for (int index = range.from - 1; index < pages && index < range.to; ++index) {
        if (onPage && !onPage(index + 1))
            return PrintOutcome::Cancelled;
        prepared.currentPageIndex = static_cast<int16_t>(index);
        canvas.beginPage();
        if (!canvas.pagesOk())
            return PrintOutcome::Failed;
        renderTemplatePage(prepared, canvas, sheet, &filter);
        canvas.endPage();
    }
    if (!details || range.to <= pages)
        return PrintOutcome::Printed;
    bool stopped = false;
    int counter = pages;
    PageCallback asked = [&](int page) {
        stopped = onPage && !onPage(page);
        return !stopped;
    };
    if (!details->printPages(session.painter(), canvas, session.metrics(), range.from, range.to, counter, asked))
        return PrintOutcome::Failed;
    return stopped ? PrintOutcome::Cancelled : PrintOutcome::Printed;
}

PrintOutcome printFilterOutput(PageSession& session, const std::string& text, const PageSetup& setup,
                               const PageRange& range, const PageCallback& onPage) {
    FilterTextPages pages(text, setup, marginPageRect(session.metrics(), setup));
    CallbackContext context{&onPage};
    printFilterPages(session.canvas(), pages, range, askForPage, &context);
    return outcomeOf(session, context.stopped);
}

PrintOutcome printListing(PageSession& session, const FileInfo& dataSheet, const PageSetup& setup,
                          const PageCallback& onPage) {
    CallbackContext context{&onPage};
    int result = printDataSheetListing(session.canvas(), dataSheet, session.metrics(), setup, askForPage, &context);
    if (context.stopped)
        return outcomeOf(session, true);
    return result == 0 ? outcomeOf(session, false) : PrintOutcome::Failed;
}

PrintOutcome printDetailsPages(PageSession& session, DetailsPrinter& details, const PageRange& range,
                               const PageCallback& onPage) {
    bool stopped = false;
    int counter = 0;
    PageCallback asked = [&](int page) {
        stopped = onPage && !onPage(page);
        return !stopped;
    };
    if (!details.printPages(session.painter(), session.canvas(), session.metrics(), range.from, range.to, counter,
                            asked))
        return PrintOutcome::Failed;
    return stopped ? PrintOutcome::Cancelled : PrintOutcome::Printed;
}

std::optional<PreparedPrint> prepareTemplatePrint(PrintTemplate& tmpl, FileInfo* sheet, TemplateFilter& filter,
                                                  const PrinterMetrics& metrics) {
    measureTemplate(tmpl, metrics.logPixelsX, metrics.logPixelsY);
    PainterCanvas measuring(nullptr, metrics.logPixelsX, metrics.logPixelsY);
    PreparedPrint prepared;
    prepared.prepared = preparePrintTemplate(measuring, tmpl, sheet, filter);
    if (!prepared.prepared)
        return std::nullopt;
    prepared.templatePages = prepared.prepared->pageCount();
    if (!(tmpl.flags & TemplateInhibitDetails)) {
        prepared.details = std::make_unique<DetailsPrinter>(sheet);
        prepared.detailsPages = prepared.details->countPages(metrics);
    }
    return prepared;
}

}  // namespace scrivan
