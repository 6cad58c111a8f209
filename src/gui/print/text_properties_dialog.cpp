// The Text Properties dialog.
#include "gui/print/text_properties_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gui/platform/dialog_object.h"
#include "gui/platform/font_choice.h"
#include "gui/platform/shown_lengths.h"
#include "gui/print/paint/font_matching.h"
#include "gui/print/paint/painter_canvas.h"
#include "print/text_format.h"

namespace scrivan {
namespace {

// Lets the user edit the text properties of one or several print objects through three modal
// dialogs: the full properties, the font with its colour, and the face alone. A mask of mixed
// items comes in, and items in it start blank because the objects differ in them; a mask of edited
// items goes out, naming what the user changed. The full dialog works on a copy, which is copied
// back under the edited mask after OK, and its Font button runs the font dialog on that same copy.
// The two font functions write straight into the properties they are given, but not before their
// dialog is accepted, so a cancelled dialog leaves the caller's properties as they were.
enum Control : int {
    AlignmentBox = 101,
    FontButton = 102,
    TabStopsBox = 103,
    DefaultTabEdit = 104,
    KindLeft = 105,  // 105-108: left, right, centred, decimal
    SetButton = 110,
    ClearButton = 111,
    ClearAllButton = 112,
    FirstIndentEdit = 113,
    LineHeightBox = 114,
    ColumnsEdit = 115,
    ColumnSpacingEdit = 116,
    LeftIndentEdit = 117,
    WrapTabsCheck = 118,
    OrientationBox = 119,
};
constexpr int TextPropertiesHelp = 143;

// Stop and font commands change the working properties at once, while the other fields are read
// when OK is pressed. Cancel has no undo of its own, so the caller must pass a copy it can throw
// away.
class TextPropertiesDialog final : public DialogObject {
public:
    // The dialog keeps a reference to working, which therefore has to outlive it. A bit set in
    // mixed means that the value in working does not hold for all the objects.
    TextPropertiesDialog(QWidget* parent, TextProperties& working, FormatItems mixed);
    FormatItems edited() const { return edited_; }
    const TabStopEdits& tabEdits() const { return tabEdits_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    QLineEdit* lengthEdit(int id);
    std::optional<int16_t> readLength(int id) const;
    void showLength(int id, int16_t twips, FormatItems item);
    // Compares texts, not values: a field changed and then typed back to its first text counts as
    // untouched, and so does a blank mixed field left blank.
    bool typedInto(int id) const { return getItemText(id) != shownTexts_.value(id); }
    bool ok();
    void setStop();
    void clearStop();
    void clearAll();
    void tabChosen(int index);
    void enableStopButtons();
    // Asked for at each use and not stored. A setting of 1 means inches, any other value
    // centimetres.
    int unit() const { return measureUnit() == 1 ? MeasureInches : MeasureCentimetres; }

    TextProperties& w_;
    QComboBox* alignment_;
    QComboBox* tabs_;
    QComboBox* lineHeight_;
    QComboBox* orientation_;
    QCheckBox* wrapTabs_;
    QButtonGroup* kinds_;
    // Follows the checked radio button. The group's idClicked signal comes from clicks and not
    // from setChecked, so code that checks a button has to set this field too.
    int kind_ = 0;
    ShownLengths shown_;
    // Font items leave this mask once the Font dialog has given them one value for all the
    // objects.
    FormatItems mixed_;
    FormatItems edited_ = 0;
    // The stops set and cleared, in turn: over objects whose stops differ each takes them into its own.
    TabStopEdits tabEdits_;
    // With differing stops the working list is empty from the start, so its size cannot tell
    // whether Clear All has been used; this flag does.
    bool clearedAll_ = false;
    // What the fields showed at the start: a field still showing it was left alone.
    QHash<int, QString> shownTexts_;
    // The index the box had after filling, -1 for differing values. ok() compares against it to
    // find a real change.
    int shownAlignment_ = -1;
    int shownOrientation_ = -1;
    Qt::CheckState shownWrap_ = Qt::Unchecked;
};

// Builds the controls without values; OnInitDialog fills them from the working properties. The ids
// given here are what getItem and getItemText look the controls up by later.
TextPropertiesDialog::TextPropertiesDialog(QWidget* parent, TextProperties& working, FormatItems mixed)
    : DialogObject("TextProperties", parent, TextPropertiesHelp), w_(working), mixed_(mixed) {
    setWindowTitle(QStringLiteral("Text Properties"));
    alignment_ = new QComboBox(this);
    setControlId(alignment_, AlignmentBox);
    // The four names have consecutive string ids, and the row number is the alignment value that
    // is stored.
    for (int i = 0; i < 4; ++i)
        alignment_->addItem(QString::fromStdString(loadString(StrAlignmentLeft + i)));
    tabs_ = new QComboBox(this);
    tabs_->setEditable(true);
    setControlId(tabs_, TabStopsBox);
    lineHeight_ = new QComboBox(this);
    lineHeight_->setEditable(true);
    lineHeight_->addItem(QStringLiteral("Auto"));
    setControlId(lineHeight_, LineHeightBox);
    orientation_ = new QComboBox(this);
    // Row times 900 is the stored rotation in tenths of a degree: row 1 is 90° and 900, row 3 is
    // 270° and 2700. Changing the order of the rows breaks that.
    for (int degrees : {0, 90, 180, 270})
        orientation_->addItem(QStringLiteral("%1°").arg(degrees));
    setControlId(orientation_, OrientationBox);
    wrapTabs_ = new QCheckBox(QStringLiteral("&Wrap Tabs"), this);
    setControlId(wrapTabs_, WrapTabsCheck);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Ali&gnment:"), alignment_);
    form->addRow(QStringLiteral("F&irst Indent:"), lengthEdit(FirstIndentEdit));
    form->addRow(QStringLiteral("&Left Indent:"), lengthEdit(LeftIndentEdit));
    form->addRow(QStringLiteral("Line &Height:"), lineHeight_);
    form->addRow(QStringLiteral("Num. Col&umns:"), lengthEdit(ColumnsEdit));
    form->addRow(QStringLiteral("Column S&pacing:"), lengthEdit(ColumnSpacingEdit));
    form->addRow(QStringLiteral("&Orientation:"), orientation_);
    form->addRow(QString(), wrapTabs_);

    auto* tabBox = new QGroupBox(QStringLiteral("Tab Stops"), this);
    auto* tabLayout = new QGridLayout(tabBox);
    tabLayout->addWidget(tabs_, 0, 0, 1, 2);
    kinds_ = new QButtonGroup(this);
    const char* kindNames[] = {"L&eft", "&Right", "Ce&ntered", "&Decimal"};
    // The button's id in the group is the stop kind as stored. The four fill a two by two grid
    // under the stop box: kind 2 goes to row 1 + 2 / 2 = 2, column 0.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kindNames[i]), tabBox);
        setControlId(radio, KindLeft + i);
        kinds_->addButton(radio, i);
        tabLayout->addWidget(radio, 1 + i / 2, i % 2);
    }
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int kind) { kind_ = kind; });
    auto* stopButtons = new QHBoxLayout;
    for (auto [id, text] : {std::pair{SetButton, "&Set"}, {ClearButton, "&Clear"}, {ClearAllButton, "Clear &All"}})
        stopButtons->addWidget(addButton(id, QString::fromLatin1(text)));
    tabLayout->addLayout(stopButtons, 3, 0, 1, 2);
    auto* defaultTabLabel = new QLabel(QStringLiteral("Default &Tab Stop:"), tabBox);
    QLineEdit* defaultTab = lengthEdit(DefaultTabEdit);
    defaultTabLabel->setBuddy(defaultTab);
    tabLayout->addWidget(defaultTabLabel, 4, 0);
    tabLayout->addWidget(defaultTab, 4, 1);
    connect(tabs_, &QComboBox::activated, this, &TextPropertiesDialog::tabChosen);
    // Connected after the stop buttons are made, since the handler looks them up and already runs
    // when OnInitDialog adds the first stop to the list.
    connect(tabs_, &QComboBox::editTextChanged, this, [this] { enableStopButtons(); });

