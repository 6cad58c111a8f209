// The Preferences dialog.
#include "gui/dialogs/preferences_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "files/files.h"
#include "gui/platform/edit_limits.h"

namespace scrivan {
namespace {

// Edits a copy of the stored preferences and writes it back on OK. OnInitDialog() reads them into
// before_ and chosen_ and fills the controls; readControls() collects the controls into chosen_ on
// OK, while a picked colour goes there at once. The dialog closes with 1 only after
// writePreferences() succeeds, and editPreferences() then repaints the widgets and tells its
// caller.
constexpr int PreferencesHelpContext = 112;
enum PreferenceControl : int {
    ShowCategoriesId = 101,
    NamesOnlyId = 102,
    BackgroundId = 112,
    SetColourId = 111,
    MeasureId = 113,
    EditorId = 106,
    DelayId = 123,
    SourceId = 120,
    BrowseId = 119,
};

// Red is in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255.
// Higher bits are ignored.
QColor colourOf(long value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}
// The inverse of colourOf(); the colour's alpha is dropped.
long valueOf(const QColor& colour) { return colour.red() | (colour.green() << 8) | (colour.blue() << 16); }

QLabel* labelFor(const QString& text, QWidget* field) {
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    return label;
}

}  // namespace

// The colour serves as the starting choice and receives the result; when the dialog is cancelled
// it stays as it was and the result is false.
bool chooseDialogColour(QWidget* owner, long& colour) {
    // Qt shares the custom colours among all colour dialogs of the program, so they are set anew
    // each time: the current colour first, white in the rest.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, i == 0 ? colourOf(colour) : QColor(Qt::white));
    QColorDialog dialog(colourOf(colour), owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    colour = valueOf(dialog.currentColor());
    return true;
}

// Builds the controls without values. The check boxes are also entered in checks_, which
// OnInitDialog() and readControls() walk through, so a further box needs just one more add() line.
PreferencesDialog::PreferencesDialog(QWidget* parent) : DialogObject("PreferencesDlg", parent, PreferencesHelpContext) {
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QGridLayout(this);
    auto* method = new QGroupBox(QStringLiteral("Selection Method"), this);
    auto* methodColumn = new QVBoxLayout(method);
    // Radio buttons with the same parent exclude each other in Qt, so the group box must be the
    // parent of both.
    auto* categories = new QRadioButton(QStringLiteral("&Show Categories"), method);
    auto* namesOnly = new QRadioButton(QStringLiteral("Show &Names Only"), method);
    setControlId(categories, ShowCategoriesId);
    setControlId(namesOnly, NamesOnlyId);
    methodColumn->addWidget(categories);
    methodColumn->addWidget(namesOnly);
    layout->addWidget(method, 0, 0, 2, 1);

    auto* checkColumn = new QVBoxLayout;
    auto* secondColumn = new QVBoxLayout;
    layout->addLayout(checkColumn, 2, 0);
    layout->addLayout(secondColumn, 0, 1, 3, 1);
    // addCheck() creates the box and registers its id; getItem() then finds it by that id to place
    // it in the column.
    auto add = [this](QVBoxLayout* column, int id, const char* text, bool Preferences::*value) {
        addCheck(id, text, value);
        column->addWidget(getItem(id));
    };
    add(checkColumn, 103, "&Check When Adding", &Preferences::checkRequirements);
    add(checkColumn, 104, "&Disallow if Not Satisfied", &Preferences::disallowIfNotSatisfied);
    add(checkColumn, 121, "No Bad Value Dialo&g", &Preferences::noBadValueDialog);
    add(checkColumn, 105, "Make &Backups", &Preferences::makeBackups);
    add(checkColumn, 115, "Binary Sa&ve", &Preferences::binarySave);
    add(checkColumn, 116, "Edit Added O&ptions", &Preferences::editAddedOptions);
    add(checkColumn, 122, "Confirm Mult. Deletions", &Preferences::confirmMultipleDeletions);
    add(secondColumn, 107, "Show B&utton Bar", &Preferences::showButtonBar);
    add(secondColumn, 108, "Show St&atus Bar", &Preferences::showStatusBar);
    add(secondColumn, 110, "Ask for &Filters", &Preferences::askForFilters);
    add(secondColumn, 109, "Show H&ourglass", &Preferences::showHourGlass);
    add(secondColumn, 117, "Use Fract&ions", &Preferences::useFractions);
    add(secondColumn, 118, "S&how Rule Lines", &Preferences::showRules);
    add(secondColumn, BackgroundId, "Us&e Dialog Background Color", &Preferences::dialogBackground);
    secondColumn->addWidget(addButton(SetColourId, QStringLiteral("Set Co&lor")));
    measure_ = new QComboBox(this);
    measure_->addItems({QStringLiteral("Metric"), QStringLiteral("English")});
    setControlId(measure_, MeasureId);
    auto* measureRow = new QHBoxLayout;
    measureRow->addWidget(labelFor(QStringLiteral("Measure:"), measure_));
    measureRow->addWidget(measure_, 1);
    secondColumn->addLayout(measureRow);
    secondColumn->addStretch();

    auto* fields = new QGridLayout;
    delay_ = new QLineEdit(this);
    // The delay is kept as text throughout, and its content is not checked here.
    delay_->setMaxLength(10);
    setControlId(delay_, DelayId);
    editor_ = new QLineEdit(this);
    setControlId(editor_, EditorId);
    source_ = new QLineEdit(this);
    setControlId(source_, SourceId);
    fields->addWidget(labelFor(QStringLiteral("Data Sheet Loading Delay:"), delay_), 0, 0);
    fields->addWidget(delay_, 0, 1);
    fields->addWidget(labelFor(QStringLiteral("&Text Editor:"), editor_), 1, 0);
    fields->addWidget(editor_, 1, 1, 1, 2);
    fields->addWidget(labelFor(QStringLiteral("Sou&rce Directory:"), source_), 2, 0);
    fields->addWidget(source_, 2, 1);
    fields->addWidget(addButton(BrowseId, QStringLiteral("Browse...")), 2, 2);
    layout->addLayout(fields, 3, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    layout->addLayout(buttons, 4, 0, 1, 2);
}

// The member pointer names the preference that the box stands for, so reading and writing need no
// code of their own for each box.
void PreferencesDialog::addCheck(int id, const char* text, bool Preferences::*value) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    setControlId(box, id);
    // Qt emits clicked() for the user's clicks but not for setChecked(), so filling in the
    // controls does not set off the commands, such as the colour choice of the background box.
    connect(box, &QCheckBox::clicked, this, [this, id] { dispatchCommand(id); });
    checks_.emplace_back(id, value);
}

bool PreferencesDialog::OnInitDialog() {
    // before_ keeps the stored state for writePreferences() to compare or work with, while chosen_
    // takes the changes.
    before_ = readPreferences();
    chosen_ = before_;
    setCheck(NamesOnlyId, before_.showNamesOnly);
    setCheck(ShowCategoriesId, !before_.showNamesOnly);
    for (auto [id, value] : checks_)
        setCheck(id, before_.*value);
    getItem(SetColourId)->setEnabled(before_.dialogBackground);
    // Any value other than 1 shows as Metric, and readControls() stores it as 0.
    measure_->setCurrentIndex(before_.measure == 1 ? 1 : 0);
    delay_->setText(QString::fromStdString(before_.delaySeconds));
    editor_->setText(QString::fromStdString(before_.editor));
    source_->setText(QString::fromStdString(before_.sourceDirectory));
    // The two paths take 260 characters in any script.
    limitCharacters(editor_, 260);
    limitCharacters(source_, 260);
    center();
    return true;
}

// The dialog colour is not read here because no control holds it; pickColour() has already put it
// in chosen_. Only the source directory is trimmed of surrounding spaces.
void PreferencesDialog::readControls() {
    chosen_.showNamesOnly = isChecked(NamesOnlyId);
    for (auto [id, value] : checks_)
        chosen_.*value = isChecked(id);
    chosen_.measure = measure_->currentIndex() == 1 ? 1 : 0;
    chosen_.delaySeconds = delay_->text().toStdString();
    chosen_.editor = editor_->text().toStdString();
    chosen_.sourceDirectory = source_->text().trimmed().toStdString();
}

// Works on a local copy, so chosen_ changes only when a colour was accepted.
void PreferencesDialog::pickColour() {
    long colour = chosen_.dialogColour;
    if (chooseDialogColour(this, colour))
        chosen_.dialogColour = colour;
}

bool PreferencesDialog::OnCommand(int id) {
    switch (id) {
    // Ticking the box asks for a colour at once. Cancelling that choice leaves the box ticked and
    // the earlier colour in use.
    case BackgroundId:
        chosen_.dialogBackground = isChecked(BackgroundId);
        getItem(SetColourId)->setEnabled(chosen_.dialogBackground);
        if (chosen_.dialogBackground)
            pickColour();
        return true;
    case SetColourId: pickColour(); return true;
    case BrowseId: {
        // Browsing starts from the text now in the field, which is replaced only when a folder was
        // chosen.
        std::string folder = source_->text().toStdString();
        if (browseForFolder("Select the Source Directory.", folder))
            source_->setText(QString::fromStdString(folder));
        return true;
    }
    case 1:
        readControls();
        // When writing fails the dialog stays open with the user's entries, so OK can be tried
        // again.
        if (!writePreferences(chosen_, before_))
            return true;
        endDialog(1);
        return true;
    case 2:
        chosen_.dialogBackground = before_.dialogBackground;
        // Nothing has been written at this point, so closing is enough to drop the other choices.
        endDialog(2);
        return true;
    default: return true;
    }
}

// Does nothing further unless the dialog was closed with OK after a successful write. The callback
// may be empty.
void editPreferences(QWidget* owner, const std::function<void()>& applied) {
    PreferencesDialog dialog(owner);
    if (dialog.doModal() != 1)
        return;
    // A new background colour can affect any window, so all of them are marked for repainting.
    // update() only schedules the painting, so the callback below normally runs before it.
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
    if (applied)
        applied();
}

}  // namespace scrivan
