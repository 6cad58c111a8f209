// PicturePane: the window of a dialog's picture field. It draws the field's picture (shrunk to fit
// and centred) or an invitation to add one, and takes the focus by Tab. Its menu (a click, Enter,
// Space or the context-menu keys) pastes, reads, copies, deletes and saves the picture or picks one
// from the picture library; every change marks the sheet modified.
#pragma once

#include <QFrame>
#include <string>
#include <vector>

#include "base/host.h"
#include "sheet/picture.h"

class QMenu;

namespace scrivan {

struct DialogField;
struct FileInfo;

// The commands of the pane's menu ("PicturePopup").
enum PicturePaneCommand : int {
    CmdPastePicture = 1000,
    CmdReadPictureFile = 1001,
    CmdCopyPicture = 1002,
    CmdDeletePicture = 1003,
    CmdSavePictureAs = 1004,
    CmdPictureFromLibrary = 1007,
};

class PicturePane final : public QFrame {
    Q_OBJECT
public:
    // A pane without a field paints nothing and offers no commands.
    PicturePane(DialogField* field, QWidget* parent);
    ~PicturePane() override;

    DialogField* field() const { return field_; }
    // Runs a menu command; false for an id that is not one of the pane's.
    bool onCommand(int id);
    bool commandEnabled(int id) const;
    // The menu with each command's state, as shown at a click.
    QMenu* createMenu();
    // Shows the menu over the middle of the pane, as its keys do.
    void openMenuByKey();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Enter, Space, the menu key and Shift+F10 open the menu; Del deletes the picture.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showMenu(const QPoint& at);
    void pasteCommand();
    void saveCommand();

    DialogField* field_;
};

// The field takes the picture in place of its old one; its panes repaint and the sheet is marked
// modified.
void setFieldPicture(DialogField& field, Picture picture);
// The types of the Open dialog for a picture file ("Read Picture File").
std::vector<FileFilter> pictureReadFilters();
// The "Read Picture File" dialog: the chosen file's path, or false when the user chose none (a dialog
// that failed says so first).
bool choosePictureFile(std::string& path);
// The Read File command: an Open dialog for a picture file, loaded into the field.
void readPictureFileCommand(FileInfo* sheet, QWidget* pane, DialogField* field);
// The panes of a window (a dialog window's first picture field first).
QList<PicturePane*> picturePanesOf(QWidget* window);

}  // namespace scrivan
