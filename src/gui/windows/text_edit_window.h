// TextEditWindow: the base of the windows that edit text (the details window and the text-file
// window): one text edit (id 100) and the editing commands they share: undo, cut, copy and paste
// (a line at a time when nothing is selected), clear, delete line, searching, replacing, going to a
// line, scrolling by a line, the editor font and the text page setup.
#pragma once

#include <QPointer>
#include <QString>
#include <QTextEdit>

#include "gui/platform/edit_limits.h"
#include "gui/platform/shell_state.h"
#include "gui/windows/mdi_child.h"

namespace scrivan {

// The clipboard format of a whole line copied with nothing selected: "SCRLineMode" under the MIME
// type of the program's registered formats (programFormatMimeType), carrying the line itself.
inline constexpr const char* LineModeMimeType = "application/x-qt-windows-mime;value=\"SCRLineMode\"";

class TextEditWindow : public MdiChild {
    Q_OBJECT
public:
    static constexpr int EditId = 100;

    TextEditWindow(const char* className, FileInfo* sheet, const QString& title);
    ~TextEditWindow() override;

    QTextEdit* edit() const { return edit_; }
    const QString& title() const { return title_; }
    bool isModified() const { return modified_; }
    bool isLoading() const { return loading_; }

    // A change after loading marks the window modified (false does nothing here).
    virtual void setModified(bool modified);

    // Searches forward from the end of the selection, then once from the top to the selection's
    // start; a match is selected. Flags: FindMatchCase, FindWholeWord.
    bool find(const QString& text, int flags);
    // Replaces the first match (or every match) from the selection's start on, then once from the
    // top to where it began; returns the number of replacements. Replace all reports its result.
    int replace(const QString& search, const QString& replacement, int flags, bool all);
    // The line (from 1) that holds the start of the selection.
    unsigned selectionLine() const;
    // Puts the caret at the start of line n (from 1): 0 means the caret's own line, a line beyond
    // the last the end of the text.
    void gotoLine(unsigned line);

    // Copy: the selection, or with none the caret's whole line with CR LF, as text and as a line.
    virtual void copy();
    // Paste: a copied line goes in as a whole line below the caret's line, the caret at the same
    // column of it; anything else replaces the selection.
    virtual void paste();
    void clear();
    void deleteLine();

    bool onCommand(int id) override;
    CommandState commandState(int id) override;
    void activated(bool active) override;

protected:
    // Makes the edit control (child id 100) with the editor font, from the subclass's own control
    // when it gives one; the subclass places it.
    QTextEdit* createEditControl(bool wrapLines, QTextEdit* own = nullptr);
    // Ends loading: changes from now on mark the window modified.
    void finishLoading();
    void clearModified() { modified_ = false; }
    void setTitle(const QString& title) { title_ = title; }
    // The text's changes reach setModified while not loading.
    void contentsChanged();
    // The accelerator table of the window while it is active.
    virtual AcceleratorTable acceleratorTable() const = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findAgain();
    void searchDialog(bool withReplace);
    void gotoLineDialog();
    void chooseFont();
    void pageSetup();
    void pasteLines(const QString& lines);

    bool loading_ = true;
    bool modified_ = false;
    qsizetype keptChars_ = 0;  // the length of the text in characters after the last change kept
    bool takingBack_ = false;  // the undo of a change past the limit is queued
    bool overLimitSaid_ = false;  // the user was told that a text over the limit takes no more
    DocumentTextWatch text_;   // the text as the last change left it
    TextChange lastChange_;    // and what that change took out and put in
    int undoSteps_ = 0;        // the document's steps to undo after the last change
    bool undone_ = false;      // the last change was an Undo
    QPointer<QTextEdit> edit_;
    QString title_;
};

// The editor font of new text windows, from the settings section "TextEditFont".
QFont textEditorFont();

}  // namespace scrivan
