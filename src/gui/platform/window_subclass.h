// WindowSubclass: changes how a widget handles its events by filtering them before the widget
// sees them. The object belongs to its widget and dies with it; "passing the event on to the
// previous procedure" is answering false.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace scrivan {

class WindowSubclass : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the widget (or its viewport, for a scroll area) and becomes its child.
    explicit WindowSubclass(QWidget* window);
    ~WindowSubclass() override;

    // Stops filtering; the object stays the widget's.
    void unsubclass();
    QWidget* window() const { return window_; }

protected:
    // True when the event was consumed; the base passes every event on.
    virtual bool WindowProc(QObject* target, QEvent* event);
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QPointer<QObject> filtered_;
};

}  // namespace scrivan
