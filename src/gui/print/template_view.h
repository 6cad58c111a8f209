// TemplateView: the page of a print template at screen resolution, with the printable area of the
// printer outlined, its objects drawn through the painter canvas and the selection handles; the
// mouse draws, selects, moves and sizes objects with the current tool, the keys move the selection
// and scroll, a double click edits a text in place (with the tab ruler above it).
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "base/record_notice.h"
#include "gui/platform/idle_requests.h"
#include "print/print_template.h"
#include "print/printer_metrics.h"

class QPlainTextEdit;

namespace scrivan {

class TemplateRuler;

// The page as measured for the screen: the paper and its printable area, in screen pixels.
struct ScreenPage {
    int32_t width = 0;
    int32_t height = 0;
    DeviceRect printable;
};

class TemplateView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    TemplateView(PrintTemplate& tmpl, QWidget* parent);
    ~TemplateView() override;

    PrintTemplate& printTemplate() const { return tmpl_; }
    // Measures the printer page (the template's orientation) and the objects for the screen.
    void measure();
    const ScreenPage& screenPage() const { return page_; }
    // Page space from view space and back.
    DevicePoint toPage(QPoint at) const;
    QPoint toView(DevicePoint at) const;

    // The in-place text editor: open on a text object, take its text into the object, close.
    void openInPlaceEdit(TemplateObject& object);
    void commitInPlaceEdit();
    QPlainTextEdit* inPlaceEdit() const { return edit_; }
    TemplateObject* editObject() const { return editObject_; }

    // The ruler over the one selected text object, when rulers are shown; none otherwise.
    void updateRuler();
    TemplateRuler* ruler() const { return ruler_; }

    // The page changed: repaint, and the ruler and editor follow.
    void pageChanged();
    // Called when the template was modified by the view (for the window's title and menus).
    std::function<void()> onModified;
    // The tool command became another (for the button bar).
    std::function<void(int)> onToolChanged;
    // A double click on a picture reference.
    std::function<void(TemplateObject&)> onEditPictureReference;
    // A new bitmap object asks for its picture: false when none was chosen.
    std::function<bool(Picture&)> onChooseBitmap;

    // The busy text shown instead of the page while the template prints.
    void setBusyText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab go through the objects, not to other windows.
    bool focusNextPrevChild(bool) override { return false; }

private:
    enum class Drag { None, Create, Size, Move, Select };
    void updateScrollRanges();
    void modified();
    void drawPage(QPainter& painter, const QRect& update);
    void drawOutlines(QPainter& painter);
    void endDrag(DevicePoint at);
    void finishCreate(DevicePoint at);
    bool moveSelectionByKey(int dx, int dy);
    void closeInPlaceEdit();
    // While the mouse drags on the page (creating, sizing, moving, selecting), requests from
    // outside and the window system's closes wait, as they do for a drag of list rows.
    void holdWhileDragging();

    PrintTemplate& tmpl_;
    ScreenPage page_;
    QString busyText_;
    Drag drag_ = Drag::None;
    bool shift_ = false;
    DevicePoint start_;
    DevicePoint current_;
    DevicePoint offset_;
    TemplateObject* dragObject_ = nullptr;
    std::optional<WindowCloseHold> dragHold_;
    QPointer<QPlainTextEdit> edit_;
    TemplateObject* editObject_ = nullptr;
    QPointer<TemplateRuler> ruler_;
    std::unique_ptr<RecordWatch> watch_;
};

}  // namespace scrivan
