// The picture pane: painting, the click menu and its commands, and the field's picture replaced
// as one whole with the sheet marked modified.
#include "gui/media/picture_pane.h"

#include <QFileInfo>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "base/host.h"
#include "base/messages.h"
#include "files/files.h"
#include "files/help_files.h"
#include "gui/platform/picture_clipboard.h"
#include "gui/platform/picture_image.h"
#include "gui/media/picture_library.h"
#include "media/pictures.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

constexpr const char* InvitationText = "Click here for picture options.";

// Registry of the panes that currently exist: the constructor adds a pane and the destructor
// removes it, so no entry outlives its pane. setFieldPicture walks it to find the panes that show
// a field. Access is not locked, so panes belong on the one GUI thread.
std::vector<PicturePane*>& livePanes() {
    static std::vector<PicturePane*> panes;
    return panes;
}

std::vector<FileFilter> filtersOf(std::initializer_list<FileFilter> filters) { return filters; }

}  // namespace

// The Read File dialog's types.
std::vector<FileFilter> pictureReadFilters() {
    return filtersOf({{"Picture Files", "*.bmp;*.jpg;*.gif;*.jpeg;*.png"},
                      {"JPEG Files", "*.jpg;*.jpeg"},
                      {"PNG Files", "*.png"},
                      {"All Files", "*.*"}});
}

namespace {

// The Save Picture As dialog's types and the kind each writes.
struct SaveType {
    FileFilter filter;
    int kind;
};
// The order matters: saveCommand hands the filters to the dialog in this order and uses the chosen
// index to come back to an entry here. The vector is static and const, so the pointers typeOfName
// returns into it stay valid.
const std::vector<SaveType>& saveTypes() {
    static const std::vector<SaveType> types = {{{"BMP Files", "*.bmp"}, PictureBmp},
                                                {{"JPEG Files", "*.jpg;*.jpeg"}, PictureJpeg},
                                                {{"PNG Files", "*.png"}, PicturePng},
                                                {{"GIF Files", "*.gif"}, PictureGif}};
    return types;
}

// The save type whose patterns name the file's extension ("*.jpeg" for "x.JPEG"), if any.
const SaveType* typeOfName(const std::string& path) {
    // The suffix is what follows the last dot, so "a.b.JPEG" gives "JPEG". The pattern built from
    // it, "*.JPEG", then matches "*.jpeg" in the second entry because case is ignored. A name
    // without a suffix matches no type.
    QString suffix = QFileInfo(QString::fromStdString(path)).suffix();
    if (suffix.isEmpty())
        return nullptr;
    QString pattern = QStringLiteral("*.") + suffix;
    for (const SaveType& type : saveTypes())
        for (const QString& own : QString::fromStdString(type.filter.patterns).split(QLatin1Char(';')))
            if (own.compare(pattern, Qt::CaseInsensitive) == 0)
                return &type;
    return nullptr;
}

// The menu from top to bottom; an entry with null text becomes a separator, and its id is not
// used.
const std::pair<int, const char*> MenuItems[] = {
    {CmdPastePicture, "&Paste Picture"},   {CmdCopyPicture, "&Copy Picture"},   {CmdDeletePicture, "&Delete Picture"},
    {0, nullptr},                          {CmdReadPictureFile, "&Read File..."}, {CmdPictureFromLibrary, "Picture &Library..."},
    {0, nullptr},                          {CmdSavePictureAs, "&Save Picture As..."},
};

}  // namespace

PicturePane::PicturePane(DialogField* field, QWidget* parent) : QFrame(parent), field_(field) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setProperty("windowClass", QStringLiteral("SCRPicture"));
    setFocusPolicy(Qt::StrongFocus);
    livePanes().push_back(this);
}

PicturePane::~PicturePane() { std::erase(livePanes(), this); }

// Decides what the menu greys out. onCommand does not consult it and checks for a picture itself,
// because the Del key reaches onCommand without going through the menu.
bool PicturePane::commandEnabled(int id) const {
    if (!field_)
        return false;
    bool holds = field_->picture.holdsPicture();
    switch (id) {
    case CmdPastePicture: return clipboardHasBitmap();
    case CmdCopyPicture:
    case CmdDeletePicture:
    case CmdSavePictureAs: return holds;
    case CmdReadPictureFile:
    case CmdPictureFromLibrary: return true;
    default: return false;
    }
}