    auto* buttons = new QVBoxLayout;
    // Command 1 is OK, handled in OnCommand below; command 2, Cancel, is left to the base class.
    QPushButton* okButton = addButton(1, QStringLiteral("OK"));
    okButton->setDefault(true);
    buttons->addWidget(okButton);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(addButton(FontButton, QStringLiteral("&Font...")));
    buttons->addWidget(addButton(HelpButtonId, QStringLiteral("Help")));
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tabBox);
    layout->addLayout(buttons);
}

QLineEdit* TextPropertiesDialog::lengthEdit(int id) {
    auto* edit = new QLineEdit(this);
    setControlId(edit, id);
    edit->setMaximumWidth(110);
    return edit;
}

// Shows a length and remembers the exact twips behind the text. This matters because of rounding:
// 1000 twips are 0.694 inch, shown as 0.69, and reading that back would give about 994.
void TextPropertiesDialog::showLength(int id, int16_t twips, FormatItems item) {
    // The cast is unchecked, so the id must belong to a field made by lengthEdit.
    auto* edit = static_cast<QLineEdit*>(getItem(id));
    edit->setText(mixed_ & item ? QString() : QString::fromStdString(formatMeasure(unit(), twips)));
    shown_.shown(edit, edit->text(), twips);
    shownTexts_[id] = edit->text();
}

// A length not typed into keeps its value, which the two decimals shown may not hold.
std::optional<int16_t> TextPropertiesDialog::readLength(int id) const {
    QString text = getItemText(id);
    if (std::optional<int32_t> kept = shown_.kept(getItem(id), text))
        return static_cast<int16_t>(*kept);
    // At most 256 characters are parsed. An empty result means the text gave no length, and the
    // caller has to stop.
    return readMeasure(text.left(256).toStdString(), unit());
}

