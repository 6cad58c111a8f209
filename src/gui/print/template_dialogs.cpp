// The dialogs of the print-template editor.
#include "gui/print/template_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "base/measure_text.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gamesystem/game_systems.h"
#include "gamesystem/new_file_choices.h"
#include "gui/platform/edit_limits.h"
#include "gui/platform/run_dialog.h"
#include "print/template_editing.h"
#include "print/template_page_edits.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Typing and pasting into a text object's text stop here, as in the edit in place.
constexpr qsizetype MaxObjectTextChars = 5000;

// The view need not end in a null character, so its size is passed along. The bytes are read as
// UTF-8, and text() below writes UTF-8 back.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string text(const QLineEdit* edit) { return edit->text().toStdString(); }

// OK, Cancel and Help in a row.
QHBoxLayout* okCancelHelp(DialogObject* dialog) {
    // The ids tie the buttons to the rest of the file: 1 is what each OnCommand tests for OK and
    // what the callers compare with the result of doModal(). The default button also answers the
    // Enter key.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* ok = dialog->addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(dialog->addButton(2, QStringLiteral("Cancel")));
    row->addWidget(dialog->addButton(HelpButtonId, QStringLiteral("Help")));
    return row;
}

// Makes an edit that Qt deletes together with the dialog, its parent, and registers the control id
// it is known by in the dialog.
QLineEdit* lineEdit(DialogObject* dialog, int id) {
    auto* edit = new QLineEdit(dialog);
    dialog->setControlId(edit, id);
    return edit;
}

// A length in the unit of the settings.
int lengthUnit() { return measureUnit() == 1 ? UnitInches : UnitCentimetres; }
// Twips are 1440 to the inch, so 720 shows as 0.5 in inches or 1.27 in centimetres. The shown text
// may be rounded, so a caller that must not lose twips keeps the exact value beside it, as
// lengthOf() does.
void showLength(QLineEdit* edit, int32_t twips) {
    DialogObject::setMeasureText(edit, convertMeasure(twips / 1440.0, UnitInches, lengthUnit()), lengthUnit());
}
// Turns the typed measure back into twips: 2.54 centimetres is 1 inch, so 1440. NaN and infinity
// become 0 first, because NaN would pass through the clamp and has no defined rounding. The clamp
// comes before the rounding, so the cast cannot overflow.
int32_t readLength(const QLineEdit* edit) {
    double typed = convertMeasure(DialogObject::getMeasureValue(edit, lengthUnit()), lengthUnit(), UnitInches) * 1440;
    if (!std::isfinite(typed))
        typed = 0;
    // A length is held in the twips the file stores.
    return static_cast<int32_t>(std::lround(std::clamp<double>(typed, MinTwips, MaxTwips)));
}

// Surrounding blanks are ignored. An empty field or one that is no whole number fails, so a field
// that may rightly stay blank must not be passed here. The count is only meaningful when the
// result is true.
bool readCount(const QLineEdit* edit, int& count) {
    bool ok = false;
    count = edit->text().trimmed().toInt(&ok);
    return ok && count >= 0 && count <= 100;
}

}  // namespace

// ---- page information

PageInfoDialog::PageInfoDialog(QWidget* owner, PrintTemplate& tmpl, int index)
    : DialogObject("EditPageDlg", owner, 180), tmpl_(tmpl), index_(index) {
    setWindowTitle(QStringLiteral("Edit Page Info"));
    name_ = lineEdit(this, 100);
    kind_ = new QComboBox(this);
    setControlId(kind_, 101);
    expression_ = lineEdit(this, 102);
    background_ = new QComboBox(this);
    setControlId(background_, 103);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Page &Name:"), name_);
    form->addRow(QStringLiteral("Page &Type:"), kind_);
    form->addRow(QStringLiteral("&Expression:"), expression_);
    // The form creates the label in addRow, so it can only be fetched after the row exists. It is
    // kept because kindChanged() greys it together with its field.
    expressionLabel_ = form->labelForField(expression_);
    setControlId(expressionLabel_, 104);
    form->addRow(QStringLiteral("&Background:"), background_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelHelp(this));
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
    resize(380, 170);
}

bool PageInfoDialog::OnInitDialog() {
    // The index must name an existing page, since it is not checked here. The page is only read in
    // this method; changes reach it through apply().
    const TemplatePage& page = *tmpl_.pages[static_cast<size_t>(index_)];
    name_->setText(qs(page.name));
    expression_->setText(qs(page.expression.value_or("")));
    for (int kind = 0; kind < PageKindCount; ++kind)
        kind_->addItem(qs(pageKindName(kind)));
    kind_->setCurrentIndex(page.kind);
    // Row 0 stands for no background, so apply() takes an index above 0 as a chosen page. The rows
    // after it are the other background pages; the page itself is left out by name, compared
    // without case.
    background_->addItem(QStringLiteral("(None)"));
    for (const auto& other : tmpl_.pages)
        if (other->kind == PageBackground && !equalsNoCase(other->name, page.name))
            background_->addItem(qs(other->name));
    // The search ignores case. A stored name that matches no row gives -1, which is raised to 0
    // and shows as (None). The page still keeps that name if the user presses OK without changing
    // a field.
    if (page.background) {
        int found = background_->findText(qs(*page.background), Qt::MatchFixedString);
        background_->setCurrentIndex(std::max(0, found));
    }
    // Called directly so that the expression field is right even when setting the type sent no
    // change signal.
    kindChanged();
    // Taken last, when each control has its starting content. OK compares against these texts and
    // rows rather than the page, because the page may hold values the controls cannot show.
    shown_ = {name_->text(), kind_->currentIndex(), expression_->text(), background_->currentIndex()};
    center();
    return true;
}

