// The dialogs of the text windows: Search ("FindText"), Search and Replace ("FindReplaceText") and
// Goto Line ("GOTOLINE"), with the search text, flags and replacement that all text windows share.
#pragma once

#include <QString>
#include <functional>

#include "gui/platform/dialog_object.h"

class QCheckBox;
class QLineEdit;

namespace scrivan {

// The search flags (the values of the system's find flags).
enum FindFlag : int { FindWholeWord = 2, FindMatchCase = 4 };

struct FindState {
    QString text;
    int flags = 0;
    QString replacement;
};
FindState& findState();

// The buttons of the search dialogs.
enum SearchButton : int { SearchFind = 1, SearchClose = 2, SearchReplaceAll = 104, SearchReplace = 105 };

// Search (withReplace false) or Search and Replace: the fields show the shared state; each of
// Search, Replace and Replace All stores them in it and calls `act` with its button; the dialog
// stays open until Close.
class TextSearchDialog final : public DialogObject {
    Q_OBJECT
public:
    TextSearchDialog(QWidget* parent, bool withReplace, std::function<void(int button)> act);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void store();

    bool withReplace_;
    std::function<void(int)> act_;
    QLineEdit* search_ = nullptr;
    QLineEdit* replacement_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
};

// Goto Line: field 100 starts with the line number (from 1); OK reads it as an unsigned number
// (0 for a text that is none). True on OK, with the number.
class GotoLineDialog final : public DialogObject {
    Q_OBJECT
public:
    GotoLineDialog(QWidget* parent, unsigned current);
    unsigned chosen() const { return chosen_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    QLineEdit* line_ = nullptr;
    unsigned current_;
    unsigned chosen_ = 0;
};

}  // namespace scrivan
