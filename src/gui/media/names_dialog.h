// The Name Finder: a names file's attributes to choose from, the names that carry them, a random
// pick, a name copied or pasted into the field being edited, a name's information and the file's
// notes.
#pragma once

#include <vector>

#include "gui/platform/dialog_object.h"
#include "media/names_file.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace scrivan {

class NamesDlg : public DialogObject {
    Q_OBJECT
public:
    // The ids of the dialog's controls.
    enum : int {
        FindId = 1,
        SecondaryId = 101,
        OpenId = 102,
        RandomId = 103,
        NamesId = 107,
        CopyId = 108,
        InfoId = 109,
        FileNameId = 113,
        ClearId = 114,
        NotesId = 115,
        PasteId = 116,
        PrimaryId = 118,
        HelpContext = 100,
    };
    // The most names one search lists.
    static constexpr size_t MaxListedNames = 32767;

    // mayPaste: the window that opened the finder has a field that takes a pasted name.
    NamesDlg(QWidget* owner, bool mayPaste);
    ~NamesDlg() override;

    const NamesFile& namesFile() const { return names_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillAttributeLists();
    void showFileName();
    void updateButtons();
    void listNames();
    void find(bool random);
    void clear();
    void openNamesFile();
    void copySelectedName();
    const NameRecord* selectedName() const;
    void showInformation();
    void showNotes();

    NamesFile names_;
    std::string path_;  // the file loaded, empty when none is
    bool mayPaste_;
    bool selectionChanged_ = true;
    QListWidget* primary_;
    QListWidget* secondary_;
    QListWidget* nameList_;
    QLabel* fileName_;
};

// Runs the Name Finder over the owner: 1 after Paste, when the chosen name is on the clipboard as
// text; 0 otherwise.
int runNamesFinder(QWidget* owner, bool mayPaste);

}  // namespace scrivan
