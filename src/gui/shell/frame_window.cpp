// The frame window: menus, dispatch, menu state, MDI activation, drops and closing.
#include "gui/shell/frame_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>

#include "base/messages.h"
#include "base/string_table.h"
#include "files/files.h"
#include "files/help_files.h"
#include "files/recent_files.h"
#include "gamesystem/catalogue.h"
#include "gamesystem/data_sheet_loading.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/edit_limits.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/input_rule.h"
#include "gui/platform/path_display.h"
#include "gui/platform/qt_clipboard_system.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/shell/about_dialog.h"
#include "gui/shell/accelerator_filter.h"
#include "gui/shell/accelerator_tables.h"
#include "gui/shell/data_sheet_commands.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/menu_tables.h"
#include "gui/shell/new_file_dialog.h"
#include "gui/windows/list_commands.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/script_menu_entries.h"
#include "items/adjustments.h"
#include "script/converters.h"
#include "script/script_menus.h"
#include "gui/windows/sheet_windows.h"
#include "rules/rules_file.h"
#include "script/run_state.h"
#include "sheet/data_menu.h"
#include "sheet/sheet_state.h"
#include "script/game_system_preferences.h"

namespace scrivan {
namespace {

// An action's command id, or 0.
int commandOf(const QAction* action) { return action->data().isValid() ? action->data().toInt() : 0; }

// Hands each entry of the menu that runs a command, other than the Window list's children, to
// apply with its command; the submenus that no table built (a data file's script submenus) are
// walked with their parent.
void forEachCommandEntry(QMenu* menu, const std::function<void(QAction*, int)>& apply) {
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu()) {
            forEachCommandEntry(submenu, apply);
            continue;
        }
        int id = commandOf(action);
        if (id != 0 && id < CmdMdiWindow0)
            apply(action, id);
    }
}

// The commands that the frame passes to the active child when there is one.
bool passedToChild(int id) {
    return id == CmdHelp || id == CmdGameSystemInfo || id == CmdGameSystemContents || id == CmdGameSystemTutorial ||
           id == CmdGameSystemPreferences || id == CmdSelectionRules;
}

// The commands that act on every sheet or on the program rather than on the active window's, and
// those that start a script of their own (not inside another's wait).
bool programCommand(int id) {
    if (const CommandHandler* handler = registeredCommand(id); handler && !handler->needsSheet)
        return true;
    if ((id >= CmdScriptMenu0 && id < CmdListFormatDefault) || id == CmdGenerateCharacter || id == CmdConvert ||
        id == CmdReloadSheetScript)
        return true;
    return isRecentFileCommand(id) || id == CmdNew || id == CmdOpen || id == CmdExit || id == CmdUnloadAllDataSheets ||
           id == CmdRecentFiles || id == CmdReloadAllDataSheets || id == CmdSaveAll || id == CmdCloseAll;
}

// While work holds, a command waits unless it touches no record, or it is the active window's own
// and the running script does not hold that window's sheet.
bool waitsForHeldWork(int id, MdiChild* child) {
    HeldWork work = heldWork();
    if (work == HeldWork::None || commandStaysOpen(id))
        return false;
    return work == HeldWork::DataSheetRead || !child || scriptHoldsSheet(child->sheet()) || programCommand(id);
}

// The entry's text with the key that runs it in the windows that show the menu.
QString actionText(const char* text, int id, AcceleratorTable table) {
    QString shown = QString::fromUtf8(text);
    QKeyCombination key = keyOfCommand(id, table);
    if (key.key() != Qt::Key_unknown && key.toCombined() != 0)
        shown += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    return shown;
}

}  // namespace

