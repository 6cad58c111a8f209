// The furniture hooks.
#include "gui/platform/furniture_hooks.h"

namespace scrivan {

// Passes requests for help, tips and the print template tools to callbacks held in one shared
// table, built at the first call. Each request looks its callback up anew, so one set later serves
// from then on.
FurnitureHooks& furnitureHooks() {
    static FurnitureHooks hooks;
    return hooks;
}

void showCommandHelp(int id) {
    // A hook left unset makes the request do nothing.
    if (furnitureHooks().showCommandHelp)
        furnitureHooks().showCommandHelp(id);
}

void showTip(int tip, int helpContext) {
    if (furnitureHooks().showTip)
        furnitureHooks().showTip(tip, helpContext);
}

void showTipText(const std::string& text, int helpContext) {
    if (furnitureHooks().showTipText)
        furnitureHooks().showTipText(text, helpContext);
}

void togglePrintTemplateButtonBar(bool show) {
    if (furnitureHooks().togglePrintTemplateButtonBar)
        furnitureHooks().togglePrintTemplateButtonBar(show);
}

void pressPrintTemplateTool(int command) {
    if (furnitureHooks().pressPrintTemplateTool)
        furnitureHooks().pressPrintTemplateTool(command);
}

}  // namespace scrivan
