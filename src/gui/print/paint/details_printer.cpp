// Printing a sheet's details.
#include "gui/print/paint/details_printer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <cmath>

#include "base/short_date.h"
#include "gui/print/paint/painter_canvas.h"
#include "print/text_file_format.h"
#include "print/text_format.h"
#include "richtext/sheet_details.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

constexpr int32_t FooterGapTwips = 360;
constexpr int16_t FooterSizeTwips = 120;

DetailsDocumentFinder theDetailsFinder = nullptr;

PageSetup textFileSetup() {
    PageSetup setup;
    readTextFileFormat(setup);
    return setup;
}

}  // namespace

DetailsDocumentFinder setDetailsDocumentFinder(DetailsDocumentFinder finder) {
    DetailsDocumentFinder previous = theDetailsFinder;
    theDetailsFinder = finder;
    return previous;
}

DetailsPrinter::DetailsPrinter(FileInfo* sheet)
    : footerName_(sheet ? std::string(sheet->name.view()) : std::string()), setup_(textFileSetup()) {
    QTextDocument* open = sheet && theDetailsFinder ? theDetailsFinder(sheet) : nullptr;
    if (open) {
        document_.reset(open->clone());
    } else if (sheet && sheetHasDetails(*sheet)) {
        document_ = std::make_unique<QTextDocument>();
        document_->setHtml(QString::fromStdString(sheetDetails(*sheet, DetailsForm::Html)));
    }
    if (document_)
        document_->setDocumentMargin(0);
}

DetailsPrinter::DetailsPrinter(const QTextDocument& text, std::string footerName, const PageSetup& setup)
    : footerName_(std::move(footerName)), document_(text.clone()), setup_(setup) {
    document_->setDocumentMargin(0);
}

DetailsPrinter::~DetailsPrinter() = default;

void DetailsPrinter::layout(const PrinterMetrics& metrics) {
    if (laidOut_ && metrics == laidOutFor_)
        return;
    laidOut_ = true;
    laidOutFor_ = metrics;
    rect_ = marginPageRect(metrics, setup_);
    pages_ = 0;
    if (!document_ || document_->isEmpty() || rect_.width() <= 0 || rect_.height() <= 0 || metrics.logPixelsX <= 0)
        return;
    layoutDevice_ = QImage(1, 1, QImage::Format_RGB32);
    layoutDevice_.setDotsPerMeterX(static_cast<int>(std::lround(metrics.logPixelsX / 0.0254)));
    layoutDevice_.setDotsPerMeterY(static_cast<int>(std::lround(metrics.logPixelsY / 0.0254)));
    document_->documentLayout()->setPaintDevice(&layoutDevice_);
    document_->setPageSize(QSizeF(rect_.width(), rect_.height()));
    pages_ = document_->pageCount();
}

int DetailsPrinter::countPages(const PrinterMetrics& metrics) {
    layout(metrics);
    return pages_;
}

bool DetailsPrinter::printPages(QPainter& painter, PainterCanvas& canvas, const PrinterMetrics& metrics, int from,
                                int to, int& pageNumber, const std::function<bool(int)>& onPage) {
    layout(metrics);
    for (int index = 0; index < pages_ && pageNumber < to; ++index) {
        ++pageNumber;
        if (pageNumber < from)
            continue;
        if (onPage && !onPage(pageNumber))
            return true;
        canvas.beginPage();
        if (!canvas.pagesOk())
            return false;
        drawPage(painter, canvas, metrics, index, pageNumber);
        canvas.endPage();
    }
    return true;
}

void DetailsPrinter::drawPage(QPainter& painter, PainterCanvas& canvas, const PrinterMetrics& metrics, int index,
                              int number) {
    layout(metrics);
    if (index < 0 || index >= pages_)
        return;
    qreal height = rect_.height();
    QRectF shown(0, index * height, rect_.width(), height);
    painter.save();
    painter.translate(rect_.left + canvas.offset().x(), rect_.top + canvas.offset().y() - index * height);
    painter.setClipRect(shown);
    document_->drawContents(&painter, shown);
    painter.restore();
    if (setup_.showFooters)
        drawFooter(canvas, number);
}

std::string DetailsPrinter::footerText(const std::string& name, int page) {
    return name + ": printed " + formatToday() + ", Page " + std::to_string(page);
}

void DetailsPrinter::drawFooter(PainterCanvas& canvas, int number) {
    TextProperties format;
    format.face = "Arial";
    format.size = FooterSizeTwips;
    format.style = TextBold;
    CanvasText footer;
    footer.font = createTextFont(canvas.resolutionY(), format);
    footer.text = footerText(footerName_, number);
    footer.origin = {rect_.right - canvas.textWidth(footer.font, footer.text),
                     rect_.bottom + twipsToDevice(FooterGapTwips, canvas.resolutionY())};
    canvas.drawText(footer);
}

}  // namespace scrivan