FrameWindow::FrameWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QString::fromStdString(loadString(StrProductWord)));
    setWindowTitle(QString::fromStdString(loadString(StrWindowTitle)));
    setAcceptDrops(true);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiClient"));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A child that closes gives the activation back to the one active before it (its sheet's
    // window), never to another sheet's by the order of opening.
    mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setSheetMdiArea(mdi_);
    shellState().frame = this;
    registerClipboardFormats();
    for (ChildMenu kind : {ChildMenu::Frame, ChildMenu::Sheet, ChildMenu::Text, ChildMenu::RichEdit, ChildMenu::PrintTemplate})
        menus_[static_cast<size_t>(kind)] = buildMenus(kind);
    showMenus(ChildMenu::Frame);
    furniture_ = new FrameFurniture(this, mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &FrameWindow::childActivated);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [](Qt::ApplicationState state) { shellState().applicationActive = state == Qt::ApplicationActive; });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &FrameWindow::sessionEnding);
    resize(900, 640);
}

FrameWindow::~FrameWindow() {
    // The windows the area still holds close as the widget goes, after this part of it is gone:
    // their activations no longer reach it.
    disconnect(mdi_, nullptr, this, nullptr);
    unregisterClipboardFormats();
    accelerators_.reset();
    for (QList<QMenu*>& menus : menus_)
        qDeleteAll(menus);
    if (shellState().frame == this)
        shellState().frame = nullptr;
}

MdiChild* FrameWindow::activeChild() const {
    auto* child = qobject_cast<MdiChild*>(active_.data());
    return child && !child->isDestroyed() ? child : nullptr;
}

void FrameWindow::installAccelerators() {
    if (!accelerators_)
        accelerators_ = std::make_unique<AcceleratorFilter>(this);
    if (!editLimits_)
        editLimits_ = std::make_unique<EditLimitWatch>();
}

QList<QMenu*> FrameWindow::barMenus() const { return menus_[static_cast<size_t>(shownMenu_)]; }

// ---- menus

// The accelerator table of the windows that install the menu.
static AcceleratorTable acceleratorTableOf(ChildMenu kind) {
    switch (kind) {
    case ChildMenu::Text: return AcceleratorTable::Text;
    case ChildMenu::RichEdit: return AcceleratorTable::RichEdit;
    case ChildMenu::PrintTemplate: return AcceleratorTable::PrintTemplate;
    default: return AcceleratorTable::Main;
    }
}

static std::span<const MenuEntry> menuTableOf(ChildMenu kind) {
    switch (kind) {
    case ChildMenu::Sheet: return sheetMenuTable();
    case ChildMenu::Text: return textMenuTable();
    case ChildMenu::RichEdit: return richEditMenuTable();
    case ChildMenu::PrintTemplate: return printTemplateMenuTable();
    default: return frameMenuTable();
    }
}

QList<QMenu*> FrameWindow::buildMenus(ChildMenu kind) {
    QList<QMenu*> bar;
    QList<QMenu*> open;
    for (const MenuEntry& entry : menuTableOf(kind)) {
        switch (entry.kind) {
        case MenuEntryKind::Popup: {
            auto* menu = open.isEmpty() ? new QMenu(QString::fromUtf8(entry.text))
                                        : open.back()->addMenu(QString::fromUtf8(entry.text));
            menu->setObjectName(QString::fromUtf8(entry.text).remove(QLatin1Char('&')));
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenu(menu); });
            // Status help: the entry under the pointer; a popup entry or the closing menu, the window's own.
            connect(menu, &QMenu::hovered, this, [this](QAction* action) {
                furniture_->menuHovered(action->menu() ? 0 : commandOf(action));
            });
            connect(menu, &QMenu::aboutToHide, this, [this] { furniture_->menuHovered(0); });
            if (open.isEmpty())
                bar.append(menu);
            open.append(menu);
            break;
        }
        case MenuEntryKind::PopupEnd: open.removeLast(); break;
        case MenuEntryKind::Separator: open.back()->addSeparator(); break;
        case MenuEntryKind::Command: {
            QAction* action = open.back()->addAction(actionText(entry.text, entry.id, acceleratorTableOf(kind)));
            action->setData(entry.id);
            action->setCheckable(entry.id == CmdOverlapWindows || (entry.id >= CmdPlain && entry.id <= CmdAlignRight) ||
                                 entry.id == CmdBullets ||
                                 (kind == ChildMenu::PrintTemplate && printTemplateMenuChecks(entry.id)));
            int id = entry.id;
            connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
            break;
        }
        }
    }
    return bar;
}