// The menu is a child of the pane, so it dies with the pane if nobody deletes it earlier. The
// enabled states are a snapshot taken now, so showMenu builds a new menu for each opening.
QMenu* PicturePane::createMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PicturePopup"));
    for (const auto& [id, text] : MenuItems) {
        if (!text) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setData(id);
        action->setEnabled(commandEnabled(id));
        // The id is copied into the lambda, which runs only after this loop pass is over.
        connect(action, &QAction::triggered, this, [this, id = id] { onCommand(id); });
    }
    return menu;
}

// True means that the id is one of the pane's commands, not that anything changed: copying from an
// empty field or cancelling a dialog also returns true.
bool PicturePane::onCommand(int id) {
    if (!field_)
        return false;
    switch (id) {
    case CmdPastePicture: pasteCommand(); return true;
    case CmdReadPictureFile: readPictureFileCommand(field_->sheet, this, field_); return true;
    case CmdCopyPicture:
        if (field_->picture.holdsPicture())
            copyPictureToClipboard(field_->picture);
        return true;
    case CmdDeletePicture:
        if (field_->picture.holdsPicture())
            setFieldPicture(*field_, Picture{});
        return true;
    case CmdSavePictureAs: saveCommand(); return true;
    case CmdPictureFromLibrary: runPictureSearch(field_->sheet, this, field_); return true;
    default: return false;
    }
}

void PicturePane::pasteCommand() {
    Picture pasted;
    std::string tooLarge;
    // A text in tooLarge is the specific reason for the failure and is shown as it stands; when it
    // is empty, the general message appears instead. The field is not touched before the paste has
    // succeeded, so a failure keeps the old picture.
    if (!pastePicture(pasted, &tooLarge)) {
        if (!tooLarge.empty())
            showMessage("%s", tooLarge.c_str());
        else
            showMessage("Unable to get image from clipboard");
        return;
    }
    setFieldPicture(*field_, std::move(pasted));
}

void PicturePane::saveCommand() {
    if (!field_->picture.holdsPicture())
        return;
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Save Picture As";
    for (const SaveType& type : saveTypes())
        request.filters.push_back(type.filter);
    const auto& types = saveTypes();
    // Preselects the filter of the picture's present kind: a PNG picture finds the third entry, so
    // the index is 2. A kind that is not in the table falls back to index 0, BMP.
    auto own = std::find_if(types.begin(), types.end(), [&](const SaveType& t) { return t.kind == field_->picture.kind; });
    request.filterIndex = own == types.end() ? 0 : static_cast<int>(own - types.begin());
    request.defaultExtension = std::string(pictureExtension(types[static_cast<size_t>(request.filterIndex)].kind));
    request.fileName = (field_->name.empty() ? std::string("Picture") : field_->name) + "." +
                       std::string(pictureExtension(field_->picture.kind));
    FileChoice choice;
    int error = 0;
    // A false result with error still 0 shows no message; only a nonzero code is reported.
    if (!runSaveDialog(request, choice, error) || choice.paths.empty()) {
        if (error != 0)
            showMessage("Can't save picture file (%d).", error);
        return;
    }
    // A typed extension of one of the kinds decides the format, so that the name tells the truth
    // about the bytes; otherwise the chosen type does, and a name without extension gets its own.
    std::string path = choice.paths.front();
    const SaveType* type = typeOfName(path);
    if (!type) {
        // The clamp keeps the index inside the table whatever the dialog reports; -1, for example,
        // becomes 0.
        int index = std::clamp(choice.filterIndex, 0, static_cast<int>(types.size()) - 1);
        type = &types[static_cast<size_t>(index)];
        // Only a name with no extension is extended. "logo.xyz" keeps its name and is written in
        // the format of the chosen filter.
        if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
            path += "." + std::string(pictureExtension(type->kind));
    }
    std::string failure;
    showBusyCursor(true);
    bool saved = savePictureFile(path, field_->picture, type->kind, failure);
    // The busy cursor ends before a failure message can open and wait for the user.
    showBusyCursor(false);
    if (!saved)
        showMessage("%s", failure.c_str());
}

