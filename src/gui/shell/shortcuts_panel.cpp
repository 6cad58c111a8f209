// The shortcuts panel and its context.
#include "gui/shell/shortcuts_panel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/paths.h"
#include "files/profile_file.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/frame_window.h"
#include "script/script_menus.h"
#include "script/script_runs.h"
#include "base/record_notice.h"
#include "sheet/sheet_records.h"
#include "gui/windows/sheet_windows.h"

namespace scrivan {
namespace {

// Fills a docked list with the entries of shortcut files and runs the one chosen by mouse or key.
// Windows set the context through the functions at the end; for a sheet's list or dialog the panel
// looks for the first fitting section, and the list is rebuilt when file, section or kind changes.
// The rows hold bare pointers into the ShortcutFile objects in files_, so a file must stay there
// as long as its rows do. A chosen entry calls back through the ShortcutRunner methods, which
// toggle a menu, send a command to the frame or start a script on the context's sheet.
constexpr int MainShortcutFileString = 514;
constexpr int BoxSide = 9;  // the plus and minus boxes

// Shared by sendCommand, which fills it, and shortcutCommandArgument, through which a command
// reads it.
std::string& commandArgument() {
    static std::string argument;
    return argument;
}

// Empty without a sheet; findSection and addCommonEntries then skip the game system's file.
std::string gameSystemOf(const FileInfo* sheet) { return sheet ? sheet->gameSystemName.str() : std::string(); }

// Compares addresses only and does not look into the sheet, so it can be asked about a pointer
// whose sheet is already gone.
bool isOpenSheet(const FileInfo* sheet) {
    std::vector<FileInfo*> sheets = openSheets();
    return std::find(sheets.begin(), sheets.end(), sheet) != sheets.end();
}

// The context's sheet while it is open (a sheet closes before the context moves on).
FileInfo* contextSheet() {
    FileInfo* sheet = shortcutContext().sheet;
    return sheet && isOpenSheet(sheet) ? sheet : nullptr;
}

// Nested calls build the longer section names: system "Abc", kind "List" and name "Skills" give
// "Abc:List:Skills".
std::string joined(const std::string& a, const std::string& b) { return a + ":" + b; }

// Rows: the entry's name, indented by its depth, with a plus or minus box before a menu's name.
class RowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // addEntries stored the entry's address in the row as an integer.
        auto* entry = reinterpret_cast<Shortcut*>(index.data(Qt::UserRole).value<quintptr>());
        painter->fillRect(option.rect, option.palette.base());
        if (!entry)
            return;
        // A step is 9 + 4 = 13 pixels, so an entry at depth 2 starts 2 * 13 + 2 = 28 pixels from
        // the row's left edge.
        int step = BoxSide + 4;
        int x = option.rect.left() + entry->depth * step + 2;
        if (auto* menu = dynamic_cast<ShortcutMenu*>(entry)) {
            QIcon box(menu->expanded ? QStringLiteral(":/buttons/minusbox.png") : QStringLiteral(":/buttons/plusbox.png"));
            QRect boxRect(x, option.rect.top() + (option.rect.height() - BoxSide) / 2, BoxSide, BoxSide);
            box.paint(painter, boxRect);
            // Only a menu's name moves past the box; a plain entry of the same depth starts where
            // the box would stand.
            x += step;
        }
        QFont font = option.font;
        // The underline is the only sign of selection, since the row's background has been filled
        // with the plain base colour.
        font.setUnderline(option.state & QStyle::State_Selected);
        painter->setFont(font);
        painter->setPen(option.palette.text().color());
        if (option.state & QStyle::State_HasFocus) {
            // The row the keys act on.
            QRect focus = option.rect.adjusted(x - option.rect.left() - 2, 0, -1, -1);
            painter->save();
            painter->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
            painter->drawRect(focus);
            painter->restore();
        }
        QRect text(x, option.rect.top(), option.rect.right() - x, option.rect.height());
        QString name = QFontMetrics(font).elidedText(QString::fromStdString(entry->name), Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The taller of text and box decides: a font 16 pixels high gives max(20, 15) = 20. The
        // width does not depend on the name, because paint elides a name that does not fit.
        return QSize(100, std::max(option.fontMetrics.height() + 4, BoxSide + 6));
    }
};

}  // namespace

