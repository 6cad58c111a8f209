// The die roller's options in the settings, and their dialog.
#include "gui/media/die_roller_options.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"

namespace scrivan {

// Loads and saves the die roller's options and runs the dialog that edits them. The reader turns
// the stored numbers into flags, any non-zero number counting as on, and the writer reads the
// store again to find which values differ. The dialog works on its own copy of the options: the
// copy fills the controls when the dialog starts and changes only when OK is given with a valid
// font size. The new options are then stored before the dialog closes with 1, so a caller that
// sees 1 can take them from the dialog.
DieRollerOptions readDieRollerOptions() {
    auto key = openProgramKey();
    DieRollerOptions options;
    options.showRolls = readSetting(key.get(), setting::DieShowRolls) != 0;
    options.showBody = readSetting(key.get(), setting::DieShowBody) != 0;
    options.alwaysOnTop = readSetting(key.get(), setting::DieAlwaysOnTop) != 0;
    options.playSounds = readSetting(key.get(), setting::DiePlaySounds) != 0;
    options.draw.drawDice = readSetting(key.get(), setting::DieDrawDice) != 0;
    options.draw.drawPips = readSetting(key.get(), setting::DieDrawPips) != 0;
    options.draw.useBitmaps = readSetting(key.get(), setting::DieUseBitmaps) != 0;
    long size = readSetting(key.get(), setting::DieFontSize);
    // A size outside the limits gives the default, not the nearest limit: with 8 to 128 allowed,
    // both 7 and 129 become the default.
    options.draw.fontSize = size >= MinDieFontSize && size <= MaxDieFontSize ? static_cast<int>(size)
                                                                              : static_cast<int>(setting::DieFontSize.defaultValue);
    return options;
}

void writeDieRollerOptions(const DieRollerOptions& options) {
    // Only a value whose meaning changed is written: a stored 2 stays 2 while the box stays ticked,
    // and a size out of range, shown as the default, stays while the default is kept.
    const DieRollerOptions stored = readDieRollerOptions();
    auto key = openProgramKey();
    // The flags arrive here as 0 or 1 on both sides. A stored 2 was read as true, so a ticked box
    // compares 1 with 1 and writes nothing, while an unticked one compares 0 with 1 and writes 0.
    auto write = [&key](const IntSetting& setting, long value, long was) {
        if (value != was)
            writeSetting(key.get(), setting, value);
    };
    write(setting::DieShowRolls, options.showRolls, stored.showRolls);
    write(setting::DieShowBody, options.showBody, stored.showBody);
    write(setting::DieAlwaysOnTop, options.alwaysOnTop, stored.alwaysOnTop);
    write(setting::DiePlaySounds, options.playSounds, stored.playSounds);
    write(setting::DieDrawDice, options.draw.drawDice, stored.draw.drawDice);
    write(setting::DieDrawPips, options.draw.drawPips, stored.draw.drawPips);
    write(setting::DieUseBitmaps, options.draw.useBitmaps, stored.draw.useBitmaps);
    write(setting::DieFontSize, options.draw.fontSize, stored.draw.fontSize);
}

DieRollerOptionsDlg::DieRollerOptionsDlg(const DieRollerOptions& options, QWidget* parent)
    : DialogObject("DieRollerOptions", parent, HelpContext), options_(options) {
    setWindowTitle(QStringLiteral("Die Roller Options"));
    auto* layout = new QVBoxLayout(this);
    struct Check {
        int id;
        const char* text;
    };
    // The order here is the order on the screen, not that of the ids. The ids are what
    // OnInitDialog and OnCommand use to reach the boxes, as no pointers to them are kept.
    for (Check check : {Check{ShowRollsId, "Show &Die Rolls"}, Check{AlwaysOnTopId, "A&lways On Top"},
                        Check{ShowBodyId, "Show &Body Total"}, Check{DrawDiceId, "Dr&aw Dice"},
                        Check{DrawPipsId, "Draw &Pips on Six-Siders"}, Check{PlaySoundsId, "Play Sound &Effects"},
                        Check{UseBitmapsId, "&Use Bitmap Images of Dice if Present"}}) {
        auto* box = new QCheckBox(QString::fromUtf8(check.text), this);
        setControlId(box, check.id);
        layout->addWidget(box);
    }
    fontSize_ = new QLineEdit(this);
    setControlId(fontSize_, FontSizeId);
    // Lets only digits be typed, but an empty text and numbers out of range still pass, so
    // OnCommand has to check the value.
    fontSize_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), fontSize_));
    auto* sizeLabel = new QLabel(QStringLiteral("Die Font Si&ze:"), this);
    sizeLabel->setBuddy(fontSize_);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(fontSize_);
    layout->addLayout(sizeRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    layout->addLayout(buttons);
}

bool DieRollerOptionsDlg::OnInitDialog() {
    center();
    setCheck(ShowRollsId, options_.showRolls);
    setCheck(ShowBodyId, options_.showBody);
    setCheck(AlwaysOnTopId, options_.alwaysOnTop);
    setCheck(PlaySoundsId, options_.playSounds);
    setCheck(DrawDiceId, options_.draw.drawDice);
    setCheck(DrawPipsId, options_.draw.drawPips);
    setCheck(UseBitmapsId, options_.draw.useBitmaps);
    fontSize_->setText(QString::number(options_.draw.fontSize));
    return true;
}

bool DieRollerOptionsDlg::OnCommand(int id) {
    // Only OK is handled here; Cancel, Help and the rest go to the base class and leave options_
    // as it was.
    if (id != 1)
        return DialogObject::OnCommand(id);
    bool number = false;
    // The conversion fails for an empty text and for a number too big for an int, so both are
    // refused along with a size such as 7 or 129.
    int size = fontSize_->text().toInt(&number);
    if (!number || size < MinDieFontSize || size > MaxDieFontSize) {
        showMessageBox("Incorrect Die Size", MsgIconWarning, "%s",
                       "The font size for the die is incorrectly formatted, too small or too large.");
        fontSize_->setFocus();
        // The dialog stays open for another try. The size is checked before the first assignment
        // to options_, so a refusal changes none of the options.
        return true;
    }
    options_.showRolls = isChecked(ShowRollsId);
    options_.showBody = isChecked(ShowBodyId);
    options_.alwaysOnTop = isChecked(AlwaysOnTopId);
    options_.playSounds = isChecked(PlaySoundsId);
    options_.draw.drawDice = isChecked(DrawDiceId);
    options_.draw.drawPips = isChecked(DrawPipsId);
    options_.draw.useBitmaps = isChecked(UseBitmapsId);
    options_.draw.fontSize = size;
    writeDieRollerOptions(options_);
    done(1);
    return true;
}

}  // namespace scrivan
