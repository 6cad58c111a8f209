// Qt host: the message dialog, the system message box, file dialogs, help, desktop opening, the
// wait cursor, the splash of data-sheet reads and the cancel poll of long evaluations.
#include "gui/platform/qt_host.h"

#include <algorithm>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QWindow>

#include "base/message_style.h"
#include "files/files.h"
#include "gui/platform/active_window_keeper.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/message_dialog.h"
#include "gui/platform/one_name_file_dialog.h"

namespace scrivan {
namespace {

QMessageBox::Icon systemIconOf(int style) {
    switch (style & MsgIconMask) {
    case MsgIconError: return QMessageBox::Critical;
    case MsgIconQuestion: return QMessageBox::Question;
    case MsgIconWarning: return QMessageBox::Warning;
    default: return QMessageBox::Information;
    }
}

// "Character Sheets (*.chr *.cst)": the form the Qt file dialog reads its type list in. When saving,
// a pattern whose extension is a wildcard ("*.*") is given as "*": the dialog puts the first
// pattern's extension on the typed name, and a name never takes a wildcard from there.
QStringList nameFiltersOf(const std::vector<FileFilter>& filters, bool saving) {
    QStringList names;
    for (const FileFilter& filter : filters) {
        QStringList parts = QString::fromStdString(filter.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QString description = QString::fromStdString(filter.description);
        // A description that shows patterns already ("Character Sheets (*.chr)", "Data Sheets
        // (*.cds;*.mds)", "All Files (*.*)") shows the type's own patterns once, in place of those.
        static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\(([^()]*[*?][^()]*)\\)\\s*$"));
        description.remove(shownPatterns);
        if (saving)
            for (QString& part : parts)
                if (qsizetype dot = part.lastIndexOf(QLatin1Char('.')); dot >= 0 &&
                    part.indexOf(QRegularExpression(QStringLiteral("[*?]")), dot) >= 0)
                    part = QStringLiteral("*");
        parts.removeDuplicates();
        names << QStringLiteral("%1 (%2)").arg(description, parts.join(QLatin1Char(' ')));
    }
    return names;
}

// Picking another file type gives the typed name that type's extension, and a name typed without
// one takes that type's.
void followTypeWithExtension(QFileDialog& dialog, const FileDialogRequest& request, const QStringList& names) {
    const std::vector<FileFilter>& filters = request.filters;
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request, &filters, names](const QString& name) {
        qsizetype index = names.indexOf(name);
        if (index < 0)
            return;
        dialog.setDefaultSuffix(QString::fromStdString(saveExtensionOf(request, static_cast<int>(index))));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return;
        std::string renamed = applyFilterExtension(edit->text().toStdString(), filters[static_cast<size_t>(index)].patterns);
        edit->setText(QString::fromStdString(renamed));
    });
}

void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    // The platform's own dialog where it has one; Qt's dialog, where the type list also renames
    // the typed file, elsewhere.
    if (request.kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multipleSelection ? QFileDialog::ExistingFiles
                           : request.mustExist       ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    }
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    // The Help button, where the dialog is the program's own (a platform dialog has its own ways).
    if (request.helpContext != 0)
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
            QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
            help->setObjectName(QStringLiteral("help"));
            int context = request.helpContext;
            QObject::connect(help, &QPushButton::clicked, &dialog, [context] { openProgramHelp(context); });
        }
}

// Ends a splash wait at the first key press or left or right mouse button press or release.
class SplashInputWatch final : public QObject {
public:
    explicit SplashInputWatch(QEventLoop& loop) : loop_(loop) {}
    bool pressed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            pressed = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton)
                pressed = true;
            break;
        }
        default:
            break;
        }
        if (pressed)
            loop_.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& loop_;
};

// An Esc that the formula engine's poll met, kept for the next cancel poll of a script or a filter
// until the event loop waits for events again.
bool escapeKept = false;

bool isKeyPress(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
}