void PageInfoDialog::kindChanged() {
    // Only optional and continuation pages use an expression. Switching to another type disables
    // the field but leaves its text, so switching back brings the expression up again.
    bool on = kind_->currentIndex() == PageOptional || kind_->currentIndex() == PageContinuation;
    expression_->setEnabled(on);
    expressionLabel_->setEnabled(on);
}

// Checks and asks first and writes last: each false return comes before applyPageEdit(), so the
// template is untouched and the dialog stays open with what was typed.
bool PageInfoDialog::apply() {
    PageEdit edit{text(name_), kind_->currentIndex(), text(expression_),
                  background_->currentIndex() > 0 ? background_->currentText().toStdString() : std::string()};
    PageEditCheck check = checkPageEdit(tmpl_, index_, edit);
    // A reference to the name inside the page, not a copy. It is the old name only until
    // applyPageEdit() runs, so the questions that quote it have to come before that call.
    const std::string& old = tmpl_.pages[static_cast<size_t>(index_)]->name;
    if (check.problem == PageEditProblem::DuplicateName) {
        showMessageBox("Duplicate Page Name", MsgIconWarning,
                       "Another page is already named '%s'. Each page name must be unique.", check.name.c_str());
        return false;
    }
    if (check.problem == PageEditProblem::BackgroundIsSelf) {
        showMessageBox("Note", MsgIconWarning, "The background page and the page name cannot be the same.");
        // Selecting (None) clears the choice that was refused, so the user can press OK again
        // without hunting for the field.
        background_->setCurrentIndex(0);
        return false;
    }
    // Answering anything but Yes does not save the page with the references left alone. It goes
    // back to the dialog, where the old name can be typed again or the edit cancelled.
    if (check.references == ReferenceChange::Rename &&
        showMessageBox("Change Page References?", MsgYesNo | MsgIconQuestion,
                       "%s\r\n\r\nDo you want to change all references to the old page name (%s) to the new page "
                       "name (%s)?",
                       "You have changed the name of a background page that is referenced by other pages.",
                       old.c_str(), check.name.c_str()) != ResultYes)
        return false;
    if (check.references == ReferenceChange::Remove &&
        showMessageBox("Delete Page References?", MsgYesNo | MsgIconQuestion,
                       "%s\r\n\r\nDo you want to remove all references to the background page named '%s'?",
                       "You have changed the type of a background page that is referenced by other pages.",
                       old.c_str()) != ResultYes)
        return false;
    // The result of the check is handed over as well, so the references are handled in the way the
    // user has just agreed to.
    applyPageEdit(tmpl_, index_, edit, check);
    return true;
}

bool PageInfoDialog::OnCommand(int id) {
    if (id == 1) {
        // The fields as they were shown keep the page as it is, also an expression or a background
        // the dialog has no place for.
        Shown now{name_->text(), kind_->currentIndex(), expression_->text(), background_->currentIndex()};
        // Typing something and then putting the old text back counts as unchanged, since the
        // contents are compared and not the keystrokes. An unchanged page closes without the
        // checks in apply(), even if they would object to it.
        changed_ = now != shown_;
        if (!changed_ || kind_->currentIndex() < 0 || apply())
            done(1);
        return true;
    }
    return DialogObject::OnCommand(id);
}

// Returns true for OK, whether or not something changed; the difference is told through changed,
// which may be null. The template is not marked modified here, so the caller has to do it, as the
// page list does.
bool editPageDialog(QWidget* owner, PrintTemplate& tmpl, int index, bool* changed) {
    PageInfoDialog dialog(owner, tmpl, index);
    bool ok = dialog.doModal() == 1;
    if (changed)
        *changed = ok && dialog.changed();
    return ok;
}

bool addTemplatePage(QWidget* owner, PrintTemplate& tmpl, int index) {
    // An index equal to the page count is allowed and appends; with 3 pages, 3 is accepted and 4
    // is refused.
    if (index > tmpl.pageCount()) {
        showMessageBox("Error", MsgIconError, "Internal error. Attempt to add non-contiguous page (%d)", index);
        return false;
    }
    // The new page is edited where it will stand, and taken out again on Cancel.
    int16_t current = tmpl.currentPageIndex;
    // Saved because the trial insertion must leave no trace after Cancel: the flags are put back
    // along with taking out the page.
    uint32_t flags = tmpl.flags;
    // The page has to be in the list during the dialog, because PageInfoDialog finds it by index
    // and checks its name and background against the other pages.
    tmpl.pages.insert(tmpl.pages.begin() + index, newTemplatePage(newPageName(tmpl, index)));
    if (!editPageDialog(owner, tmpl, index)) {
        tmpl.pages.erase(tmpl.pages.begin() + index);
        tmpl.flags = flags;
        return false;
    }
    // After OK the edited page is lifted out and the current page index restored, so that
    // insertTemplatePage() starts from the template as it was and does the real insertion itself.
    // The pointer is moved out before its slot is erased, or the page would be destroyed with it.
    auto page = std::move(tmpl.pages[static_cast<size_t>(index)]);
    tmpl.pages.erase(tmpl.pages.begin() + index);
    tmpl.currentPageIndex = current;
    return insertTemplatePage(tmpl, index, std::move(page));
}

// ---- the page list

PageListDialog::PageListDialog(QWidget* owner, PrintTemplate& tmpl)
    : DialogObject("PrintTemplatePageDlg", owner, 179), tmpl_(tmpl) {
    setWindowTitle(QStringLiteral("Modify Print Template Pages"));
    list_ = new QListWidget(this);
    setControlId(list_, 100);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    // A double click acts like Close: it leaves the list and goes to the clicked page. Editing has
    // its own button.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(2); });
    auto* buttons = new QVBoxLayout;
    for (auto [id, caption] : {std::pair{101, "&Add"}, {102, "&Delete"}, {106, "&Edit..."}, {103, "&Up"},
                               {104, "Do&wn"}, {2, "Close"}, {HelpButtonId, "Help"}})
        buttons->addWidget(addButton(id, QString::fromLatin1(caption)));
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(400, 260);
}

