// DetailsPrinter: a sheet's details (its RTF read into a text document as the details window reads
// it) laid out on the pages of a device and printed after a template's pages or alone, with
// a footer naming the sheet, the date and the page number.
#pragma once

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "print/printer_metrics.h"

class QPainter;

namespace scrivan {

struct FileInfo;
class PainterCanvas;

// The document of the sheet's open Details window, or null; the details window installs it, so
// that an open window prints with the changes not yet kept in the sheet.
using DetailsDocumentFinder = QTextDocument* (*)(const FileInfo* sheet);
DetailsDocumentFinder setDetailsDocumentFinder(DetailsDocumentFinder finder);

class DetailsPrinter {
public:
    // The sheet's details: the text of its open Details window when there is one (as the RTF it
    // would keep), otherwise its stored details; the footer names the sheet.
    explicit DetailsPrinter(FileInfo* sheet);
    // The text of a text window (copied): the footer names `footerName`, the margins and the footer
    // switch come from `setup`.
    DetailsPrinter(const QTextDocument& text, std::string footerName, const PageSetup& setup);
    ~DetailsPrinter();
    DetailsPrinter(const DetailsPrinter&) = delete;
    DetailsPrinter& operator=(const DetailsPrinter&) = delete;

    // The number of pages on a device of these metrics; 0 without details.
    int countPages(const PrinterMetrics& metrics);
    // Prints the details pages whose running numbers lie in from..to; `pageNumber` is the running
    // number before the first details page and is counted up for every page. `onPage` is told each
    // printed page and may stop. False when a page could not be started.
    bool printPages(QPainter& painter, PainterCanvas& canvas, const PrinterMetrics& metrics, int from, int to,
                    int& pageNumber, const std::function<bool(int)>& onPage);
    // Draws one page (counted from 0 among the details pages) numbered `number` in its footer.
    void drawPage(QPainter& painter, PainterCanvas& canvas, const PrinterMetrics& metrics, int index, int number);

    // The document the pages are drawn from; null without details.
    const QTextDocument* document() const { return document_.get(); }

    // The footer text of a page: "%s: printed %s, Page %d".
    static std::string footerText(const std::string& name, int page);

private:
    void prepareDocument();
    void layout(const PrinterMetrics& metrics);
    void findPages();
    size_t pageOf(qreal top) const;  // the page on which a line whose top is there lies
    void drawFooter(PainterCanvas& canvas, int number);

    std::string footerName_;
    std::unique_ptr<QTextDocument> document_;  // a copy: laying it out for a device changes it
    QImage layoutDevice_;                      // of the device's resolution
    PageSetup setup_;
    PrinterMetrics laidOutFor_;
    DeviceRect rect_;
    qreal scaleX_ = 1, scaleY_ = 1;  // device pixels per document pixel
    int pages_ = 0;
    // What each page draws: its lines begin from top down; the layout draws its blocks from
    // layoutTop, and the lines of the block that goes on from the page before are drawn one by one.
    struct PageParts {
        qreal top = 0;
        qreal layoutTop = 0;
        QTextBlock continued;
    };
    std::vector<PageParts> pageParts_;
    bool laidOut_ = false;
};

}  // namespace scrivan
