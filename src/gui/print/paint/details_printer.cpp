// Printing a sheet's details.
#include "gui/print/paint/details_printer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "base/short_date.h"
#include "gui/print/paint/painter_canvas.h"
#include "gui/print/paint/rich_text_document.h"
#include "print/text_file_format.h"
#include "print/text_format.h"
#include "richtext/sheet_details.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

constexpr int32_t FooterGapTwips = 360;
constexpr int16_t FooterSizeTwips = 120;

// The resolution of a text document's pixels.
constexpr qreal DocumentDpi = 96.0;

// Two of the layout's units (a 64th of a pixel each): more than its rounding, far less than a line.
constexpr qreal PageEdgeHair = 1.0 / 32;

DetailsDocumentFinder theDetailsFinder = nullptr;

// The details' RTF read as the details window reads it; null when there is none or it does not read.
std::unique_ptr<QTextDocument> printedDetailsDocument(const std::string& rtf) {
    auto document = std::make_unique<QTextDocument>();
    if (rtf.empty() || !rtfToDocument(rtf, *document))
        return nullptr;
    return document;
}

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
    if (open)
        document_ = printedDetailsDocument(open->isEmpty() ? std::string() : documentToRtf(*open));
    else if (sheet && sheetHasDetails(*sheet))
        document_ = printedDetailsDocument(sheet->details);
    if (document_)
        prepareDocument();
}

DetailsPrinter::DetailsPrinter(const QTextDocument& text, std::string footerName, const PageSetup& setup)
    : footerName_(std::move(footerName)), document_(text.clone()), setup_(setup) {
    prepareDocument();
}

// Laid out in the document's own pixels (96 to the inch, the window's) with the fonts' design
// metrics, then drawn scaled to the device: indents, spacing, tabs and bullets keep their lengths
// on every device and the pages break alike on paper and in the preview.
void DetailsPrinter::prepareDocument() {
    document_->setDocumentMargin(0);
    document_->setUseDesignMetrics(true);
}

DetailsPrinter::~DetailsPrinter() = default;

void DetailsPrinter::layout(const PrinterMetrics& metrics) {
    if (laidOut_ && metrics == laidOutFor_)
        return;
    laidOut_ = true;
    laidOutFor_ = metrics;
    rect_ = marginPageRect(metrics, setup_);
    pages_ = 0;
    if (!document_ || document_->isEmpty() || rect_.width() <= 0 || rect_.height() <= 0 || metrics.logPixelsX <= 0 ||
        metrics.logPixelsY <= 0)
        return;
    scaleX_ = metrics.logPixelsX / DocumentDpi;
    scaleY_ = metrics.logPixelsY / DocumentDpi;
    layoutDevice_ = QImage(1, 1, QImage::Format_RGB32);
    layoutDevice_.setDotsPerMeterX(static_cast<int>(std::lround(DocumentDpi / 0.0254)));
    layoutDevice_.setDotsPerMeterY(static_cast<int>(std::lround(DocumentDpi / 0.0254)));
    document_->documentLayout()->setPaintDevice(&layoutDevice_);
    fitListMarks(*document_);
    document_->setPageSize(QSizeF(rect_.width() / scaleX_, rect_.height() / scaleY_));
    pages_ = document_->pageCount();
    findPages();
}

size_t DetailsPrinter::pageOf(qreal top) const {
    auto page = static_cast<int64_t>(std::ceil((top + PageEdgeHair) / document_->pageSize().height())) - 1;
    return static_cast<size_t>(std::clamp<int64_t>(page, 0, pages_ - 1));
}

// A line belongs to the page on which its top lies (as far as the layout can tell, within a hair).
// The layout draws the blocks that touch the rectangle it is given, and of a block every line that
// touches it and the line before: a page leaves it the blocks that begin on the page, and draws the
// lines of a block that goes on from a page before by itself. Hidden by the clip, what the layout
// drew beyond the page would still be in a PDF twice.
void DetailsPrinter::findPages() {
    qreal height = document_->pageSize().height();
    pageParts_.assign(static_cast<size_t>(std::max(pages_, 0)), PageParts{});
    if (pages_ <= 0 || height <= 0)
        return;
    std::vector<qreal> bottoms(pageParts_.size(), 0);  // the lowest bottom of the lines that begin on each page
    QAbstractTextDocumentLayout* layout = document_->documentLayout();
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        QRectF bounds = layout->blockBoundingRect(block);
        size_t first = pageOf(bounds.top() + lines->lineAt(0).y());
        for (int i = 0; i < lines->lineCount(); ++i) {
            QTextLine line = lines->lineAt(i);
            qreal top = bounds.top() + line.y();
            size_t page = pageOf(top);
            bottoms[page] = std::max(bottoms[page], top + line.height());
            // A block of the document's own flow (not a table's cell) that began on a page before.
            if (page != first && document_->frameAt(block.position()) == document_->rootFrame()) {
                PageParts& parts = pageParts_[page];
                parts.continued = block;
                parts.layoutTop = std::max(parts.layoutTop, bounds.bottom() + PageEdgeHair);
            }
        }
    }
    qreal reach = 0;  // how far down the lines of the pages so far go
    for (size_t page = 0; page < pageParts_.size(); ++page) {
        qreal top = static_cast<qreal>(page) * height;
        PageParts& parts = pageParts_[page];
        parts.top = page == 0 ? top : std::max(top, reach) + PageEdgeHair;
        parts.layoutTop = std::max(parts.layoutTop, parts.top);
        reach = std::max(reach, bottoms[page]);
    }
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
    QSizeF page = document_->pageSize();
    QRectF shown(0, index * page.height(), page.width(), page.height());
    painter.save();
    painter.translate(rect_.left + canvas.offset().x(), rect_.top + canvas.offset().y());
    painter.scale(scaleX_, scaleY_);
    painter.translate(0, -shown.top());
    painter.setClipRect(shown);
    const PageParts& parts = pageParts_[static_cast<size_t>(index)];
    qreal bottom = shown.bottom() - PageEdgeHair;
    if (parts.layoutTop < bottom) {
        document_->drawContents(&painter, QRectF(shown.left(), parts.layoutTop, shown.width(), bottom - parts.layoutTop));
        painter.setClipRect(shown);
    }
    if (parts.continued.isValid()) {
        QTextLayout* lines = parts.continued.layout();
        QPointF origin = document_->documentLayout()->blockBoundingRect(parts.continued).topLeft();
        painter.setPen(Qt::black);
        for (int i = 0; i < lines->lineCount(); ++i) {
            QTextLine line = lines->lineAt(i);
            if (pageOf(origin.y() + line.y()) == static_cast<size_t>(index))
                line.draw(&painter, origin);
        }
    }
    QRectF lines(shown.left(), parts.top, shown.width(), bottom - parts.top);
    drawListNumbers(painter, *document_, lines, Qt::black);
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
