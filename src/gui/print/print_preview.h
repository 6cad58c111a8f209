// Print preview: the pages that printing would produce, through a filter (1054) or through a print
// template followed by the sheet's details (1057), one at a time on a white sheet at screen
// resolution with the printable area framed ("PrintPreview" with its display "SCRPPDisplay").
// The result tells the caller whether to print: 105 Print, 2 Close (also when it did not open).
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "gui/platform/dialog_object.h"
#include "gui/print/paint/page_printing.h"
#include "print/engine_template_filter.h"
#include "print/filter_pages.h"

class QLabel;
class QPushButton;

namespace scrivan {

struct FileInfo;
struct Filter;

enum PreviewCommand : int {
    PreviewThroughFilter = 1054,
    PreviewThroughTemplate = 1057,
};
constexpr int PreviewPrintResult = 105;

// What one preview shows, shared by its dialog and display.
struct PreviewState {
    int mode = 0;
    FileInfo* sheet = nullptr;
    std::string output;
    PageSetup setup;
    PrintTemplate* tmpl = nullptr;
    std::optional<PreparedPrint> prepared;
    EngineTemplateFilter engine;
    std::unique_ptr<FilterTextPages> textPages;
    PrinterMetrics printer;     // the printer's page as printing lays it out
    PrinterMetrics screen;      // the printer's page at screen resolution
    QPoint insets;              // a quarter inch
    QRect printable;            // the printer's printable area at screen resolution
    int pages = 1;
    int page = 1;

    int countPages();
    // Draws the current page with the painter's origin at the paper's corner.
    void drawPage(QPainter& painter);
};

// "SCRPPDisplay": the paper, its printable area and the page, scrolled when larger than the view.
class PreviewDisplay final : public QAbstractScrollArea {
    Q_OBJECT
public:
    PreviewDisplay(PreviewState& state, QWidget* parent);
    void pageChanged();
    // The keys scroll as the scroll bars do: the arrows by a line, Page Up and Page Down by a page,
    // Home and End to the top and the bottom. False for another key.
    bool scrollByKey(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    PreviewState& state_;
};

class PrintPreviewDialog final : public DialogObject {
    Q_OBJECT
public:
    PrintPreviewDialog(QWidget* parent, PreviewState& state);
    PreviewDisplay* display() const { return display_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPageText();
    PreviewState& state_;
    bool maximised_ = false;  // as the dialog was at its last change of size or state
    PreviewDisplay* display_ = nullptr;
    QLabel* pageText_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* close_ = nullptr;
    int defaultId_ = -1;
};

// The preview; the given filter and output, or template, are shown as they are.
int printPreview(QWidget* owner, FileInfo* sheet, int command, Filter* filter, const std::string* output,
                 PrintTemplate* tmpl);
int previewSheet(QWidget* owner, FileInfo* sheet, int command);

}  // namespace scrivan
