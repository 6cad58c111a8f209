// The die roller window: its controls, its settings, rolling, the history and the script's roll.
#include "gui/media/die_roller.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "files/paths.h"
#include "gui/media/dice_pane.h"
#include "gui/platform/qt_host.h"
#include "gui/platform/sheet_message.h"
#include "gui/platform/shell_state.h"
#include "gui/platform/sound_player.h"
#include "media/dice.h"

namespace scrivan {
namespace {

QPointer<DieRollerDlg>& theDieRoller() {
    static QPointer<DieRollerDlg> window;
    return window;
}

// The die roller is no longer the program's: its place is kept, and a die roller opened next is a
// new one.
void forget(DieRollerDlg* window) {
    theDieRoller() = nullptr;
    window->storePosition();
    if (shellState().activeModelessDialog == window)
        shellState().activeModelessDialog = nullptr;
}

// The window's own Close: the event that asked for it is still being handled in the window, and
// what comes after it in the same go (a click kept during a run, another handled with it) may still
// reach it. The window goes from the screen and is let go of now (it takes no command more), and is
// freed by the event loop once that event has been handled.
void letGoOf(DieRollerDlg* window) {
    if (theDieRoller() != window)
        return;
    forget(window);
    window->hide();
    window->deleteLater();
}

constexpr const char* PresetCaptions[DieRollerDlg::PresetCount] = {"d100", "d20", "d12", "d10", "d8",
                                                                   "d6",   "d4",  "3d6", "4dF", "d00"};
// The longest expression and result the boxes take.
constexpr int TextLimit = 128;
// The width the results pane adds to the controls when the window is first made, in pixels.
constexpr int PaneWidth = 340;
constexpr int MinimumHeight = 440;

std::string numberedName(const char* prefix, int n) { return formatText("%s%d", prefix, n); }

}  // namespace

DieRollerDlg::DieRollerDlg() : DialogObject("DieRollerDlg", nullptr, HelpContext) {
    setWindowTitle(QStringLiteral("Die Roller"));
    setProperty("windowClass", QStringLiteral("ScrivanDiceClass"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    set_ = std::make_unique<DiceSet>();
    buildControls();
}

DieRollerDlg::~DieRollerDlg() {
    delete pane_;
    pane_ = nullptr;
}

void DieRollerDlg::buildControls() {
    auto* controls = new QWidget(this);
    auto* grid = new QGridLayout(controls);
    grid->setContentsMargins(0, 0, 0, 0);
    expression_ = new QLineEdit(controls);
    expression_->setObjectName(QStringLiteral("expression"));
    expression_->setMaxLength(TextLimit);
    setControlId(expression_, ExpressionId);
    history_ = new QListWidget(controls);
    history_->setObjectName(QStringLiteral("expressionHistory"));
    result_ = new QComboBox(controls);
    result_->setObjectName(QStringLiteral("dieRoll"));
    result_->setEditable(true);
    result_->setInsertPolicy(QComboBox::NoInsert);
    result_->lineEdit()->setMaxLength(TextLimit);
    setControlId(result_, ResultId);
    auto* specLabel = new QLabel(QStringLiteral("Die &Specification:"), controls);
    specLabel->setBuddy(expression_);
    auto* resultLabel = new QLabel(QStringLiteral("&Die Roll:"), controls);
    resultLabel->setBuddy(result_);

    auto button = [this, controls](int id, const char* text) {
        QPushButton* made = addButton(id, QString::fromUtf8(text));
        made->setParent(controls);
        return made;
    };
    rollButton_ = button(1, "&Roll");
    rollButton_->setDefault(true);
    grid->addWidget(specLabel, 0, 0);
    grid->addWidget(expression_, 1, 0);
    grid->addWidget(rollButton_, 1, 1);
    grid->addWidget(history_, 2, 0, 4, 1);
    grid->addWidget(button(CopyId, "&Copy"), 2, 1);
    grid->addWidget(button(DeleteId, "D&elete"), 3, 1);
    grid->addWidget(button(OptionsId, "&Options"), 4, 1);
    grid->addWidget(button(99, "&Help"), 5, 1, Qt::AlignTop);
    grid->addWidget(resultLabel, 6, 0);
    grid->addWidget(result_, 7, 0);
    grid->addWidget(button(2, "Close"), 7, 1);
    auto* presetGrid = new QGridLayout;
    for (int n = 0; n < PresetCount; ++n) {
        presets_[static_cast<size_t>(n)] = button(FirstPresetId + n, PresetCaptions[n]);
        presets_[static_cast<size_t>(n)]->installEventFilter(this);
        presetGrid->addWidget(presets_[static_cast<size_t>(n)], n / 5, n % 5);
    }
    grid->addLayout(presetGrid, 8, 0, 1, 2);
    history_->setMaximumHeight(history_->fontMetrics().lineSpacing() * 7 + 8);

    paneArea_ = new QWidget(this);
    paneArea_->setObjectName(QStringLiteral("resultsArea"));
    setControlId(paneArea_, ResultsPaneId);
    auto* paneLayout = new QVBoxLayout(paneArea_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    paneArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 4, 4);
    layout->addWidget(controls, 0, Qt::AlignTop);
    layout->addWidget(paneArea_, 1);

    connect(history_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            expression_->setText(history_->item(row)->text());
        updateButtons();
    });
    connect(history_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(1); });
    connect(expression_, &QLineEdit::textEdited, this, [this] { updateButtons(); });
    connect(expression_, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(result_, &QComboBox::editTextChanged, this, [this] { updateButtons(); });
}

bool DieRollerDlg::OnInitDialog() {
    layout()->activate();
    resize(std::max(sizeHint().width(), layout()->minimumSize().width() + PaneWidth),
           std::max(sizeHint().height(), MinimumHeight));
    fullSize_ = size();
    dirty_ = false;
    readPresets();
    readHistory();
    options_ = readDieRollerOptions();
    showRolls_ = options_.showRolls;
    layOutForShowRolls();
    placeFromSettings();
    if (history_->count() > 0)
        history_->setCurrentRow(0);
    updateButtons();
    setAlwaysOnTop(options_.alwaysOnTop);
    return true;
}

// A preset without a stored caption keeps its own, which the next Close stores.
void DieRollerDlg::readPresets() {
    auto key = openProgramKey();
    for (int n = 1; n <= PresetCount; ++n) {
        std::string caption = readRegistryString(key.get(), setting::DieRollerSection, numberedName("dierollbutton", n), "");
        if (caption.empty())
            dirty_ = true;
        else
            presets_[static_cast<size_t>(n - 1)]->setText(QString::fromStdString(caption));
    }
}

void DieRollerDlg::readHistory() {
    auto key = openProgramKey();
    for (int n = 1; n <= PresetCount; ++n) {
        std::string entry = readRegistryString(key.get(), setting::DieRollerSection, numberedName("dieroll", n), "");
        if (entry.empty())
            break;
        history_->addItem(QString::fromStdString(entry));
    }
    QSignalBlocker quiet(history_);
    if (history_->count() > 0)
        expression_->setText(history_->item(0)->text());
}

// The stored rectangle (left top right bottom), kept inside the screen's work area.
void DieRollerDlg::placeFromSettings() {
    std::string stored = readSetting(openProgramKey().get(), setting::DieScreenPosition);
    int left = -1, top = -1, right = -1, bottom = -1;
    if (std::sscanf(stored.c_str(), "%d %d %d %d", &left, &top, &right, &bottom) != 4 || left == -1 || right == -1)
        return;
    QRect wanted(QPoint(left, top), QSize(right - left, bottom - top));
    wanted.setSize(wanted.size().expandedTo(minimumSize()).boundedTo(maximumSize()));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        wanted.moveLeft(std::clamp(wanted.left(), area.left(), std::max(area.left(), area.right() - wanted.width())));
        wanted.moveTop(std::clamp(wanted.top(), area.top(), std::max(area.top(), area.bottom() - wanted.height())));
    }
    setGeometry(wanted);
}

void DieRollerDlg::storePosition() {
    QRect r = geometry();
    auto key = openProgramKey();
    writeSetting(key.get(), setting::DieScreenPosition,
                 formatText("%d %d %d %d", r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
}

// With the pane: the full size, resizable; without it: cut at the pane's left edge, fixed.
void DieRollerDlg::layOutForShowRolls() {
    if (showRolls_) {
        if (!pane_) {
            pane_ = new DiceResultsPane(set_.get(), options_.draw, paneArea_);
            paneArea_->layout()->addWidget(pane_);
            pane_->show();
        }
        paneArea_->setEnabled(true);
        paneArea_->show();
        setMinimumSize(fullSize_);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(fullSize_.expandedTo(size()));
        return;
    }
    int cut = paneArea_->x();
    delete pane_;
    pane_ = nullptr;
    paneArea_->hide();
    paneArea_->setEnabled(false);
    setFixedSize(cut, fullSize_.height());
}

void DieRollerDlg::updateButtons() {
    if (QWidget* copy = getItem(CopyId))
        copy->setEnabled(!result_->currentText().isEmpty());
    if (QWidget* remove = getItem(DeleteId))
        remove->setEnabled(history_->count() > 0 && history_->currentRow() >= 0);
    rollButton_->setEnabled(!expression_->text().isEmpty());
}

// The result box's text goes to the top of its list (at most eleven entries kept).
void DieRollerDlg::keepPreviousResult() {
    QString previous = result_->currentText();
    if (previous.isEmpty())
        return;
    QSignalBlocker quiet(result_);
    if (result_->count() >= HistoryEntries)
        result_->removeItem(result_->count() - 1);
    result_->insertItem(0, previous);
}

void DieRollerDlg::showResult(const std::string& result) {
    if (options_.playSounds)
        if (std::optional<std::string> sound = findDataFile("dice/" + rollSoundName(*set_)))
            playSoundFile(*sound);
    if (pane_)
        pane_->setLine(QString::fromStdString(rollLine(result, *set_, options_.showBody)));
    result_->setEditText(QString::fromStdString(result));
    updateButtons();
}

bool DieRollerDlg::roll(const QString& expression) {
    clearDiceSet(*set_);
    if (pane_)
        pane_->setLine(QString());
    if (expression.isEmpty())
        return false;
    keepPreviousResult();
    std::string result;
    if (!rollDice(expression.toStdString(), &result, set_.get()) || result.empty())
        return false;
    showResult(result);
    return true;
}

// A new expression goes to the top of the history and is selected; the list keeps eleven.
void DieRollerDlg::addToHistory(const QString& expression) {
    if (!history_->findItems(expression, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        return;
    int before = history_->count();
    QSignalBlocker quiet(history_);
    history_->insertItem(0, expression);
    history_->setCurrentRow(0);
    if (before >= HistoryEntries)
        delete history_->takeItem(before);
    dirty_ = true;
    updateButtons();
}

void DieRollerDlg::deleteHistoryEntry() {
    int row = history_->currentRow();
    if (row < 0)
        return;
    delete history_->takeItem(row);
    dirty_ = true;
    history_->setCurrentRow(std::min(row, history_->count() - 1));
    updateButtons();
}

// Without Shift a preset rolls its caption; with Shift it takes the expression as its caption.
void DieRollerDlg::presetCommand(int index) {
    QPushButton* preset = presets_[static_cast<size_t>(index)];
    if (!(presetModifiers_ & Qt::ShiftModifier)) {
        roll(preset->text());
        return;
    }
    if (expression_->text().isEmpty())
        return;
    preset->setText(expression_->text());
    dirty_ = true;
}

void DieRollerDlg::runOptions() {
    DieRollerOptionsDlg dialog(options_, this);
    if (dialog.doModal() != 1)
        return;
    bool showRollsChanged = dialog.options().showRolls != options_.showRolls;
    options_ = dialog.options();
    if (showRollsChanged) {
        showRolls_ = options_.showRolls;
        layOutForShowRolls();
    }
    if (pane_)
        pane_->setDrawOptions(options_.draw);
    setAlwaysOnTop(options_.alwaysOnTop);
}

void DieRollerDlg::setAlwaysOnTop(bool on) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show();
}

// Close stores the presets and the history when they changed; the window goes from the screen and
// is let go of at once, and is freed once the present event has been handled.
void DieRollerDlg::closeCommand() {
    if (dirty_) {
        auto key = openProgramKey();
        for (int n = 1; n <= PresetCount; ++n)
            writeRegistryString(key.get(), setting::DieRollerSection, numberedName("dierollbutton", n),
                                presets_[static_cast<size_t>(n - 1)]->text().toStdString());
        int entries = history_->count();
        for (int n = 1; n <= std::max(entries, static_cast<int>(PresetCount)); ++n)
            writeRegistryString(key.get(), setting::DieRollerSection, numberedName("dieroll", n),
                                n <= entries ? history_->item(n - 1)->text().toStdString() : std::string());
        dirty_ = false;
    }
    letGoOf(this);
}

bool DieRollerDlg::OnCommand(int id) {
    // A die roller closed takes nothing more: a click or key still on its way to it (handled in
    // one go with the Close, as after a run) reaches nothing.
    if (theDieRoller() != this)
        return true;
    if (id >= FirstPresetId && id < FirstPresetId + PresetCount) {
        presetCommand(id - FirstPresetId);
        return true;
    }
    switch (id) {
    case 1:
        if (roll(expression_->text()))
            addToHistory(expression_->text());
        // As the history's entry is: the next expression typed replaces this one.
        expression_->setFocus();
        expression_->selectAll();
        return true;
    case 2: closeCommand(); return true;
    case CopyId: QGuiApplication::clipboard()->setText(result_->currentText()); return true;
    case DeleteId: deleteHistoryEntry(); return true;
    case OptionsId: runOptions(); return true;
    default: return true;
    }
}

// The script's roll: the pane shown (for this window's life, not stored), the roll, and on a
// roll with a text the result handed back and shown with its expression.
void DieRollerDlg::scriptRoll(const std::string& expression, std::string* result) {
    if (!showRolls_) {
        showRolls_ = true;
        layOutForShowRolls();
    }
    clearDiceSet(*set_);
    std::string text;
    if (!rollDice(expression, &text, set_.get()) || text.empty()) {
        if (pane_)
            pane_->update();
        return;
    }
    if (result)
        *result = text;
    keepPreviousResult();
    showResult(text);
    expression_->setText(QString::fromStdString(expression));
}

bool DieRollerDlg::event(QEvent* event) {
    if (event->type() == SheetMessageEvent::eventType()) {
        auto* message = static_cast<SheetMessageEvent*>(event);
        if (message->message() == SheetMessage::RollDice) {
            scriptRoll(*reinterpret_cast<const std::string*>(message->lParam()),
                       reinterpret_cast<std::string*>(message->wParam()));
            return true;
        }
    }
    if (event->type() == QEvent::WindowActivate)
        shellState().activeModelessDialog = this;
    return DialogObject::event(event);
}

// The modifiers of the click or key that pressed a preset, for its Shift form.
bool DieRollerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease)
        presetModifiers_ = static_cast<QInputEvent*>(event)->modifiers();
    return DialogObject::eventFilter(watched, event);
}

// The window's close box is Close.
void DieRollerDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    dispatchCommand(2);
}

namespace {

// A new die roller, destroyed with the frame.
DieRollerDlg* makeDieRoller() {
    auto* made = new DieRollerDlg;
    theDieRoller() = made;
    if (QWidget* frame = shellState().frame)
        QObject::connect(frame, &QObject::destroyed, made, [] { closeDieRoller(); });
    return made;
}

}  // namespace

void showDieRoller() {
    if (DieRollerDlg* existing = theDieRoller()) {
        existing->showNormal();
        existing->raise();
        existing->activateWindow();
        return;
    }
    DieRollerDlg* made = makeDieRoller();
    made->show();
    made->activateWindow();
}

void closeDieRoller() {
    DieRollerDlg* window = theDieRoller();
    if (!window)
        return;
    forget(window);
    delete window;
}

DieRollerDlg* dieRollerWindow() { return theDieRoller(); }

void rollInDieRollerWindow(const std::string& expression, std::string* result) {
    DieRollerDlg* window = theDieRoller() ? theDieRoller().data() : makeDieRoller();
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAlwaysOnTop(true);
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    sendSheetMessage(window, SheetMessage::RollDice, reinterpret_cast<intptr_t>(result),
                     reinterpret_cast<intptr_t>(&expression));
}

void installDieRoller() { setScriptDieRoller(rollInDieRollerWindow); }

}  // namespace scrivan
