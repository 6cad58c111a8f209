// The paragraph dialog of the details window.
#include "gui/dialogs/paragraph_format_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "base/measure_text.h"
#include "base/numbers.h"

namespace scrivan {
namespace {

// Shows a paragraph format kept in twips as lengths in the user's units and reports which items
// the user changed. OnInitDialog() fills the controls and records what each one shows; on OK,
// OnCommand() compares them with that record, writes the differing ones to fields_ and sets their
// bits in edited_. Items that vary over the selected paragraphs start blank or indeterminate and
// stay out of edited_ until the user gives them a value.
constexpr int ParagraphHelpContext = 225;
// The ids must stay without gaps from 100 to 108, because shownIndex() turns them into places in
// the nine-entry shownTexts_.
enum ParagraphField : int {
    FieldAlignment = 100,
    FieldBulleted = 101,
    FieldBefore = 102,
    FieldAfter = 103,
    FieldLeft = 104,
    FieldFirstLine = 105,
    FieldLineSpacing = 106,
    FieldRight = 107,
    FieldKeepNext = 108,
};
// A field's up-down control carries the field's id + 1000.
constexpr int UpDownOffset = 1000;
// Upper end for the arrows, counted in the field's own unit; the lower end is 0.
constexpr double MaxStepped = 10000;

// A twip is 1/1440 inch, so a point is 20; a centimetre (566.9) and a millimetre (56.7) are
// rounded. Showing divides by the same factor that reading multiplies by, so the rounding cancels
// out: 114 twips show as 2 mm, and 2 mm gives 114 again.
double twipsPerUnit(int unit) {
    switch (unit) {
    case UnitCentimetres: return 567;
    case UnitInches: return 1440;
    case UnitPoints: return 20;
    default: return 57;  // millimetres
    }
}

QLabel* labelFor(const QString& text, QWidget* field) {
    // As the label's buddy, the field gets the focus when the label's underlined letter is pressed
    // with Alt.
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    return label;
}

bool isSpacing(int id) { return id == FieldBefore || id == FieldAfter; }

// The alignment item of the model's alignment (justified shows as Left), and back.
int alignmentItem(int32_t alignment) {
    switch (alignment) {
    case 1: return 2;
    case 2: return 3;
    default: return 1;
    }
}
int32_t alignmentOfItem(int item) {
    switch (item) {
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}

// The item of a length field, and its place among the shown texts.
unsigned itemOfField(int id) {
    switch (id) {
    case FieldLeft: return ParaLeft;
    case FieldFirstLine: return ParaFirstLine;
    case FieldRight: return ParaRight;
    case FieldBefore: return ParaBefore;
    default: return ParaAfter;
    }
}
// Ids 100 to 108 give 0 to 8. Only the length fields store a text there.
size_t shownIndex(int id) { return static_cast<size_t>(id - FieldAlignment); }

// A check box that shows indeterminate for paragraphs that differ; a click chooses on or off.
void showCheck(QCheckBox* box, bool on, bool mixed) {
    if (!mixed) {
        box->setChecked(on);
        return;
    }
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    // The first click takes the box from indeterminate to checked; turning tristate off afterwards
    // keeps later clicks between on and off.
    QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
}

}  // namespace

// Compares the values only and ignores the mixed bits of both sides. The result uses the same bits
// as ParagraphFields::mixed.
unsigned differingItems(const ParagraphFields& a, const ParagraphFields& b) {
    unsigned items = 0;
    if (a.alignment != b.alignment)
        items |= ParaAlignment;
    if (a.bulleted != b.bulleted)
        items |= ParaBulleted;
    if (a.keepNext != b.keepNext)
        items |= ParaKeepNext;
    // Compares the resulting indent, not the offset: start 720 with offset 0 and start 360 with
    // offset 360 both give 720, so only the first line differs. The 64-bit sum cannot overflow.
    if (int64_t{a.startIndent} + a.offset != int64_t{b.startIndent} + b.offset)
        items |= ParaLeft;
    if (a.startIndent != b.startIndent)
        items |= ParaFirstLine;
    if (a.rightIndent != b.rightIndent)
        items |= ParaRight;
    if (a.spaceBefore != b.spaceBefore)
        items |= ParaBefore;
    if (a.spaceAfter != b.spaceAfter)
        items |= ParaAfter;
    if (a.lineSpacing != b.lineSpacing)
        items |= ParaLineSpacing;
    return items;
}

// Builds the controls and gives them their ids but no values; OnInitDialog() fills them in.
ParagraphFormatDialog::ParagraphFormatDialog(QWidget* parent, const ParagraphFields& fields, int unit)
    : DialogObject("ParaFormat", parent, ParagraphHelpContext), fields_(fields), unit_(unit) {
    setWindowTitle(QStringLiteral("Paragraph Format"));
    auto* grid = new QGridLayout;
    alignment_ = new QComboBox(this);
    // The item data is the combo box's own numbering, translated by alignmentItem() and
    // alignmentOfItem(): centred is 2 in the model and 3 here.
    alignment_->addItem(QStringLiteral("Left"), 1);
    alignment_->addItem(QStringLiteral("Right"), 2);
    alignment_->addItem(QStringLiteral("Center"), 3);
    setControlId(alignment_, FieldAlignment);
    // A justified paragraph shows Left: choosing Left, though shown already, makes it left-aligned.
    connect(alignment_, &QComboBox::activated, this, [this] { alignmentChosen_ = true; });
    grid->addWidget(labelFor(QStringLiteral("&Alignment:"), alignment_), 0, 0);
    grid->addWidget(alignment_, 0, 1);
    addLengthField(grid, FieldLeft, 1, QStringLiteral("&Left:"));
    addLengthField(grid, FieldFirstLine, 2, QStringLiteral("&First Line:"));
    addLengthField(grid, FieldRight, 3, QStringLiteral("&Right:"));
    addLengthField(grid, FieldBefore, 4, QStringLiteral("&Before:"));
    addLengthField(grid, FieldAfter, 5, QStringLiteral("Af&ter:"));
    lineSpacing_ = new QComboBox(this);
    // Each item's data equals its row, which OnInitDialog() relies on when it uses the line
    // spacing directly as the index.
    lineSpacing_->addItem(QStringLiteral("Single"), 0);
    lineSpacing_->addItem(QStringLiteral("One and a half"), 1);
    lineSpacing_->addItem(QStringLiteral("Double"), 2);
    setControlId(lineSpacing_, FieldLineSpacing);
    grid->addWidget(labelFor(QStringLiteral("Line &Spacing:"), lineSpacing_), 6, 0);
    grid->addWidget(lineSpacing_, 6, 1);
    bulleted_ = new QCheckBox(QStringLiteral("B&ulleted"), this);
    keepNext_ = new QCheckBox(QStringLiteral("&Keep Next"), this);
    setControlId(bulleted_, FieldBulleted);
    setControlId(keepNext_, FieldKeepNext);
    grid->addWidget(bulleted_, 7, 1);
    grid->addWidget(keepNext_, 8, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

// Adds one row with label, edit and a pair of arrows. The id ties them together: the edit is found
// by it, and both arrows pass it to step().
void ParagraphFormatDialog::addLengthField(QGridLayout* grid, int id, int row, const QString& label) {
    auto* edit = new QLineEdit(this);
    setControlId(edit, id);
    auto* upDown = new QWidget(this);
    upDown->setProperty("ctlId", id + UpDownOffset);
    auto* arrows = new QHBoxLayout(upDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (int steps : {1, -1}) {
        auto* arrow = new QToolButton(upDown);
        arrow->setArrowType(steps > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(steps > 0 ? QStringLiteral("up") : QStringLiteral("down"));
        // Capturing steps by value gives each arrow its own direction.
        connect(arrow, &QToolButton::clicked, this, [this, id, steps] { step(id, steps); });
        arrows->addWidget(arrow);
    }
    auto* line = new QHBoxLayout;
    line->addWidget(edit, 1);
    line->addWidget(upDown);
    grid->addWidget(labelFor(label, edit), row, 0);
    grid->addLayout(line, row, 1);
}

// Gives null for an id whose control is not a line edit. The callers use the result unchecked, so
// pass only the five length ids.
QLineEdit* ParagraphFormatDialog::field(int id) const { return qobject_cast<QLineEdit*>(getItem(id)); }

// Indents in centimetres or inches, spacing in millimetres or points.
int ParagraphFormatDialog::unitOf(int id) const {
    if (isSpacing(id))
        return unit_ == 0 ? UnitMillimetres : UnitPoints;
    return unit_ == 0 ? UnitCentimetres : UnitInches;
}

int32_t ParagraphFormatDialog::twips(int id) const {
    // A length neither typed into nor stepped keeps its value, which the digits shown may not hold.
    if (std::optional<int32_t> kept = shown_.kept(field(id), field(id)->text()))
        return *kept;
    double value = getMeasureValue(field(id), unitOf(id));
    // Adding 0.5 before cutting off the fraction rounds a positive length to the nearest twip:
    // 1.27 cm is 720.09, then 720.59, then 720. The clamp is symmetric, so the result can be
    // negated without overflow.
    return truncatedInt(std::clamp(value * twipsPerUnit(unitOf(id)) + 0.5, -2147483647.0, 2147483647.0));
}

// Shows a length, or a blank where the paragraphs differ, and records both the exact twips and the
// text.
void ParagraphFormatDialog::showTwips(int id, int32_t twips) {
    if (fields_.mixed & itemOfField(id))
        field(id)->clear();
    else
        setMeasureText(field(id), twips / twipsPerUnit(unitOf(id)), unitOf(id));
    shown_.shown(field(id), field(id)->text(), twips);
    // Read back from the control, so the comparison on OK is with exactly what the field held. A
    // blank is recorded too, so a mixed field left blank does not count as edited.
    shownTexts_[shownIndex(id)] = field(id)->text();
}

void ParagraphFormatDialog::step(int id, int steps) {
    int unit = unitOf(id);
    // One click moves 0.25 cm, 0.1 inch, 6 points or 1 mm.
    double size = unit == UnitCentimetres ? 0.25 : unit == UnitInches ? 0.1 : unit == UnitPoints ? 6 : 1;
    stepMeasure(field(id), steps, size, unit, 0, MaxStepped);
}

bool ParagraphFormatDialog::OnInitDialog() {
    const unsigned mixed = fields_.mixed;
    // Index -1 shows no choice when the paragraphs differ.
    alignment_->setCurrentIndex(mixed & ParaAlignment ? -1 : alignment_->findData(alignmentItem(fields_.alignment)));
    shownAlignment_ = alignment_->currentIndex();
    showCheck(bulleted_, fields_.bulleted, mixed & ParaBulleted);
    showCheck(keepNext_, fields_.keepNext, mixed & ParaKeepNext);
    // The states are recorded after showCheck(), so an indeterminate box is compared as
    // indeterminate.
    shownBulleted_ = bulleted_->checkState();
    shownKeepNext_ = keepNext_->checkState();
    showTwips(FieldLeft, fields_.startIndent + fields_.offset);
    showTwips(FieldFirstLine, fields_.startIndent);
    showTwips(FieldRight, fields_.rightIndent);
    showTwips(FieldBefore, fields_.spaceBefore);
    showTwips(FieldAfter, fields_.spaceAfter);
    // A value outside 0 to 2 shows as the nearest choice, yet stays as it was in fields_ unless
    // another choice is made: 5 shows Double and remains 5.
    lineSpacing_->setCurrentIndex(mixed & ParaLineSpacing ? -1 : std::clamp(fields_.lineSpacing, 0, 2));
    shownLineSpacing_ = lineSpacing_->currentIndex();
    center();
    return true;
}

bool ParagraphFormatDialog::OnCommand(int id) {
    if (id == 1) {
        // A field still showing what it showed at the start was left alone.
        unsigned edited = 0;
        // The index test keeps a box that is still blank from being read as an alignment.
        if ((alignment_->currentIndex() != shownAlignment_ || alignmentChosen_) && alignment_->currentIndex() >= 0) {
            fields_.alignment = alignmentOfItem(alignment_->currentData().toInt());
            edited |= ParaAlignment;
        }
        // A box that was indeterminate and has been clicked is now on or off, so isChecked() gives
        // a definite answer.
        if (bulleted_->checkState() != shownBulleted_) {
            fields_.bulleted = bulleted_->isChecked();
            edited |= ParaBulleted;
        }
        if (keepNext_->checkState() != shownKeepNext_) {
            fields_.keepNext = keepNext_->isChecked();
            edited |= ParaKeepNext;
        }
        auto typedInto = [this](int id) { return field(id)->text() != shownTexts_[shownIndex(id)]; };
        // The following lines' indent must be taken before the first line's start is overwritten.
        // With start 360 and offset 360 it is 720; if only First Line changes to 0, the offset
        // becomes 720 and the following lines stay where they were.
        int64_t left = int64_t{fields_.startIndent} + fields_.offset;
        if (typedInto(FieldFirstLine)) {
            fields_.startIndent = twips(FieldFirstLine);
            edited |= ParaFirstLine;
        }
        if (typedInto(FieldLeft)) {
            left = twips(FieldLeft);
            edited |= ParaLeft;
        }
        // Within the lengths' range, so that start + offset and -offset stay integers.
        fields_.offset = static_cast<int32_t>(std::clamp<int64_t>(left - fields_.startIndent, -INT32_MAX, INT32_MAX));
        // These lengths depend on no other field, unlike the two indents above, so each is written
        // straight to its member through the pointer.
        for (auto [field, length, item] : {std::tuple{FieldRight, &fields_.rightIndent, ParaRight},
                                           {FieldBefore, &fields_.spaceBefore, ParaBefore},
                                           {FieldAfter, &fields_.spaceAfter, ParaAfter}})
            if (typedInto(field)) {
                *length = twips(field);
                edited |= item;
            }
        if (lineSpacing_->currentIndex() != shownLineSpacing_ && lineSpacing_->currentIndex() >= 0) {
            fields_.lineSpacing = lineSpacing_->currentData().toInt();
            edited |= ParaLineSpacing;
        }
        // Set only on OK; any other command leaves it at 0, its initial value, meaning that
        // nothing was changed.
        edited_ = edited;
    }
    return DialogObject::OnCommand(id);
}

}  // namespace scrivan