// Fills each control and then records what it shows, in that order, because ok() decides by
// comparison with these records what the user changed.
bool TextPropertiesDialog::OnInitDialog() {
    // An alignment outside the list is shown as the nearest row, and the row is what gets
    // recorded. A stored 7 shows as row 3 and stays 7 unless another row is chosen.
    alignment_->setCurrentIndex(mixed_ & ItemAlignment ? -1 : std::clamp<int>(w_.alignment, 0, 3));
    shownAlignment_ = alignment_->currentIndex();
    // Objects whose stops differ show none; a stop set is added to each object's own, one cleared is
    // taken out of each, and Clear All empties them all.
    if (mixed_ & ItemTabs)
        w_.tabs.clear();
    // Rows are added in the order of the working stops, since the handlers use a row number as an
    // index into that vector.
    for (const TabStop& stop : w_.tabs)
        tabs_->addItem(QString::fromStdString(formatMeasure(unit(), stop.position)));
    tabs_->setCurrentIndex(w_.tabs.empty() ? -1 : 0);
    kind_ = w_.tabs.empty() ? 0 : std::clamp<int>(w_.tabs[0].kind, 0, 3);
    kinds_->button(kind_)->setChecked(true);
    showLength(DefaultTabEdit, w_.defTab, ItemDefTab);
    showLength(FirstIndentEdit, w_.firstIndent, ItemFirstIndent);
    showLength(LeftIndentEdit, w_.leftIndent, ItemLeftIndent);
    showLength(ColumnSpacingEdit, w_.columnSpacing, ItemColumnSpacing);
    // No columns and one column read alike: 0 shows as 1.
    auto* columns = static_cast<QLineEdit*>(getItem(ColumnsEdit));
    // The text is recorded as shown, so a record with 0 columns shows 1 and still keeps its 0 when
    // the field is left alone.
    columns->setText(mixed_ & ItemColumns ? QString() : QString::number(w_.columns == 0 ? 1 : w_.columns));
    shownTexts_[ColumnsEdit] = columns->text();
    // Three cases: differing heights show a blank, zero or less shows Auto, and a positive height
    // shows as a measure.
    if (mixed_ & ItemLineSpacing) {
        lineHeight_->setCurrentIndex(-1);
        lineHeight_->setEditText(QString());
    } else if (w_.lineSpacing <= 0) {
        lineHeight_->setCurrentIndex(0);
    } else {
        // Row 0 may stay the current one here. That does no harm, because currentText() of an
        // editable box gives the text in its edit.
        lineHeight_->setEditText(QString::fromStdString(formatMeasure(unit(), w_.lineSpacing)));
    }
    shown_.shown(lineHeight_, lineHeight_->currentText().trimmed(), w_.lineSpacing);
    // Trimmed here and again in ok(), so that blanks around the text do not count as a change.
    shownTexts_[LineHeightBox] = lineHeight_->currentText().trimmed();
    if (mixed_ & ItemWrapTabs) {
        // From the half-checked state the first click leads to checked; with the third state then
        // switched off, later clicks go between on and off. Either result differs from the
        // recorded half-checked state and so counts as a change.
        wrapTabs_->setTristate(true);
        wrapTabs_->setCheckState(Qt::PartiallyChecked);
        // A click chooses on or off for every object.
        connect(wrapTabs_, &QCheckBox::clicked, wrapTabs_, [this] { wrapTabs_->setTristate(false); });
    } else {
        wrapTabs_->setChecked(w_.flags & TextWrapTabs);
    }
    shownWrap_ = wrapTabs_->checkState();
    // Whole quarter turns are shown. A rotation of 450 gives 450 / 900 = 0 and shows as 0°, but
    // stays 450 unless another row is chosen.
    orientation_->setCurrentIndex(mixed_ & ItemRotation ? -1 : std::clamp(w_.rotation / 900, 0, 3));
    shownOrientation_ = orientation_->currentIndex();
    center();
    // Needed even though text changes call it: with no stops to add, the edit text never changed
    // and the buttons have not been set yet.
    enableStopButtons();
    return true;
}

// Clear needs a listed stop and Set needs some text. Clear All also works on an empty list while
// the objects' stops differ, until it has been used once; setting a stop makes it available again.
void TextPropertiesDialog::enableStopButtons() {
    bool any = !w_.tabs.empty();
    getItem(ClearButton)->setEnabled(any);
    getItem(ClearAllButton)->setEnabled(any || ((mixed_ & ItemTabs) && !clearedAll_));
    getItem(SetButton)->setEnabled(!tabs_->currentText().isEmpty());
}

void TextPropertiesDialog::tabChosen(int index) {
    // A row need not have a stop behind it: an editable combo box can by default take typed text
    // as a new row on Enter. Such rows are passed over.
    if (index < 0 || index >= static_cast<int>(w_.tabs.size()))
        return;
    tabs_->setEditText(tabs_->itemText(index));
    kind_ = std::clamp<int>(w_.tabs[static_cast<size_t>(index)].kind, 0, 3);
    kinds_->button(kind_)->setChecked(true);
    enableStopButtons();
}

