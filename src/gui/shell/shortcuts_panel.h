// The shortcuts panel ("QRShortcut"): docked on the left of the frame, it lists the entries of the
// shortcut files that fit the active window (its context: the frame, a list or a dialog of a
// sheet) and runs them when clicked or chosen by keys; menus open and close in place. Files are read on demand and
// kept while the panel is open.
#pragma once

#include <QDateTime>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "files/shortcut_file.h"

class QKeyEvent;

namespace scrivan {

struct FileInfo;

// Where the panel's entries come from: the context sheet (none for the frame), its window, and the
// file, section and kind ("List", "Dialog" or empty) last chosen.
struct ShortcutContext {
    FileInfo* sheet = nullptr;
    QPointer<QWidget> window;
    std::string file;
    std::string section;
    std::string kind;
};
ShortcutContext& shortcutContext();

// The main shortcut file's name ("kvt.sct", string 514; "main.sct" without it).
std::string mainShortcutFileName();

class ShortcutPanel final : public QWidget, public ShortcutRunner {
    Q_OBJECT
public:
    explicit ShortcutPanel(QWidget* parent);
    ~ShortcutPanel() override;

    // Shows the context's entries again, with the common entries of its kind first.
    void refresh();
    // The first section for the sheet, kind and name, searched through custom.sct, the sheet's
    // own file, the game system's and the main file; the file it is in goes to fileName.
    const ShortcutSection* findSection(FileInfo* sheet, const std::string& kind, const std::string& name,
                                       std::string& fileName);
    // Runs the entry of the row (as a click does): beeps while a modal dialog runs.
    void runRow(int row);
    // The keyboard comes to the list (its first row current when none is), or goes back to the
    // active window.
    void enter();
    void leave();

    QListWidget* list() const { return list_; }
    QRect closeBox() const;
    QRect splitter() const { return QRect(width() - 5, 0, 5, height()); }
    // The width the frame's layout gives the panel ("Width").
    int panelWidth() const { return width_; }

    // ShortcutRunner.
    void toggleMenu(ShortcutMenu& menu) override;
    void sendCommand(int commandId, const std::string& argument) override;
    void runScriptText(const std::string& name, const std::string& script) override;
    void runScriptFile(const std::string& name, const std::string& file, const std::string& entryText) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The file of that name: read on first use; null when it was looked for and not found, or could
    // not be read (then read again only once it has changed).
    ShortcutFile* file(const std::string& name, bool reportMissing = false);
    void addEntries(const std::vector<std::unique_ptr<Shortcut>>& entries, int at = -1);
    void addCommonEntries();
    // The list's own keys: Enter and Space run the row, Right and Left open and close a menu (Left
    // on an entry goes to its menu), Esc goes back to the window.
    bool listKey(const QKeyEvent& key);
    void addSectionOf(const std::string& file, const std::string& section);
    int rowOf(const Shortcut* entry) const;
    Shortcut* entryOf(int row) const;
    // The close box or the splitter dragged to the left edge: the panel closes once the mouse
    // event has been handled.
    void closeLater();

    std::map<std::string, std::unique_ptr<ShortcutFile>> files_;
    // The files whose reading failed, as they were then (path, time and size).
    struct FileStamp {
        std::string path;
        QDateTime modified;
        qint64 size = 0;
        bool operator==(const FileStamp&) const = default;
    };
    std::map<std::string, FileStamp> unreadable_;
    QListWidget* list_;
    int width_ = 200;
    int mouse_ = 0;  // 1 dragging the splitter, 2 the close box held
    bool closePressed_ = false;
    int dragRight_ = 0;
    int trackedRow_ = -1;
};

// The argument text of the shortcut entry whose command runs now (empty: none).
const std::string& shortcutCommandArgument();

// The contexts that windows set when they become active.
void setShortcutContext(FileInfo* sheet, QWidget* window, const std::string& file, const std::string& section,
                        const std::string& kind);
void setMainShortcutContext();
void setListShortcutContext(FileInfo* sheet, int list, QWidget* window);
void setDialogShortcutContext(FileInfo* sheet, int dialog, QWidget* window);

}  // namespace scrivan
