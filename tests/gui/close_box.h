// The user's click on the close box in the title bar of a document window, where the style draws it.
#pragma once

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QtTest>

namespace scrivan::test {

inline void clickCloseBox(QMdiSubWindow* window) {
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = window->windowFlags();
    option.titleBarState = static_cast<int>(window->windowState());
    int height = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window);
    option.rect = QRect(0, 0, window->width(), height);
    QRect box = window->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, window);
    // The sub-window takes the press on the control the pointer hovers.
    QMouseEvent hover(QEvent::MouseMove, box.center(), window->mapToGlobal(box.center()), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &hover);
    QTest::mouseClick(window, Qt::LeftButton, {}, box.center());
}

}  // namespace scrivan::test
