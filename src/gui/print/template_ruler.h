// TemplateRuler ("rulerWndClass"): the tab and indent ruler, 25 pixels high, directly above the one
// selected text object of the template editor. A click on the kind box changes the kind of the next
// stop, a click on the tab area adds a stop there, stops are dragged along or off the ruler, and the
// first-line and left indent markers are dragged; all of it edits the object's format in place.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "base/record_notice.h"
#include "print/print_template.h"

namespace scrivan {

class TemplateView;

class TemplateRuler final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 25;
    static constexpr int PictureWidth = 9;
    static constexpr int PictureHeight = 7;
    static constexpr int Inset = PictureWidth + 10;

    TemplateRuler(TemplateView& view, TemplateObject& object);
    ~TemplateRuler() override;

    TemplateObject* object() const { return object_; }
    // The object is going (or gives up the ruler): the ruler no longer touches it.
    void release();
    // Takes its place above the object again (after scrolling, moving or sizing).
    void place();
    // The kind of stop the next click adds: 0 left, 1 right, 2 centred, 3 decimal.
    int tabKind() const;
    // Adds a stop (kept in position order, after stops at the same position); its index.
    int addTab(int twips, int kind);
    void removeTab(int index);
    // Ruler x of a length in twips from the text's left edge, and back.
    int toRulerX(int twips) const;
    int toTwips(int rulerX) const;
    // The pixels right of the inset the markers may reach.
    int rightLimit() const;

    std::function<void()> onChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Tab, LeftIndent, FirstIndent };
    void drawTabPicture(QPainter& painter, int kind, int centreX) const;
    void drawIndentPicture(QPainter& painter, int leftX, bool firstLine) const;
    QRect kindBox() const;
    void changed();

    TemplateView& view_;
    PrintTemplate& tmpl_;
    TemplateObject* object_;  // none once the object went
    std::unique_ptr<RecordWatch> watch_;
    Drag drag_ = Drag::None;
    int dragIndex_ = -1;
    int dragStartX_ = 0;
    int displacement_ = 0;
    QPoint last_;
};

}  // namespace scrivan
