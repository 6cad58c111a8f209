// DialogSurface: one dialog of a sheet as live controls, the inside of a dialog window and of the
// sheet window (dialog 0). It builds a control per field with its font, colours and skin, keeps
// each control bound to its field's variable, turns the controls' notifications and the menu and
// accelerator commands into field operations, and gives the menu state of the focused field.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "gui/platform/command_ids.h"

namespace scrivan {

struct DialogField;
struct DialogWindow;
struct FileInfo;
struct Skin;
class MdiChild;
struct HostWindow;

class DialogSurface final : public QWidget {
    Q_OBJECT
public:
    DialogSurface(FileInfo* sheet, int index, MdiChild* window);
    ~DialogSurface() override;

    // Creates the controls; false after "Error creating dialog control". Building leaves the
    // sheet's modified flag as it was.
    bool build();
    // Lets go of the fields' callbacks, fonts and skins (the window is going).
    void release();

    DialogWindow& dialog() const;
    FileInfo* sheet() const { return sheet_; }
    // The window's client size: the dialog's, in the scale of its font.
    QSize clientSize() const;
    // How many pixels one unit of the stored layout takes with the dialog's font, across and down.
    double layoutScaleX() const { return scaleX_; }
    double layoutScaleY() const { return scaleY_; }

    // The control of the field at a position, and the field of a control.
    QWidget* controlAt(int position) const;
    DialogField* fieldOf(const QWidget* control) const;
    DialogField* fieldAt(int position) const;
    // The field whose control has the keyboard focus in the window.
    DialogField* focusedField() const;
    QWidget* focusControl() const;

    // A command for the dialog's fields (dialogWindowProc): true when handled.
    bool onCommand(int id);
    CommandState commandState(int id) const;

    // The field's variable changed: its control shows the new display text.
    void showFieldValue(DialogField* field);
    // The sheet's values may have changed: the text fields that hold "%" are filtered again once
    // the program is back at its top-level loop.
    void scheduleFilteredTexts();
    // An undo set the field: its control shows the value, takes the focus and selects it all.
    void showUndoneField(DialogField* field);
    // Commits the field being edited in this dialog, if any. False when a check refused it.
    bool commitEditedField();
    // Whether a field holds an uncommitted edit.
    bool hasUncommittedEdit() const;
    // The posted 0x5408 for the field at the position.
    void runFieldScript(int position);
    // The window became active: the remembered control gets the focus back.
    void activate();
    bool hasFocusableField() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* createControl(DialogField& field, int position);
    QWidget* createEdit(DialogField& field, const QRect& rect, bool multiLine);
    QWidget* createList(DialogField& field, QRect rect);
    QWidget* createCombo(DialogField& field, const QRect& rect);
    QWidget* createButton(DialogField& field, const QRect& rect);
    QWidget* createBitmap(DialogField& field, const QRect& rect);
    void applyFieldLook(DialogField& field, QWidget* control);
    QFont fontForIndex(int index, bool defaultValue) const;
    QColor textColourForIndex(int index) const;
    void applyDefaultValueFont(DialogField& field);
    const QPixmap* bitmapOf(DialogField& field);
    QRect scaled(int x, int y, int width, int height) const;

    void editFocusIn(DialogField& field, QWidget* control);
    void editFocusOut(DialogField& field, QWidget* control);
    bool commitField(DialogField& field, QWidget* control, bool* edited);
    void revertField(DialogField& field, QWidget* control);
    void checkboxClicked(int position, bool checked);
    void comboChosen(int position, int row);
    void buttonPressed(int position);
    void postScript(const DialogField& field);
    void resetField(DialogField& field, QWidget* control, bool selectText);
    void resetAllFields();
    void showResetField(DialogField& field, QWidget* control, bool selectText);
    int positionOf(const DialogField* field) const;
    HostWindow* hostWindow() const;
    void stepField(DialogField& field, QWidget* control, int direction);
    void selectAllText(QWidget* control);
    void setControlText(QWidget* control, const QString& text);
    QString controlText(const QWidget* control) const;
    std::string shownText(const DialogField& field) const;
    void showFilteredTexts();
    void rememberFocus(QWidget* control) { rememberedFocus_ = control; }

    FileInfo* sheet_;
    int index_;
    MdiChild* window_;  // the window that holds the surface, and outlives it
    std::vector<DialogField*> fields_;
    std::vector<QPointer<QWidget>> controls_;
    QPointer<QWidget> rememberedFocus_;
    QFont dialogFont_;
    std::vector<QFont> fontList_;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    int charHeight_ = 13;
    Skin* skin_ = nullptr;
    bool released_ = false;
    bool fillingControl_ = false;
    bool hasFilteredText_ = false;
    bool filteredTextsDue_ = false;
};

// Finds the surface that shows a dialog, if any.
DialogSurface* surfaceOfDialog(const DialogWindow* dialog);
// Every field of the sheet's open dialog windows shows its value again (after a run that changed
// fields without telling the windows, such as a conversion into the sheet).
void showSheetFieldValues(FileInfo* sheet);
// Installs the redisplay of shown fields (once).
void installFieldDisplay();

}  // namespace scrivan
