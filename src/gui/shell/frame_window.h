// The main window (frameWndProc): the MDI area of the sheets' windows, the frame menu and the
// sheet menu built from their tables and swapped as windows become active, the dispatch of every
// command (the frame's own table, then the active child, then nothing), the menu state applied
// before a menu shows and before an accelerator works, the Window, Data and recent-files entries,
// dropped files, Close All and the closing of the program.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "gui/platform/command_ids.h"
#include "gui/windows/mdi_child.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSessionManager;

namespace scrivan {

class FrameFurniture;
class MdiChild;

class FrameWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit FrameWindow(QWidget* parent = nullptr);
    ~FrameWindow() override;

    QMdiArea* mdiArea() const { return mdi_; }
    // The bars, the status bar, the shortcuts panel and the tips around the MDI area.
    FrameFurniture* furniture() const { return furniture_; }
    MdiChild* activeChild() const;

    // A command from a menu, an accelerator or another window: the frame's own, else the active
    // child's. True when something handled it.
    bool onCommand(int id);
    // The state the command has now.
    CommandState commandState(int id);
    // The menus of the bar now: the sheet menu while a sheet's window is active, a text window's
    // own while one is.
    bool showsSheetMenu() const { return shownMenu_ == ChildMenu::Sheet; }
    ChildMenu shownMenu() const { return shownMenu_; }
    QList<QMenu*> barMenus() const;
    // Brings every action of a menu up to its state (what aboutToShow does).
    void updateMenu(QMenu* menu);
    // Brings the bar's menus, the standing ones too, to the states of their commands now (when
    // work has stopped holding); builds nothing.
    void refreshMenuStates();
    // Whether the command waits for the work that holds now (a script run, a data sheet's read),
    // which tells it without asking the command's handler.
    bool heldByWork(int id) const;
    // Greys the entries of the bar's menus (the standing ones too) whose commands wait for the work
    // that holds now; asks no handler and builds nothing.
    void greyHeldMenuEntries();

    // Close All: each child is asked and, when it agrees, destroyed.
    void closeAllChildren();
    // The desktop session is ending: as closing the frame, refused while a window stays.
    void sessionEnding(QSessionManager& manager);
    // Installs the accelerator tables for the whole program, and the notices of the edits at their
    // length limits (once).
    void installAccelerators();
    // Called when the frame has closed, to write what the shut-down keeps.
    void setShutDown(std::function<void(FrameWindow&)> shutDown) { shutDown_ = std::move(shutDown); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QList<QMenu*> buildMenus(ChildMenu kind);
    void showMenus(ChildMenu kind);
    void childActivated(QMdiSubWindow* window);
    bool frameCommand(int id);
    // The states of the menu's commands and of its submenus' commands.
    void applyCommandStates(QMenu* menu);
    void rebuildWindowMenu(QMenu* menu);
    void rebuildDataMenu(QMenu* menu);
    // The List Format submenu: the formats of the list shown in the active list window or field.
    void rebuildListFormatMenu(QMenu* menu);
    void rebuildRecentFiles(QMenu* menu);
    void showRecentFilesPopup();
    void unloadAllDataSheets();
    void arrangeIcons();
    void saveAll();

    QMdiArea* mdi_ = nullptr;
    FrameFurniture* furniture_ = nullptr;
    std::array<QList<QMenu*>, 5> menus_;  // by ChildMenu
    ChildMenu shownMenu_ = ChildMenu::Frame;
    // The active child as a plain object: a child being destroyed is no MdiChild any more.
    QPointer<QObject> active_;
    std::unique_ptr<QObject> accelerators_;
    std::unique_ptr<QObject> editLimits_;  // the one-line edits' notices at their limits
    std::function<void(FrameWindow&)> shutDown_;
    bool closed_ = false;
};

}  // namespace scrivan