// Esc, as a key press or as the shortcut test that comes before it.
bool isEscapePress(const QEvent* event) {
    return isKeyPress(event) && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

// Ctrl+Break, the same way.
bool isBreakPress(const QEvent* event) {
    return isKeyPress(event) && isBreakKey(*static_cast<const QKeyEvent*>(event));
}

bool isCancelKeyPress(const QEvent* event) { return isEscapePress(event) || isBreakPress(event); }

bool isMouseButtonEvent(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        return true;
    default: return false;
    }
}

// The widget whose events come to the object: itself, or the top-level widget of a window-system
// window (where the window system's input arrives first).
QWidget* widgetOf(QObject* watched) {
    if (watched->isWidgetType())
        return static_cast<QWidget*>(watched);
    if (watched->isWindowType())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == watched)
                return top;
    return nullptr;
}

// A key typed in a run's own window (its progress window), which takes input while the run works:
// Return or Space on its focused button. Esc and Ctrl+Break are the poll's own.
bool isKeyForTheRun(QObject* watched, const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape || isBreakKey(*key))
        return false;
    QWidget* widget = widgetOf(watched);
    return widget && closeOnlyCancels(widget->window());
}

// Watches the events handled during a cancel poll: notes Esc and Ctrl+Break. The poll runs inside an
// evaluation, where no input may act: keys, the wheel and the pointer's moves are dropped; the mouse
// buttons, the window system's closes (a close of a window comes to its window-system window
// first) and the keys typed in the run's own window are kept for the next pump that lets input
// through (keepInputForLater).
class CancelKeyWatch final : public QObject {
public:
    bool escape = false;
    bool ctrlBreak = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        escape = escape || isEscapePress(event);
        ctrlBreak = ctrlBreak || isBreakPress(event);
        // A close taken here is refused where it came from: the window stays.
        if (isMouseButtonEvent(event) || isKeyForTheRun(watched, event) ||
            (event->type() == QEvent::Close && event->spontaneous() && watched->isWindowType())) {
            keepInputForLater(watched, *event);
            if (event->type() == QEvent::Close)
                event->ignore();
            return true;
        }
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        if (dynamic_cast<QInputEvent*>(event) || event->type() == QEvent::Shortcut ||
            event->type() == QEvent::ShortcutOverride)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

CancelKeyTake::CancelKeyTake(std::function<void()> onPress)
    : onPress_(std::move(onPress)), loopLevel_(QThread::currentThread()->loopLevel()),
      modal_(QApplication::activeModalWidget()) {
    qApp->installEventFilter(this);
}

CancelKeyTake::~CancelKeyTake() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CancelKeyTake::eventFilter(QObject* watched, QEvent* event) {
    if (!isCancelKeyPress(event))
        return QObject::eventFilter(watched, event);
    // A loop opened above (a modal dialog, a popup menu, a message) has the keys of its own.
    if (QThread::currentThread()->loopLevel() != loopLevel_ || QApplication::activeModalWidget() != modal_ ||
        QApplication::activePopupWidget())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    else if (onPress_)
        onPress_();
    return true;
}

namespace {

// The splash of a data-sheet read stays above every window: while a message of the read (or any
// other) shows, it steps aside, and comes back when the message closes if the read goes on.
class SplashAside {
public:
    explicit SplashAside(QWidget* splash) : splash_(splash && splash->isVisible() ? splash : nullptr) {
        if (splash_)
            splash_->hide();
    }
    ~SplashAside() {
        if (splash_) {
            splash_->show();
            splash_->raise();
        }
    }
    SplashAside(const SplashAside&) = delete;
    SplashAside& operator=(const SplashAside&) = delete;

private:
    QPointer<QWidget> splash_;
};

}  // namespace

// The splash window: the logo (control 104) at the top, the title line (103) below it and the
// copyright text (102) at the bottom.
class SplashWidget final : public QWidget {
public:
    static constexpr int BaseWidth = 360;  // the client width of the bare template
    static constexpr int Gap = 16;

