// The frame's furniture: layout, status bar, bars, the tools popup, status help, tips and the
// activation of windows.
#include "gui/shell/frame_furniture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/furniture_hooks.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/shell_state.h"
#include "gui/shell/button_bar.h"
#include "gui/shell/frame_window.h"
#include "gui/shell/shortcuts_panel.h"
#include "gui/windows/mdi_child.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

FrameFurniture* installed = nullptr;

constexpr int GeneralTip = 2;
constexpr int WindowStatusHelp = 272;
const char* const MissingTip = "Error: Tip text is missing.";

// The status help of a menu entry: the numbered commands share their group's text.
int foldedHelpId(int id) {
    if (id >= CmdDialogWindow0 && id <= CmdDialogWindow0 + 11)
        return CmdDialogWindow0;
    if (id >= CmdListWindow0 && id <= CmdListWindow0 + 11)
        return CmdListWindow0;
    if (id >= CmdMdiWindow0)
        return CmdMdiWindow0;
    if (id > 1999)
        return CmdListFormatDefault;
    if (id > 1899)
        return CmdScriptMenu0;
    return id;
}

bool menuHolds(const QMenu* menu, int id) {
    for (const QAction* action : menu->actions()) {
        if (action->menu() ? menuHolds(action->menu(), id) : action->data().toInt() == id)
            return true;
    }
    return false;
}

// A button works as its menu entry does: only for a command of the menus shown now, while enabled.
bool enabledInMenus(FrameWindow* frame, int id) {
    bool held = false;
    for (const QMenu* menu : frame->barMenus())
        held = held || menuHolds(menu, id);
    return held && frame->commandState(id).enabled;
}

// The sheet's list names for TIP 4: ", " between them and " and " before the last.
QString listNames(const FileInfo* sheet) {
    QString names;
    for (int i = 0; i < sheet->listCount; ++i) {
        if (i > 0)
            names += i == sheet->listCount - 1 ? QStringLiteral(" and ") : QStringLiteral(", ");
        names += QString::fromStdString(sheet->lists[static_cast<size_t>(i)].name.str());
    }
    return names.left(512);
}

}  // namespace

FrameFurniture* frameFurniture() { return installed; }

std::optional<QString> tipResource(int tip) {
    switch (tip) {
    case 1: return QStringLiteral("Use the keyboard to enter notes about your character.");
    case 2:
        return QStringLiteral("To create a new character, choose the New... command on the File menu.\r\n\r\nYou can "
                              "get this Tips window back at a later time by selecting the Show Tips Window command on "
                              "the Utilities menu.");
    case 3:
        return QStringLiteral("To add new items to the list, choose the Select Item... command from the Tools "
                              "menu.\r\n\r\nThe INS key is a keyboard shortcut for adding items.");
    case 4:
        return QStringLiteral("To add items to the %s lists, select the corresponding commands from the Data "
                              "menu.\r\n\r\nTo read the Tutorial for creating characters, click the Tutorial button or "
                              "select the Help | Game System Tutorial command.");
    case 5:
        return QStringLiteral("To change other information about the character, select the appropriate command "
                              "from the Data menu.");
    case 8:
        return QStringLiteral("To add graphic objects to your print template, select the appropriate command from "
                              "the Tools menu. You can also click the appropriate button on the button bar.\r\nOnce "
                              "you've selected the tool, click and drag in the print template window to define the "
                              "location and size of the object.");
    default: return std::nullopt;
    }
}

// ---- status bar

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScrivanStatusBar"));
    setFixedHeight(fontMetrics().height() + 5);
}

void StatusBar::showId(int id) {
    if (id == 0 || id == id_)
        return;
    id_ = id;
    text_ = QString::fromStdString(loadString(id)).left(255);
    update();
}

void StatusBar::showText(const QString& text) {
    id_ = 0;
    text_ = text;
    update();
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().light().color());
    painter.drawLine(0, 1, width(), 1);
    painter.setPen(palette().buttonText().color());
    painter.drawText(rect().adjusted(3, 2, 0, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void StatusBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && frameFurniture())
        frameFurniture()->toolsContextMenu(event->globalPosition().toPoint());
}

