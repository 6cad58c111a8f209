// The print preview.
#include "gui/print/print_preview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/message_style.h"
#include "base/messages.h"
#include "files/delete_list.h"
#include "files/files.h"
#include "filters/filter_record.h"
#include "filters/filter_run.h"
#include "filters/filter_sheet.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/print/paint/page_printing.h"
#include "gui/print/paint/pdf_file.h"
#include "gui/print/print_driver.h"
#include "gui/print/printer_access.h"
#include "print/template_drawing.h"
#include "print/template_for_printing.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

constexpr int NextPageId = 101;
constexpr int PreviousPageId = 102;
constexpr int DisplayId = 103;
constexpr int PageTextId = 104;
constexpr int PreviewHelpContext = 159;
// Pixels moved by one arrow key or scroll bar arrow, and also the least a page step may be when
// the window is tiny.
constexpr int ScrollLine = 8;

// Converts printer pixels to screen pixels, dropping the fraction: 4960 pixels at 600 dpi become
// 793 at 96 dpi. The product is taken in 64 bits so that a large page cannot overflow it, and a
// printer resolution of 0 gives 0 instead of a division by zero.
int scaled(int value, int screen, int printer) { return printer > 0 ? static_cast<int>(int64_t{value} * screen / printer) : 0; }

}  // namespace

// A filter's text is laid out at the printer's resolution and drawn scaled to the screen's: its
// lines, measured in whole device pixels, would otherwise break the pages where printing does not.
int PreviewState::countPages() {
    // A template's pages were counted when it was prepared; a filter's text is measured here, on a
    // canvas with no painter. In that mode textPages must already be set, which printPreview does
    // before it opens the dialog.
    if (mode == PreviewThroughTemplate)
        return prepared ? prepared->templatePages + prepared->detailsPages : 0;
    PainterCanvas measuring(nullptr, printer.logPixelsX, printer.logPixelsY);
    return textPages->countPages(measuring);
}

void PreviewState::drawPage(QPainter& painter) {
    if (mode == PreviewThroughFilter) {
        painter.save();
        // With a 600 dpi printer and a 96 dpi screen the factor is 0.16, so a mark 600 pixels in
        // lands at 96. The test keeps a zero resolution out of the division.
        if (printer.logPixelsX > 0 && printer.logPixelsY > 0)
            painter.scale(static_cast<double>(screen.logPixelsX) / printer.logPixelsX,
                          static_cast<double>(screen.logPixelsY) / printer.logPixelsY);
        PainterCanvas canvas(&painter, printer.logPixelsX, printer.logPixelsY);
        textPages->drawPage(canvas, page);
        painter.restore();
        return;
    }
    PainterCanvas canvas(&painter, screen.logPixelsX, screen.logPixelsY);
    if (!prepared)
        return;
    // Template pages come first and the details follow, with page counting from 1 across both.
    // With two template pages, page 4 is the details page of index 1, and it is still given 4 as
    // its overall number.
    if (page > prepared->templatePages) {
        if (prepared->details)
            prepared->details->drawPage(painter, canvas, screen, page - prepared->templatePages - 1, page);
        return;
    }
    // The template counts its pages from 0. The index has to be set before the call below, which
    // takes no page number of its own.
    prepared->prepared->currentPageIndex = static_cast<int16_t>(page - 1);
    renderTemplatePage(*prepared->prepared, canvas, sheet, &engine);
}