ShortcutContext& shortcutContext() {
    // Constructed before the watch and so destroyed after it: the callback finds the context alive
    // as long as the watch exists. It lives outside the panel, so windows can set it while no
    // panel is open.
    static ShortcutContext context;
    // The context lets go of its sheet as the sheet goes.
    static RecordWatch watch([](RecordKind kind, const void* record) {
        if (kind == RecordKind::Sheet && record == context.sheet)
            context.sheet = nullptr;
    });
    return context;
}

std::string mainShortcutFileName() {
    std::string name = loadString(MainShortcutFileString);
    return name.empty() ? std::string("main.sct") : name;
}

const std::string& shortcutCommandArgument() { return commandArgument(); }

ShortcutPanel::ShortcutPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QRShortcut"));
    setWindowTitle(QStringLiteral("Shortcuts"));
    setAutoFillBackground(true);
    setMouseTracking(true);
    // Read here and written back by the destructor, so a changed width reaches the settings when
    // the panel goes.
    width_ = static_cast<int>(settingValue(setting::ShortcutsWidth));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("shortcutList"));
    list_->setProperty("ctlId", 100);
    list_->setItemDelegate(new RowDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Reached by the pane key of the frame (Alt+F6), not by Tab among the window's fields.
    list_->setFocusPolicy(Qt::ClickFocus);
    // Keys arrive at the list itself but mouse events at its viewport, so eventFilter has to watch
    // both.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    list_->viewport()->setMouseTracking(true);
}

ShortcutPanel::~ShortcutPanel() {
    auto key = openProgramKey();
    writeSetting(key.get(), setting::ShortcutsWidth, width_);
}

QRect ShortcutPanel::closeBox() const {
    // The cross is 8 by 7 pixels with 3 pixels of room on each side. In a panel 200 wide the
    // splitter starts at 195, so the box ends at 189 and starts at 175.
    QSize box(8 + 6, 7 + 6);
    int right = splitter().left() - 6;
    return QRect(right - box.width(), 4, box.width(), box.height());
}

// Answers from files_ first, by the name in folded case, so each file is parsed once however it is
// spelled. The pointer returned belongs to files_; callers must not delete it.
ShortcutFile* ShortcutPanel::file(const std::string& name, bool reportMissing) {
    std::string lower = foldCase(name);
    auto it = files_.find(lower);
    if (it != files_.end())
        return it->second.get();
    std::optional<std::string> found = findDataFile(name);
    if (!found || !isRegularFile(*found)) {
        if (reportMissing) {
            showMessageBox("Shortcut File Not Found", MsgIconWarning,
                           "The shortcut file %s cannot be found in the %s directory.", name.c_str(),
                           sourceDirectory().c_str());
            return nullptr;
        }
        // The null entry makes later lookups return at once instead of searching the disk again
        // for an optional file.
        files_[lower] = nullptr;
        return nullptr;
    }
    // A file that could not be read is not read (nor reported) again until it changes.
    QFileInfo info(QString::fromStdString(*found));
    // Path, time and size together describe the file as it is now; a difference in one of them is
    // enough for another attempt at reading.
    FileStamp stamp{*found, info.lastModified(), info.size()};
    if (auto failed = unreadable_.find(lower); failed != unreadable_.end() && failed->second == stamp)
        return nullptr;
    auto read = std::make_unique<ShortcutFile>(name);
    if (!read->readSection(*found)) {
        // A failed read puts nothing into files_, because a null there would end all further
        // attempts. The stamp only holds them back while the file stays the same.
        unreadable_[lower] = stamp;
        return nullptr;
    }
    unreadable_.erase(lower);
    // Taken before the move, which leaves read empty; the object itself stays at the same address.
    ShortcutFile* kept = read.get();
    files_[lower] = std::move(read);
    return kept;
}