// ---- tips window

TipsWindow::TipsWindow(QWidget* client) : QDialog(client, Qt::Widget) {
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("tipWindow"));
    setWindowTitle(QStringLiteral("Tips"));
    setModal(false);
    edit_ = new QPlainTextEdit(this);
    edit_->setProperty("ctlId", 100);
    edit_->setReadOnly(true);
    edit_->setObjectName(QStringLiteral("tipText"));
    showAtStart_ = new QCheckBox(QStringLiteral("&Show tips at start"), this);
    showAtStart_->setProperty("ctlId", 101);
    showAtStart_->setChecked(settingOn(setting::ShowTipWindow));
    connect(showAtStart_, &QCheckBox::toggled, this, [this] { command(101); });
    auto* buttons = new QHBoxLayout;
    struct Button {
        int id;
        const char* text;
    };
    for (Button b : {Button{2, "Close"}, Button{99, "&Help"}, Button{102, "Help &Contents"}, Button{103, "&Tutorial"}}) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setProperty("ctlId", b.id);
        button->setAutoDefault(false);
        int id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(showAtStart_);
    layout->addLayout(buttons);
    resize(360, 200);
    nameHelpContext(this, 0);
}

TipsWindow::~TipsWindow() {
    auto key = openProgramKey();
    writeSetting(key.get(), setting::TipsLocation, formatText("%d %d", pos().x(), pos().y()));
    if (shellState().activeModelessDialog == this)
        shellState().activeModelessDialog = nullptr;
}

void TipsWindow::setTip(const QString& text) { edit_->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))); }

QString TipsWindow::tip() const { return edit_->toPlainText(); }

void TipsWindow::command(int id) {
    FrameFurniture* furniture = frameFurniture();
    auto* frame = furniture ? furniture->frame() : nullptr;
    switch (id) {
    case 2:
        // Once the present event has been handled; this window only, not one opened meanwhile.
        if (furniture)
            QMetaObject::invokeMethod(
                furniture,
                [furniture, self = QPointer<TipsWindow>(this)] {
                    if (self && furniture->tipsWindow() == self)
                        furniture->destroyTipWindow();
                },
                Qt::QueuedConnection);
        break;
    case 99: openProgramHelp(furniture && furniture->tipHelpContext() > 0 ? furniture->tipHelpContext() : 0); break;
    case 101: {
        auto key = openProgramKey();
        writeSetting(key.get(), setting::ShowTipWindow, showAtStart_->isChecked() ? 1 : 0);
        break;
    }
    case 102:
        if (frame)
            frame->activeChild() ? frame->activeChild()->onCommand(CmdGameSystemContents) : frame->onCommand(CmdHelpContents);
        break;
    case 103:
        if (frame)
            frame->onCommand(CmdGameSystemTutorial);
        break;
    default: break;
    }
}

void TipsWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    command(2);
}

// ---- furniture

FrameFurniture::FrameFurniture(FrameWindow* frame, QMdiArea* mdi) : QObject(frame), frame_(frame), mdi_(mdi) {
    installed = this;
    client_ = new QWidget(frame);
    client_->setObjectName(QStringLiteral("frameClient"));
    mdi_->setParent(client_);
    frame->setCentralWidget(client_);
    client_->installEventFilter(this);
    mdi_->viewport()->installEventFilter(this);
    idleRefresh_.setSingleShot(true);
    connect(&idleRefresh_, &QTimer::timeout, this, &FrameFurniture::refreshStatesNow);
    FurnitureHooks& hooks = furnitureHooks();
    hooks.showCommandHelp = [](int id) {
        if (installed)
            installed->showCommandHelp(id);
    };
    hooks.showTip = [](int tip, int context) {
        if (installed)
            installed->showTip(tip, context);
    };
    hooks.showTipText = [](const std::string& text, int context) {
        if (installed)
            installed->showTipText(QString::fromStdString(text), context);
    };
    hooks.setDialogShortcutContext = [](FileInfo* sheet, int dialog, QWidget* window) {
        setDialogShortcutContext(sheet, dialog, window);
    };
    hooks.setListShortcutContext = [](FileInfo* sheet, int list, QWidget* window) {
        setListShortcutContext(sheet, list, window);
    };
    hooks.setMainShortcutContext = [] { setMainShortcutContext(); };
    hooks.togglePrintTemplateButtonBar = [](bool show) {
        if (installed)
            installed->togglePrintTemplateButtonBar(show);
    };
    hooks.pressPrintTemplateTool = [](int command) {
        if (installed && installed->printTemplateBar())
            installed->printTemplateBar()->setPressed(command, true);
    };
    shortcutContext() = ShortcutContext{};
    showBars();
    if (settingOn(setting::ShortcutsShow))
        openShortcutPanel();
    setMainShortcutContext();
    showCommandHelp(StrPressF1);
    showTip(GeneralTip, -1);
}

