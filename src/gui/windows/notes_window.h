// NotesWindow ("MdiNotesChild"): the sheet's notes in one multi-line edit (id 520; typing and
// pasting stop at 10000 characters, longer notes from the sheet stay whole) in the font of dialog 0; the text goes into the sheet whenever the edit loses the
// focus and when the window goes, and its place is kept for the sheet.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "gui/platform/edit_limits.h"
#include "gui/windows/mdi_child.h"


namespace scrivan {

class NotesWindow final : public MdiChild {
    Q_OBJECT
public:
    static constexpr int EditId = 520;
    static constexpr int MaxNotesChars = 10000;

    explicit NotesWindow(FileInfo* sheet);
    ~NotesWindow() override;

    QPlainTextEdit* edit() const { return edit_; }
    // Puts the text into the edit whole, past the limit too (the sheet's notes as read or set by a
    // script); the sheet is not marked modified.
    void setNotesText(const QString& text);
    // Takes the edit's text into the sheet; an empty text leaves the sheet without notes.
    void saveNotesText();

    bool onCommand(int id) override;
    CommandState commandState(int id) override;
    void activated(bool active) override;

protected:
    void teardown() override;
    void sheetMessage(SheetMessageEvent& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void storePlacement();

    QPointer<QPlainTextEdit> edit_;
    PlainTextLimit* limit_ = nullptr;  // the edit's
    bool settingText_ = false;
};

}  // namespace scrivan