// The order of files outranks the fit of the section: a "Default" in an earlier file wins over an
// exact match in a later one. For kind "List" and name "Skills", the files after custom.sct are
// each asked for "List:Skills", then "List", then "Default".
const ShortcutSection* ShortcutPanel::findSection(FileInfo* sheet, const std::string& kind, const std::string& name,
                                                  std::string& fileName) {
    std::string system = gameSystemOf(sheet);
    auto tryFile = [&](const std::string& fileName_, std::initializer_list<std::string> sections)
        -> const ShortcutSection* {
        if (fileName_.empty())
            return nullptr;
        ShortcutFile* shortcuts = file(fileName_);
        if (!shortcuts)
            return nullptr;
        for (const std::string& section : sections)
            if (const ShortcutSection* found = shortcuts->findSection(section)) {
                // Written only on success, so the caller's string stays as it was when no file has
                // a fitting section.
                fileName = fileName_;
                return found;
            }
        return nullptr;
    };
    // custom.sct is asked whatever the game system, so its section names begin with the system:
    // "Abc:List:Skills", then "Abc:List". The later files are asked without that prefix.
    const ShortcutSection* found =
        tryFile("custom.sct", {joined(joined(system, kind), name), joined(system, kind), "Default"});
    if (!found && sheet && !sheet->shortcuts.empty())
        found = tryFile(sheet->shortcuts, {joined(kind, name), kind, "Default"});
    if (!found && !system.empty())
        found = tryFile(removeBadFileChars(system) + ".sct", {joined(kind, name), kind, "Default"});
    if (!found)
        found = tryFile(mainShortcutFileName(), {joined(kind, name), kind, "Default"});
    return found;
}

// Lays the tree out flat: each menu is followed at once by its children. A negative position
// appends to the end, any other inserts from that row on.
void ShortcutPanel::addEntries(const std::vector<std::unique_ptr<Shortcut>>& entries, int at) {
    for (const auto& entry : entries) {
        auto* item = new QListWidgetItem;
        // The item holds only the address; the entry stays owned by its section or by the menu
        // above it.
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry.get())));
        item->setText(QString::fromStdString(entry->name));
        if (at < 0) {
            list_->addItem(item);
        } else {
            list_->insertItem(at++, item);
        }
        if (auto* menu = dynamic_cast<ShortcutMenu*>(entry.get())) {
            // Menus are added open, nested ones too, so opening a menu again shows its whole
            // subtree even if an inner menu had been closed before.
            menu->expanded = true;
            // Nested menus can add more rows than there are direct children, so the growth of the
            // list is measured. A menu inserted at row 4 leaves the position at 5; if its subtree
            // adds three rows, the next entry goes to row 8.
            int before = list_->count();
            addEntries(menu->children, at);
            if (at >= 0)
                at += list_->count() - before;
        }
    }
}

// The common sections are optional: a file or section that does not exist adds nothing and shows
// no message.
void ShortcutPanel::addSectionOf(const std::string& fileName, const std::string& section) {
    if (ShortcutFile* shortcuts = fileName.empty() ? nullptr : file(fileName))
        if (const ShortcutSection* found = shortcuts->findSection(section))
            addEntries(found->entries);
}

// Unlike findSection this does not stop at the first match. Each file adds its sections in turn,
// from custom.sct to the main file, and an entry that stands in several of them is listed each
// time.
void ShortcutPanel::addCommonEntries() {
    const ShortcutContext& context = shortcutContext();
    FileInfo* sheet = contextSheet();
    std::string system = gameSystemOf(sheet);
    auto both = [&](const std::string& fileName) {
        addSectionOf(fileName, "common");
        // The frame's context has no kind, so it gets only the plain "common" sections.
        if (!context.kind.empty())
            addSectionOf(fileName, joined(context.kind, "Common"));
    };
    if (sheet && !context.kind.empty())
        addSectionOf("custom.sct", joined(joined(system, context.kind), "Common"));
    both("custom.sct");
    if (sheet) {
        if (!sheet->shortcuts.empty())
            both(sheet->shortcuts);
        if (!system.empty())
            both(removeBadFileChars(system) + ".sct");
    }
    both(mainShortcutFileName());
}

