// PrintTemplateWindow ("MdiPrintTemplateChild"): a print template open in its editor. It owns the
// template, shows its current page in a TemplateView, answers the print-template menu ("SCRPTEMP")
// and keys ("PRTACCEL"), asks to save a changed template on closing, and prints or previews an
// open sheet of the template's game system through the template as it is being edited.
#pragma once

#include <memory>
#include <string>

#include "gui/windows/mdi_child.h"
#include "print/print_template.h"
#include "print/template_arrange.h"

namespace scrivan {

class TemplateView;

class PrintTemplateWindow final : public MdiChild {
    Q_OBJECT
public:
    explicit PrintTemplateWindow(std::unique_ptr<PrintTemplate> tmpl);
    ~PrintTemplateWindow() override;

    PrintTemplate& printTemplate() const { return *tmpl_; }
    TemplateView* view() const { return view_; }

    bool onCommand(int id) override;
    CommandState commandState(int id) override;
    bool usesSheetMenu() const override { return false; }
    ChildMenu childMenu() const override { return ChildMenu::PrintTemplate; }
    bool queryClose() override;
    void activated(bool active) override;

    // Saves (asking for a name when asked or untitled); true when saved.
    bool save(bool askName);
    // Sets the title from the template and its current page.
    void updateTitle();
    // Goes to the page, deselecting what was selected.
    void showPage(int index);

protected:
    void sheetMessage(SheetMessageEvent& event) override;
    void teardown() override;

private:
    bool formatCommand(int id);
    bool objectCommand(int id);
    bool editCommand(int id);
    void printOpenSheet(bool preview);
    void selectTool(int command);

    std::unique_ptr<PrintTemplate> tmpl_;
    TemplateView* view_;
};

// A ".prt" file in a new editor window; null after the reader's message.
PrintTemplateWindow* openPrintTemplateFile(const std::string& path, const std::string& title);
// File New for a print template: asks for the game system; null when cancelled.
PrintTemplateWindow* newPrintTemplateWindow();
// The open sheet of the game system to print through a template: the only one, the one chosen of
// several, or null after saying that none is open.
FileInfo* chooseOpenSheet(QWidget* owner, const char* title, int helpContext, const std::string& gameSystem);

}  // namespace scrivan