PreviewDisplay::PreviewDisplay(PreviewState& state, QWidget* parent) : QAbstractScrollArea(parent), state_(state) {
    setObjectName(QStringLiteral("SCRPPDisplay"));
    setProperty("ctlId", DisplayId);
    horizontalScrollBar()->setSingleStep(ScrollLine);
    verticalScrollBar()->setSingleStep(ScrollLine);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

// Only a repaint is needed: the paper has the same size on each page, so the scroll ranges hold
// and the view stays where it was scrolled.
void PreviewDisplay::pageChanged() { viewport()->update(); }

void PreviewDisplay::updateScrollBars() {
    QSize view = viewport()->size();
    // The scrolled area is the paper with an inset on both sides. Paper 793 wide with insets of 24
    // makes 841, so a view of 600 can scroll by 241; a view that holds it all gets a range of 0.
    int maxX = std::max(0, state_.screen.physicalWidth + 2 * state_.insets.x() - view.width());
    int maxY = std::max(0, state_.screen.physicalHeight + 2 * state_.insets.y() - view.height());
    horizontalScrollBar()->setRange(0, maxX);
    verticalScrollBar()->setRange(0, maxY);
    // A page step leaves 16 pixels of the previous view visible, so a view 600 wide moves by 584.
    horizontalScrollBar()->setPageStep(std::max(ScrollLine, view.width() - 16));
    verticalScrollBar()->setPageStep(std::max(ScrollLine, view.height() - 16));
}

// The ranges depend on the size of the view, so they are worked out again at each resize.
void PreviewDisplay::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Nothing is shifted here, because paintEvent places the paper from the scroll bars' values; the
// whole view is drawn again.
void PreviewDisplay::scrollContentsBy(int, int) { viewport()->update(); }

// A scrolling key counts as handled even when the bar is already at its end, so it does not go on
// to move the focus between the buttons.
bool PreviewDisplay::scrollByKey(int key) {
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    switch (key) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
    case Qt::Key_Home: v->triggerAction(QAbstractSlider::SliderToMinimum); return true;
    case Qt::Key_End: v->triggerAction(QAbstractSlider::SliderToMaximum); return true;
    default: return false;
    }
}

void PreviewDisplay::keyPressEvent(QKeyEvent* event) {
    // Combinations with Ctrl or Alt are left to the base class; Shift does not stop a key from
    // scrolling.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && scrollByKey(event->key()))
        return;
    QAbstractScrollArea::keyPressEvent(event);
}

void PreviewDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Moves the origin to the paper's corner, which PreviewState::drawPage relies on. Unscrolled,
    // the paper starts one inset in from the view's corner.
    painter.translate(state_.insets.x() - horizontalScrollBar()->value(), state_.insets.y() - verticalScrollBar()->value());
    QRect paper(0, 0, state_.screen.physicalWidth, state_.screen.physicalHeight);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(paper.adjusted(-1, -1, 0, 0));
    painter.setPen(QColor(192, 192, 192));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(state_.printable);
    // The clip is set only after the paper's outline, part of which lies outside the paper and
    // would be cut off. From here on, nothing a page draws can spill onto the dark surround.
    painter.setClipRect(paper);
    state_.drawPage(painter);
}

PrintPreviewDialog::PrintPreviewDialog(QWidget* parent, PreviewState& state)
    : DialogObject("PrintPreview", parent, PreviewHelpContext), state_(state) {
    setWindowTitle(QStringLiteral("Print Preview"));
    setSizeGripEnabled(true);
    auto* row = new QHBoxLayout;
    close_ = addButton(2, QStringLiteral("Close"));
    next_ = addButton(NextPageId, QStringLiteral("&Next Page"));
    previous_ = addButton(PreviousPageId, QStringLiteral("&Previous Page"));
    QPushButton* print = addButton(PreviewPrintResult, QStringLiteral("P&rint"));
    QPushButton* help = addButton(HelpButtonId, QStringLiteral("Help"));
    for (QPushButton* button : {close_, next_, previous_, print, help})
        row->addWidget(button);
    // The text is a placeholder until showPageText replaces it, when the dialog is initialised.
    pageText_ = new QLabel(QStringLiteral("%d of %d"), this);
    pageText_->setProperty("ctlId", PageTextId);
    row->addSpacing(16);
    row->addWidget(pageText_);
    row->addStretch(1);
    display_ = new PreviewDisplay(state_, this);
    // The focus stays on the buttons, so their arrow keys and the page keys scroll the page.
    for (QPushButton* button : {close_, next_, previous_, print, help})
        button->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(display_, 1);
}