void FrameWindow::showMenus(ChildMenu kind) {
    if (kind == shownMenu_ && !menuBar()->actions().isEmpty())
        return;
    shownMenu_ = kind;
    menuBar()->clear();
    for (QMenu* menu : barMenus())
        menuBar()->addMenu(menu);
}

void FrameWindow::updateMenu(QMenu* menu) {
    QString name = menu->title();
    if (name == QLatin1String(WindowMenuText))
        rebuildWindowMenu(menu);
    else if (name == QLatin1String(DataMenuText))
        rebuildDataMenu(menu);
    else if (name == QLatin1String(FileMenuText))
        rebuildRecentFiles(menu);
    else if (name == QLatin1String("List Format"))
        rebuildListFormatMenu(menu);
    applyCommandStates(menu);
}

void FrameWindow::applyCommandStates(QMenu* menu) {
    forEachCommandEntry(menu, [this](QAction* action, int id) {
        CommandState state = commandState(id);
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked);
    });
}

void FrameWindow::refreshMenuStates() {
    for (QMenu* menu : barMenus())
        applyCommandStates(menu);
}

bool FrameWindow::heldByWork(int id) const { return waitsForHeldWork(id, activeChild()); }

void FrameWindow::greyHeldMenuEntries() {
    for (QMenu* menu : barMenus())
        forEachCommandEntry(menu, [this](QAction* action, int id) {
            if (heldByWork(id))
                action->setEnabled(false);
        });
}

void FrameWindow::rebuildListFormatMenu(QMenu* menu) {
    ListView* view = nullptr;
    if (auto* list = qobject_cast<ListWindowChild*>(activeChild()))
        view = ListView::of(list->listWidget());
    else if (QWidget* focus = QApplication::focusWidget())
        view = ListView::of(focus);
    if (!view || !view->list())
        return;
    fillListFormatMenu(*menu, *view->list());
    QList<QAction*> actions = menu->actions();
    for (qsizetype i = 1; i < actions.size(); ++i) {
        int id = commandOf(actions[i]);
        connect(actions[i], &QAction::triggered, this, [this, id] { onCommand(id); });
    }
}

void FrameWindow::rebuildWindowMenu(QMenu* menu) {
    for (QAction* action : menu->actions())
        if (action->property("mdiEntry").toBool())
            delete action;
    QList<MdiChild*> children = mdiChildren();
    if (children.isEmpty())
        return;
    QAction* separator = menu->addSeparator();
    separator->setProperty("mdiEntry", true);
    int n = 0;
    for (MdiChild* child : children) {
        QString title = child->windowTitle().replace(QLatin1Char('&'), QLatin1String("&&"));
        // The first nine carry their digit as the letter; a tenth would share the first's "1".
        QAction* action = menu->addAction(QString::fromLatin1(n < 9 ? "&%1 %2" : "%1 %2").arg(n + 1).arg(title));
        action->setProperty("mdiEntry", true);
        action->setData(CmdMdiWindow0 + n);
        action->setCheckable(true);
        action->setChecked(child == activeChild());
        QPointer<QObject> target = child;
        connect(action, &QAction::triggered, this, [target] {
            if (auto* window = qobject_cast<MdiChild*>(target.data()))
                raiseChildWindow(window);
        });
        ++n;
    }
}

void FrameWindow::rebuildDataMenu(QMenu* menu) {
    menu->clear();
    MdiChild* child = activeChild();
    if (!child || !child->sheet())
        return;
    for (const DataMenuEntry& entry : buildDataMenu(*child->sheet())) {
        if (entry.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(entry.text));
        action->setData(entry.command);
        int id = entry.command;
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
    }
    addScriptMenuEntries(menu, *child->sheet(), [this](int id) { onCommand(id); });
}

