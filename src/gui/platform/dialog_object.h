// DialogObject: the base of the program's dialogs written as classes. Controls carry their ids
// (property "ctlId"); OnInitDialog runs before the first show, OnCommand for every button; Help
// (99) opens the dialog's help context; Enter presses OK (1) unless the dialog made another button
// its default. A DialogResizer moves and grows controls by a table when a
// resizable dialog changes size. The length fields (a number with cm, inch, pt or mm) are here too.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace scrivan {

// Flags of a resize-table word (the low 16 bits are the control id).
enum ResizeFlag : unsigned {
    ResizeGrowWidth = 0x10000,
    ResizeGrowHeight = 0x20000,
    ResizeMoveDown = 0x40000,
    ResizeMoveRight = 0x80000,
};

class DialogResizer {
public:
    // The table's words, ended by 0; a control not in it may move down and right.
    // The dialog's layout, if it has one, places the controls first and then leaves them to the
    // resizer, until the resizer goes.
    DialogResizer(QDialog* dialog, const unsigned* table);
    ~DialogResizer();
    DialogResizer(const DialogResizer&) = delete;
    DialogResizer& operator=(const DialogResizer&) = delete;
    void setLimits(bool resizable, int minimumWidth, int minimumHeight);
    // Moves and grows the controls for a change of the dialog's size.
    void moveControls(int dx, int dy);
    void resized(const QSize& size);
    bool resizable() const { return resizable_; }

private:
    struct Entry {
        int id;
        unsigned flags;
        QWidget* control;
    };
    QDialog* dialog_;
    bool resizable_ = true;
    QSize current_;
    std::vector<Entry> entries_;
};

class DialogObject : public QDialog {
    Q_OBJECT
public:
    DialogObject(const char* templateName, QWidget* parent, int helpContext);
    ~DialogObject() override;

    // Runs the dialog through runDialog with its parent as owner.
    int doModal();

    // Accessors by control id.
    QWidget* getItem(int id) const;
    bool isChecked(int id) const;
    void setCheck(int id, bool on);
    QString getItemText(int id) const;
    void endDialog(int result) { done(result); }
    int helpContext() const { return helpContext_; }

    // Makes the new button the default push button; `current` holds the present default id (-1: none).
    void setDefaultButton(int& current, int newId);
    void center();
    void setResizer(const unsigned* table);
    DialogResizer* resizer() const { return resizer_.get(); }

    // Length fields.
    static void setMeasureText(QLineEdit* edit, double value, int unit);
    static double getMeasureValue(const QLineEdit* edit, int wantedUnit);
    static void stepMeasure(QLineEdit* edit, int steps, double stepSize, int unit, double minimum, double maximum);

    // A push button with its control id that reaches OnCommand (or Help for 99) when clicked.
    QPushButton* addButton(int id, const QString& text);
    // Gives an existing control its id, and a button its command.
    void setControlId(QWidget* control, int id);

    // Button presses and Enter/Esc: Help, then OnCommand.
    void dispatchCommand(int id);

protected:
    virtual bool OnInitDialog() { return true; }
    // Non-zero when handled; the base ends the dialog with 1 or 2 for those ids.
    virtual bool OnCommand(int id);
    virtual void OnDestroy() {}

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void reject() override { dispatchCommand(2); }
    void done(int result) override;

private:
    int helpContext_;
    bool initialised_ = false;
    std::unique_ptr<DialogResizer> resizer_;
};

// A dialog written as a plain QDialog that still takes the command ids of its template's controls:
// F1 reaches it as 99 (its Help button) and Shift+F1 as 98, as they reach a DialogObject.
class DialogCommands {
public:
    virtual void dialogCommand(int id) = 0;

protected:
    ~DialogCommands() = default;
};

// The help host of the program's dialogs: opens the program's help at a context (0: nothing).
void openContextHelp(int context);

}  // namespace scrivan