void TextPropertiesDialog::setStop() {
    // A listed stop chosen and set again is that stop, though its position shown is rounded.
    std::optional<int16_t> position;
    int chosen = tabs_->currentIndex();
    // Typing over the text does not change the current row, so the row alone does not show that
    // the listed stop is meant; the text has to match it as well.
    if (chosen >= 0 && chosen < static_cast<int>(w_.tabs.size()) && tabs_->currentText() == tabs_->itemText(chosen))
        position = w_.tabs[static_cast<size_t>(chosen)].position;
    else
        position = readMeasure(tabs_->currentText().toStdString(), unit());
    // A text that gives no position changes nothing, neither the stops nor the list of edits.
    if (!position)
        return;
    QString shown = QString::fromStdString(formatMeasure(unit(), *position));
    TabStop stop{*position, static_cast<int16_t>(kind_)};
    // Taken before the call, to learn whether setTabStop added a stop. If three stops become four
    // with the new one at index 1, a row goes in at 1; if the count is unchanged, no row is added,
    // or rows and stops would no longer match.
    size_t count = w_.tabs.size();
    int index = static_cast<int>(setTabStop(w_.tabs, stop));
    // Recorded with the position in twips and not the rounded text, and also when the count did
    // not change, since other objects may still lack this stop or have it with another kind.
    tabEdits_.push_back({TabStopEdit::Set, stop});
    edited_ |= ItemTabs;
    if (w_.tabs.size() != count) {
        tabs_->insertItem(index, shown);
        tabs_->setCurrentIndex(index);
    }
    // Puts the typed position into the form used by the rows. After an insertion the edit and the
    // current row then read alike, so pressing Set again takes the exact stored position.
    tabs_->setEditText(shown);
    enableStopButtons();
}

// Removes the stop of the current row, whatever the edit says.
void TextPropertiesDialog::clearStop() {
    int index = tabs_->currentIndex();
    if (index < 0 || index >= static_cast<int>(w_.tabs.size()))
        return;
    // Has to come before the erase, as the stop is read from the vector.
    tabEdits_.push_back({TabStopEdit::Clear, w_.tabs[static_cast<size_t>(index)]});
    w_.tabs.erase(w_.tabs.begin() + index);
    edited_ |= ItemTabs;
    tabs_->removeItem(index);
    tabs_->setEditText(QString());
    if (!w_.tabs.empty()) {
        // The stop that moved into the gap becomes current, or the new last one: after removing
        // index 2 of three stops, min(2, 1) gives 1. Pressing Clear repeatedly thus takes out one
        // stop after another.
        int shown = std::min(index, static_cast<int>(w_.tabs.size()) - 1);
        tabs_->setCurrentIndex(shown);
        // Selecting a row writes its text into the edit, so the edit is blanked again; that also
        // keeps Set disabled until a position is typed or chosen.
        tabs_->setEditText(QString());
        kind_ = w_.tabs[static_cast<size_t>(shown)].kind;
        kinds_->button(std::clamp(kind_, 0, 3))->setChecked(true);
    }
    enableStopButtons();
}

void TextPropertiesDialog::clearAll() {
    w_.tabs.clear();
    // Recorded even if the working list is empty already. With differing stops this entry is the
    // only sign that the objects' own stops are to go.
    tabEdits_.push_back({TabStopEdit::ClearAll, {}});
    clearedAll_ = true;
    edited_ |= ItemTabs;
    tabs_->clear();
    tabs_->setEditText(QString());
    enableStopButtons();
}

