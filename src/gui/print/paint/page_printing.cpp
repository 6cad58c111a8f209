// Page loops of printing on paged devices.
#include "gui/print/paint/page_printing.h"

#include <QPagedPaintDevice>
#include <algorithm>
#include <iterator>

#include "base/messages.h"
#include "print/data_sheet_listing.h"
#include "print/filter_pages.h"
#include "print/page_production.h"
#include "print/template_drawing.h"

namespace scrivan {
namespace {

// The border a filter without margins keeps on a device that prints up to the paper's edges: the
// printable border of the usual printer.
constexpr int32_t EdgeTwips = TwipsPerInch / 4;

// Carries the page callback through the untyped context pointer of the page producers and
// remembers whether it stopped them. It only points to the callback, which must outlive the run.
struct CallbackContext {
    const PageCallback* onPage;
    bool stopped = false;
};

// An empty callback counts as consent to every page.
bool askForPage(void* context, int page) {
    auto* asked = static_cast<CallbackContext*>(context);
    if (*asked->onPage && !(*asked->onPage)(page)) {
        asked->stopped = true;
        return false;
    }
    return true;
}

// A page that could not be started outranks a stop: with both, the outcome is Failed.
PrintOutcome outcomeOf(PageSession& session, bool stopped) {
    if (!session.canvas().pagesOk())
        return PrintOutcome::Failed;
    return stopped ? PrintOutcome::Cancelled : PrintOutcome::Printed;
}

}  // namespace

PrinterMetrics metricsOfLayout(const QPageLayout& layout, int resolution) {
    QRect full = layout.fullRectPixels(resolution);
    QPageLayout printable = layout;
    // In full page mode the paint rectangle would be the whole sheet. Standard mode with the
    // minimum margins, set on a copy, yields the area the device can print, and its left and top
    // become the offsets.
    printable.setMode(QPageLayout::StandardMode);
    printable.setMargins(layout.minimumMargins());
    QRect paint = printable.paintRectPixels(resolution);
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

PageSetup withPrintableMargins(const PrinterMetrics& metrics, const PageSetup& setup) {
    // One margin that is not zero is enough to keep the setup as it is, its zero margins included;
    // only four zeros are replaced.
    if (setup.marginLeft || setup.marginRight || setup.marginTop || setup.marginBottom)
        return setup;
    // Left, right, top, bottom in device pixels. At 600 to the inch, a page 5100 wide with offset
    // 150 and printable width 4800 has 150 left on the right.
    int32_t border[] = {metrics.offsetX, metrics.physicalWidth - metrics.offsetX - metrics.printableWidth,
                        metrics.offsetY, metrics.physicalHeight - metrics.offsetY - metrics.printableHeight};
    // Holds only if no side has a border. With a border on some sides, the sides without one keep
    // a margin of 0.
    bool toTheEdges = std::all_of(std::begin(border), std::end(border), [](int32_t side) { return side <= 0; });
    // Rounded up to whole twips, so that nothing lands in the unprintable border.
    auto twips = [&](int index, int32_t resolution) {
        // Also keeps a resolution of 0 out of the division below.
        if (toTheEdges || resolution <= 0)
            return static_cast<int16_t>(EdgeTwips);
        int64_t device = std::max<int32_t>(border[index], 0);
        // For example, 101 pixels at 600 to the inch are 242.4 twips and become 243. The product
        // is formed in 64 bits and capped before it is narrowed to 16.
        return static_cast<int16_t>(std::min<int64_t>((device * TwipsPerInch + resolution - 1) / resolution, MaxTwips));
    };
    PageSetup printable = setup;
    printable.marginLeft = twips(0, metrics.logPixelsX);
    printable.marginRight = twips(1, metrics.logPixelsX);
    printable.marginTop = twips(2, metrics.logPixelsY);
    printable.marginBottom = twips(3, metrics.logPixelsY);
    return printable;
}

// Both the margin check and printFilterOutput() take their rectangle from here, so a page that
// passes the check is the page that gets printed on.
DeviceRect filterPageRect(const PrinterMetrics& metrics, const PageSetup& setup) {
    return marginPageRect(metrics, withPrintableMargins(metrics, setup));
}

// Returns an empty string when there is room. Width is tested first, so only the horizontal
// margins are reported when both directions fail.
std::string filterMarginsProblem(const PrinterMetrics& metrics, const PageSetup& setup) {
    DeviceRect rect = filterPageRect(metrics, setup);
    auto inches = [](double value) { return formatText("%.2f in", value); };
    auto ofTwips = [&](int twips) { return inches(twips / static_cast<double>(TwipsPerInch)); };
    if (rect.width() <= 0)
        return "the filter's margins, left " + ofTwips(setup.marginLeft) + " and right " + ofTwips(setup.marginRight) +
               ", leave no room on a page " + inches(metrics.physicalWidth / double(metrics.logPixelsX)) + " wide";
    if (rect.height() <= 0)
        return "the filter's margins, top " + ofTwips(setup.marginTop) + " and bottom " + ofTwips(setup.marginBottom) +
               ", leave no room on a page " + inches(metrics.physicalHeight / double(metrics.logPixelsY)) + " high";
    return std::string();
}

// The canvas keeps the painter's address and a callback holding `this`, so a session must stay
// where it was built. Painting needs begin() first.
PageSession::PageSession(QPagedPaintDevice& device, const PrinterMetrics& metrics)
    : device_(device),
      metrics_(metrics),
      canvas_(&painter_, metrics.logPixelsX, metrics.logPixelsY, [this] { return device_.newPage(); }) {}

// Covers callers that leave without end(): the painter has to finish while the device it paints on
// still exists.
PageSession::~PageSession() {
    if (painter_.isActive())
        painter_.end();
}

bool PageSession::begin() { return painter_.begin(&device_); }

// The painter is ended first, so it is closed even when an earlier page could not be started and
// the result is false.
bool PageSession::end() { return painter_.end() && canvas_.pagesOk(); }

// Page numbers run on from the template into the details. With 3 template pages and a range of 2
// to 5, template pages 2 and 3 are printed, then the first two details pages as 4 and 5.
PrintOutcome printTemplatePages(PageSession& session, PrintTemplate& prepared, FileInfo* sheet,
                                TemplateFilter& filter, DetailsPrinter* details, const PageRange& range,
                                const PageCallback& onPage) {
    PainterCanvas& canvas = session.canvas();
    int pages = prepared.pageCount();
    // The range counts from 1 and the index from 0, so `from` must be at least 1.
    for (int index = range.from - 1; index < pages && index < range.to; ++index) {
        // Asked before the page is begun, so a stop leaves no blank page behind.
        if (onPage && !onPage(index + 1))
            return PrintOutcome::Cancelled;
        // The renderer is given no page number; the page is selected here, before the call.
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
    // printPages() returns true for a stop as well as for a finished run, so the stop has to be
    // noted here.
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
    // The pages get the setup as given, but the rectangle already has the printable border in
    // place of four zero margins.
    FilterTextPages pages(text, setup, filterPageRect(session.metrics(), setup));
    CallbackContext context{&onPage};
    printFilterPages(session.canvas(), pages, range, askForPage, &context);
    return outcomeOf(session, context.stopped);
}

PrintOutcome printListing(PageSession& session, const FileInfo& dataSheet, const PageSetup& setup,
                          const PageCallback& onPage) {
    CallbackContext context{&onPage};
    int result = printDataSheetListing(session.canvas(), dataSheet, session.metrics(),
                                       withPrintableMargins(session.metrics(), setup), askForPage, &context);
    // Tested before the result, so a listing the user stopped is not reported as failed merely
    // because its result is not 0.
    if (context.stopped)
        return outcomeOf(session, true);
    return result == 0 ? outcomeOf(session, false) : PrintOutcome::Failed;
}

PrintOutcome printDetailsPages(PageSession& session, DetailsPrinter& details, const PageRange& range,
                               const PageCallback& onPage) {
    bool stopped = false;
    // Printed alone, the details start at page 1, as printPages() counts up before each page.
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
    // Measured for the device's resolution before the template is prepared for it.
    measureTemplate(tmpl, metrics.logPixelsX, metrics.logPixelsY);
    // Has no painter, as nothing is drawn while preparing.
    PainterCanvas measuring(nullptr, metrics.logPixelsX, metrics.logPixelsY);
    PreparedPrint prepared;
    prepared.prepared = preparePrintTemplate(measuring, tmpl, sheet, filter);
    if (!prepared.prepared)
        return std::nullopt;
    prepared.templatePages = prepared.prepared->pageCount();
    // With the flag set, `details` stays null and printTemplatePages() ends after the template's
    // pages.
    if (!(tmpl.flags & TemplateInhibitDetails)) {
        prepared.details = std::make_unique<DetailsPrinter>(sheet);
        // This lays the details out; printing later with equal metrics uses the same layout again.
        prepared.detailsPages = prepared.details->countPages(metrics);
    }
    return prepared;
}

}  // namespace scrivan