void PrintPreviewDialog::showPageText() {
    pageText_->setText(QStringLiteral("%1 of %2").arg(state_.page).arg(state_.pages));
    next_->setEnabled(state_.page < state_.pages);
    previous_->setEnabled(state_.page > 1);
    // A disabled button cannot keep the focus, so it goes to Next while pages follow, else to
    // Previous, else to Close: page 3 of 3 gives Previous, 1 of 1 gives Close. The default button
    // moves with it. After Previous is used, the focus is therefore back on Next.
    QPushButton* focus = next_->isEnabled() ? next_ : previous_->isEnabled() ? previous_ : close_;
    setDefaultButton(defaultId_, focus->property("ctlId").toInt());
    focus->setFocus();
}

bool PrintPreviewDialog::OnInitDialog() {
    if (QWidget* frame = shellState().frame) {
        setGeometry(frame->geometry());
        if (frame->isMaximized())
            setWindowState(Qt::WindowMaximized);
    } else {
        resize(900, 700);
    }
    state_.page = 1;
    // Empty output still counts as one page, which keeps page within 1 to pages. Both values must
    // be set before showPageText reads them.
    state_.pages = std::max(1, state_.countPages());
    showPageText();
    return true;
}

void PrintPreviewDialog::changeEvent(QEvent* event) {
    DialogObject::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        maximised_ = isMaximized();
}

void PrintPreviewDialog::resizeEvent(QResizeEvent* event) {
    DialogObject::resizeEvent(event);
    maximised_ = isMaximized();
}

// A preview that goes while maximised leaves the frame maximised.
void PrintPreviewDialog::OnDestroy() {
    if (!maximised_)
        return;
    // The other window state bits are kept; the minimised bit is cleared so that the frame comes
    // up maximised and not as an icon.
    if (QWidget* frame = shellState().frame; frame && !frame->isMaximized())
        frame->setWindowState((frame->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

// Sees the buttons' key presses before they do. Returning true ends the event there, so a button's
// own arrow key handling does not run, while Enter, Space and Tab pass on to the button.
bool PrintPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && display_->scrollByKey(key->key()))
            return true;
    }
    return DialogObject::eventFilter(watched, event);
}

bool PrintPreviewDialog::OnCommand(int id) {
    if (id == NextPageId || id == PreviousPageId) {
        int page = state_.page + (id == NextPageId ? 1 : -1);
        // A step past either end changes nothing but still counts as handled.
        if (page >= 1 && page <= state_.pages) {
            state_.page = page;
            showPageText();
            display_->pageChanged();
        }
        return true;
    }
    if (id == PreviewPrintResult || id == 2) {
        endDialog(id);
        return true;
    }
    return DialogObject::OnCommand(id);
}

namespace {

// The printer's page and printable area at the screen's resolution, and the insets.
bool measureScreen(PreviewState& state, bool landscape, int screenDpi) {
    std::string error;
    // The printer is needed only for its measurements and is released on return; state keeps the
    // metrics.
    std::unique_ptr<QPrinter> printer = createPrinter(landscape, error);
    if (!printer) {
        showMessage("%s", error.c_str());
        return false;
    }
    PrinterMetrics p = getPrinterMetrics(*printer);
    state.printer = p;
    PrinterMetrics& s = state.screen;
    s.logPixelsX = s.logPixelsY = screenDpi;
    s.physicalWidth = scaled(p.physicalWidth, screenDpi, p.logPixelsX);
    s.physicalHeight = scaled(p.physicalHeight, screenDpi, p.logPixelsY);
    s.offsetX = scaled(p.offsetX, screenDpi, p.logPixelsX);
    s.offsetY = scaled(p.offsetY, screenDpi, p.logPixelsY);
    s.printableWidth = scaled(p.printableWidth, screenDpi, p.logPixelsX);
    s.printableHeight = scaled(p.printableHeight, screenDpi, p.logPixelsY);
    // A quarter of the resolution: 24 pixels at 96 dpi.
    state.insets = QPoint(screenDpi * 360 / 1440, screenDpi * 360 / 1440);
    state.printable = QRect(s.offsetX, s.offsetY, s.printableWidth, s.printableHeight);
    return true;
}

int screenResolution(QWidget* owner) {
    if (owner)
        return owner->logicalDpiY();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
}

}  // namespace