// Only what the user changed is read and taken; a field left alone keeps the record's value, even
// one the dialog would refuse.
bool TextPropertiesDialog::ok() {
    // Gathered in a local and stored at the end, when every field has passed. A failed attempt may
    // already have written some values to the working copy; if the user then restores such a
    // field's first text, its bit stays unset on the next OK and the leftover value is not
    // reported as edited.
    FormatItems edited = edited_;
    if (typedInto(ColumnsEdit)) {
        bool number = false;
        int columns = getItemText(ColumnsEdit).trimmed().toInt(&number);
        if (!number || columns <= 0) {
            showMessage("Number of columns must be non-negative integer value");
            return false;
        }
        // Fits the count into 16 bits: 40000 is stored as 32767. A number too large for an int has
        // already failed in toInt.
        w_.columns = static_cast<int16_t>(std::min(columns, 32767));
        edited |= ItemColumns;
    }
    if (typedInto(ColumnSpacingEdit)) {
        std::optional<int16_t> spacing = readLength(ColumnSpacingEdit);
        if (!spacing || *spacing < 0) {
            // This message is for a length that was read but is negative. When no length could be
            // read, OK stops with no message from here.
            if (spacing)
                showMessage("Column spacing must be greater than 0");
            return false;
        }
        w_.columnSpacing = *spacing;
        edited |= ItemColumnSpacing;
    }
    // A box still half checked equals its recorded state, so each object keeps its own flag.
    if (wrapTabs_->checkState() != shownWrap_) {
        w_.flags = wrapTabs_->isChecked() ? (w_.flags | TextWrapTabs) : (w_.flags & ~TextWrapTabs);
        edited |= ItemWrapTabs;
    }
    // Row -1 stands for differing values and must never be stored as an alignment.
    if (alignment_->currentIndex() != shownAlignment_ && alignment_->currentIndex() >= 0) {
        w_.alignment = static_cast<int16_t>(alignment_->currentIndex());
        edited |= ItemAlignment;
    }
    QString height = lineHeight_->currentText().trimmed();
    // A negative height shows as Auto and is kept while the text stays exactly that. Typing "auto"
    // differs from the recorded text, is accepted in any letter case and stores 0.
    if (height != shownTexts_.value(LineHeightBox)) {
        if (height.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0) {
            w_.lineSpacing = 0;
        } else {
            std::optional<int16_t> spacingHeight = readMeasure(height.toStdString(), unit());
            if (!spacingHeight)
                return false;
            w_.lineSpacing = *spacingHeight;
        }
        edited |= ItemLineSpacing;
    }
    // Both indents go through the same checks, the left one first; if it fails, the first indent
    // is not looked at. Each entry holds a pointer to the field, so the assignment reaches the
    // working copy.
    for (auto [id, field, item, message] :
         {std::tuple{LeftIndentEdit, &w_.leftIndent, ItemLeftIndent, "Left indent must be zero or greater."},
          {FirstIndentEdit, &w_.firstIndent, ItemFirstIndent, "First indent must be zero or greater."}}) {
        if (!typedInto(id))
            continue;
        std::optional<int16_t> indent = readLength(id);
        if (!indent || *indent < 0) {
            if (indent)
                showMessage("%s", message);
            return false;
        }
        *field = *indent;
        edited |= item;
    }
    if (orientation_->currentIndex() != shownOrientation_ && orientation_->currentIndex() >= 0) {
        w_.rotation = static_cast<int16_t>(orientation_->currentIndex() * 900);
        edited |= ItemRotation;
    }
    if (typedInto(DefaultTabEdit)) {
        std::optional<int16_t> defTab = readLength(DefaultTabEdit);
        if (!defTab)
            return false;
        w_.defTab = *defTab;
        edited |= ItemDefTab;
    }
    // Reached when no field was refused; the stop and font bits gathered earlier are included.
    edited_ = edited;
    return true;
}