void FrameWindow::rebuildRecentFiles(QMenu* menu) {
    int at = -1;
    QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        int id = commandOf(actions[i]);
        if (id >= CmdRecentFiles && id <= CmdRecentFilesEnd && id != CmdPrintWithFilter) {
            if (at < 0)
                at = i;
            delete actions[i];
        }
    }
    if (at < 0)
        return;
    QAction* before = at < menu->actions().size() ? menu->actions()[at] : nullptr;
    RecentFiles& files = recentFiles();
    if (files.count() == 0) {
        auto* none = new QAction(QStringLiteral("R&ecent Files"), menu);
        none->setData(CmdRecentFiles);
        none->setEnabled(false);
        menu->insertAction(before, none);
        return;
    }
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    int width = screen ? screen->geometry().width() / 3 : 400;
    std::string folder = currentDirectory();
    for (int i = 0; i < files.count(); ++i) {
        QString fitted = fitPathToWindow(menu, width, recentFileShownPath(files.at(i), folder));
        auto* entry = new QAction(QString::fromStdString(recentFileMenuText(i, fitted.toStdString())), menu);
        entry->setData(CmdRecentFile0 + i);
        int id = CmdRecentFile0 + i;
        connect(entry, &QAction::triggered, this, [this, id] { onCommand(id); });
        menu->insertAction(before, entry);
    }
}

void FrameWindow::showRecentFilesPopup() {
    QMenu popup(this);
    RecentFiles& files = recentFiles();
    std::string folder = currentDirectory();
    for (int i = 0; i < files.count(); ++i) {
        QString fitted = fitPathToWindow(&popup, width() / 2, recentFileShownPath(files.at(i), folder));
        QAction* entry = popup.addAction(QString::fromStdString(recentFileMenuText(i, fitted.toStdString())));
        int id = CmdRecentFile0 + i;
        connect(entry, &QAction::triggered, this, [this, id] { onCommand(id); });
    }
    if (!popup.isEmpty())
        popup.exec(QCursor::pos());
}

// ---- activation

void FrameWindow::childActivated(QMdiSubWindow* window) {
    // The MDI area reports no active child while another top-level window (a dialog) is active.
    if (!window && QApplication::activeWindow() && QApplication::activeWindow() != this && !mdiChildren().isEmpty())
        return;
    auto* child = qobject_cast<MdiChild*>(window);
    if (child && child == activeChild())
        return;
    if (MdiChild* previous = activeChild())
        previous->activated(false);
    active_ = child;
    if (child && !child->isDestroyed()) {
        showMenus(child->childMenu());
        child->activated(true);
    } else {
        showMenus(ChildMenu::Frame);
        shellState().currentTable = AcceleratorTable::Main;
        shellState().activeModelessDialog = nullptr;
    }
    furniture_->childActivated(activeChild());
}

// ---- commands

bool FrameWindow::onCommand(int id) {
    // Whatever sent it (a menu that stood before the state changed, a key, a bar, the panel), a
    // command runs only as its state allows now.
    if (id < CmdMdiWindow0 && !commandState(id).enabled)
        return true;
    AdjustmentReportScope oneReport;  // a command reports an item's faulty adjustments once
    if (frameCommand(id))
        return true;
    if (id >= CmdMdiWindow0)
        return false;
    if (MdiChild* child = activeChild())
        return child->onCommand(id);
    return false;
}

bool FrameWindow::frameCommand(int id) {
    MdiChild* child = activeChild();
    if (passedToChild(id)) {
        if (child)
            return child->onCommand(id);
        if (!runRegisteredCommand({id, nullptr, nullptr, this}))
            showCommandNotImplemented();
        return true;
    }
    if (isRecentFileCommand(id)) {
        openRecentFile(id - CmdRecentFile0);
        return true;
    }
    if (const CommandHandler* handler = registeredCommand(id); handler && !handler->needsSheet)
        if (runRegisteredCommand({id, child ? child->sheet() : nullptr, child, this}))
            return true;
    switch (id) {
    case CmdNew: newFile(this); return true;
    case CmdOpen: fileOpenCommand(this); return true;
    case CmdExit: close(); return true;
    case CmdClose:
        if (child)
            child->closeIfAgreed();
        return true;
    case CmdUnloadAllDataSheets: unloadAllDataSheets(); return true;
    case CmdRecentFiles: showRecentFilesPopup(); return true;
    case CmdReloadAllDataSheets:
        reloadAllDataSheets();
        dataSheetsChanged();
        return true;
    case CmdSaveAll: saveAll(); return true;
    case CmdAbout: showAbout(this); return true;
    case CmdOnlineSupport: showOnlineSupport(); return true;
    case CmdCascade: mdi_->cascadeSubWindows(); return true;
    case CmdArrangeIcons: arrangeIcons(); return true;
    case CmdCloseAll: closeAllChildren(); return true;
    default: return false;
    }
}

