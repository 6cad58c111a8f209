// The dialogs of the print-template editor: page information ("EditPageDlg") and the page list
// ("PrintTemplatePageDlg"), an object's size and place ("EditObjectDlg", "EditTextObjectDlg",
// "EditRBox"), cell lines ("GridLinesDlg"), the picture reference ("editPictureRef"), the text link
// ("EditTextLinkDlg"), the template information ("editTemplateInfo"), a number in a range
// ("LineThicknessDlg", "FontSizeDlg") and the game system of a new template ("setGameSystem").
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "gui/platform/dialog_object.h"
#include "print/print_template.h"
#include "print/template_formats.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace scrivan {

// "EditPageDlg" on page index: OK when the page took the edit. Everything is checked before
// anything is applied, so Cancel leaves the page and its references as they were.
// changed: whether the user changed any field (an OK with none changed leaves the page alone).
bool editPageDialog(QWidget* owner, PrintTemplate& tmpl, int index, bool* changed = nullptr);

class PageInfoDialog final : public DialogObject {
    Q_OBJECT
public:
    PageInfoDialog(QWidget* owner, PrintTemplate& tmpl, int index);
    bool changed() const { return changed_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void kindChanged();
    bool apply();
    PrintTemplate& tmpl_;
    int index_;
    QLineEdit* name_;
    QComboBox* kind_;
    QLineEdit* expression_;
    QWidget* expressionLabel_;
    QComboBox* background_;
    struct Shown {
        QString name;
        int kind;
        QString expression;
        int background;
        bool operator==(const Shown&) const = default;
    };
    Shown shown_{};
    bool changed_ = false;
};

// A new page after asking for its information; true when it was inserted at index.
bool addTemplatePage(QWidget* owner, PrintTemplate& tmpl, int index);

class PageListDialog final : public DialogObject {
    Q_OBJECT
public:
    PageListDialog(QWidget* owner, PrintTemplate& tmpl);
    static constexpr int MaxListedPages = 20;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void fill(int select);
    void updateButtons();
    PrintTemplate& tmpl_;
    QListWidget* list_;
};

// Size and place of the object (by its kind the text or corners too); true when an OK changed it.
bool editObjectDialog(QWidget* owner, PrintTemplate& tmpl, TemplateObject& object);

class EditObjectDialog final : public DialogObject {
    Q_OBJECT
public:
    EditObjectDialog(QWidget* owner, PrintTemplate& tmpl, TemplateObject& object);
    std::array<int32_t, 4> twips;  // left, top, right, bottom

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    int32_t lengthOf(int field, int32_t exact) const;
    PrintTemplate& tmpl_;
    TemplateObject& object_;
    bool sizeChanged_ = false;
    QLineEdit* fields_[6] = {};
    QString shown_[6];
    QPlainTextEdit* text_ = nullptr;
};

// Cell counts of a line fill; true on OK. Counts named mixed show blank and stay as they are unless
// typed into; edited receives the counts the user changed.
bool cellLinesDialog(QWidget* owner, LineFill& lineFill, FormatItems mixed = 0, FormatItems* edited = nullptr);
// The picture reference and the text link of an object; true when OK changed the object.
bool pictureReferenceDialog(QWidget* owner, TemplateObject& object);
bool textLinkDialog(QWidget* owner, PrintTemplate& tmpl, TemplateObject& object);
// Template information; true on OK.
bool editTemplateInfo(QWidget* owner, PrintTemplate& tmpl);
// A number within the range ("LineThicknessDlg", "FontSizeDlg"); true on OK with the value in range.
// Mixed: the objects differ, the field shows blank, and an OK with it untouched keeps the value
// (edited then false).
bool runValueDialog(QWidget* owner, const char* templateName, double initial, double minimum, double maximum,
                    double& value, bool mixed = false, bool* edited = nullptr);
// The game system of a new template, starting from and stored as the current one; empty on Cancel.
std::string chooseGameSystem(QWidget* owner);
// The combo of game systems showing the text, typing limited to 23 characters.
void fillGameSystemCombo(QComboBox* combo, const std::string& text);

}  // namespace scrivan
