// The match box and match list of script dialogs on screen: list widgets that draw the core models'
// rows (two cells a row for the box) and pass the mouse presses and releases to them.
#pragma once

#include <QListWidget>

namespace scrivan {

class MatchBoxModel;
class MatchListModel;

class MatchBox : public QListWidget {
    Q_OBJECT
public:
    MatchBox(MatchBoxModel* model, QWidget* parent);
    // Fills the rows from the model and sizes the control: at most ten rows show.
    void refresh();
    // Each width only grows.
    void setColumnWidths(int nameWidth, int valueWidth);
    int nameColumnWidth() const { return nameWidth_; }
    int valueColumnWidth() const { return valueWidth_; }
    MatchBoxModel* model() const { return model_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}

private:
    int rowAt(const QPoint& point) const;
    bool inNameColumn(const QPoint& point) const { return point.x() < nameWidth_ + 4; }

    MatchBoxModel* model_;
    int nameWidth_ = 25;
    int valueWidth_ = 25;
};

class MatchList : public QListWidget {
    Q_OBJECT
public:
    MatchList(MatchListModel* model, QWidget* parent);
    void refresh();
    // Binds the dialog's match box (false without one) and lays both out as one column.
    bool attach(MatchBox* box);
    void layout();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override {}

private:
    MatchListModel* model_;
    MatchBox* box_ = nullptr;
};

}  // namespace scrivan
