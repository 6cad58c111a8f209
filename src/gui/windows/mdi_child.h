// MdiChild: the base of the windows inside the frame (sheet, dialog, notes and later list windows).
// Each keeps its sheet and index as SheetWindowExtra did, answers onCommand(id) by its command
// table, gives each command its menu state, agrees or refuses to close (queryClose asks without
// destroying) and receives the SheetMessage events.
#pragma once

#include <QMdiSubWindow>

#include "gui/platform/command_ids.h"
#include "gui/platform/sheet_message.h"

namespace scrivan {

struct FileInfo;

// The menu bar a child shows while active: the frame's "SCR", the sheet's "SCRChar", the text
// file's "SCRText", the details window's "SCRRichEd" or the print template's "SCRPTEMP".
enum class ChildMenu { Frame, Sheet, Text, RichEdit, PrintTemplate };

class MdiChild : public QMdiSubWindow {
    Q_OBJECT
public:
    // className is the window class the child stands for (its objectName).
    MdiChild(const char* className, FileInfo* sheet, int index);
    ~MdiChild() override;

    // The sheet (none once the window has let go of it) and the index of its dialog or list.
    FileInfo* sheet() const { return sheet_; }
    int index() const { return index_; }

    // A command for this window: true when handled.
    virtual bool onCommand(int id);
    // The menu state of a command, asked before a menu shows and before an accelerator works.
    virtual CommandState commandState(int id);
    // The sheet's menu ("SCRChar") while this window is active; the frame's own menu otherwise.
    virtual bool usesSheetMenu() const { return sheet_ != nullptr; }
    virtual ChildMenu childMenu() const { return usesSheetMenu() ? ChildMenu::Sheet : ChildMenu::Frame; }
    // Asked before closing: may the window close? Asks the user without destroying anything.
    virtual bool queryClose() { return true; }
    // Becoming the active child, or no longer being it.
    virtual void activated(bool active) {}

    // Whether the window may close now: never while a script run holds its sheet, else as
    // queryClose answers.
    bool mayClose();
    // Destroys the window at once when it agrees (mayClose), as Close does. True when gone.
    bool closeIfAgreed();
    // Destroys the window without asking (its sheet is closing).
    void destroyWindow();
    bool isDestroyed() const { return destroyed_; }

protected:
    // The window's own end: release what it holds. Runs once, before the window goes.
    virtual void teardown() {}
    // A SheetMessage; the answer goes into the event.
    virtual void sheetMessage(SheetMessageEvent& event) {}
    // Forgets the sheet (the window keeps living until it is deleted).
    void clearSheet() { sheet_ = nullptr; }

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void runTeardown();

    FileInfo* sheet_;
    int index_;
    bool destroyed_ = false;
};

}  // namespace scrivan