bool PageListDialog::OnInitDialog() {
    // Starts on the page the editor is showing, so closing at once stays on that page.
    fill(tmpl_.currentPageIndex);
    center();
    return true;
}

// Rebuilds the whole list from the template after each change and selects the nearest valid row.
// After deleting the last of 4 pages, select is 3 and is lowered to 2. There must be at least one
// page, or the clamp would have its upper bound below its lower one.
void PageListDialog::fill(int select) {
    list_->clear();
    for (const auto& page : tmpl_.pages)
        list_->addItem(QStringLiteral("%1\t%2").arg(page->objectCount()).arg(qs(page->name)));
    list_->setCurrentRow(std::clamp(select, 0, list_->count() - 1));
    updateButtons();
}

void PageListDialog::updateButtons() {
    // Up needs a row above and Down a row below: with 3 pages, row 0 allows only Down and row 2
    // only Up. Delete needs a second page to remain, and Add stops at MaxListedPages.
    int row = list_->currentRow(), count = tmpl_.pageCount();
    getItem(103)->setEnabled(row > 0);
    getItem(104)->setEnabled(row >= 0 && row < count - 1);
    getItem(102)->setEnabled(count > 1);
    getItem(101)->setEnabled(count < MaxListedPages);
}

bool PageListDialog::OnCommand(int id) {
    int row = list_->currentRow();
    switch (id) {
    case 101:
        // The new page goes right after the selected one, or to the front when no row is selected,
        // as the row is then -1. On success it becomes the selected row.
        if (addTemplatePage(this, tmpl_, row + 1))
            fill(row + 1);
        return true;
    case 102: {
        if (tmpl_.pageCount() <= 1) {
            showMessageBox(nullptr, MsgIconWarning, "You cannot delete all pages.");
            return true;
        }
        const std::string name = tmpl_.pages[static_cast<size_t>(row)]->name;
        if (showMessageBox(nullptr, MsgYesNo | MsgIconQuestion, "Delete page %s?", name.c_str()) != ResultYes)
            return true;
        // A second question, asked only when other pages use this one as their background. Both
        // answers are in before deleteTemplatePage() runs, so a No at either point leaves the
        // template as it was.
        if (backgroundReferenceCount(tmpl_, row) > 0 &&
            showMessageBox("Delete Page References?", MsgYesNo | MsgIconQuestion,
                           "%s\r\n\r\nDo you want to remove all references to the background page named '%s'?",
                           "You have deleted a background page that is referenced by other pages.",
                           name.c_str()) != ResultYes)
            return true;
        deleteTemplatePage(tmpl_, row);
        // The same row now holds the page that followed the deleted one; fill() steps back when
        // there was none.
        fill(row);
        return true;
    }
    case 103:
    case 104: {
        // The selection follows the moved page, so pressing Up repeatedly carries one page towards
        // the top. When the swap is refused, the list and selection stay.
        int other = id == 103 ? row - 1 : row + 1;
        if (swapTemplatePages(tmpl_, row, other))
            fill(other);
        return true;
    }
    case 106:
        // Both conditions count: OK without a change leaves the template unmarked and the list as
        // it is. The refill shows a new name.
        if (bool changed = false; row >= 0 && editPageDialog(this, tmpl_, row, &changed) && changed) {
            markModified(tmpl_);
            fill(row);
        }
        return true;
    case 2:
        // Closing has an effect of its own: the selected page becomes the one to go to. With no
        // row selected, page 0 is used.
        goToPage(tmpl_, std::max(0, row));
        done(2);
        return true;
    default: return DialogObject::OnCommand(id);
    }
}

// ---- size and place