// Builds the rows from nothing, so menus that were closed come back open and the current row is
// forgotten.
void ShortcutPanel::refresh() {
    // Keeps a half-filled list off the screen. Painting is switched on again only by the last
    // line, so no early return may be put in between.
    list_->setUpdatesEnabled(false);
    list_->clear();
    const ShortcutContext& context = shortcutContext();
    // The context names this file outright, so its absence is reported; the searches in
    // findSection stay silent.
    ShortcutFile* shortcuts = context.file.empty() ? nullptr : file(context.file, true);
    if (shortcuts) {
        const ShortcutSection* section = shortcuts->findSection(context.section);
        if (!section) {
            showMessageBox("Section Not Found", MsgIconWarning, "The section %s was not found in the shortcut file %s",
                           context.section.c_str(), context.file.c_str());
        } else {
            // The common entries come above the section's own, and only once the section is known
            // to exist.
            addCommonEntries();
            addEntries(section->entries);
            list_->scrollToTop();
        }
    }
    list_->setUpdatesEnabled(true);
}

// Gives null for a row outside the list, including -1. Callers use this to notice the end of the
// list or the lack of a current row.
Shortcut* ShortcutPanel::entryOf(int row) const {
    QListWidgetItem* item = list_->item(row);
    return item ? reinterpret_cast<Shortcut*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Returns -1 for an entry that has no row at present, such as one inside a closed menu.
int ShortcutPanel::rowOf(const Shortcut* entry) const {
    for (int row = 0; row < list_->count(); ++row)
        if (entryOf(row) == entry)
            return row;
    return -1;
}

void ShortcutPanel::toggleMenu(ShortcutMenu& menu) {
    int row = rowOf(&menu);
    if (row < 0)
        return;
    if (menu.expanded) {
        // The subtree is the run of deeper rows right below the menu. Each removal pulls the next
        // row up, so the index stays the same: under a menu of depth 1, rows of depth 2, 3 and 2
        // go, and the next row of depth 1 ends the loop.
        while (Shortcut* next = entryOf(row + 1)) {
            if (next->depth <= menu.depth)
                break;
            // takeItem gives up ownership of the item, so it must be deleted here. The entry it
            // points to stays with its file and can be listed again.
            delete list_->takeItem(row + 1);
        }
        menu.expanded = false;
    } else {
        addEntries(menu.children, row + 1);
        menu.expanded = true;
    }
    // The plus or minus box is painted from menu.expanded, whose change the list cannot notice, so
    // the repaint has to be asked for.
    list_->viewport()->update();
}

void ShortcutPanel::sendCommand(int commandId, const std::string& argument) {
    auto* frame = qobject_cast<FrameWindow*>(shellState().frame.data());
    if (!frame)
        return;
    // The argument holds only while onCommand runs, so a handler must read it before it returns.
    // Clearing it afterwards keeps a later command, sent from elsewhere, from finding an old
    // argument.
    commandArgument() = argument;
    frame->onCommand(commandId);
    commandArgument().clear();
}

// Does nothing when the context has no open sheet, as in the main context.
void ShortcutPanel::runScriptText(const std::string& name, const std::string& script) {
    if (FileInfo* sheet = contextSheet())
        runSheetScript(sheet, nullptr, name, script);
}

void ShortcutPanel::runScriptFile(const std::string& name, const std::string& file, const std::string& entryText) {
    FileInfo* sheet = contextSheet();
    if (!sheet)
        return;
    // With an entry text the script is started as an item of a script menu; without one the file
    // itself is run.
    if (!entryText.empty()) {
        runScriptMenuItem(sheet, file, name, entryText);
        return;
    }
    // The qualifier is needed: the bare name would find this method and not the free function.
    scrivan::runScriptFile(sheet, file, 0);
}

void ShortcutPanel::runRow(int row) {
    Shortcut* entry = entryOf(row);
    if (!entry)
        return;
    QWidget* frame = shellState().frame;
    // A shortcut must not act behind a modal dialog or on a disabled frame. The beep replaces the
    // run, but the selection is still cleared below.
    if (QApplication::activeModalWidget() || (frame && !frame->isEnabled())) {
        QApplication::beep();
    } else if (!standsAfter(this, [&] { entry->run(*this); })) {
        // Running an entry can close this panel, so list_ may be touched only when standsAfter has
        // returned true.
        return;
    }
    list_->clearSelection();
}

void ShortcutPanel::resizeEvent(QResizeEvent*) {
    // The top 21 pixels are kept for the caption and the close box, which takes rows 4 to 16.
    int top = 7 + 14;
    // In a panel 200 wide the list runs from 4 to 193, two pixels short of the splitter at 195.
    // The lower bound of 0 guards against negative sizes when the panel is very narrow or low.
    list_->setGeometry(4, top, std::max(0, splitter().left() - 6), std::max(0, height() - top));
}

void ShortcutPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect split = splitter();
    painter.fillRect(split, palette().button());
    painter.setPen(palette().light().color());
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(split.left(), 0, split.left(), height());
    painter.setPen(palette().dark().color());
    painter.drawLine(split.right(), 0, split.right(), height());
    QRect box = closeBox();
    painter.fillRect(box, palette().button());
    // While the box is held, the light and black edges change places and the cross moves one pixel
    // right and down, so that it looks pushed in.
    painter.setPen(closePressed_ ? Qt::black : palette().light().color());
    painter.drawLine(box.bottomLeft(), box.topLeft());
    painter.drawLine(box.topLeft(), box.topRight());
    painter.setPen(closePressed_ ? palette().light().color() : Qt::black);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.bottomRight(), box.topRight());
    int offset = closePressed_ ? 4 : 3;
    QIcon(QStringLiteral(":/buttons/smallclosebox.png")).paint(&painter, QRect(box.left() + offset, box.top() + offset, 8, 7));
    painter.setPen(palette().windowText().color());
    QRect caption(4, 4, std::max(0, box.left() - 8 - 4), box.height());
    painter.drawText(caption, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(QStringLiteral("Shortcuts"), Qt::ElideRight, caption.width()));
    // A drag moves only this bar; the layout is left alone until the button is released.
    if (mouse_ == 1) {
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRect(dragRight_ - 5, 0, 5, height()), palette().highlight());
    }
}

