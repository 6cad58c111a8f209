// The frame's furniture: the button bar strip at the top, the status bar ("ScrivanStatusBar") at
// the bottom, the shortcuts panel on the left and the MDI area in the rest (layoutFrame); the
// "ToolsContext" popup that switches them; the status help of menus, buttons and windows; the
// tips window with the tip of the active window; and what a window's activation tells them.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "gui/platform/input_rule.h"
#include "gui/shell/button_bar.h"
#include "gui/shell/shortcuts_panel.h"

class QCheckBox;
class QMdiArea;
class QPlainTextEdit;

namespace scrivan {

class FrameWindow;
class MdiChild;

class StatusBar final : public QWidget {
public:
    explicit StatusBar(QWidget* parent);
    // WM_USER+1: the string of the id (0: the text given); the same id again does nothing.
    void showId(int id);
    void showText(const QString& text);
    QString text() const { return text_; }
    int shownId() const { return id_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString text_;
    int id_ = 0;
};

// The modeless tips window ("tipWindow"), floating over the MDI area: the tip (edit 100), "Show
// tips at start" (101), Close (2), Help (99), Help Contents (102) and Tutorial (103). Its place is
// kept in screen coordinates.
class TipsWindow final : public QDialog {
    Q_OBJECT
public:
    explicit TipsWindow(QWidget* client);
    ~TipsWindow() override;
    void setTip(const QString& text);
    QString tip() const;
    void command(int id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* edit_;
    QCheckBox* showAtStart_;
};

class FrameFurniture final : public QObject {
    Q_OBJECT
public:
    FrameFurniture(FrameWindow* frame, QMdiArea* mdi);
    ~FrameFurniture() override;

    // Lays the client area out: bars from the top (30 pixels each), the status bar at the bottom,
    // the shortcuts panel on the left, the MDI area in the rest.
    void layoutFrame();
    // Creates or destroys the main bar and the status bar to match "showButtonBar" and "showStatusBar".
    void showBars();
    // The print-template editor's bar, counted: created at the first show, destroyed at the last hide.
    void togglePrintTemplateButtonBar(bool show);
    ButtonBar* printTemplateBar() const { return templateBar_; }
    // The "ToolsContext" popup at the screen point.
    void toolsContextMenu(QPoint at);

    // Status help: remembered and shown; shown only; shown again.
    void showCommandHelp(int id);
    void showStatusHelp(int id);
    void reshowCommandHelp();
    // A menu entry under the pointer (0: a popup or the menu closing).
    void menuHovered(int id);
    // While work holds (a script runs, a data sheet is read) the status bar says why the frame's
    // commands are grey; HeldWork::None gives it its help back. Called where the work starts and
    // ends: as it starts the bars and menus grey what it holds at once; as it ends their states are
    // worked out again once the program is idle at its top level.
    void showHeldWork(HeldWork work);

    // Tips.
    void showTip(int tip, int helpContext);
    void showTipText(const QString& text, int helpContext);
    void openTipWindow(bool activate = true);
    void destroyTipWindow();
    int tipHelpContext() const { return tipContext_; }
    QString tipText() const { return tipText_; }

    // The child that became active (null: none); its tip, status help and shortcut context.
    void childActivated(MdiChild* child);

    // The shortcuts panel: open, close (storing "Show" 0) and the panel while open.
    void openShortcutPanel();
    void closeShortcutPanel();
    ShortcutPanel* shortcutPanel() const { return panel_; }

    FrameWindow* frame() const { return frame_; }
    QWidget* client() const { return client_; }
    ButtonBar* mainBar() const { return mainBar_; }
    StatusBar* statusBar() const { return status_; }
    TipsWindow* tipsWindow() const { return tips_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void retire(QWidget* widget);
    bool showHoldReason();
    void showButtonHelp(int id);
    void refreshStatesWhenIdle();
    void refreshStatesNow();

    FrameWindow* frame_;
    QMdiArea* mdi_;
    QWidget* client_;
    QPointer<ButtonBar> mainBar_;
    QPointer<ButtonBar> templateBar_;
    int templateBarUses_ = 0;
    QPointer<StatusBar> status_;
    QPointer<ShortcutPanel> panel_;
    QPointer<TipsWindow> tips_;
    int helpId_ = 0;       // the remembered status help
    int childHelpId_ = 0;  // what the active child shows when a menu closes (0: none active)
    QString tipText_;
    bool hasTip_ = false;
    int tipContext_ = -1;
    HeldWork held_ = HeldWork::None;
    QTimer idleRefresh_;
};

// The furniture of the program's frame, or null.
FrameFurniture* frameFurniture();

// The tip texts ("TIP" n), or none.
std::optional<QString> tipResource(int tip);

}  // namespace scrivan