EditObjectDialog::EditObjectDialog(QWidget* owner, PrintTemplate& tmpl, TemplateObject& object)
    : DialogObject(object.kind == ObjectRoundRect                          ? "EditRBox"
                   : object.kind == ObjectTextBox || object.kind == ObjectText ? "EditTextObjectDlg"
                                                                               : "EditObjectDlg",
                   owner, object.kind == ObjectRoundRect ? 170 : 154),
      twips(object.twips), tmpl_(tmpl), object_(object) {
    // The object's kind settles the form of the dialog: a rounded rectangle gets two corner
    // fields, a text kind gets a text box, and other kinds get the Original Size button. Later
    // code tests fields_[4] and text_ for null instead of asking for the kind again.
    bool text = object.kind == ObjectTextBox || object.kind == ObjectText;
    setWindowTitle(object.kind == ObjectRoundRect ? QStringLiteral("Edit Rounded Rectangle")
                   : text                         ? QStringLiteral("Edit Text Object")
                                                  : QStringLiteral("Edit Object"));
    auto* form = new QFormLayout;
    const char* labels[] = {"&Width:", "&Height:", "From &Left:", "From &Top:", "Corner W&idth:", "Corner H&eight:"};
    int count = object.kind == ObjectRoundRect ? 6 : 4;
    for (int i = 0; i < count; ++i) {
        // The ids run 101 to 104 and then 106 and 107, because 105 is the Original Size button:
        // field 4 gets 102 + 4 = 106.
        fields_[i] = lineEdit(this, i < 4 ? 101 + i : 102 + i);
        form->addRow(QString::fromLatin1(labels[i]), fields_[i]);
        // textEdited is sent for typing but not for setText(), so filling the fields does not
        // count as a size change.
        connect(fields_[i], &QLineEdit::textEdited, this, [this] { sizeChanged_ = true; });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (text) {
        text_ = new QPlainTextEdit(this);
        setControlId(text_, 108);
        // Made for its effect on the text box; the other methods reach it again through
        // PlainTextLimit::of().
        new PlainTextLimit(text_, MaxObjectTextChars);
        layout->addWidget(text_, 1);
        setSizeGripEnabled(true);
    } else if (object.kind != ObjectRoundRect) {
        QPushButton* original = addButton(105, QStringLiteral("&Original Size"));
        // Only these two kinds hold a picture whose own size can be restored, so the button is
        // shown but disabled for the others.
        original->setEnabled(object.kind == ObjectMetafile || object.kind == ObjectBitmap);
        layout->addWidget(original);
    }
    layout->addLayout(okCancelHelp(this));
    resize(text ? 420 : 300, text ? 360 : 200);
}

bool EditObjectDialog::OnInitDialog() {
    // Width and height are shown without sign, because a line may run leftwards or upwards. The
    // direction stays in the corners and is worked out again on OK.
    showLength(fields_[0], std::abs(twips[2] - twips[0]));
    showLength(fields_[1], std::abs(twips[3] - twips[1]));
    showLength(fields_[2], twips[0]);
    showLength(fields_[3], twips[1]);
    if (fields_[4]) {
        showLength(fields_[4], object_.cornerWidth);
        showLength(fields_[5], object_.cornerHeight);
    }
    // The box works with bare line feeds, so the stored CR LF pairs are turned into them here and
    // back again on OK.
    if (text_)
        PlainTextLimit::of(text_)->setText(qs(object_.text.value_or("")).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // Reads back what each field really shows, after rounding to its text, so that lengthOf() can
    // tell an untouched field from a typed one.
    for (int i = 0; i < 6; ++i)
        if (fields_[i])
            shown_[i] = fields_[i]->text();
    sizeChanged_ = false;
    center();
    return true;
}

// A field as typed, or the exact length while it still shows what it was given.
int32_t EditObjectDialog::lengthOf(int field, int32_t exact) const {
    // A shown length is rounded, so reading back an untouched field could move an object by a twip
    // or more on each OK. Comparing the texts avoids that: only a field that now reads differently
    // is converted.
    return fields_[field]->text() == shown_[field] ? exact : readLength(fields_[field]);
}

bool EditObjectDialog::OnCommand(int id) {
    if (id == 1) {
        // A text not edited stays as stored, past the limit too and byte for byte.
        if (text_ && PlainTextLimit::of(text_)->edited()) {
            std::string typed = text_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
            // An emptied box is stored as no text at all, not as an empty string.
            object_.text = typed.empty() ? std::nullopt : std::optional(typed);
        }
        if (sizeChanged_ || fields_[4]) {
            // A line keeps its direction: the far end stays on the side it was. Every corner stays
            // within the twips the file holds.
            int32_t sx = twips[2] < twips[0] ? -1 : 1, sy = twips[3] < twips[1] ? -1 : 1;
            int32_t width = lengthOf(0, std::abs(twips[2] - twips[0]));
            int32_t height = lengthOf(1, std::abs(twips[3] - twips[1]));
            twips[0] = lengthOf(2, twips[0]);
            twips[1] = lengthOf(3, twips[1]);
            twips[2] = std::clamp(twips[0] + sx * width, MinTwips, MaxTwips);
            twips[3] = std::clamp(twips[1] + sy * height, MinTwips, MaxTwips);
        }
        if (fields_[4]) {
            // Unlike the position and size, which wait in twips, the corners and the text go
            // straight into the object. That is why editObjectDialog() copies the old values
            // before it opens the dialog.
            object_.cornerWidth = static_cast<int16_t>(std::clamp(lengthOf(4, object_.cornerWidth), 0, MaxTwips));
            object_.cornerHeight = static_cast<int16_t>(std::clamp(lengthOf(5, object_.cornerHeight), 0, MaxTwips));
        }
        done(1);
        return true;
    }
    // Original Size closes the dialog at once as if by OK, but through its own path: lengths typed
    // into the fields are not read. The left and top stay, and only the far corner moves.
    if (id == 105) {
        int32_t w = 0, h = 0;
        if (object_.kind == ObjectMetafile) {
            std::optional<DevicePoint> size = metafileSizeTwips(tmpl_, object_);
            // With no size to be had from the metafile, the dialog stays open and the object is
            // unchanged.
            if (!size)
                return true;
            w = size->x;
            h = size->y;
        } else {
            // The picture's stored size is in device units and is converted by the template's
            // resolution for each direction: 600 units at 300 to the inch are 2 inches, or 2880
            // twips.
            w = deviceToTwips(object_.picture.width, tmpl_.resolutionX);
            h = deviceToTwips(object_.picture.height, tmpl_.resolutionY);
        }
        twips[2] = twips[0] + w;
        twips[3] = twips[1] + h;
        done(1);
        return true;
    }
    return DialogObject::OnCommand(id);
}

bool editObjectDialog(QWidget* owner, PrintTemplate& tmpl, TemplateObject& object) {
    // Copies, because the dialog writes the text and corners into the object itself. Comparing
    // with the object after OK would otherwise compare it with itself.
    const auto text = object.text;
    const int16_t cornerWidth = object.cornerWidth, cornerHeight = object.cornerHeight;
    EditObjectDialog dialog(owner, tmpl, object);
    if (dialog.doModal() != 1)
        return false;
    // An OK that changed nothing records nothing.
    if (dialog.twips == object.twips && object.text == text && object.cornerWidth == cornerWidth &&
        object.cornerHeight == cornerHeight)
        return false;
    // The dialog only holds the new twips; they reach the object here. The device coordinates are
    // worked out from them, so objectToDevice() has to come after the copy.
    object.twips = dialog.twips;
    objectToDevice(tmpl, object);
    markModified(tmpl);
    return true;
}

// ---- cell lines, picture reference, text link

namespace {

// Edits the cell counts of one LineFill that may stand for several objects. The mixed bits say in
// which counts those objects differ; the edited bits tell the caller which counts to pass on to
// them. The fill is written only on OK.
class CellLinesDialog final : public DialogObject {
public:
    CellLinesDialog(QWidget* owner, LineFill& fill, FormatItems mixed)
        : DialogObject("GridLinesDlg", owner, 181), fill_(fill), mixed_(mixed) {
        setWindowTitle(QStringLiteral("Cell Lines"));
        across_ = lineEdit(this, 101);
        down_ = lineEdit(this, 102);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&Horizontal Cells:"), across_);
        form->addRow(QStringLiteral("&Vertical Cells:"), down_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(okCancelHelp(this));
    }

public:
    // Bits of ItemCellsAcross and ItemCellsDown, meaningful after OK.
    FormatItems edited = 0;

protected:
    bool OnInitDialog() override {
        // Counts the objects differ in show none.
        across_->setText(mixed_ & ItemCellsAcross ? QString() : QString::number(fill_.horizontalCells()));
        // A blank field means the objects disagree. It can be left blank, and each object then
        // keeps its own count.
        down_->setText(mixed_ & ItemCellsDown ? QString() : QString::number(fill_.verticalCells()));
        shownAcross_ = across_->text();
        shownDown_ = down_->text();
        center();
        return true;
    }
    bool OnCommand(int id) override {
        if (id != 1)
            return DialogObject::OnCommand(id);
        // A count that is the same in each object is read and checked even when untouched. A mixed
        // one is read only if something was typed, since its blank field would fail readCount().
        bool acrossEdited = across_->text() != shownAcross_ || !(mixed_ & ItemCellsAcross);
        bool downEdited = down_->text() != shownDown_ || !(mixed_ & ItemCellsDown);
        int across = 0, down = 0;
        if (acrossEdited && !readCount(across_, across)) {
            showMessage("Horizontal cell count must be less than 100");
            return true;
        }
        if (downEdited && !readCount(down_, down)) {
            showMessage("Vertical cell count must be less than 100");
            return true;
        }
        // Both counts have been accepted by now, so a wrong second field cannot leave the first
        // one already stored.
        LineFill before = fill_;
        // One cell has no line to divide it, so 1 is stored as 0, the same as no cells.
        if (acrossEdited)
            fill_.setHorizontalCells(across < 2 ? 0 : across);
        if (downEdited)
            fill_.setVerticalCells(down < 2 ? 0 : down);
        // Typing counts as an edit even if the stored number stays the same. For mixed objects the
        // fill may already hold 0 when the user types 0; without the text comparison the other
        // objects would not get it.
        if (fill_.horizontalCells() != before.horizontalCells() || across_->text() != shownAcross_)
            edited |= ItemCellsAcross;
        if (fill_.verticalCells() != before.verticalCells() || down_->text() != shownDown_)
            edited |= ItemCellsDown;
        done(1);
        return true;
    }

private:
    LineFill& fill_;
    FormatItems mixed_;
    QString shownAcross_, shownDown_;
    QLineEdit* across_;
    QLineEdit* down_;
};

// Edits an object's picture reference, its default file and what kind of reference it is. The
// radio buttons stand in the order of the refKind values 0 to 3, so the button's index is the
// stored value. The object is written only on OK.
class PictureRefDialog final : public DialogObject {
public:
    PictureRefDialog(QWidget* owner, TemplateObject& object)
        : DialogObject("editPictureRef", owner, 161), object_(object) {
        setWindowTitle(QStringLiteral("Set Picture Reference"));
        reference_ = lineEdit(this, 100);
        defaultFile_ = lineEdit(this, 105);
        reference_->setMinimumWidth(280);
        defaultFile_->setMinimumWidth(280);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Picture &Reference:"), reference_);
        form->addRow(QStringLiteral("&Default File:"), defaultFile_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        const char* kinds[] = {"&Character Sheet Picture Reference", "&File Name", "&Expression",
                               "Field &Name Reference"};
        for (int i = 0; i < 4; ++i) {
            // The buttons share the dialog as parent, so Qt keeps them exclusive: checking one
            // unchecks the others.
            kinds_[i] = new QRadioButton(QString::fromLatin1(kinds[i]), this);
            setControlId(kinds_[i], 101 + i);
            layout->addWidget(kinds_[i]);
        }
        layout->addLayout(okCancelHelp(this));
        resize(420, 220);
    }

protected:
    bool OnInitDialog() override {
        reference_->setText(qs(object_.reference.value_or("")));
        defaultFile_->setText(qs(object_.defaultFile.value_or("")));
        // A stored kind outside 0 to 3 shows as the nearest one, 7 as 3, so the index stays within
        // the array and one button is checked from the start.
        kinds_[std::clamp(object_.refKind, 0, 3)]->setChecked(true);
        center();
        return true;
    }
    bool OnCommand(int id) override {
        if (id != 1)
            return DialogObject::OnCommand(id);
        std::string reference = text(reference_), file = text(defaultFile_);
        // Empty fields are stored as absent, the same form an object without a reference has, so
        // opening and confirming such an object shows no difference to the caller.
        object_.reference = reference.empty() ? std::nullopt : std::optional(reference);
        object_.defaultFile = file.empty() ? std::nullopt : std::optional(file);
        for (int i = 0; i < 4; ++i)
            if (kinds_[i]->isChecked())
                object_.refKind = i;
        done(1);
        return true;
    }

private:
    TemplateObject& object_;
    QLineEdit* reference_;
    QLineEdit* defaultFile_;
    QRadioButton* kinds_[4] = {};
};

// Sets the tag that links text boxes and whether this box continues another. A continuation must
// have a tag and holds no text of its own: updateOk() sees to the first and OnCommand() to the
// second.
class TextLinkDialog final : public DialogObject {
public:
    TextLinkDialog(QWidget* owner, PrintTemplate& tmpl, TemplateObject& object)
        : DialogObject("EditTextLinkDlg", owner, 190), tmpl_(tmpl), object_(object) {
        setWindowTitle(QStringLiteral("Edit Text Link"));
        tag_ = new QComboBox(this);
        tag_->setEditable(true);
        setControlId(tag_, 100);
        continuation_ = new QCheckBox(QStringLiteral("&Continuation"), this);
        setControlId(continuation_, 101);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Continuation &Tag:"), tag_);
        form->addRow(QString(), continuation_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(okCancelHelp(this));
        // Either control can make the pair valid or invalid, so both update the OK button.
        connect(tag_, &QComboBox::editTextChanged, this, [this] { updateOk(); });
        connect(continuation_, &QCheckBox::toggled, this, [this] { updateOk(); });
    }

protected:
    bool OnInitDialog() override {
        // The list offers the tags already used by text boxes, each once in the order of the
        // pages. The set compares exactly, so tags that differ only in case each get a row.
        std::set<std::string> seen;
        for (const auto& page : tmpl_.pages)
            for (const ObjectPointer& o : page->objects)
                if (o->kind == ObjectTextBox && o->continuationTag && seen.insert(*o->continuationTag).second)
                    tag_->addItem(qs(*o->continuationTag));
        // Has to follow the filling: the first row added to an empty combo box becomes current and
        // puts its text in the edit.
        tag_->setEditText(qs(object_.continuationTag.value_or("")));
        continuation_->setChecked(object_.textFlags & TextContinuation);
        updateOk();
        center();
        return true;
    }
    bool OnCommand(int id) override {
        if (id != 1)
            return DialogObject::OnCommand(id);
        std::string tag = tag_->currentText().toStdString();
        bool continuation = continuation_->isChecked();
        // Only a warning: Yes accepts a tag that no other box has, so the linked box may be made
        // later. Any other answer returns to the dialog.
        if (continuation && !tag.empty() && !startingBoxExists(tag) &&
            showMessageBox("Warning", MsgYesNoCancel | MsgIconWarning,
                           "There is no starting text box with the continuation tag '%s'.\r\n\r\nAre you sure you "
                           "want to use this continuation tag?",
                           tag.c_str()) != ResultYes)
            return true;
        // Asked after the tag question, so the text is not thrown away while the user can still be
        // sent back to the dialog.
        if (continuation && object_.text && !object_.text->empty()) {
            if (showMessageBox("Warning", MsgYesNoCancel | MsgIconWarning,
                               "You have set this text box to be a continuation. Continuation text boxes may not have "
                               "text associated with them. Do you want to mark the text box as a continuation and "
                               "throw the text away?") != ResultYes)
                return true;
            object_.text.reset();
        }
        // Only the continuation bit changes; the other text flags stay as they were.
        object_.textFlags = continuation ? object_.textFlags | TextContinuation : object_.textFlags & ~TextContinuation;
        object_.continuationTag = tag.empty() ? std::nullopt : std::optional(tag);
        done(1);
        return true;
    }

private:
    bool startingBoxExists(const std::string& tag) const {
        // The edited object is passed over, or its own stored tag would be taken for the box it
        // continues. Case is ignored in the comparison.
        for (const auto& page : tmpl_.pages)
            for (const ObjectPointer& o : page->objects)
                if (o.get() != &object_ && o->kind == ObjectTextBox && o->continuationTag &&
                    equalsNoCase(*o->continuationTag, tag))
                    return true;
        return false;
    }
    // OK is barred only for a continuation with an empty tag. A box that is no continuation may
    // leave the tag empty.
    void updateOk() { getItem(1)->setEnabled(!continuation_->isChecked() || !tag_->currentText().isEmpty()); }
    PrintTemplate& tmpl_;
    TemplateObject& object_;
    QComboBox* tag_;
    QCheckBox* continuation_;
};

}  // namespace

// Returns true for OK even if no count was touched; edited, which may be null, says which counts
// to use and is 0 after Cancel.
bool cellLinesDialog(QWidget* owner, LineFill& lineFill, FormatItems mixed, FormatItems* edited) {
    CellLinesDialog dialog(owner, lineFill, mixed);
    bool ok = dialog.doModal() == 1;
    if (edited)
        *edited = ok ? dialog.edited : 0;
    return ok;
}

// Both are true only when their OK changed the object: one that changed nothing records nothing.
bool pictureReferenceDialog(QWidget* owner, TemplateObject& object) {
    // The dialog writes into the object, so the old values are copied first and compared after OK.
    const auto reference = object.reference, defaultFile = object.defaultFile;
    const auto refKind = object.refKind;
    PictureRefDialog dialog(owner, object);
    return dialog.doModal() == 1 &&
           (object.reference != reference || object.defaultFile != defaultFile || object.refKind != refKind);
}

bool textLinkDialog(QWidget* owner, PrintTemplate& tmpl, TemplateObject& object) {
    const auto text = object.text, tag = object.continuationTag;
    const auto flags = object.textFlags;
    TextLinkDialog dialog(owner, tmpl, object);
    return dialog.doModal() == 1 &&
           (object.text != text || object.continuationTag != tag || object.textFlags != flags);
}

// ---- template information, values, game systems

void fillGameSystemCombo(QComboBox* combo, const std::string& shown) {
    // The combo box must be editable before lineEdit() is used below, since it has no line edit
    // otherwise.
    combo->setEditable(true);
    std::vector<std::string> rows = newFileGameSystemRows();
    // Starts at 1, so the first of the rows is not offered. The current name is set after the
    // filling, because adding the first row would replace it.
    for (size_t i = 1; i < rows.size(); ++i)
        combo->addItem(qs(rows[i]));
    combo->setEditText(qs(shown));
    combo->lineEdit()->setMaxLength(23);
}

namespace {

// Shows and edits the data that belong to the template as a whole. OK writes the fields one after
// another, comparing each with its old value first, and marks the template modified once at the
// end if a comparison found a difference.
class TemplateInfoDialog final : public DialogObject {
public:
    TemplateInfoDialog(QWidget* owner, PrintTemplate& tmpl) : DialogObject("editTemplateInfo", owner, 151), tmpl_(tmpl) {
        setWindowTitle(QStringLiteral("Edit Template Info"));
        system_ = new QComboBox(this);
        setControlId(system_, 101);
        sheetType_ = lineEdit(this, 105);
        level_ = lineEdit(this, 103);
        include_ = lineEdit(this, 106);
        objects_ = new QLabel(this);
        setControlId(objects_, 102);
        inhibit_ = new QCheckBox(QStringLiteral("Inhibit Detail &Printing"), this);
        setControlId(inhibit_, 108);
        portrait_ = new QRadioButton(QStringLiteral("P&ortrait"), this);
        setControlId(portrait_, 109);
        landscape_ = new QRadioButton(QStringLiteral("L&andscape"), this);
        setControlId(landscape_, 110);
        description_ = new QPlainTextEdit(this);
        setControlId(description_, 104);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&Game System:"), system_);
        form->addRow(QStringLiteral("&Sheet Type:"), sheetType_);
        form->addRow(QStringLiteral("&Level:"), level_);
        form->addRow(QStringLiteral("&Include File:"), include_);
        form->addRow(QStringLiteral("Objects:"), objects_);
        auto* orientation = new QHBoxLayout;
        orientation->addWidget(portrait_);
        orientation->addWidget(landscape_);
        orientation->addStretch(1);
        form->addRow(QStringLiteral("Orientation:"), orientation);
        form->addRow(QString(), inhibit_);
        form->addRow(QStringLiteral("&Description:"), description_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(okCancelHelp(this));
        resize(440, 380);
    }

protected:
    bool OnInitDialog() override {
        fillGameSystemCombo(system_, std::string(tmpl_.gameSystem.view()));
        sheetType_->setMaxLength(23);
        sheetType_->setText(qs(tmpl_.sheetType.view()));
        int objects = 0;
        for (const auto& page : tmpl_.pages)
            objects += page->objectCount();
        objects_->setText(QString::number(objects));
        // The level is shown as 16 unsigned bits, so a stored -1 would read 65535.
        level_->setText(QString::number(static_cast<uint16_t>(tmpl_.level)));
        description_->setPlainText(qs(tmpl_.description.value_or("")).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        include_->setText(qs(tmpl_.includeFile.value_or("")));
        inhibit_->setChecked(tmpl_.flags & TemplateInhibitDetails);
        landscape_->setChecked(tmpl_.flags & TemplateLandscape);
        portrait_->setChecked(!(tmpl_.flags & TemplateLandscape));
        center();
        return true;
    }
    bool OnCommand(int id) override {
        if (id != 1)
            return DialogObject::OnCommand(id);
        bool ok = false;
        // Checked before the first write, so a refused level leaves the whole template untouched.
        // A sign, an empty field or other text fails the conversion.
        uint level = level_->text().trimmed().toUInt(&ok);
        // The file stores the level in 16 signed bits.
        if (!ok || level > static_cast<uint>(MaxTemplateLevel)) {
            showMessage("Level must be less than %d", MaxTemplateLevel + 1);
            return true;
        }
        std::string description = description_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
        std::string include = text(include_);
        bool changed = false;
        // Collects the differences: once true it stays true. Each call has to stand before its
        // assignment, or the new value would be compared with itself.
        auto change = [&](bool differs) { changed = changed || differs; };
        change(static_cast<uint32_t>(tmpl_.level) != level);
        tmpl_.level = static_cast<int32_t>(level);
        bool landscape = landscape_->isChecked();
        change(landscape != bool(tmpl_.flags & TemplateLandscape));
        tmpl_.flags = landscape ? tmpl_.flags | TemplateLandscape : tmpl_.flags & ~TemplateLandscape;
        // The field's limit of 23 counts UTF-16 units, not bytes: 23 letters of two bytes each are
        // 46 bytes in UTF-8. The text is therefore cut again after the conversion.
        std::string system = utf8Cut(system_->currentText().toStdString(), 23);
        std::string sheetType = utf8Cut(text(sheetType_), 23);
        // Compared without case, so retyping a name in other capitals does not count as a change
        // here.
        change(!equalsNoCase(system, tmpl_.gameSystem.view()) || !equalsNoCase(sheetType, tmpl_.sheetType.view()));
        tmpl_.gameSystem = system;
        tmpl_.sheetType = sheetType;
        auto storeText = [&](std::optional<std::string>& stored, const std::string& typed) {
            // An empty field becomes an absent value before the comparison, so a template that has
            // no description is not marked modified for still having none.
            std::optional<std::string> next = typed.empty() ? std::nullopt : std::optional(typed);
            change(stored != next);
            stored = next;
        };
        storeText(tmpl_.description, description);
        storeText(tmpl_.includeFile, include);
        bool inhibit = inhibit_->isChecked();
        change(inhibit != bool(tmpl_.flags & TemplateInhibitDetails));
        tmpl_.flags = inhibit ? tmpl_.flags | TemplateInhibitDetails : tmpl_.flags & ~TemplateInhibitDetails;
        if (changed)
            markModified(tmpl_);
        done(1);
        return true;
    }

private:
    PrintTemplate& tmpl_;
    QComboBox* system_;
    QLineEdit* sheetType_;
    QLineEdit* level_;
    QLineEdit* include_;
    QLabel* objects_;
    QCheckBox* inhibit_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QPlainTextEdit* description_;
};

// Asks for one number in a range, either a font size or a line thickness according to the dialog
// name. For objects with different values it starts blank and can be confirmed blank. The result
// is left in value and edited for runValueDialog().
class ValueDialog final : public DialogObject {
public:
    ValueDialog(QWidget* owner, const char* name, double initial, double minimum, double maximum, bool mixed)
        : DialogObject(name, owner, 160), value(initial), initial_(initial), minimum_(minimum), maximum_(maximum),
          mixed_(mixed) {
        bool font = std::string_view(name) == "FontSizeDlg";
        setWindowTitle(font ? QStringLiteral("Font Size") : QStringLiteral("Line Thickness"));
        edit_ = lineEdit(this, 101);
        edit_->setMaxLength(127);
        auto* form = new QFormLayout;
        form->addRow(font ? QStringLiteral("&Size in points:") : QStringLiteral("&Thickness in points:"), edit_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(okCancelHelp(this));
    }
    double value = 0;
    bool edited = false;

protected:
    bool OnInitDialog() override {
        // Objects of different values show none.
        edit_->setText(mixed_ ? QString() : QString::number(static_cast<float>(initial_), 'g', 7));
        shownText_ = edit_->text();
        center();
        return true;
    }
    bool OnCommand(int id) override {
        if (id != 1)
            return DialogObject::OnCommand(id);
        // Tells whether the text differs from what was shown, not whether the number does: 12
        // retyped as 12.0 counts as edited.
        edited = edit_->text() != shownText_;
        if (mixed_ && !edited) {
            done(1);  // each object keeps its own value
            return true;
        }
        bool ok = false;
        // The number is read in the C locale, whatever the system uses, so the decimal sign is a
        // point and 1,5 is refused.
        double typed = edit_->text().trimmed().toDouble(&ok);
        // Written as a negated range test so that NaN, for which each comparison is false, is
        // refused too.
        if (!ok || !(typed >= minimum_ && typed <= maximum_)) {
            showMessage("The value must be in the range %f to %f", minimum_, maximum_);
            return true;
        }
        value = typed;
        done(1);
        return true;
    }

private:
    double initial_, minimum_, maximum_;
    bool mixed_;
    QString shownText_;
    QLineEdit* edit_;
};

// Lets the user pick or type a game system. OK does more than return the name: it registers it,
// makes it the program's current one and writes it to the settings. Cancel does none of these.
class SetGameSystemDialog final : public DialogObject {
public:
    explicit SetGameSystemDialog(QWidget* owner) : DialogObject("setGameSystem", owner, 149) {
        setWindowTitle(QStringLiteral("Set Game System"));
        combo_ = new QComboBox(this);
        setControlId(combo_, 101);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Select Game System:"), combo_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(okCancelHelp(this));
        connect(combo_, &QComboBox::editTextChanged, this,
                [this] { getItem(1)->setEnabled(!combo_->currentText().isEmpty()); });
    }
    // Filled only on OK.
    std::string chosen;

protected:
    bool OnInitDialog() override {
        // The program's current game system, remembered for the next new template.
        fillGameSystemCombo(combo_, currentGameSystem());
        // Needed as well as the signal: if the combo box starts out empty, no text change may be
        // sent and OK would stay enabled.
        getItem(1)->setEnabled(!combo_->currentText().isEmpty());
        center();
        return true;
    }
    bool OnCommand(int id) override {
        if (id != 1)
            return DialogObject::OnCommand(id);
        // The cut name is used for all three steps that follow, so the registered, current and
        // saved names agree.
        chosen = utf8Cut(combo_->currentText().toStdString(), 23);
        registerGameSystem(chosen);
        setCurrentGameSystem(chosen);
        auto key = openProgramKey();
        writeSetting(key.get(), setting::GameSystem, chosen);
        done(1);
        return true;
    }

private:
    QComboBox* combo_;
};

}  // namespace

// True means OK was pressed, not that something changed; the dialog has already marked the
// template modified if needed.
bool editTemplateInfo(QWidget* owner, PrintTemplate& tmpl) {
    TemplateInfoDialog dialog(owner, tmpl);
    return dialog.doModal() == 1;
}

bool runValueDialog(QWidget* owner, const char* templateName, double initial, double minimum, double maximum,
                    double& value, bool mixed, bool* edited) {
    ValueDialog dialog(owner, templateName, initial, minimum, maximum, mixed);
    if (edited)
        *edited = false;
    // Only a value the dialog took in range comes back, however the dialog was closed.
    if (dialog.doModal() != 1)
        return false;
    if (edited)
        *edited = dialog.edited;
    // OK on an untouched mixed field succeeds but leaves value alone, as there is no single number
    // to give. A caller that passes mixed has to look at edited before using value.
    if (mixed && !dialog.edited)
        return true;
    if (!(dialog.value >= minimum && dialog.value <= maximum))
        return false;
    // Assigned only at this point, so on each other way out the caller's value is what it was
    // before the call.
    value = dialog.value;
    return true;
}

std::string chooseGameSystem(QWidget* owner) {
    SetGameSystemDialog dialog(owner);
    // Cancel gives an empty string, which callers have to read as no choice made.
    return dialog.doModal() == 1 ? dialog.chosen : std::string();
}

}  // namespace scrivan
