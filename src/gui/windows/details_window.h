// DetailsWindow ("QRRichEdClass"): a sheet's details, rich text shown and edited in a QTextEdit
// through the project's RTF reader and writer, under a formatting bar ("textbtn": font, size, bold,
// italic, underline, alignment, bullets, indents). The sheet's RTF is replaced only after an edit:
// opened and closed unedited, it keeps its bytes.
#pragma once

#include <QComboBox>
#include <QFontComboBox>
#include <QPointer>
#include <QToolBar>

#include "gui/platform/font_choice.h"
#include "gui/windows/text_edit_window.h"

class QAction;

namespace scrivan {

struct ParagraphFields;

class DetailsWindow final : public TextEditWindow {
    Q_OBJECT
public:
    // Opens the details of the sheet, or null after "An error occurred reading %s".
    static DetailsWindow* open(FileInfo* sheet);

    // Stores the selection in the sheet and, when the text changed since last kept, the text as RTF
    // (an empty text leaves the sheet without details).
    void keepText();
    bool changed() const { return changed_; }

    void setModified(bool modified) override;
    bool onCommand(int id) override;
    CommandState commandState(int id) override;
    ChildMenu childMenu() const override { return ChildMenu::RichEdit; }
    bool usesSheetMenu() const override { return true; }

    QToolBar* formatBar() const { return bar_; }
    // Brings the bar up to date with the selection's character and paragraph format.
    void syncFormatBar();

protected:
    AcceleratorTable acceleratorTable() const override { return AcceleratorTable::RichEdit; }
    void teardown() override;
    void sheetMessage(SheetMessageEvent& event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit DetailsWindow(FileInfo* sheet);
    bool load();
    void buildFormatBar();
    QAction* barAction(int id, const QString& tip, const QString& glyph, bool checkable);
    void storePlacement();
    void showContextMenu(const QPoint& at);

    void toggleEffect(int id);
    void setPlain();
    void setAlignment(int id);
    void toggleBullets();
    bool setBullets(bool on);
    FontEdits mixedRuns() const;
    void changeIndents(int32_t startDelta, int32_t offsetDelta, bool firstLineIndent);
    void applySize(const QString& typed);
    void applyFace(const QString& face);
    void paragraphDialog();
    void charFontDialog();
    ParagraphFields selectionParagraph() const;
    bool applyParagraph(const ParagraphFields& fields, unsigned edited);
    void mergeFormat(const QTextCharFormat& format);

    QPointer<QToolBar> bar_;
    QPointer<QFontComboBox> faceBox_;
    QPointer<QComboBox> sizeBox_;
    bool changed_ = false;
    bool cutShort_ = false;  // the stored RTF ends with groups still open
};

// Opens the sheet's details window, or raises it. True when a window exists after.
bool openDetailsWindow(FileInfo* sheet);
MdiChild* detailsWindowOf(const FileInfo* sheet);
// Keeps the text of the sheet's details window in the sheet, when one is open (before a save).
void keepDetailsText(FileInfo* sheet);
// Registers the details command (1311) with the shell's command table.
void installDetailsCommands();

}  // namespace scrivan