bool TextPropertiesDialog::OnCommand(int id) {
    switch (id) {
    case FontButton: {
        FormatItems font = 0;
        // The result can be ignored: a cancelled font dialog sets font to 0, and the two lines
        // below then change nothing.
        chooseTextFont(this, w_, mixed_ & FontItems, &font);
        edited_ |= font;
        // These items now have one value for all the objects, so opening the font dialog again
        // shows them instead of blanks.
        mixed_ &= ~font;
        return true;
    }
    case SetButton: setStop(); return true;
    case ClearButton: clearStop(); return true;
    case ClearAllButton: clearAll(); return true;
    case 1:
        // A refused field leaves the dialog open with its texts as typed. The command counts as
        // handled either way.
        if (ok())
            endDialog(1);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

}  // namespace

// Returns true after OK and false otherwise. Both output pointers may be null; when given, they
// are emptied before the dialog runs, so after a cancel they hold no edits.
bool editTextProperties(QWidget* owner, TextProperties& properties, FormatItems mixed, FormatItems* edited,
                        TabStopEdits* tabEdits) {
    TextProperties working = properties;
    TextPropertiesDialog dialog(owner, working, mixed);
    if (edited)
        *edited = 0;
    if (tabEdits)
        tabEdits->clear();
    if (dialog.doModal() != 1)
        return false;
    // The edited mask limits what is copied, because in the mixed case the working copy also holds
    // values that do not fit all the objects.
    copyTextItems(dialog.edited(), working, properties);
    if (edited)
        *edited = dialog.edited();
    if (tabEdits)
        *tabEdits = dialog.tabEdits();
    return true;
}

namespace {

// Pitch-and-family and charset bytes of a logical font.
constexpr uint8_t FixedPitch = 0x01, VariablePitch = 0x02;
constexpr uint8_t FamilyRoman = 0x10, FamilySwiss = 0x20, FamilyModern = 0x30;
constexpr uint8_t AnsiCharset = 0, SymbolCharset = 2;

// The family byte of an installed family, from what its name says of it.
uint8_t familyOf(const QString& family, bool fixed) {
    // The order of the tests matters, since one name can match several. A fixed pitch or "mono"
    // wins over "sans", and "sans" is tried before "serif" so that "Sans Serif" becomes Swiss and
    // not Roman. A name that matches nothing gives 0.
    QString name = family.toLower();
    if (fixed || name.contains(QLatin1String("mono")) || name.contains(QLatin1String("courier")))
        return FamilyModern;
    if (name.contains(QLatin1String("sans")) || name.contains(QLatin1String("arial")) ||
        name.contains(QLatin1String("helvetica")))
        return FamilySwiss;
    if (name.contains(QLatin1String("serif")) || name.contains(QLatin1String("times")))
        return FamilyRoman;
    return 0;
}

// An installed family with the pitch-and-family and charset bytes a logical font of it carries.
struct FaceEntry {
    QString family;
    uint8_t pitchAndFamily;
    uint8_t charset;
};

// Pitch sits in the low bits and family in the high ones, so they can be joined: a fixed face
// gives 0x01 | 0x30 = 0x31, a proportional one with "sans" in its name 0x02 | 0x20 = 0x22. The
// symbol charset is for families that have symbols but no Latin; one with both counts as ANSI.
FaceEntry faceEntryOf(const QString& family) {
    bool fixed = QFontDatabase::isFixedPitch(family);
    QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    bool symbol = systems.contains(QFontDatabase::Symbol) && !systems.contains(QFontDatabase::Latin);
    return {family, static_cast<uint8_t>((fixed ? FixedPitch : VariablePitch) | familyOf(family, fixed)),
            symbol ? SymbolCharset : AnsiCharset};
}

// "selectFont": the face alone, typed or chosen from the display's families. The edit and the list
// under it act as one combo box: a click in the list shows its face in the edit, a typed face that
// names a family selects it, Up and Down in the edit walk the list, and a double click is OK.
class FontFaceDialog final : public DialogObject {
public:
    static constexpr int FaceBoxId = 100;
    static constexpr int MaxTypedFace = 32;

    FontFaceDialog(QWidget* owner, TextProperties& properties, bool mixed)
        : DialogObject("selectFont", owner, 183), properties_(properties), mixed_(mixed) {
        setObjectName(QStringLiteral("FontFaceDialog"));
        setWindowTitle(QStringLiteral("Font Face"));
        face_ = new QLineEdit(this);
        // The limit holds for text set by code as well: a listed family with a name of 40
        // characters appears as its first 32.
        face_->setMaxLength(MaxTypedFace);
        setControlId(face_, FaceBoxId);
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("faceList"));
        list_->setProperty("ctlId", FaceBoxId);
        for (const QString& family : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(family))
                continue;
            // Entry and row are added together, and OK finds the entry by the row number. Sorting
            // or filtering the list alone would pair faces with the wrong bytes.
            entries_.push_back(faceEntryOf(family));
            list_->addItem(family);
        }
        auto* label = new QLabel(QStringLiteral("&Font Face:"), this);
        label->setBuddy(face_);
        auto* buttons = new QVBoxLayout;
        QPushButton* ok = addButton(1, QStringLiteral("OK"));
        ok->setDefault(true);
        buttons->addWidget(ok);
        buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
        buttons->addWidget(addButton(99, QStringLiteral("Help")));
        buttons->addStretch(1);
        auto* box = new QVBoxLayout;
        box->addWidget(label);
        box->addWidget(face_);
        box->addWidget(list_, 1);
        auto* layout = new QHBoxLayout(this);
        layout->addLayout(box, 1);
        layout->addLayout(buttons);
        resize(340, 300);
        connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { showChosen(item); });
        // Serves the arrow keys inside the list. Without the focus test, a row made current from
        // the edit could overwrite what is being typed there.
        connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (item && list_->hasFocus())
                showChosen(item);
        });
        connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            showChosen(item);
            // Runs the same command as the OK button, after the face has been put into the edit
            // for it to read.
            dispatchCommand(1);
        });
        // textEdited comes from typing and not from setText, so a face put in by showChosen does
        // not start a new search.
        connect(face_, &QLineEdit::textEdited, this, [this](const QString& text) { selectTyped(text); });
        face_->installEventFilter(this);
    }