    explicit SplashWidget(QWidget* owner)
        : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          logo_(this), title_(this), copyright_(this) {
        setObjectName(QStringLiteral("dataSheetSplash"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        logo_.setObjectName(QStringLiteral("104"));
        logo_.setScaledContents(true);
        title_.setObjectName(QStringLiteral("103"));
        title_.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        title_.setWordWrap(true);
        copyright_.setObjectName(QStringLiteral("102"));
        copyright_.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        copyright_.setWordWrap(true);
    }

    void present(const SplashRequest& request) {
        title_.setText(QString::fromStdString(request.title.empty() ? request.path : request.title));
        copyright_.setText(QString::fromStdString(request.copyright));
        if (request.logoPath != logoPath_) {
            logoPath_ = request.logoPath;
            picture_ = logoPath_.empty() ? QPixmap() : QPixmap(QString::fromStdString(logoPath_));
            logo_.setPixmap(picture_);
        }
        layOut(!request.title.empty() || !request.path.empty(), !request.copyright.empty());
    }

private:
    // Sizes the window to the logo and the two text bands, shrinking the logo to fit the screen.
    void layOut(bool hasTitle, bool hasCopyright) {
        QRect screen = (owner() ? owner()->screen() : QApplication::primaryScreen())->availableGeometry();
        int logoWidth = picture_.isNull() ? 0 : picture_.width();
        int logoHeight = picture_.isNull() ? 0 : picture_.height();
        int width = logoWidth < BaseWidth ? BaseWidth : std::min(logoWidth, screen.width());
        if (logoWidth > 0 && width != logoWidth)
            logoHeight = logoHeight * width / logoWidth;
        logoWidth = width;
        int titleHeight = hasTitle ? title_.heightForWidth(width) : 0;
        int copyrightHeight = hasCopyright ? copyright_.heightForWidth(width - 7) : 0;
        int titleBand = hasTitle ? titleHeight + (hasCopyright ? 0 : Gap) : 0;
        int copyrightBand = hasCopyright ? copyrightHeight + Gap : 0;
        int height = logoHeight + titleBand + copyrightBand + (hasTitle ? 8 : 0);
        if (height > screen.height() && logoHeight > 0) {
            int fitted = std::max(0, screen.height() - (height - logoHeight));
            logoWidth = logoWidth * fitted / logoHeight;
            logoHeight = fitted;
            height = screen.height();
        }
        width = std::max(logoWidth, picture_.isNull() ? BaseWidth : std::min(logoWidth, screen.width()));
        resize(width, height);
        move(screen.center() - rect().center());
        logo_.setGeometry(0, 0, logoWidth, logoHeight);
        logo_.setVisible(logoHeight > 0);
        title_.setGeometry(0, logoHeight + 8, width, titleHeight);
        title_.setVisible(hasTitle);
        copyright_.setGeometry(3, logoHeight + titleBand + (hasTitle ? Gap : 8), width - 7, copyrightHeight);
        copyright_.setVisible(hasCopyright);
    }

    QWidget* owner() const { return parentWidget(); }

    QLabel logo_;
    QLabel title_;
    QLabel copyright_;
    QPixmap picture_;
    std::string logoPath_;
};

QWidget* QtHost::ownerWindow() const {
    if (QWidget* active = activeOrReturningWindow())
        return active;
    return frame_.data();
}

int QtHost::runMessageDialog(const MessageRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ResultSuppressed;  // no widgets without a widget application
    QPointer<QWidget> active = activeOrReturningWindow();
    std::function<void(int)> onHelp;
    if (helpViewer_)
        onHelp = [this](int context) { helpViewer_(HelpRequest{std::string(), context, std::string()}); };
    SplashAside aside(splash_);
    MessageDialog dialog(request, ownerWindow(), onHelp);
    dialog.adjustSize();
    centerWindow(&dialog, frame_.data());
    int result = dialog.exec();
    giveBackActivation(active);
    return result;
}

void QtHost::systemMessageBox(const std::string& caption, const std::string& text, int style) {
    SplashAside aside(splash_);
    QMessageBox box(systemIconOf(style), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, ownerWindow());
    box.exec();
}

bool QtHost::openWithDesktop(const std::string& pathOrUrl) {
    QString target = QString::fromStdString(pathOrUrl);
    if (target.startsWith(QLatin1String("http://")) || target.startsWith(QLatin1String("https://")))
        return QDesktopServices::openUrl(QUrl(target));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void QtHost::setWaitCursor(bool on) {
    if (on) {
        if (waitCount_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (waitCount_ > 0 && --waitCount_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

// The folder browser: the program's own file dialog in folder mode, opening at the start folder.
std::optional<std::string> QtHost::chooseFolder(const std::string& title, const std::string& start) {
    QFileDialog dialog(ownerWindow(), QString::fromStdString(title), QString::fromStdString(start));
    dialog.setObjectName(QStringLiteral("browseForFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!start.empty())
        dialog.selectFile(QString::fromStdString(start));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().front());
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

FileChoice QtHost::chooseFile(const FileDialogRequest& request) {
    return chooseFileOver(ownerWindow(), request, frame_.data());
}

FileChoice chooseFileOver(QWidget* owner, const FileDialogRequest& request, const QWidget* centreOn) {
    OneNameFileDialog dialog(owner, QString::fromStdString(request.title), QString::fromStdString(request.folder));
    configureFileDialog(dialog, request);
    QStringList names = nameFiltersOf(request.filters, request.kind == FileDialogKind::Save);
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names.value(request.filterIndex, names.front()));
    }
    if (request.kind == FileDialogKind::Save) {
        dialog.setDefaultSuffix(QString::fromStdString(saveExtensionOf(request, request.filterIndex)));
        followTypeWithExtension(dialog, request, names);
    }
    if (!request.multipleSelection)
        dialog.keepQuotedNamesAsTyped();
    dialog.adjustSize();
    centerWindow(&dialog, centreOn ? centreOn : owner ? owner->window() : nullptr);

    FileChoice choice;
    choice.filterIndex = request.filterIndex;
    if (dialog.exec() != QDialog::Accepted)
        return choice;
    for (const QString& path : dialog.chosenFiles())
        choice.paths.push_back(QDir::toNativeSeparators(path).toStdString());
    qsizetype chosenType = names.indexOf(dialog.selectedNameFilter());
    if (chosenType >= 0)
        choice.filterIndex = static_cast<int>(chosenType);
    return choice;
}

void QtHost::showSplash(const SplashRequest& request) {
    bool first = !splash_;
    if (first)
        splash_ = new SplashWidget(frame_);
    splash_->present(request);
    if (first) {
        splash_->show();
        splash_->raise();
    }
    splash_->repaint();
}

bool QtHost::closeSplash(int waitMs, bool takeInput) {
    QEventLoop loop;
    SplashInputWatch watch(loop);
    if (waitMs > 0) {
        if (takeInput)
            qApp->installEventFilter(&watch);
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(waitMs);
        // Without input the splash still repaints; key and mouse events wait in the queue.
        loop.exec(takeInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (takeInput)
            qApp->removeEventFilter(&watch);
    }
    delete splash_;
    return watch.pressed;
}

void QtHost::processPendingEvents() { pumpEvents(); }

void QtHost::watchForIdle() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (idleWatch_ || !dispatcher)
        return;
    idleWatch_ = std::make_unique<QObject>();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, idleWatch_.get(), [this] {
        runStart_ = -1;
        escapeKept = false;
    });
}

bool QtHost::cancelRequested() {
    // A paint during the poll may evaluate formulas of its own: their polls answer no.
    if (pollingCancel_ || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    watchForIdle();
    if (std::exchange(escapeKept, false))
        return true;
    bool escape = false, ctrlBreak = false;
    return pollCancelKeys(escape, ctrlBreak) && (escape || ctrlBreak);
}

bool QtHost::interruptRequested() {
    if (pollingCancel_ || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    watchForIdle();
    bool escape = false, ctrlBreak = false;
    if (!pollCancelKeys(escape, ctrlBreak))
        return false;
    escapeKept = escapeKept || escape;
    return ctrlBreak;
}

bool QtHost::pollCancelKeys(bool& escape, bool& ctrlBreak) {
    const qint64 now = clock_();
    if (runStart_ < 0)
        runStart_ = now;
    if (now - runStart_ < CancelGraceMs)
        return false;
    if (lastCancelPoll_ >= 0 && now - lastCancelPoll_ < CancelPollIntervalMs)
        return false;
    pollingCancel_ = true;
    CancelPollScope scope;
    CancelKeyWatch watch;
    qApp->installEventFilter(&watch);
    // Timers and sockets wait for the evaluation to end; they may start work of their own.
    pumpEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    qApp->removeEventFilter(&watch);
    lastCancelPoll_ = clock_();
    pollingCancel_ = false;
    escape = watch.escape;
    ctrlBreak = watch.ctrlBreak;
    return true;
}

bool QtHost::showHelp(const std::string& helpFile, const std::string& keyword) {
    return helpViewer_ && helpViewer_(HelpRequest{helpFile, 0, keyword});
}

bool isBreakKey(const QKeyEvent& key) {
    // The key symbol of Break under X11 and Wayland, where the native virtual key is the symbol.
    constexpr quint32 BreakKeySymbol = 0xff6b;
    return (key.key() == Qt::Key_Pause && (key.modifiers() & Qt::ControlModifier)) || key.key() == Qt::Key_Cancel ||
           key.nativeVirtualKey() == BreakKeySymbol;
}

bool takeKeptEscape() { return std::exchange(escapeKept, false); }

bool pumpScriptEvents() {
    static bool pumping = false;
    static QElapsedTimer lastPump;
    if (pumping || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    if (std::exchange(escapeKept, false))
        return true;
    if (lastPump.isValid() && lastPump.elapsed() < QtHost::CancelPollIntervalMs)
        return false;
    pumping = true;
    bool pressed = false;
    {
        CancelKeyTake take([&pressed] { pressed = true; });
        pumpEvents();
    }
    lastPump.start();
    pumping = false;
    return pressed;
}

namespace {

ScriptDieRoller& scriptDieRoller() {
    static ScriptDieRoller roller;
    return roller;
}

}  // namespace

void setScriptDieRoller(ScriptDieRoller roller) { scriptDieRoller() = std::move(roller); }

bool QtHost::rollInDieRoller(const std::string& expression, std::string* result) {
    if (!scriptDieRoller())
        return false;
    scriptDieRoller()(expression, result);
    return true;
}

namespace {

ChoiceDialogs& choiceDialogs() {
    static ChoiceDialogs dialogs;
    return dialogs;
}

}  // namespace

void setChoiceDialogs(ChoiceDialogs dialogs) { choiceDialogs() = std::move(dialogs); }

std::optional<std::vector<int>> QtHost::chooseItems(const ChooseItemsRequest& request) {
    return choiceDialogs().chooseItems ? choiceDialogs().chooseItems(request) : std::nullopt;
}

int QtHost::getItemRef(const ItemRefRequest& request) {
    return choiceDialogs().getItemRef ? choiceDialogs().getItemRef(request) : -1;
}

int QtHost::setValue(const SetValueRequest& request) {
    return choiceDialogs().setValue ? choiceDialogs().setValue(request) : -1;
}

bool QtHost::runSatisfyCategory(SatisfyCategoryDialog& dialog) {
    return choiceDialogs().runSatisfyCategory && choiceDialogs().runSatisfyCategory(dialog);
}

}  // namespace scrivan