void ShortcutPanel::mousePressEvent(QMouseEvent* event) {
    QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (FrameFurniture* furniture = frameFurniture())
            furniture->toolsContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (splitter().contains(at)) {
        mouse_ = 1;
        // Starts from the present width, so a press and release without a move keeps the panel as
        // wide as it is.
        dragRight_ = width();
        grabMouse();
    } else if (closeBox().contains(at)) {
        mouse_ = 2;
        closePressed_ = true;
        update();
    }
}

void ShortcutPanel::mouseMoveEvent(QMouseEvent* event) {
    QPoint at = event->position().toPoint();
    setCursor(splitter().contains(at) || mouse_ == 1 ? Qt::SizeHorCursor : Qt::ArrowCursor);
    if (mouse_ == 1) {
        int limit = parentWidget() ? parentWidget()->width() - 50 : 1000;
        // The bar stops at 5 on the left and 50 pixels before the parent's right edge: in a parent
        // 800 wide, a mouse at 790 gives 750.
        dragRight_ = at.x() <= 4 ? 5 : std::min(at.x(), limit);
        update();
    } else if (mouse_ == 2) {
        bool inside = closeBox().contains(at);
        // Leaving the held box lets it up and coming back presses it again. The release closes the
        // panel only if the box is down at that moment.
        if (inside != closePressed_) {
            closePressed_ = inside;
            update();
        }
    }
}

void ShortcutPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The gesture is ended before anything acts on it, so the repaint that follows draws no drag
    // bar.
    int was = mouse_;
    mouse_ = 0;
    FrameFurniture* furniture = frameFurniture();
    if (was == 1) {
        releaseMouse();
        // The left edge counts as closing: dragged to 9 the panel closes, since 9 - 5 is not above
        // 4, while 10 is kept as the new width.
        if (dragRight_ - 5 > 4) {
            width_ = dragRight_;
            if (furniture)
                furniture->layoutFrame();
            update();
        } else {
            // width_ is left as it was before the drag, so the destructor stores the former width
            // and not the one at the edge.
            closeLater();
        }
    } else if (was == 2 && closePressed_) {
        closePressed_ = false;
        update();
        closeLater();
    }
}

void ShortcutPanel::closeLater() {
    // Once the present event has been handled; this panel only, not one opened meanwhile.
    FrameFurniture* furniture = frameFurniture();
    if (!furniture)
        return;
    // The panel may be deleted before the queued call comes, and the pointer is then null. With
    // furniture as the context object, Qt drops the call if furniture itself goes first.
    QPointer<ShortcutPanel> self(this);
    QMetaObject::invokeMethod(
        furniture,
        [furniture, self] {
            if (self && furniture->shortcutPanel() == self)
                furniture->closeShortcutPanel();
        },
        Qt::QueuedConnection);
}

// True means the key is used up; false passes it on to the list, which moves the current row by Up
// and Down itself.
bool ShortcutPanel::listKey(const QKeyEvent& key) {
    // The keypad modifier is not in this mask, so the keypad's Enter still runs the row.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    int row = list_->currentRow();
    // Null for a plain entry and also without a current row, so the cases below need to test only
    // this pointer.
    auto* menu = dynamic_cast<ShortcutMenu*>(entryOf(row));
    switch (key.key()) {
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space:
        runRow(row);
        return true;
    // The first press opens a closed menu, the next one steps to the row below. On a plain entry
    // nothing moves, but the key is still taken.
    case Qt::Key_Right:
        if (menu && !menu->expanded)
            toggleMenu(*menu);
        else if (menu && entryOf(row + 1))
            list_->setCurrentRow(row + 1);
        return true;
    case Qt::Key_Left:
        if (menu && menu->expanded) {
            toggleMenu(*menu);
        } else if (Shortcut* entry = entryOf(row); entry && entry->depth > 0) {
            // To the menu that holds the entry.
            for (int above = row - 1; above >= 0; --above)
                if (entryOf(above)->depth < entry->depth) {
                    // Rows stand in tree order, so the nearest row above with a smaller depth is
                    // the holder: from an entry of depth 2, with rows of depth 2, 2 and 1 above
                    // it, the search stops at the third.
                    list_->setCurrentRow(above);
                    break;
                }
        }
        return true;
    case Qt::Key_Escape:
        leave();
        return true;
    default: return false;
    }
}

void ShortcutPanel::enter() {
    if (list_->currentRow() < 0 && list_->count() > 0)
        list_->setCurrentRow(0);
    list_->setFocus(Qt::ShortcutFocusReason);
}

void ShortcutPanel::leave() {
    auto* frame = qobject_cast<FrameWindow*>(shellState().frame.data());
    QWidget* child = frame ? frame->activeChild() : nullptr;
    // Without an active window there is nowhere to go back to, so the list merely gives up the
    // focus.
    if (!child) {
        list_->clearFocus();
        return;
    }
    // The window remembers which of its widgets had the focus last; returning there lets the user
    // go on in the same field.
    QWidget* back = child->focusWidget();
    (back ? back : child)->setFocus(Qt::ShortcutFocusReason);
}