protected:
    bool OnInitDialog() override {
        // Objects of different faces show none.
        QString face = mixed_ ? QString() : QString::fromStdString(properties_.face.str());
        face_->setText(face);
        shownFace_ = face;
        // setText does not emit textEdited, so the matching row has to be selected by hand here.
        selectTyped(face);
        face_->selectAll();
        face_->setFocus();
        return true;
    }

    bool OnCommand(int id) override {
        if (id != 1)
            return DialogObject::OnCommand(id);
        // The face shown at the start, left alone, keeps the record as it is.
        if (face_->text() != shownFace_) {
            properties_.face = face_->text().toStdString();  // cut to what the record holds
            edited |= ItemFace;
            QListWidgetItem* chosen = list_->currentItem();
            // Clearing the selection leaves the current item in place, hence the test for both. A
            // typed face that names no listed family changes the face alone, and the stored pitch,
            // family and charset stay.
            if (chosen && chosen->isSelected()) {
                const FaceEntry& entry = entries_[static_cast<size_t>(list_->row(chosen))];
                properties_.pitchAndFamily = entry.pitchAndFamily;
                properties_.charset = entry.charset;
                edited |= ItemPitchAndFamily | ItemCharset;
            }
        }
        done(1);
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == face_ && event->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Up || key == Qt::Key_Down) && list_->count() > 0) {
                // A current row that is not selected counts as none, as happens after typing a
                // face that matches nothing.
                int row = list_->currentItem() && list_->currentItem()->isSelected() ? list_->currentRow() : -1;
                // With nothing selected either key goes to row 0. Otherwise it moves one row and
                // stops at the ends: Up on row 0 gives -1, which is clamped back to 0.
                row = std::clamp(row < 0 ? 0 : row + (key == Qt::Key_Up ? -1 : 1), 0, list_->count() - 1);
                list_->setCurrentRow(row);
                // The edit has the focus here, so the list's change signal does not update it;
                // this call does.
                showChosen(list_->item(row));
                return true;
            }
        }
        return DialogObject::eventFilter(watched, event);
    }

private:
    void showChosen(QListWidgetItem* item) {
        if (!item)
            return;
        // OK takes the pitch and charset from a selected row, so being current is not enough.
        item->setSelected(true);
        face_->setText(item->text());
        // With the whole face marked, the next letter typed replaces it.
        face_->selectAll();
    }

    // The family the typed face names (letter case aside) becomes the selected entry; another text
    // leaves none selected and shows the first family it begins.
    void selectTyped(const QString& text) {
        // Cleared first, so that a text matching no family cannot leave the previous one selected
        // for OK to use.
        list_->clearSelection();
        QListWidgetItem* begun = nullptr;
        for (int i = 0; i < list_->count(); ++i) {
            QListWidgetItem* item = list_->item(i);
            if (item->text().compare(text, Qt::CaseInsensitive) == 0) {
                // Keeps the current-item signal from reaching showChosen, which would replace the
                // typed letters by the family's own spelling and mark them all.
                QSignalBlocker quiet(list_);
                list_->setCurrentItem(item);
                item->setSelected(true);
                list_->scrollToItem(item);
                return;
            }
            // Remembers the first match in list order while the loop goes on, since an exact match
            // may still follow. An empty text begins every name and is therefore left out.
            if (!begun && !text.isEmpty() && item->text().startsWith(text, Qt::CaseInsensitive))
                begun = item;
        }
        if (begun)
            list_->scrollToItem(begun, QAbstractItemView::PositionAtTop);
    }

public:
    // Stays 0 until OK finds a changed face; read by the caller after the dialog has closed.
    FormatItems edited = 0;

private:
    TextProperties& properties_;
    bool mixed_;
    QString shownFace_;
    QLineEdit* face_;
    QListWidget* list_;
    std::vector<FaceEntry> entries_;
};

// The font choice: the font dialog's face, style, size and effects, with the text colour beside them.
class TextFontDialog : public QDialog {
public:
    // start names the text's own face; drawnIn is the family it is drawn in.
    // A colour the texts differ in counts as chosen whatever is picked; else only a new one does.
    TextFontDialog(QWidget* owner, const QFont& start, const QString& drawnIn, const QColor& color,
                   const FontEdits& mixed, bool mixedColor)
        : QDialog(owner), color_(color) {
        setObjectName(QStringLiteral("TextFontDialog"));
        setWindowTitle(QStringLiteral("Font"));
        fonts_ = new QFontDialog(this);
        // A dialog is a window of its own by default; this flag makes it an ordinary child that
        // fits into the layout.
        fonts_->setWindowFlags(Qt::Widget);
        // A native dialog could not be placed inside this one, and the chooser's own buttons would
        // double those added below.
        fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        edits_ = new FontDialogEdits(fonts_, start, drawnIn, mixed);
        // The chooser is a dialog of its own: Esc (or Enter) there ends this one, not only the chooser.
        connect(fonts_, &QDialog::rejected, this, &QDialog::reject);
        connect(fonts_, &QDialog::accepted, this, &QDialog::accept);
        colorButton_ = new QPushButton(QStringLiteral("&Color..."), this);
        colorButton_->setObjectName(QStringLiteral("fontColor"));
        showColor();
        connect(colorButton_, &QPushButton::clicked, this, [this, shownColor = color, mixedColor] {
            QColor chosen = QColorDialog::getColor(color_, this, QStringLiteral("Color"));
            if (chosen.isValid()) {
                // Compared with the colour at the start, not the one picked last: going from red
                // to blue and back to red counts as no change. For mixed colours even the same one
                // counts, since some text has another.
                colorChosen_ = mixedColor || chosen.rgb() != shownColor.rgb();
                color_ = chosen;
                showColor();
            }
        });
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* colorRow = new QHBoxLayout;
        colorRow->addWidget(new QLabel(QStringLiteral("Text color:"), this));
        colorRow->addWidget(colorButton_);
        colorRow->addStretch();
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(fonts_);
        layout->addLayout(colorRow);
        layout->addWidget(buttons);
    }

