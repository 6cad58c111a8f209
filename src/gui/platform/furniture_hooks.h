// What windows of every layer tell the frame's furniture (the status bar, the tips window and the
// shortcuts panel) through hooks that the shell installs; until then the calls do nothing.
#pragma once

#include <string>

class QWidget;

namespace scrivan {

struct FileInfo;

struct FurnitureHooks {
    // The status bar shows the help text of the id (a command id or a string id).
    void (*showCommandHelp)(int id) = nullptr;
    // The tips window shows tip n (or the text), with the help context its Help button opens (-1: none).
    void (*showTip)(int tip, int helpContext) = nullptr;
    void (*showTipText)(const std::string& text, int helpContext) = nullptr;
    // The shortcuts panel follows a dialog or list of the sheet, or the frame alone.
    void (*setDialogShortcutContext)(FileInfo* sheet, int dialog, QWidget* window) = nullptr;
    void (*setListShortcutContext)(FileInfo* sheet, int list, QWidget* window) = nullptr;
    void (*setMainShortcutContext)() = nullptr;
    // The print-template editor's bar: shown once more (true) or once less (false).
    void (*togglePrintTemplateButtonBar)(bool show) = nullptr;
    // The bar shows the tool command's button pressed.
    void (*pressPrintTemplateTool)(int command) = nullptr;
};

FurnitureHooks& furnitureHooks();

// The calls, each doing nothing while its hook is missing.
void showCommandHelp(int id);
void showTip(int tip, int helpContext);
void showTipText(const std::string& text, int helpContext);
void togglePrintTemplateButtonBar(bool show);
void pressPrintTemplateTool(int command);

}  // namespace scrivan