FrameFurniture::~FrameFurniture() {
    delete tips_.data();
    if (installed == this) {
        installed = nullptr;
        furnitureHooks() = FurnitureHooks{};
    }
}

bool FrameFurniture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutFrame();
    if (watched == mdi_->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Only a press on the empty MDI area: one that a window inside it left to its parents (a
        // sheet's background, a text whose menu opens on the press's context-menu event) is that
        // window's, which opens its own menu or none.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && !mdi_->viewport()->childAt(mouse->position().toPoint())) {
            toolsContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameFurniture::layoutFrame() {
    QRect free = client_->rect();
    if (mainBar_) {
        mainBar_->setGeometry(free.left(), free.top(), free.width(), ButtonBar::Height);
        free.setTop(free.top() + ButtonBar::Height);
    }
    if (templateBar_) {
        templateBar_->setGeometry(free.left(), free.top(), free.width(), ButtonBar::Height);
        free.setTop(free.top() + ButtonBar::Height);
    }
    if (status_) {
        int height = status_->height();
        status_->setGeometry(free.left(), free.bottom() + 1 - height, free.width(), height);
        free.setBottom(free.bottom() - height);
    }
    if (panel_) {
        int width = std::min(panel_->panelWidth(), std::max(0, free.width() - 50));
        panel_->setGeometry(free.left() - 1, free.top() - 1, width, free.height() + 2);
        free.setLeft(free.left() + width);
    }
    mdi_->setGeometry(free);
}

void FrameFurniture::togglePrintTemplateButtonBar(bool show) {
    if (show) {
        ++templateBarUses_;
        if (!templateBar_) {
            ButtonBar::Owner owner;
            owner.command = [this](int id) { frame_->onCommand(id); };
            owner.state = [this](int id) { return frame_->commandState(id); };
            owner.showHelp = [this](int id) { id < 0 ? reshowCommandHelp() : showButtonHelp(id); };
            owner.contextMenu = [this](QPoint at) { toolsContextMenu(at); };
            templateBar_ = new ButtonBar(client_, frame_, "epbtnbar", printTemplateButtonTable(), owner);
            templateBar_->show();
        }
    } else if (--templateBarUses_ <= 0) {
        templateBarUses_ = 0;
        retire(templateBar_.data());
        templateBar_ = nullptr;
    }
    layoutFrame();
}

void FrameFurniture::showBars() {
    bool wantBar = settingOn(setting::ShowButtonBar);
    if (!wantBar && mainBar_) {
        retire(mainBar_.data());
        mainBar_ = nullptr;
        layoutFrame();
    } else if (wantBar && !mainBar_) {
        ButtonBar::Owner owner;
        owner.command = [this](int id) { frame_->onCommand(id); };
        owner.state = [this](int id) {
            CommandState state = frame_->commandState(id);
            state.enabled = enabledInMenus(frame_, id);
            return state;
        };
        owner.showHelp = [this](int id) { id < 0 ? reshowCommandHelp() : showButtonHelp(id); };
        owner.contextMenu = [this](QPoint at) { toolsContextMenu(at); };
        mainBar_ = new ButtonBar(client_, frame_, "btnbar", mainButtonTable(), owner);
        mainBar_->show();
        layoutFrame();
    }
    bool wantStatus = settingOn(setting::ShowStatusBar);
    if (wantStatus && !status_) {
        status_ = new StatusBar(client_);
        status_->show();
        layoutFrame();
        reshowCommandHelp();
    } else if (!wantStatus && status_) {
        retire(status_.data());
        status_ = nullptr;
        layoutFrame();
    }
}

void FrameFurniture::toolsContextMenu(QPoint at) {
    QMenu popup(frame_);
    popup.setObjectName(QStringLiteral("ToolsContext"));
    struct Entry {
        int id;
        const char* text;
        bool checked;
    };
    for (Entry entry : {Entry{CmdShortcuts, "Shortcuts", panel_ != nullptr},
                        Entry{CmdButtonBar, "Button Bar", settingOn(setting::ShowButtonBar)},
                        Entry{CmdStatusBar, "Status Bar", settingOn(setting::ShowStatusBar)}}) {
        QAction* action = popup.addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
        action->setCheckable(true);
        action->setChecked(entry.checked);
    }
    QAction* chosen = popup.exec(at);
    if (chosen)
        frame_->onCommand(chosen->data().toInt());
}

void FrameFurniture::showCommandHelp(int id) {
    helpId_ = id;
    if (!showHoldReason())
        showStatusHelp(id);
}

void FrameFurniture::showStatusHelp(int id) {
    if (status_)
        status_->showId(id);
}

void FrameFurniture::reshowCommandHelp() {
    if (status_ && !showHoldReason())
        status_->showId(helpId_);
}

// While work holds, the status bar shows why the commands are grey (true), else nothing changes.
bool FrameFurniture::showHoldReason() {
    if (held_ == HeldWork::None || !status_)
        return false;
    status_->showText(heldWorkReason(held_));
    return true;
}

void FrameFurniture::showHeldWork(HeldWork work) {
    held_ = work;
    if (work != HeldWork::None) {
        // The bars and the menus (one that stands open among them) grey what the work holds as it
        // starts, not at their next look. No handler is asked about a record here: the work may be
        // changing them, and the views show them as they were until it ends.
        const auto held = [frame = frame_](int id) { return frame->heldByWork(id); };
        for (ButtonBar* bar : {mainBar_, templateBar_})
            if (bar)
                bar->greyCommands(held);
        frame_->greyHeldMenuEntries();
    } else {
        refreshStatesWhenIdle();
    }
    if (!showHoldReason() && status_) {
        status_->showText(QString());
        status_->showId(helpId_);
    }
}

// The states that the work's end gives back: worked out from the top-level loop once nothing holds
// (as a request waits, but apart from the requests' queue, which it never holds back), after the
// events that bring the views in line with what the work changed.
void FrameFurniture::refreshStatesWhenIdle() {
    if (!idleRefresh_.isActive())
        idleRefresh_.start(0);
}

void FrameFurniture::refreshStatesNow() {
    // Work that started since greyed what it holds and gives the states back as it ends.
    if (heldWork() != HeldWork::None)
        return;
    if (requestsMustWait()) {
        idleRefresh_.start(IdleRetryMs);
        return;
    }
    for (ButtonBar* bar : {mainBar_, templateBar_})
        if (bar)
            bar->refreshStates();
    frame_->refreshMenuStates();
}

void FrameFurniture::showButtonHelp(int id) {
    // A grey command says why it is grey while work holds; the others their help.
    if (held_ == HeldWork::None || frame_->commandState(id).enabled || !showHoldReason())
        showStatusHelp(id);
}

void FrameFurniture::menuHovered(int id) {
    if (!status_)
        return;
    if (held_ != HeldWork::None && (id == 0 || !frame_->commandState(id).enabled) && showHoldReason())
        return;
    if (id == 0) {
        status_->showId(childHelpId_ != 0 ? childHelpId_ : StrPressF1);
        return;
    }
    status_->showId(foldedHelpId(id));
}

void FrameFurniture::showTip(int tip, int helpContext) {
    tipContext_ = helpContext;
    std::optional<QString> text = tipResource(tip);
    hasTip_ = text.has_value();
    tipText_ = text.value_or(QString());
    if (tips_)
        tips_->setTip(hasTip_ ? tipText_ : QString::fromLatin1(MissingTip));
}

void FrameFurniture::showTipText(const QString& text, int helpContext) {
    tipContext_ = helpContext;
    tipText_ = text;
    hasTip_ = true;
    if (tips_)
        tips_->setTip(tipText_);
}

void FrameFurniture::openTipWindow(bool activate) {
    if (tips_) {
        tips_->show();
        tips_->raise();
        if (activate)
            tips_->setFocus();
    } else {
        tips_ = new TipsWindow(client_);
        tips_->resize(tips_->size().expandedTo(tips_->minimumSizeHint()));
        auto key = openProgramKey();
        std::string stored = readSetting(key.get(), setting::TipsLocation, 64);
        int x = -20, y = -20;
        if (stored.empty() || std::sscanf(stored.c_str(), "%d %d", &x, &y) != 2)
            x = y = -20;
        if (x >= -19)
            tips_->move(x, y);
        tips_->show();
        if (x < -19) {
            // 8 pixels in from the frame's bottom-right corner on the screen, wherever the frame
            // stands (placed once shown, when the window's own frame is known).
            QRect frame = frame_->frameGeometry();
            QSize size = tips_->frameGeometry().size();
            tips_->move(frame.right() + 1 - 8 - size.width(), frame.bottom() + 1 - 8 - size.height());
        }
        tips_->raise();
    }
    tips_->setTip(hasTip_ ? tipText_ : QString::fromLatin1(MissingTip));
}

void FrameFurniture::destroyTipWindow() { delete tips_.data(); }

void FrameFurniture::openShortcutPanel() {
    if (panel_)
        return;
    auto key = openProgramKey();
    writeSetting(key.get(), setting::ShortcutsShow, 1);
    panel_ = new ShortcutPanel(client_);
    panel_->show();
    layoutFrame();
    if (!shortcutContext().file.empty())
        panel_->refresh();
}

void FrameFurniture::closeShortcutPanel() {
    if (!panel_)
        return;
    retire(panel_.data());
    panel_ = nullptr;
    auto key = openProgramKey();
    writeSetting(key.get(), setting::ShortcutsShow, 0);
    layoutFrame();
}

void FrameFurniture::retire(QWidget* widget) {
    // A bar's or the panel's own handler may be on the stack below a nested loop, and the event
    // that reached it may still be on its way: the right press that opened its popup is followed by
    // the context-menu event of that press, sent to the same widget once the popup's loop is over.
    // The widget goes from the screen now and is freed back at the top-level loop, after the event
    // being delivered there has been handled whole.
    if (!widget)
        return;
    widget->hide();
    runWhenIdle(widget, [widget] { widget->deleteLater(); });
}

void FrameFurniture::childActivated(MdiChild* child) {
    if (!child || child->isDestroyed() || !child->sheet()) {
        childHelpId_ = 0;
        showCommandHelp(StrPressF1);
        showTip(GeneralTip, -1);
        setMainShortcutContext();
        return;
    }
    FileInfo* sheet = child->sheet();
    QString name = child->objectName();
    // The windows typed into, the notes and the details, share the notes' tip and status help.
    if (name == QLatin1String("MdiNotesChild") || name == QLatin1String("QRRichEdClass")) {
        childHelpId_ = StrPressF1;
        showTip(1, 111);
        setDialogShortcutContext(sheet, 0, child);
    } else if (name == QLatin1String("SCRlistClass")) {
        childHelpId_ = WindowStatusHelp;
        showTip(3, 109);
        setListShortcutContext(sheet, child->index(), child);
    } else {
        childHelpId_ = WindowStatusHelp;
        if (sheet->listCount > 0)
            showTipText(tipResource(4)->replace(QLatin1String("%s"), listNames(sheet)), 108);
        else
            showTip(5, 108);
        setDialogShortcutContext(sheet, child->index(), child);
    }
    showCommandHelp(childHelpId_);
}

}  // namespace scrivan