int printPreview(QWidget* owner, FileInfo* sheet, int command, Filter* filter, const std::string* output,
                 PrintTemplate* tmpl) {
    TemporaryFilesOfRun written;  // what the filter writes for the preview goes when it closes
    // Undoes the run's global changes on whichever return is taken. Declared after `written`, it
    // is destroyed before it, so the working folder is restored before the temporary files are
    // dealt with. The folder stays unset, and the directory untouched, unless the filter is run
    // here.
    struct BlankEnds {
        std::optional<std::string> folder;
        ~BlankEnds() {
            setBlankSheet(false);
            if (folder && !folder->empty())
                changeDirectory(*folder);
        }
    } ends;
    PreviewState state;
    state.mode = command;
    state.sheet = sheet;
    Filter ownFilter;
    std::unique_ptr<PrintTemplate> ownTemplate;
    bool landscape = false;
    if (command == PreviewThroughFilter) {
        Filter& used = filter ? *filter : ownFilter;
        if (output) {
            state.output = *output;
        } else {
            ends.folder = enterTempFolder();
            std::optional<std::string> made = filterSheet(sheet, used, false, nullptr);
            if (!made)
                return 2;
            state.output = std::move(*made);
        }
        // Read only after filterSheet has had the filter by reference, since ownFilter starts out
        // blank when the caller gave none.
        landscape = used.landscape != 0;
        if (printThroughApplication(owner, "open", used, state.output))
            return 2;
        state.setup = used.pageSetup;
    } else if (command == PreviewThroughTemplate) {
        if (!tmpl) {
            // A template opened here is freed on return; one passed in stays the caller's.
            ownTemplate = openPrintTemplate(sheet, nullptr);
            tmpl = ownTemplate.get();
        }
        if (!tmpl || !sheet || !checkTemplateForSheet(*sheet, *tmpl))
            return 2;
        landscape = tmpl->flags & TemplateLandscape;
    } else {
        showMessage("Unexpected command");
        return 2;
    }
    // Must come after the branches above, which settle the orientation, and before those below,
    // which lay out pages by these metrics.
    if (!measureScreen(state, landscape, screenResolution(owner)))
        return 2;
    if (command == PreviewThroughFilter) {
        // Margins are checked against the printer's own metrics before any page is laid out. The
        // sheet may be null in this mode, and the message then has an empty name.
        if (std::string problem = filterMarginsProblem(state.printer, state.setup); !problem.empty()) {
            showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning, "%s",
                           couldNotPrintText(sheet ? sheet->name.str() : std::string(), problem).c_str());
            return 2;
        }
        state.textPages = std::make_unique<FilterTextPages>(state.output, state.setup,
                                                            filterPageRect(state.printer, state.setup));
    } else {
        state.tmpl = tmpl;
        // Unlike filter text, a template is laid out directly at screen resolution, and drawPage
        // therefore draws it unscaled.
        state.prepared = prepareTemplatePrint(*tmpl, sheet, state.engine, state.screen);
        if (!state.prepared)
            return 2;
    }
    PrintPreviewDialog dialog(owner ? owner : shellState().frame.data(), state);
    int result = runDialog(owner, dialog);
    // Any result other than Print is reported as 2, so callers have just two values to handle.
    return result == PreviewPrintResult ? PreviewPrintResult : 2;
}

// With nothing given, printPreview runs the filter or opens the template itself.
int previewSheet(QWidget* owner, FileInfo* sheet, int command) {
    return printPreview(owner, sheet, command, nullptr, nullptr, nullptr);
}

}  // namespace scrivan