bool ShortcutPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress)
        return listKey(*static_cast<QKeyEvent*>(event));
    if (watched == list_ && event->type() == QEvent::ContextMenu) {
        // A right press opened the menu already (below); its context-menu event that follows opens
        // nothing more.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
            return true;
        // The menu key or Shift+F10: the menu a right click opens, below the current row.
        QRect row = list_->visualItemRect(list_->currentItem());
        // Without a current row the rectangle is not valid, and the menu opens at the list's top
        // left corner.
        QPoint at = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
        if (FrameFurniture* furniture = frameFurniture())
            furniture->toolsContextMenu(list_->viewport()->mapToGlobal(at));
        return true;
    }
    if (watched != list_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double click as this event. Treating it as a press means that
    // two quick clicks run the row twice.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (FrameFurniture* furniture = frameFurniture())
                furniture->toolsContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
        QListWidgetItem* item = list_->itemAt(mouse->position().toPoint());
        // Remembers where the press landed; -1, for a press below the last row, makes the moves
        // and the release do nothing.
        trackedRow_ = item ? list_->row(item) : -1;
        if (item)
            list_->setCurrentRow(trackedRow_);
        return true;
    }
    case QEvent::MouseMove: {
        if (trackedRow_ < 0)
            return true;
        QListWidgetItem* item = list_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // The underline follows the mouse while the button is held: off when it leaves the pressed
        // row, on again when it returns.
        bool inside = item && list_->row(item) == trackedRow_;
        list_->item(trackedRow_)->setSelected(inside);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        int row = trackedRow_;
        // Reset before runRow, because the entry may rebuild the list or close the panel, after
        // which the old row number means nothing. For the same reason no member is used after
        // runRow.
        trackedRow_ = -1;
        if (row < 0)
            return true;
        QListWidgetItem* item = list_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Only a release on the row that was pressed runs it, so dragging away cancels the click.
        if (item && list_->row(item) == row)
            runRow(row);
        else
            list_->clearSelection();
        return true;
    }
    default:
        return false;
    }
}

void setShortcutContext(FileInfo* sheet, QWidget* window, const std::string& file, const std::string& section,
                        const std::string& kind) {
    ShortcutContext& context = shortcutContext();
    // Stored before the comparison below, so they move on even when file, section and kind stay
    // the same. Two sheets can share a section, and a script must run on the one now active.
    context.sheet = sheet;
    context.window = window;
    if (equalsNoCase(context.file, file) && equalsNoCase(context.section, section) && equalsNoCase(context.kind, kind))
        return;
    context.file = file;
    context.section = section;
    context.kind = kind;
    if (FrameFurniture* furniture = frameFurniture())
        if (ShortcutPanel* panel = furniture->shortcutPanel())
            panel->refresh();
}

void setMainShortcutContext() {
    // Without a sheet the script entries do nothing, and without a kind only the plain "common"
    // sections are added.
    setShortcutContext(nullptr, shellState().frame, mainShortcutFileName(), "Main", "");
}

namespace {

// The search needs the panel, which holds the parsed files. When there is no panel, or no file has
// a fitting section, the main context is set instead.
void setSheetContext(FileInfo* sheet, QWidget* window, const std::string& kind, const std::string& name) {
    FrameFurniture* furniture = frameFurniture();
    ShortcutPanel* panel = furniture ? furniture->shortcutPanel() : nullptr;
    std::string fileName;
    // The section found may be a general one, such as "List" or "Default". Its own name goes into
    // the context, because refresh looks it up again by that name.
    const ShortcutSection* section = panel ? panel->findSection(sheet, kind, name, fileName) : nullptr;
    if (section)
        setShortcutContext(sheet, window, fileName, section->name, kind);
    else
        setMainShortcutContext();
}

}  // namespace

void setListShortcutContext(FileInfo* sheet, int list, QWidget* window) {
    // The index is checked before lists is read; a missing sheet or an index out of range falls
    // back to the main context.
    if (!sheet || list < 0 || list >= sheet->listCount)
        return setMainShortcutContext();
    setSheetContext(sheet, window, "List", sheet->lists[static_cast<size_t>(list)].name.str());
}

void setDialogShortcutContext(FileInfo* sheet, int dialog, QWidget* window) {
    if (!sheet || dialog < 0 || dialog >= sheet->dialogCount)
        return setMainShortcutContext();
    // The same search under another kind: a dialog named "Combat" is looked for as
    // "Dialog:Combat", with the system's name in front for custom.sct.
    setSheetContext(sheet, window, "Dialog", sheet->dialogs[static_cast<size_t>(dialog)].name.str());
}

}  // namespace scrivan