    QFont font() const { return fonts_->currentFont(); }
    const FontEdits& edits() const { return edits_->edits(); }
    QColor color() const { return color_; }
    bool colorChosen() const { return colorChosen_; }

private:
    void showColor() {
        QPixmap swatch(16, 16);
        swatch.fill(color_);
        colorButton_->setIcon(QIcon(swatch));
    }

    QFontDialog* fonts_;
    FontDialogEdits* edits_;
    QPushButton* colorButton_;
    QColor color_;
    bool colorChosen_ = false;
};

}  // namespace

// Opens the font dialog on the stored font and, once accepted, takes over just the parts that were
// changed there. The output mask may be null and is 0 after a cancel.
bool chooseTextFont(QWidget* owner, TextProperties& properties, FormatItems mixed, FormatItems* edited) {
    if (edited)
        *edited = 0;
    int dpi = owner ? owner->logicalDpiY() : ScreenResolution;
    FontRequest request = createTextFont(dpi, properties);
    QFont start = fontOfRequest(request, dpi);
    // Read before the stored face is put into the font below, as the dialog needs both: the family
    // the text is drawn in and the face it names, which may not be installed.
    QString drawnIn = start.family();
    if (QString own = QString::fromStdString(properties.face.str()).trimmed(); !own.isEmpty())
        start.setFamily(own);
    // Sizes are stored in twentieths of a point: 250 is 12.5 points. A size of zero or less keeps
    // the one that came with the request.
    if (properties.size > 0)
        start.setPointSizeF(properties.size / 20.0);
    FontEdits mixedFields;
    mixedFields.face = mixed & ItemFace;
    mixedFields.size = mixed & ItemSize;
    mixedFields.bold = mixed & ItemBold;
    mixedFields.italic = mixed & ItemItalic;
    mixedFields.underline = mixed & ItemUnderline;
    mixedFields.strikeOut = mixed & ItemStrikeout;
    TextFontDialog dialog(owner, start, drawnIn, colorOfRgb(properties.textColor), mixedFields,
                          mixed & ItemTextColor);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // What was changed in the dialog is taken; the face, size and styles left alone stay as stored,
    // also a face this machine lacks.
    QFont font = dialog.font();
    const FontEdits& edits = dialog.edits();
    FormatItems changed = 0;
    if (edits.face) {
        QString family = font.family();
        // Has to be worked out before the face and pitch are overwritten, as it depends on the
        // stored ones.
        bool sameFace = family == matchedFamily(properties.face.str(), properties.pitchAndFamily);
        FaceEntry entry = faceEntryOf(family);
        properties.face = family.toStdString().c_str();
        properties.pitchAndFamily = entry.pitchAndFamily;
        changed |= ItemFace | ItemPitchAndFamily;
        // Picking the family the text was already matched to keeps the stored charset; another
        // family brings its own.
        if (!sameFace) {
            properties.charset = entry.charset;
            changed |= ItemCharset;
        }
    }
    if (edits.size) {
        // Back to twentieths of a point, rounded: 10.5 points become 210. The clamp keeps the
        // result positive and within 16 bits.
        properties.size = static_cast<int16_t>(std::clamp<long>(std::lround(font.pointSizeF() * 20), 1, 32767));
        changed |= ItemSize;
    }
    int style = properties.style;
    // Each row holds whether the style was changed, its new state, its bit and its item. Bold
    // means any weight above normal. Bits not changed in the dialog stay as stored; inside the
    // loop, edited is the row's flag and hides the parameter.
    for (auto [edited, on, bit, item] :
         {std::tuple{edits.bold, font.weight() > QFont::Normal, int{TextBold}, ItemBold},
          {edits.italic, font.italic(), int{TextItalic}, ItemItalic},
          {edits.underline, font.underline(), int{TextUnderline}, ItemUnderline},
          {edits.strikeOut, font.strikeOut(), int{TextStrikeout}, ItemStrikeout}})
        if (edited) {
            style = on ? (style | bit) : (style & ~bit);
            changed |= item;
        }
    properties.style = static_cast<int16_t>(style);
    if (dialog.colorChosen()) {
        QColor color = dialog.color();
        // Red is in the lowest byte: red 255, green 128, blue 0 gives 0x000080FF.
        properties.textColor = static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
                               (static_cast<uint32_t>(color.blue()) << 16);
        changed |= ItemTextColor;
    }
    if (edited)
        *edited = changed;
    return true;
}

// The dialog itself writes the face into the properties when OK is pressed. An OK with the face
// unchanged returns true with an empty mask.
bool chooseFontFace(QWidget* owner, TextProperties& properties, FormatItems mixed, FormatItems* edited) {
    FontFaceDialog dialog(owner, properties, mixed & ItemFace);
    bool ok = dialog.doModal() == 1;
    if (edited)
        *edited = ok ? dialog.edited : 0;
    return ok;
}

}  // namespace scrivan