void PicturePane::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!field_)
        return;
    QPainter painter(this);
    QRect client = contentsRect();
    if (field_->picture.holdsPicture()) {
        painter.save();
        painter.setClipRect(client);
        drawPicture(painter, field_->picture, client, false, true);
        // Ends the clipping, so that the focus frame below is drawn with the painter's original
        // state.
        painter.restore();
    } else {
        painter.setFont(font());
        painter.drawText(client, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(InvitationText));
    }
    if (hasFocus()) {
        // Where the keys go: a dotted frame inside the border.
        painter.setPen(QPen(palette().windowText().color(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
        // height, hence -2 and not -1. With a client area over columns 0 to 99, the frame runs
        // from column 1 to column 98.
        painter.drawRect(client.adjusted(1, 1, -2, -2));
    }
}

void PicturePane::showMenu(const QPoint& at) {
    QMenu* menu = createMenu();
    // Becomes null when the pane is destroyed while exec runs. The menu, being the pane's child,
    // is then already gone, and deleting it again would be a double delete.
    QPointer<PicturePane> self(this);
    menu->exec(at);
    // A command of the menu may have closed the window (and its pane) meanwhile.
    if (self)
        delete menu;
}

void PicturePane::openMenuByKey() {
    if (field_)
        showMenu(mapToGlobal(contentsRect().center()));
}

void PicturePane::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is left out of the test on purpose, since Enter on the keypad carries it
    // and must still open the menu.
    bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (field_ && plain &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        openMenuByKey();
        return;
    }
    if (field_ && plain && event->key() == Qt::Key_Delete) {
        // Goes through onCommand for its check for a picture, so Del on an empty field does not
        // mark the sheet modified.
        onCommand(CmdDeletePicture);
        return;
    }
    QFrame::keyPressEvent(event);
}

void PicturePane::contextMenuEvent(QContextMenuEvent* event) {
    // A click opened the menu already as the button went down.
    if (!field_ || event->reason() != QContextMenuEvent::Keyboard) {
        QFrame::contextMenuEvent(event);
        return;
    }
    openMenuByKey();
}

void PicturePane::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // paintEvent draws the dotted frame only while the pane has the focus, so gaining or losing it
    // needs a repaint.
    update();
}

void PicturePane::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

void PicturePane::mousePressEvent(QMouseEvent* event) {
    if (!field_ || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        QFrame::mousePressEvent(event);
        return;
    }
    // The menu and its command run inside this call, and the pane may be destroyed by the time it
    // returns, so no member may be used after it.
    showMenu(event->globalPosition().toPoint());
}

// Paste, read and delete all change the field through here. Deleting passes an empty Picture. Old
// and new are not compared, so each call marks the sheet modified; callers with nothing to change
// must not call it.
void setFieldPicture(DialogField& field, Picture picture) {
    freePicture(field.picture);
    field.picture = std::move(picture);
    // Panes are matched by the field's address, and the loop does not stop at the first match
    // because several panes can show the same field.
    for (PicturePane* pane : livePanes())
        if (pane->field() == &field)
            pane->update();
    markModified(field.sheet, 1);
}

// The path is written only on success; after false it still holds what the caller put there.
bool choosePictureFile(std::string& path) {
    FileDialogRequest request;
    request.title = "Read Picture File";
    request.filters = pictureReadFilters();
    request.mustExist = true;
    FileChoice choice;
    int error = 0;
    if (!runOpenDialog(request, choice, error) || choice.paths.empty()) {
        if (error != 0)
            showMessage("Can't open picture file (%d).", error);
        return false;
    }
    path = choice.paths.front();
    return true;
}

void readPictureFileCommand(FileInfo*, QWidget*, DialogField* field) {
    std::string path;
    if (!field || !choosePictureFile(path))
        return;
    // Decoding goes into a local picture, which is moved into the field only after success, so an
    // unreadable or too large file leaves the field as it was.
    Picture read;
    std::string tooLarge;
    showBusyCursor(true);
    bool loaded = loadDecodedPictureFile(path, read, &tooLarge);
    showBusyCursor(false);
    if (!loaded) {
        if (!tooLarge.empty())
            showMessage("%s", tooLarge.c_str());
        else
            showMessage("Cannot read image file '%s'", path.c_str());
        return;
    }
    setFieldPicture(*field, std::move(read));
}

QList<PicturePane*> picturePanesOf(QWidget* window) {
    // The search covers nested children too, not just direct ones; a null window gives an empty
    // list.
    return window ? window->findChildren<PicturePane*>() : QList<PicturePane*>();
}

}  // namespace scrivan