CommandState FrameWindow::commandState(int id) {
    CommandState state;
    MdiChild* child = activeChild();
    if (waitsForHeldWork(id, child)) {
        state.enabled = false;
        return state;
    }
    // The state of the window that runs it (frameCommand passes these to the active child).
    if (passedToChild(id) && child)
        return child->commandState(id);
    if (id == CmdUnloadAllDataSheets) {
        state.enabled = openSheets().empty();
        return state;
    }
    if (id == CmdRecentFiles) {
        state.enabled = recentFiles().count() > 0;
        return state;
    }
    if (const CommandHandler* handler = registeredCommand(id); handler && !handler->needsSheet)
        if (registeredCommandState({id, child ? child->sheet() : nullptr, child, this}, state))
            return state;
    if (isRecentFileCommand(id) || (!passedToChild(id) && (id == CmdNew || id == CmdOpen ||
                                                          id == CmdExit || id == CmdAbout || id == CmdCloseAll)))
        return state;
    if (child)
        return child->commandState(id);
    return state;
}

void FrameWindow::closeAllChildren() {
    // A sheet's question runs an event loop, in which the windows that an earlier close let go
    // are freed: each is looked at only while it stands.
    for (const QPointer<MdiChild>& child : guardedWindows(mdiChildren())) {
        if (!child || child->isDestroyed())
            continue;
        if (child->isMinimized())
            child->showNormal();
        child->closeIfAgreed();
    }
}

void FrameWindow::unloadAllDataSheets() {
    // Offered only while no sheet is open: the open sheets' items come from the data sheets.
    if (!openSheets().empty())
        return;
    if (!freeAllGameSystems())
        return;
    freeConverters();
    // Rebuilt as at start, in the order the start takes, so that what changed in the data folder
    // since is read.
    loadSelectionRules();
    freeCatalog();
    scanConverters();
    loadStartupDataSheets();
    scanScriptMenus();
    scanGameSystemPreferences();
}

void FrameWindow::saveAll() {
    if (DialogField* field = currentEditField(); field && field->sheet && editFieldHasEdit())
        markModified(field->sheet, 1);
    QList<QPointer<QWidget>> windows;
    for (MdiChild* child : mdiChildren())
        windows.append(child);
    broadcastSheetMessage(windows, SheetMessage::SaveAll);
}

void FrameWindow::arrangeIcons() {
    int x = 0;
    int bottom = mdi_->viewport()->height();
    for (MdiChild* child : mdiChildren())
        if (child->isMinimized()) {
            child->move(x, bottom - child->height());
            x += child->width();
        }
}

// ---- frame events

void FrameWindow::closeEvent(QCloseEvent* event) {
    // Not inside a script's run or a data sheet's read: what they hold would go with the program.
    if (isBusy() || heldWork() != HeldWork::None) {
        event->ignore();
        return;
    }
    closeAllChildren();
    if (!mdiChildren().isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
    if (!closed_ && shutDown_) {
        closed_ = true;
        shutDown_(*this);
    }
}

void FrameWindow::sessionEnding(QSessionManager& manager) {
    // The session may end only as the frame may close: not while busy or inside a nested loop, and
    // after every window agreed (with the user's answers, when the session lets the program ask).
    if (isBusy() || heldWork() != HeldWork::None || nestedLoopRunning()) {
        manager.cancel();
        return;
    }
    if (!manager.allowsInteraction()) {
        if (!mdiChildren().isEmpty())
            manager.cancel();
        return;
    }
    closeAllChildren();
    if (!mdiChildren().isEmpty())
        manager.cancel();
    manager.release();
}

void FrameWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void FrameWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    event->acceptProposedAction();
    openDroppedFiles(paths);
}


}  // namespace scrivan
