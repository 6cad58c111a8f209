// TextFileWindow ("QRTextFileClass"): a plain-text file of the source directory in the program's
// own editor, without line wrapping, written back in the encoding and line ends it came in (each
// line the user left as it was keeps its own, and every character not edited the bytes it was read
// from); saved unchanged, its bytes are the bytes read.
#pragma once

#include <optional>
#include <string>

#include "files/text_file_form.h"
#include "gui/windows/text_edit_window.h"

class QLabel;

namespace scrivan {

class TextFileWindow final : public TextEditWindow {
    Q_OBJECT
public:
    // Reads the file; on failure "An error occurred reading %s" and null (nothing is left open).
    static TextFileWindow* open(const std::string& path, const std::string& title);
    // An empty window of no file, titled with the next untitled name; saving asks for a name.
    static TextFileWindow* openNew();

    // The file's path; empty while the window is untitled.
    const std::string& path() const { return path_; }
    // No file of its own yet (from File New, until saved).
    bool untitled() const { return untitled_; }
    const TextFileForm& form() const { return form_; }
    // The line above the text that says what form a file was read in where its bytes did not tell
    // (hidden otherwise, and once the user has agreed to save in that form).
    QLabel* formNote() const { return formNote_; }
    // The text as it would be saved (UTF-8, LF line ends).
    std::string text() const;
    // Saves the file (askName: under a name the user chooses); true when saved.
    bool save(bool askName);

    bool onCommand(int id) override;
    CommandState commandState(int id) override;
    ChildMenu childMenu() const override { return ChildMenu::Text; }
    bool queryClose() override;

protected:
    AcceleratorTable acceleratorTable() const override { return AcceleratorTable::Text; }
    void sheetMessage(SheetMessageEvent& event) override;
    void teardown() override;

private:
    TextFileWindow(const std::string& path, const std::string& title);
    bool read();
    // The bytes to write: those read while the text is unchanged, else the text in the file's form;
    // none when the user refused a save that would rewrite what the file holds.
    std::optional<std::string> bytesToSave();
    void print();
    void showFormNote();

    std::string path_;
    bool untitled_ = false;
    TextFileForm form_;
    std::string readBytes_;                // the bytes last read or saved
    std::string readText_;
    DecodedTextFile read_;                 // those bytes read: their lines and where each lies
    bool formGuessed_ = false;             // the reading was a guess the user has not yet agreed to
    QLabel* formNote_ = nullptr;
};

// Opens the file in a text-file window, placed and raised; the window or null.
TextFileWindow* openTextFileWindow(const std::string& path, const std::string& title);
// File New's empty, untitled text window ("Untitled", then "Untitled %d"), placed and raised.
TextFileWindow* newTextFileWindow();

}  // namespace scrivan
