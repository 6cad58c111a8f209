// DialogSurface: building the field controls, their notifications, the commands and menu state of
// dialog and sheet windows, and the redisplay of fields whose values change.
#include "gui/windows/dialog_surface.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "files/help_files.h"
#include "files/paths.h"
#include "filters/filter_run.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/deferred_delivery.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/windows/field_controls.h"
#include "gui/windows/list_commands.h"
#include "gui/windows/list_views.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/skins.h"
#include "items/dialog_field_binding.h"
#include "items/dialog_field_values.h"
#include "items/field_undo.h"
#include "script/script_runs.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_state.h"
#include "sheet/undo_stack.h"

namespace scrivan {
namespace {

// A control's "ctlId" property is this base plus the field's position in the dialog's field chain,
// so the third field carries 10002. The position also indexes fields_ and controls_, which run in
// parallel.
constexpr int FirstControlId = 10000;

// Lets code that holds just a dialog find its window. The constructor adds an entry and release()
// takes it out. The QPointer turns null when a surface is destroyed, so a leftover entry reads as
// "not open" and not as a dangling pointer.
std::unordered_map<const DialogWindow*, QPointer<DialogSurface>>& surfaces() {
    static std::unordered_map<const DialogWindow*, QPointer<DialogSurface>> all;
    return all;
}

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A stored colour (0x00BBGGRR) as a QColor.
QColor colourOf(int32_t value) {
    // Red sits in the lowest byte: 0x000080FF gives red 255, green 128, blue 0. The top byte is
    // ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The font of a stored description: points in bits 0-7, bold, italic, underline, strike-out above.
QFont fontOf(std::string_view face, int16_t size, const QFont& fallback) {
    // A size of zero or less means that no font is stored; the fallback is then returned whole and
    // the face name is ignored too.
    if (size <= 0)
        return fallback;
    QFont font = fallback;
    if (!face.empty())
        font.setFamily(qText(face));
    // For example 0x030A is 10 points, bold and italic. The lower limit of 1 covers a size whose
    // low byte is zero while style bits are set, since Qt rejects a point size of 0.
    font.setPointSize(std::max(1, size & 0xFF));
    font.setBold((size & 0x100) != 0);
    font.setItalic((size & 0x200) != 0);
    font.setUnderline((size & 0x400) != 0);
    font.setStrikeOut((size & 0x800) != 0);
    return font;
}

bool isEditKind(int kind) { return kind == FieldEditText || kind == FieldEditVar; }

// The kinds that may hold the first focus when the window is built. Buttons count here but not in
// isModelessKind, so a dialog with buttons alone takes the focus without becoming the active
// modeless dialog.
bool isFocusableKind(int kind) {
    return kind == FieldList || kind == FieldCheckbox || kind == FieldEditText || kind == FieldEditVar ||
           kind == FieldComboBox || kind == FieldButton;
}

// The kinds that make a window the active modeless dialog (Tab, Esc and Enter work in it).
bool isModelessKind(int kind) {
    return kind == FieldList || kind == FieldCheckbox || kind == FieldEditText || kind == FieldEditVar ||
           kind == FieldComboBox;
}

// Single-line and multi-line fields are different Qt classes with no common selection call, so
// both are tried. A null or other control has no selection.
bool editHasSelection(const QWidget* control) {
    if (auto* line = qobject_cast<const QLineEdit*>(control))
        return line->hasSelectedText();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(control))
        return text->textCursor().hasSelection();
    return false;
}

// The list commands that a list field passes to the list commands, and that do nothing elsewhere.
bool isListOnlyCommand(int id) {
    switch (id) {
    case CmdSelectAll: case CmdSearch: case CmdSearchAgain: case CmdSort: case CmdSelectItem:
    case CmdInsertSublist: case CmdModify: case CmdOpenCloseSublist: case CmdSelectFromMasterList:
    case CmdShowRequirements: case CmdListSummary: case CmdEditProperties: case CmdDeleteItem:
    case CmdItemNotes: case CmdMoveUp: case CmdMoveDown:
        return true;
    default:
        return false;
    }
}

// The surfaces of the sheet's open dialogs.
std::vector<DialogSurface*> surfacesOfSheet(const FileInfo* sheet) {
    // A null sheet gives an empty list, because the loop condition tests it first. The index stops
    // at MaxSheetDialogs even when dialogCount is larger. Dialogs that are not open have no
    // surface and are skipped.
    std::vector<DialogSurface*> shown;
    for (int d = 0; sheet && d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        if (DialogSurface* surface = surfaceOfDialog(&sheet->dialogs[static_cast<size_t>(d)]))
            if (surface->sheet() == sheet)
                shown.push_back(surface);
    return shown;
}

// One percent sign anywhere is enough, so a plain "50% off" is sent through the filter as well.
// Fields of other kinds do not count, whatever their text.
bool holdsFilterText(const DialogField& field) {
    return field.kind == FieldText && field.text.find('%') != std::string::npos;
}

// The target of the field display hook. Code that changes a value knows just the field; its dialog
// leads to the surface. When that dialog is not open there is nothing to redraw, and the call does
// nothing.
void displayChangedField(DialogField* field) {
    if (DialogSurface* surface = surfaceOfDialog(field->dialog))
        surface->showFieldValue(field);
}

}  // namespace

DialogSurface* surfaceOfDialog(const DialogWindow* dialog) {
    auto found = surfaces().find(dialog);
    return found == surfaces().end() ? nullptr : found->second.data();
}

void installFieldDisplay() { setFieldDisplayHook(displayChangedField); }

// Redraws the kinds whose look follows a value. Plain texts are left to the filter pass, asked for
// here once more because a dialog may hold filtered texts and none of the kinds above. Repeated
// requests collapse into one pass.
void showSheetFieldValues(FileInfo* sheet) {
    for (DialogSurface* surface : surfacesOfSheet(sheet)) {
        for (DialogField* field = surface->dialog().fields; field; field = field->next)
            if (field->kind == FieldEditText || field->kind == FieldEditVar || field->kind == FieldFormula ||
                field->kind == FieldCheckbox || field->kind == FieldComboBox || field->kind == FieldBitmap)
                surface->showFieldValue(field);
        surface->scheduleFilteredTexts();
    }
}

// Makes no controls: build() does that and can fail. The surface is registered by the address of
// its dialog, which dialog() works out from sheet_ and index_, so both must be set before the body
// runs.
DialogSurface::DialogSurface(FileInfo* sheet, int index, MdiChild* window)
    : QWidget(nullptr), sheet_(sheet), index_(index), window_(window) {
    setObjectName(QStringLiteral("dialog%1").arg(index));
    installFieldDisplay();
    surfaces()[&dialog()] = this;
}

DialogSurface::~DialogSurface() { release(); }

// Reaches the dialog through sheet_, so it may be called only until release() clears that pointer.
DialogWindow& DialogSurface::dialog() const { return sheet_->dialogs[static_cast<size_t>(index_)]; }

// Position and size are rounded separately, so edges can be a pixel off the exact product. At a
// scale of 1.5, x 3 and width 3 both become 5 and the right edge lands on 10, where 6 units alone
// would give 9.
QRect DialogSurface::scaled(int x, int y, int width, int height) const {
    auto across = [this](int v) { return static_cast<int>(std::lround(v * scaleX_)); };
    auto down = [this](int v) { return static_cast<int>(std::lround(v * scaleY_)); };
    return QRect(across(x), down(y), across(width), down(height));
}

QSize DialogSurface::clientSize() const {
    const DialogWindow& d = dialog();
    // The stored width decides whether there is a stored size at all; without one the dialog is
    // 200 by 100 layout units, scaled like the fields.
    int width = d.clientSize.width > 0 ? d.clientSize.width : 200;
    int height = d.clientSize.width > 0 ? d.clientSize.height : 100;
    return scaled(0, 0, width, height).size();
}

bool DialogSurface::build() {
    DialogWindow& d = dialog();
    // Building and binding must not make the sheet look edited. The modified bit is kept here and
    // put back on both the failing and the successful way out, whatever happened to it in between.
    const int32_t modified = sheet_->flags & SheetModified;
    dialogFont_ = fontOf(d.fontFace.view(), d.fontSize, QApplication::font());
    QFontMetrics metrics(dialogFont_);
    charHeight_ = metrics.height();
    // The stored layout is in units of the dialog's font: a quarter of its average character
    // across and an eighth of its line down, so that fields fit their texts with any font.
    scaleX_ = std::max(1.0, metrics.averageCharWidth() / 4.0);
    scaleY_ = std::max(1.0, charHeight_ / 8.0);
    setFont(dialogFont_);
    // Kept in the order of the dialog's own list, because fields name a font by its number there.
    // An entry without a size becomes a copy of the dialog font, which keeps the numbering intact.
    // The list must be full before createControl looks fonts up.
    for (const DialogFont& entry : d.fontList)
        fontList_.push_back(fontOf(entry.face.view(), entry.size, dialogFont_));
    setFixedSize(clientSize());
    if (d.flags & DialogOwnBackground) {
        QPalette look = palette();
        look.setColor(QPalette::Window, colourOf(d.backgroundColor));
        setPalette(look);
    }
    // Zero is black and is read as "no colour stored": the text colour of the current palette then
    // stays.
    if (d.fontColor != 0) {
        QPalette look = palette();
        look.setColor(QPalette::WindowText, colourOf(d.fontColor));
        setPalette(look);
    }

    rememberedFocus_ = nullptr;
    int position = 0;
    for (DialogField* field = d.fields; field; field = field->next, ++position) {
        // The field goes in before its control is made, because createCombo and createButton take
        // their position from the last entry of fields_. The control is added even when null, so
        // that both vectors keep the same indices.
        fields_.push_back(field);
        QWidget* control = createControl(*field, position);
        controls_.emplace_back(control);
        // Null comes from a kind that has no control here, or from a combo box whose rows could
        // not be had. One such field fails the whole window; what was built before it is let go by
        // release().
        if (!control) {
            showMessage("Error creating dialog control");
            sheet_->flags = (sheet_->flags & ~SheetModified) | modified;
            return false;
        }
        if (!rememberedFocus_ && isFocusableKind(field->kind))
            rememberedFocus_ = control;
        // These bits may be left from an earlier showing of the same field. The new control holds
        // the stored value in its normal font, so both are cleared before applyDefaultValueFont
        // compares against them.
        field->flags &= ~(FieldEdited | FieldDefaultFontShown);
        if (field->kind == FieldEditVar)
            applyDefaultValueFont(*field);
    }
    if (!d.skin.empty()) {
        // A missing skin costs a warning and the background picture, not the window: build() still
        // succeeds.
        skin_ = getSkin(sheet_, d.skin);
        if (!skin_)
            showMessageBox("Skin File Not Found", MsgIconWarning, "Unable to load skin file: %s", d.skin.c_str());
    }
    // Binding waits for a second pass, so a build that stops at a control has bound no variable
    // yet. release() unbinds every field either way.
    for (DialogField* field : fields_)
        bindFieldVariable(*field);
    sheet_->flags = (sheet_->flags & ~SheetModified) | modified;
    return true;
}

// Ends the surface's hold on the sheet. It can be called before the widget is destroyed, and the
// destructor calls it again; released_ turns the second call into nothing. Timers and events that
// arrive later test released_ or sheet_ and back out.
void DialogSurface::release() {
    if (released_)
        return;
    released_ = true;
    // The list views go first, while the fields and the sheet are still in reach.
    for (const QPointer<QWidget>& control : controls_)
        if (ListView* view = ListView::of(control))
            view->release();
    // The fields belong to the sheet and outlive this window. Each image pointer is cleared after
    // its release, so that a later window for the same dialog does not start with one already
    // given back.
    for (DialogField* field : fields_) {
        unbindFieldVariable(*field);
        releaseSkin(field->upImage);
        releaseSkin(field->downImage);
        field->upImage = field->downImage = nullptr;
        for (Skin*& image : field->bitmapImages) {
            releaseSkin(image);
            image = nullptr;
        }
        releaseSkin(field->shownBitmap);
        field->shownBitmap = nullptr;
        // bitmapOf loads a picture only when the name differs from this one. Left in place, it
        // would stop the next window from loading the same picture again.
        field->shownBitmapName.clear();
        if (currentEditField() == field)
            clearEditField();
    }
    releaseSkin(skin_);
    skin_ = nullptr;
    rememberedFocus_ = nullptr;
    // The entry is removed only if it still points here: another surface opened for the same
    // dialog would have overwritten it. The lookup needs dialog(), so it comes before sheet_ is
    // cleared.
    auto found = surfaces().find(&dialog());
    if (found != surfaces().end() && found->second == this)
        surfaces().erase(found);
    // The sheet may go right after this: nothing of it is reached any more.
    fields_.clear();
    controls_.clear();
    sheet_ = nullptr;
}

// ---- building

QWidget* DialogSurface::createControl(DialogField& field, int position) {
    const Placement& p = field.placement;
    QRect rect = scaled(p.x, p.y, p.width, p.height);
    QWidget* control = nullptr;
    switch (field.kind) {
    // createList may make the list higher than stored. The rectangle is read back from the control
    // because the common setGeometry below would otherwise undo that.
    case FieldList: control = createList(field, rect); rect = control->geometry(); break;
    case FieldFormula:
    case FieldText: {
        std::string text = field.kind == FieldFormula ? formatFieldValue(sheet_, field) : shownText(field);
        hasFilteredText_ = hasFilteredText_ || holdsFilterText(field);
        auto* label = new QLabel(qText(text), this);
        // Without this QLabel guesses the format, and a text that looks like markup would be
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        // Room for two lines switches to wrapped text at the top; less gives one line centred in
        // height. With a line of 16 pixels the change comes at 32.
        bool multiLine = rect.height() >= 2 * charHeight_;
        label->setWordWrap(multiLine);
        Qt::Alignment horizontal = field.alignment == AlignRight    ? Qt::AlignRight
                                   : field.alignment == AlignCenter ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft;
        label->setAlignment(horizontal | (multiLine ? Qt::AlignTop : Qt::AlignVCenter));
        control = label;
        break;
    }
    case FieldCheckbox: {
        auto* box = new QCheckBox(qText(field.text), this);
        box->setChecked(field.checkState != 0);
        // clicked is emitted for the user's clicks but not by setChecked, so showing a stored
        // state in the box does not come back here as a change.
        connect(box, &QCheckBox::clicked, this, [this, position](bool on) { checkboxClicked(position, on); });
        control = box;
        break;
    }
    case FieldEditText:
    // An edit field turns multi-line at two text lines plus 8 pixels: 40 pixels with a line of 16,
    // where a label already wraps at 32.
    case FieldEditVar: control = createEdit(field, rect, rect.height() >= 2 * charHeight_ + 8); break;
    case FieldGroupBox: control = new QGroupBox(qText(field.text), this); break;
    case FieldComboBox:
        control = createCombo(field, rect);
        // The stored height holds the drop-down list; the box itself is one line high.
        if (control)
            rect.setHeight(std::min(rect.height(), control->sizeHint().height()));
        break;
    case FieldPicture: control = new PicturePane(&field, this); break;
    case FieldButton: control = createButton(field, rect); break;
    case FieldBitmap: control = createBitmap(field, rect); break;
    default: return nullptr;
    }
    if (!control)
        return nullptr;
    control->setGeometry(rect);
    // The id under which fieldOf finds the field again from a widget that has the focus or
    // receives an event.
    control->setProperty("ctlId", FirstControlId + position);
    if (!field.name.empty())
        control->setObjectName(QString::fromStdString(field.name));
    // A picture is reached by Tab too (its keys open its menu), though it never takes the first focus.
    if (!isFocusableKind(field.kind) && field.kind != FieldPicture)
        control->setFocusPolicy(Qt::NoFocus);
    applyFieldLook(field, control);
    control->installEventFilter(this);
    control->show();
    return control;
}

QWidget* DialogSurface::createEdit(DialogField& field, const QRect&, bool multiLine) {
    QString text = qText(field.kind == FieldEditVar ? formatFieldValue(sheet_, field) : field.text);
    bool framed = !(field.flags & FieldNoBorder);
    if (multiLine) {
        // The flag follows the height the control was built with, not what the field held before.
        // editFocusIn uses it to choose between restoring a selection and selecting all, and Esc
        // leaves fields that carry it alone.
        field.flags |= FieldMultiLine;
        auto* edit = new QPlainTextEdit(this);
        edit->setPlainText(text);
        edit->setFrameStyle(framed ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
        // Tab moves to the next field, as in the single-line fields, and does not put a tab
        // character in the text.
        edit->setTabChangesFocus(true);
        DialogField* target = &field;
        // textChanged also fires when the program fills the control, so fillingControl_ tells
        // typing from display. The first setPlainText is done before this connection and marks
        // nothing. QLineEdit needs no such test below: textEdited is not emitted by setText.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, target] {
            if (!fillingControl_)
                target->flags |= FieldEdited;
        });
        return edit;
    }
    field.flags &= ~FieldMultiLine;
    auto* edit = new QLineEdit(text, this);
    edit->setFrame(framed);
    edit->setTextMargins(1, 0, 1, 0);
    DialogField* target = &field;
    connect(edit, &QLineEdit::textEdited, this, [target] { target->flags |= FieldEdited; });
    return edit;
}

QWidget* DialogSurface::createList(DialogField& field, QRect rect) {
    auto* list = new QListWidget(this);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A list keeps room for at least one row: with a line of 16 pixels a stored height below 25 is
    // raised to 25.
    if (rect.height() < charHeight_ + 9)
        rect.setHeight(charHeight_ + 9);
    list->setGeometry(rect);
    // The view is not stored here; focus, command and release code get it back with ListView::of.
    // A field without a list shows a bare list box, and commands that need a view find none.
    if (field.list)
        new ListView(list, sheet_, field.list, false);
    return list;
}

QWidget* DialogSurface::createCombo(DialogField& field, const QRect&) {
    // No result at all is a failure and makes build() stop. An empty set of rows is not: it gives
    // a combo box without entries.
    std::optional<std::vector<ComboRow>> rows = comboRowsOf(field);
    if (!rows)
        return nullptr;
    // Sorting can reorder the rows freely because each carries its pair number as item data. The
    // stable sort keeps the stored order of labels that differ in case alone, such as "oak" and
    // "Oak".
    if (field.flags & FieldSorted)
        std::stable_sort(rows->begin(), rows->end(),
                         [](const ComboRow& a, const ComboRow& b) { return compareNoCaseText(a.label, b.label) < 0; });
    auto* combo = new QComboBox(this);
    for (const ComboRow& row : *rows)
        combo->addItem(qText(row.label), row.pair);
    // findData returns -1 when no row carries the stored selection, and the box then shows no
    // entry chosen.
    combo->setCurrentIndex(combo->findData(field.comboSelection));
    int position = static_cast<int>(fields_.size()) - 1;
    // activated comes from the user's choice alone, also when the same entry is picked again.
    // setCurrentIndex does not emit it, so showing a value cannot start a change.
    connect(combo, &QComboBox::activated, this, [this, position](int row) { comboChosen(position, row); });
    return combo;
}

QWidget* DialogSurface::createButton(DialogField& field, const QRect&) {
    if (!field.upImageName.empty())
        field.upImage = getSkin(sheet_, field.upImageName);
    if (!field.downImageName.empty())
        field.downImage = getSkin(sheet_, field.downImageName);
    auto* button = new ImageButton(qText(field.text), field.upImage, field.downImage, this);
    // With autoDefault off the button does not claim the Enter key for itself in a dialog.
    button->setAutoDefault(false);
    if (button->hasImages())
        button->setToolTip(qText(field.text));
    int position = static_cast<int>(fields_.size()) - 1;
    connect(button, &QPushButton::clicked, this, [this, position] { buttonPressed(position); });
    return button;
}

QWidget* DialogSurface::createBitmap(DialogField& field, const QRect&) {
    for (size_t i = 0; i < field.bitmapNames.size() && i < field.bitmapImages.size(); ++i)
        field.bitmapImages[i] = getSkin(sheet_, field.bitmapNames[i]);
    DialogField* target = &field;
    // The display is given a function and not a picture. showFieldValue therefore just asks for a
    // repaint, and bitmapOf works out the picture from the variable's current value.
    return new BitmapDisplay(qText(field.name), [this, target] { return bitmapOf(*target); }, this);
}

// The bitmap a bitmap display shows: the skin its variable's text names, or bitmap n of its list.
const QPixmap* DialogSurface::bitmapOf(DialogField& field) {
    if (!field.variable)
        return nullptr;
    if (field.variable->value.type == TypeString) {
        std::string name = valueToText(field.variable->value);
        // Both paths are brought to backslashes so that they can be compared, and a name below the
        // source directory is cut to its relative part: with source "C:/Sheets",
        // "c:\sheets\art\elf.png" becomes "art\elf.png". The added backslash keeps "C:\Sheets2"
        // from matching.
        std::replace(name.begin(), name.end(), '/', '\\');
        std::string source = sourceDirectory();
        std::replace(source.begin(), source.end(), '/', '\\');
        if (!source.empty() && startsWithNoCase(name, source + "\\"))
            name = name.substr(source.size() + 1);
        // The last picture is kept until the name changes, ignoring case, so a repaint does not
        // load it again. The name is stored even when loading gave nothing, which keeps a missing
        // picture from being tried at every repaint.
        if (!equalsNoCase(name, field.shownBitmapName)) {
            releaseSkin(field.shownBitmap);
            field.shownBitmap = getSkin(sheet_, name);
            field.shownBitmapName = name;
        }
        return field.shownBitmap ? &field.shownBitmap->picture : nullptr;
    }
    if (field.bitmapImages.empty())
        return nullptr;
    // Numbers count from 1 and are pulled into range: with three bitmaps, 0 shows the first and 7
    // the third. The empty list must be ruled out before, since clamp needs its upper limit to be
    // at least the lower.
    int n = std::clamp(valueToInt(field.variable->value), 1, static_cast<int>(field.bitmapImages.size()));
    Skin* skin = field.bitmapImages[static_cast<size_t>(n - 1)];
    return skin ? &skin->picture : nullptr;
}

// Index 1 is the first entry of the font list; 0 or a number past its end means the dialog font. A
// default value is marked by turning bold over, so it still stands out when the field's own font
// is bold.
QFont DialogSurface::fontForIndex(int index, bool defaultValue) const {
    QFont font = index > 0 && index <= static_cast<int>(fontList_.size()) ? fontList_[static_cast<size_t>(index - 1)]
                                                                          : dialogFont_;
    if (defaultValue)
        font.setBold(!font.bold());
    return font;
}

QColor DialogSurface::textColourForIndex(int index) const {
    const DialogWindow& d = dialog();
    if (index > 0 && index <= static_cast<int>(d.fontList.size())) {
        const DialogFont& entry = d.fontList[static_cast<size_t>(index - 1)];
        // An entry without a size uses the dialog's font, and here it takes the dialog's colour
        // with it.
        return entry.size > 0 ? colourOf(entry.color) : colourOf(d.fontColor);
    }
    return colourOf(d.fontColor);
}

void DialogSurface::applyFieldLook(DialogField& field, QWidget* control) {
    int index = fieldFontIndex(sheet_, field);
    // Kept on the control so that applyDefaultValueFont can rebuild the font without working out
    // the index again.
    control->setProperty("fontIndex", index);
    control->setFont(fontForIndex(index, false));
    QPalette look = control->palette();
    QColor text = textColourForIndex(index);
    // Black text with no list font leaves the palette alone, so the text follows the system's
    // colours. A font from the list sets its colour even when that is black.
    bool coloured = text != QColor(Qt::black) || index > 0;
    if (coloured) {
        // Labels, buttons and edit fields read their text colour from different palette roles, so
        // all three are set alike.
        look.setColor(QPalette::WindowText, text);
        look.setColor(QPalette::ButtonText, text);
        look.setColor(QPalette::Text, text);
    }
    const DialogWindow& d = dialog();
    bool ownBackground = (field.flags & FieldOwnBackground) != 0;
    // Transparent means the dialog's background colour and applies only when the dialog has one of
    // its own. It then wins over a background stored for the field.
    bool dialogBackground = (field.flags & FieldTransparent) && (d.flags & DialogOwnBackground);
    if (dialogBackground || ownBackground) {
        QColor back = dialogBackground ? colourOf(d.backgroundColor) : colourOf(field.backgroundColor);
        look.setColor(QPalette::Base, back);
        // Edit and list controls paint their own Base colour. A label paints no background unless
        // told to, so it needs the Window role and automatic filling.
        if (qobject_cast<QLabel*>(control)) {
            look.setColor(QPalette::Window, back);
            control->setAutoFillBackground(true);
        }
    }
    control->setPalette(look);
}

void DialogSurface::applyDefaultValueFont(DialogField& field) {
    // For a field of another dialog find stops at the end, the position equals the number of
    // fields, and controlAt answers null.
    QWidget* control = controlAt(static_cast<int>(std::find(fields_.begin(), fields_.end(), &field) - fields_.begin()));
    if (!control)
        return;
    bool shows = fieldShowsDefault(field);
    bool shown = (field.flags & FieldDefaultFontShown) != 0;
    if (shows == shown)
        return;
    control->setFont(fontForIndex(control->property("fontIndex").toInt(), shows));
    if (shows)
        field.flags |= FieldDefaultFontShown;
    else
        field.flags &= ~FieldDefaultFontShown;
}

// ---- lookups

QWidget* DialogSurface::controlAt(int position) const {
    // Null for a position out of range, and also for a control that was destroyed meanwhile, since
    // controls_ holds QPointers.
    if (position < 0 || position >= static_cast<int>(controls_.size()))
        return nullptr;
    return controls_[static_cast<size_t>(position)];
}

DialogField* DialogSurface::fieldAt(int position) const {
    if (position < 0 || position >= static_cast<int>(fields_.size()))
        return nullptr;
    return fields_[static_cast<size_t>(position)];
}

// The focus can be on a widget inside a control, so the search climbs through the parents. An id
// counts only on a direct child of the surface. Anything outside the surface gives null.
DialogField* DialogSurface::fieldOf(const QWidget* control) const {
    for (const QWidget* at = control; at && at != this; at = at->parentWidget()) {
        QVariant id = at->property("ctlId");
        if (id.isValid() && at->parentWidget() == this)
            return fieldAt(id.toInt() - FirstControlId);
    }
    return nullptr;
}

// The control that has the focus in the window (kept while a menu or another window is active).
QWidget* DialogSurface::focusControl() const { return window_ ? window_->focusWidget() : QApplication::focusWidget(); }

DialogField* DialogSurface::focusedField() const { return fieldOf(focusControl()); }

bool DialogSurface::hasFocusableField() const {
    // Buttons are left out of this test, unlike in isFocusableKind, because it decides whether the
    // window becomes the active modeless dialog.
    return std::any_of(fields_.begin(), fields_.end(), [](const DialogField* f) { return isModelessKind(f->kind); });
}

// ---- control texts

void DialogSurface::setControlText(QWidget* control, const QString& text) {
    // Raised while the text is replaced, so that the multi-line field's textChanged does not mark
    // the field as edited. The control must not be null, as the last branch uses it unchecked.
    fillingControl_ = true;
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        // An equal text is not set again: setText would clear the undo history and move the
        // cursor. The same holds for the multi-line field below.
        if (line->text() != text)
            line->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        if (plain->toPlainText() != text)
            plain->setPlainText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else {
        control->update();
    }
    fillingControl_ = false;
}

QString DialogSurface::controlText(const QWidget* control) const {
    if (auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    return QString();
}

std::string DialogSurface::shownText(const DialogField& field) const {
    // Inside another filter run (a print, a script's copy filter) the engine is taken: the plain
    // text shows until the run is over and the texts are filtered again.
    if (!holdsFilterText(field) || filterRunActive())
        return field.text;
    // When the filter gives no result the label shows the raw text, percent signs included.
    std::optional<std::string> filtered = filterText(sheet_, field.text, true, 1);
    if (!filtered)
        return field.text;
    std::string_view text = *filtered;
    // Line ends at the tail would show as blank lines in the label: "Strength 12\r\n" is shown as
    // "Strength 12". Line ends inside the text stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

void DialogSurface::scheduleFilteredTexts() {
    // Nothing is queued when no text needs the filter, when a pass is already on its way, or after
    // release.
    if (!hasFilteredText_ || filteredTextsDue_ || released_)
        return;
    filteredTextsDue_ = true;
    // Many values change in one edit: the texts are filtered once, after it, and never inside a
    // modal loop, a script run or a filter run.
    QTimer::singleShot(0, this, [this] { runWhenIdle(this, [this] { showFilteredTexts(); }); });
}

void DialogSurface::showFilteredTexts() {
    if (released_ || !sheet_) {
        filteredTextsDue_ = false;
        return;
    }
    if (filterRunActive()) {
        // The flag has to drop before scheduling again; while it is up scheduleFilteredTexts
        // returns at once, and the texts would never be refreshed.
        filteredTextsDue_ = false;
        scheduleFilteredTexts();
        return;
    }
    // A text the engine refuses said so when the window was built: not again at every change. What
    // the filtering itself sets asks for no second round (the flag stays up meanwhile).
    ++suppressMessages;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (holdsFilterText(*fields_[i]))
            if (auto* label = qobject_cast<QLabel*>(controlAt(static_cast<int>(i))))
                label->setText(qText(shownText(*fields_[i])));
    --suppressMessages;
    filteredTextsDue_ = false;
}

void DialogSurface::selectAllText(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->selectAll();
}

void DialogSurface::showFieldValue(DialogField* field) {
    // A field that is not in this dialog is ignored without a message. A known field whose control
    // is gone is reported.
    auto at = std::find(fields_.begin(), fields_.end(), field);
    if (at == fields_.end())
        return;
    QWidget* control = controlAt(static_cast<int>(at - fields_.begin()));
    if (!control) {
        showMessage("Dialog item window not valid for %s", field->name.c_str());
        return;
    }
    // A font chosen by an expression can change along with the values, so the look is worked out
    // again before the value is shown.
    if (!field->fontExpression.empty())
        applyFieldLook(*field, control);
    if (field->kind == FieldBitmap) {
        control->update();
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // A check box and a combo box show their state, not a text.
        fillingControl_ = true;
        box->setChecked(field->checkState != 0);
        fillingControl_ = false;
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        fillingControl_ = true;
        combo->setCurrentIndex(combo->findData(field->comboSelection));
        fillingControl_ = false;
    } else if (field->kind == FieldText) {
        hasFilteredText_ = hasFilteredText_ || holdsFilterText(*field);
        setControlText(control, qText(shownText(*field)));
    } else {
        setControlText(control, qText(formatFieldValue(sheet_, *field)));
    }
    if (field->kind == FieldEditVar)
        applyDefaultValueFont(*field);
    // The value just shown replaces whatever was typed, so nothing is left to commit.
    field->flags &= ~FieldEdited;
    // A value shown anew may be one that a filtered text of any of the sheet's dialogs names.
    for (DialogSurface* surface : surfacesOfSheet(sheet_))
        surface->scheduleFilteredTexts();
}

// ---- notifications

bool DialogSurface::eventFilter(QObject* watched, QEvent* event) {
    // The filter only watches: events go on to the control in both cases. After release the fields
    // are gone, so nothing is looked up for late events.
    auto* control = qobject_cast<QWidget*>(watched);
    DialogField* field = control ? fieldOf(control) : nullptr;
    if (!field || released_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        if (isEditKind(field->kind)) {
            editFocusIn(*field, control);
        } else if (field->kind == FieldList) {
            auto* list = qobject_cast<QListWidget*>(control);
            // With no current row, or the first, the list starts on its first row. A row further
            // down is kept, so coming back to a list does not lose the place.
            if (list && list->currentRow() <= 0 && list->count() > 0) {
                list->clearSelection();
                list->setCurrentRow(0);
            }
            shellState().currentTable = AcceleratorTable::Main;
            // Must be read before rememberFocus overwrites it. An empty list asks for an item only
            // when the focus comes from another control, not when the window merely gets its
            // remembered focus back. The request is queued so that the focus change is finished
            // before Select Item runs, and the guarded pointer covers a window closed meanwhile.
            bool wasRemembered = rememberedFocus_ == control;
            rememberFocus(control);
            if (!wasRemembered && list && list->count() == 0)
                QMetaObject::invokeMethod(
                    window_,
                    [w = QPointer<QObject>(window_)] {
                        if (auto* window = qobject_cast<MdiChild*>(w.data()))
                            window->onCommand(CmdSelectItem);
                    },
                    Qt::QueuedConnection);
        } else {
            if (field->kind == FieldComboBox)
                shellState().currentTable = AcceleratorTable::Main;
            rememberFocus(control);
        }
    } else if (event->type() == QEvent::FocusOut && isEditKind(field->kind)) {
        // Opening a context menu or switching windows is not leaving the field. What was typed
        // stays uncommitted, and the commit waits until the focus moves for another reason.
        Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            editFocusOut(*field, control);
    }
    return QWidget::eventFilter(watched, event);
}

// The window given the focus gives it to its remembered control: a new sheet's Name field, as an
// activated one's.
void DialogSurface::focusInEvent(QFocusEvent* event) {
    if (rememberedFocus_ && !released_)
        rememberedFocus_->setFocus(event->reason());
}

void DialogSurface::editFocusIn(DialogField& field, QWidget* control) {
    if (field.flags & FieldMultiLine) {
        auto* plain = qobject_cast<QPlainTextEdit*>(control);
        QVariant start = control->property("selectionStart"), end = control->property("selectionEnd");
        // The properties exist only after the field has once lost the focus; on the first visit
        // the cursor stays where it is.
        if (plain && start.isValid()) {
            QTextCursor cursor = plain->textCursor();
            // The anchor is set first and the cursor then moved with KeepAnchor, so a selection
            // made backwards comes back backwards: its "end" can be the smaller number.
            cursor.setPosition(start.toInt());
            cursor.setPosition(end.toInt(), QTextCursor::KeepAnchor);
            plain->setTextCursor(cursor);
        }
    } else {
        selectAllText(control);
    }
    rememberFocus(control);
    shellState().currentTable = AcceleratorTable::Edit;
    setEditField(&field);
    forgetUnacceptableAnswers(&field);
}

void DialogSurface::editFocusOut(DialogField& field, QWidget* control) {
    // Going to another program takes the focus too, but must neither commit nor end the edit: the
    // field stays the current edit field.
    if (!shellState().applicationActive)
        return;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        control->setProperty("selectionStart", plain->textCursor().anchor());
        control->setProperty("selectionEnd", plain->textCursor().position());
    }
    bool edited = false;
    bool taken = commitField(field, control, &edited);
    if (edited && taken)
        postScript(field);
    // Cleared only if this is still the current edit field, so that one set in the meantime is
    // left alone.
    if (currentEditField() == &field)
        clearEditField();
}

// Returns true when the value was accepted and also when there was nothing to commit; edited tells
// the two apart. Callers run the field's script only when both are true.
bool DialogSurface::commitField(DialogField& field, QWidget* control, bool* edited) {
    *edited = (field.flags & FieldEdited) != 0;
    if (!*edited)
        return true;
    std::string text = controlText(control).toStdString();
    FieldValueResult result = setFieldValueWithUndo(sheet_, field, text, true, true, hostWindow());
    if (!control)
        return result.taken;
    // A refused text is replaced by the value the sheet still holds, selected for retyping. An
    // accepted variable is shown again as formatted, which may differ from what was typed.
    if (!result.taken) {
        setControlText(control, qText(field.kind == FieldEditVar ? formatFieldValue(sheet_, field) : field.text));
        selectAllText(control);
    } else if (field.kind == FieldEditVar) {
        setControlText(control, qText(formatFieldValue(sheet_, field)));
        applyDefaultValueFont(field);
    }
    // Cleared after a refusal as well: the control shows the stored value again, and the refused
    // text must not be submitted a second time.
    field.flags &= ~FieldEdited;
    return result.taken;
}

// Goes through all edited fields, not just the focused one. A refusal does not stop the loop, so
// the others are still committed, but the result is then false.
bool DialogSurface::commitEditedField() {
    bool all = true;
    for (size_t i = 0; i < fields_.size(); ++i) {
        DialogField& field = *fields_[i];
        if (!isEditKind(field.kind) || !(field.flags & FieldEdited))
            continue;
        bool edited = false;
        bool taken = commitField(field, controls_[i], &edited);
        if (taken)
            postScript(field);
        all = all && taken;
    }
    return all;
}

bool DialogSurface::hasUncommittedEdit() const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [](const DialogField* f) { return isEditKind(f->kind) && (f->flags & FieldEdited); });
}

// Writes no undo record, since the typed text never reached the sheet.
void DialogSurface::revertField(DialogField& field, QWidget* control) {
    std::string text = field.kind == FieldEditVar ? formatFieldValue(sheet_, field) : field.text;
    setControlText(control, qText(text));
    field.flags &= ~FieldEdited;
    selectAllText(control);
}

void DialogSurface::checkboxClicked(int position, bool checked) {
    DialogField* field = fieldAt(position);
    QWidget* control = controlAt(position);
    if (!field || !control)
        return;
    rememberFocus(control);
    // The stored state can differ from the click, so the box is set to what clickCheckbox reports.
    bool stored = clickCheckbox(sheet_, *field, checked);
    if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setChecked(stored);
    postScript(*field);
}

void DialogSurface::comboChosen(int position, int row) {
    DialogField* field = fieldAt(position);
    auto* combo = qobject_cast<QComboBox*>(controlAt(position));
    if (!field || !combo)
        return;
    if (row < 0) {
        showMessage("Internal error in module Dialog");
        return;
    }
    // The pair number comes from the row's data, because in a sorted box the row number says
    // nothing: row 0 may hold pair 3. If the choice is refused, the box goes back to the stored
    // selection.
    int pair = combo->itemData(row).toInt();
    if (!selectComboEntry(sheet_, *field, pair, field))
        combo->setCurrentIndex(combo->findData(field->comboSelection));
    markModified(sheet_, 1);
    postScript(*field);
}

void DialogSurface::buttonPressed(int position) {
    DialogField* field = fieldAt(position);
    QWidget* control = controlAt(position);
    if (!field || !control)
        return;
    rememberFocus(control);
    // Posting just puts the script in the queue; the press on the next line acts first.
    postScript(*field);
    pressFieldButton(sheet_, *field);
}

void DialogSurface::postScript(const DialogField& field) {
    if (field.script.empty() || !window_)
        return;
    // The message carries a position and not a pointer. By the time it arrives the fields may be
    // gone, and fieldAt then answers null.
    int position = static_cast<int>(std::find(fields_.begin(), fields_.end(), &field) - fields_.begin());
    postDeferred(window_, RunFieldScriptMessage, 0, position);
}

void DialogSurface::runFieldScript(int position) {
    // A script can close and free: inside a question or another run it waits until that ends.
    if (nestedLoopRunning()) {
        // The surface is the timer's context object, so a retry dies with it.
        QTimer::singleShot(IdleRetryMs, this, [this, position] { runFieldScript(position); });
        return;
    }
    // The next post waits for this script: field scripts run one after the other, never one inside
    // another's event pump. A window that goes meanwhile has moved the queue on itself.
    if (DialogField* field = released_ ? nullptr : fieldAt(position); field && sheet_) {
        // The script may close this window. Members may be touched afterwards only if the surface
        // is still there and not released.
        QPointer<DialogSurface> alive(this);
        scrivan::runFieldScript(sheet_, field);
        if (!alive || alive->released_)
            return;
    }
    // Also reached when the field no longer exists, so a script that cannot run does not hold up
    // those queued behind it.
    postNextDeferred();
}

void DialogSurface::activate() {
    if (hasFocusableField())
        shellState().activeModelessDialog = window_;
    // Comes before the focus is set: an edit field that receives the focus switches the table to
    // Edit in editFocusIn, and the other order would overwrite that.
    shellState().currentTable = AcceleratorTable::Main;
    if (rememberedFocus_)
        rememberedFocus_->setFocus(Qt::OtherFocusReason);
}

// ---- commands

void DialogSurface::showResetField(DialogField& field, QWidget* control, bool selectText) {
    if (!control)
        return;
    setControlText(control, qText(formatFieldValue(sheet_, field)));
    applyDefaultValueFont(field);
    if (selectText)
        selectAllText(control);
}

void DialogSurface::resetField(DialogField& field, QWidget* control, bool selectText) {
    if (field.kind != FieldEditVar || !fieldDiffersFromDefault(field))
        return;
    FieldValueResult result = resetFieldValue(sheet_, field);
    // Shown whether or not the reset was taken; after a refusal this brings back the value still
    // in force. The script runs only after a real change.
    showResetField(field, control, selectText);
    if (result.taken)
        postScript(field);
}

// One undo record for every field reset; the fields that were refused show their value again.
void DialogSurface::resetAllFields() {
    // Typed text is committed first, so that the comparison with the defaults sees it as the
    // field's value.
    if (DialogField* focused = focusedField(); focused && isEditKind(focused->kind)) {
        bool edited = false;
        commitField(*focused, focusControl(), &edited);
    }
    std::vector<DialogField*> differing;
    for (DialogField* field : fields_)
        if (field->kind == FieldEditVar && fieldDiffersFromDefault(*field))
            differing.push_back(field);
    std::vector<DialogField*> reset = resetFieldsWithUndo(sheet_, differing, hostWindow());
    for (DialogField* field : differing)
        showResetField(*field, controlAt(positionOf(field)), false);
    // Scripts are posted once every field shows its new value, and only for the fields that were
    // really reset.
    for (DialogField* field : reset)
        postScript(*field);
    if (DialogField* focused = focusedField(); focused && isEditKind(focused->kind))
        selectAllText(focusControl());
}

void DialogSurface::showUndoneField(DialogField* field) {
    // A field of another dialog has position -1, which controlAt turns into null, so the call ends
    // here.
    QWidget* control = controlAt(positionOf(field));
    if (!control)
        return;
    showFieldValue(field);
    // An undone list change is shown but does not pull the focus to the list.
    if (field->kind == FieldList)
        return;
    control->setFocus(Qt::OtherFocusReason);
    rememberFocus(control);
    selectAllText(control);
}

int DialogSurface::positionOf(const DialogField* field) const {
    auto at = std::find(fields_.begin(), fields_.end(), field);
    return at == fields_.end() ? -1 : static_cast<int>(at - fields_.begin());
}

// HostWindow stands for the QWidget part of the window. The static_cast picks that base before the
// type is dropped, so the handle is valid only when cast back to QWidget*.
HostWindow* DialogSurface::hostWindow() const { return reinterpret_cast<HostWindow*>(static_cast<QWidget*>(window_)); }

void DialogSurface::stepField(DialogField& field, QWidget* control, int direction) {
    // Shift makes the step five times as large: subtracting with Shift held gives -5.
    int delta = direction * ((QApplication::keyboardModifiers() & Qt::ShiftModifier) ? 5 : 1);
    std::optional<FieldValueResult> result =
        stepFieldValueWithUndo(sheet_, field, controlText(control).toStdString(), delta, hostWindow());
    setControlText(control, qText(formatFieldValue(sheet_, field)));
    applyDefaultValueFont(field);
    selectAllText(control);
    if (result && result->taken)
        postScript(field);
}

namespace {

// The picture command of an edit command while a picture has the focus, or 0.
int pictureCommandOf(int id) {
    // Zero means that the command has no picture form and takes its usual way through onCommand.
    switch (id) {
    case CmdPaste: return CmdPastePicture;
    case CmdCopy: return CmdCopyPicture;
    case CmdClear: return CmdDeletePicture;
    default: return 0;
    }
}

// The picture's command (a grey one does nothing): the command is taken either way.
bool runPictureCommand(PicturePane& pane, int id) {
    if (pane.commandEnabled(id))
        pane.onCommand(id);
    return true;
}

}  // namespace

// A focused picture is asked first, then the view of a focused list, then the commands handled
// here. True means the command is done with, even if it did nothing; false passes it on to the
// caller.
bool DialogSurface::onCommand(int id) {
    if (!sheet_)
        return false;
    DialogField* field = focusedField();
    QWidget* focus = focusControl();
    if (auto* pane = qobject_cast<PicturePane*>(focus)) {
        // Enter on a picture opens its menu; the edit commands are the picture's.
        if (id == CmdOk) {
            pane->openMenuByKey();
            return true;
        }
        if (pictureCommandOf(id) != 0)
            return runPictureCommand(*pane, pictureCommandOf(id));
    }
    bool inList = field && field->kind == FieldList;
    bool inEdit = field && isEditKind(field->kind);
    // Enter in a list field: Select Item while its list is empty, else open or close the sublist.
    if (ListView* view = inList ? ListView::of(focus) : nullptr)
        if (listProcCommand(*view, id != CmdOk                          ? id
                                   : view->list() && !view->list()->items ? CmdSelectItem
                                                                          : CmdOpenCloseSublist))
            return true;
    switch (id) {
    case CmdOk:
        // Reached for a list only when it has no view or its view did not take the command.
        if (inList) {
            showCommandNotImplemented();
        } else if (inEdit) {
            bool edited = false;
            bool taken = commitField(*field, focus, &edited);
            selectAllText(focus);
            if (edited && taken)
                postScript(*field);
        }
        return true;
    case CmdCancel:
        // Esc gives up the typed text of a single-line field; a multi-line field keeps its text.
        // The command counts as handled in both cases.
        if (inEdit && !(field->flags & FieldMultiLine))
            revertField(*field, focus);
        return true;
    case CmdSelectAll:
        if (inEdit) {
            selectAllText(focus);
            return true;
        }
        break;
    case CmdUndo:
        // Text not yet committed is no part of the sheet's undo stack, so the control's own undo
        // takes it back. With nothing typed the last change to the sheet is undone, whatever has
        // the focus.
        if (inEdit && (field->flags & FieldEdited)) {
            if (auto* line = qobject_cast<QLineEdit*>(focus))
                line->undo();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
                plain->undo();
        } else {
            undoLast(sheet_);
        }
        return true;
    case CmdCut:
    case CmdCopy:
    case CmdPaste:
        if (inList) {
            showCommandNotImplemented();
        } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            id == CmdCut ? line->cut() : id == CmdCopy ? line->copy() : line->paste();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
            id == CmdCut ? plain->cut() : id == CmdCopy ? plain->copy() : plain->paste();
        }
        return true;
    case CmdClear:
        if (inList) {
            showCommandNotImplemented();
        } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            if (line->hasSelectedText()) {
                line->del();
            } else {
                // Without a selection a Delete key press removes the character after the cursor.
                // sendEvent returns only after delivery and does not take ownership, so the event
                // may live on the stack.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QCoreApplication::sendEvent(line, &press);
            }
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
            QTextCursor cursor = plain->textCursor();
            cursor.hasSelection() ? cursor.removeSelectedText() : (void)cursor.deleteChar();
        }
        return true;
    case CmdResetField:
        if (field)
            resetField(*field, focus, true);
        return true;
    case CmdResetAllFields:
        resetAllFields();
        return true;
    case CmdAddOne:
    case CmdSubtractOne:
        if (inList)
            showCommandNotImplemented();
        else if (field && field->kind == FieldEditVar)
            stepField(*field, focus, id == CmdAddOne ? 1 : -1);
        return true;
    case CmdOnlineSupport:
        showOnlineSupport();
        return true;
    default:
        break;
    }
    if (isListOnlyCommand(id)) {
        if (inList && registeredCommand(id))
            return false;  // a list tool registered for it takes the command
        if (inList)
            showCommandNotImplemented();
        return true;
    }
    // A command meant for others first commits the typed text, so that whatever acts on the sheet
    // next finds the new value. False is returned even after a refusal, and the command goes on.
    if (inEdit) {
        bool edited = false;
        bool taken = commitField(*field, focus, &edited);
        if (edited && taken)
            postScript(*field);
    }
    return false;
}

// Asks in the same order as onCommand: picture, list view, then the table below. Outside a list
// rows and selected are 0 and list is null, which by itself greys most of the list commands.
CommandState DialogSurface::commandState(int id) const {
    DialogField* field = focusedField();
    QWidget* focus = focusControl();
    bool inList = field && field->kind == FieldList;
    bool inEdit = field && isEditKind(field->kind);
    const ListWindow* list = inList ? field->list : nullptr;
    auto* listBox = inList ? qobject_cast<QListWidget*>(focus) : nullptr;
    int rows = listBox ? listBox->count() : 0;
    int selected = selectedRowCount(listBox);
    // A maximum of zero or less means no limit. With a maximum of 5 a list of 4 rows can take
    // another and one of 5 cannot. Without a list this is false.
    bool belowMaximum = list && (list->maxItems <= 0 || rows < list->maxItems);
    CommandState state;
    if (auto* pane = qobject_cast<PicturePane*>(focus); pane && pictureCommandOf(id) != 0) {
        state.enabled = pane->commandEnabled(pictureCommandOf(id));
        return state;
    }
    if (ListView* view = inList ? ListView::of(focus) : nullptr)
        if (listCommandState(*view, id, state))
            return state;
    switch (id) {
    case CmdAddOne:
    case CmdSubtractOne: state.enabled = (field && field->kind == FieldEditVar) || (inList && selected == 1); break;
    // Matches the two ways of Undo in onCommand: typed text in the field, or a record on the
    // sheet's stack.
    case CmdUndo: state.enabled = (inEdit && (field->flags & FieldEdited)) || canUndo(sheet_); break;
    case CmdCut:
    case CmdCopy:
    case CmdClear: state.enabled = inList ? rows > 0 : inEdit && editHasSelection(focus); break;
    case CmdResetField: state.enabled = field && field->kind == FieldEditVar; break;
    case CmdPaste:
        state.enabled = inList ? belowMaximum : inEdit && !QGuiApplication::clipboard()->text().isEmpty();
        break;
    case CmdListSummary: state.enabled = inList; break;
    case CmdSelectItem:
    case CmdSelectFromMasterList: state.enabled = belowMaximum; break;
    // Sublists are offered only in lists without a limit on their items.
    case CmdInsertSublist: state.enabled = list && list->maxItems <= 0; break;
    case CmdSort: state.enabled = rows >= 2; break;
    case CmdSelectAll: state.enabled = inEdit || rows > 0; break;
    case CmdDeleteItem:
    case CmdSearch:
    case CmdSearchAgain: state.enabled = rows > 0; break;
    case CmdModify:
    case CmdOpenCloseSublist:
    case CmdEditProperties:
    case CmdItemNotes:
    case CmdMoveUp:
    case CmdMoveDown:
    case CmdItemInfo: state.enabled = selected == 1; break;
    case CmdShowRequirements: {
        const ListItem* item = listBox ? widgetRowItem(listBox, listBox->currentRow()) : nullptr;
        state.enabled = item && !item->requirements.empty();
        break;
    }
    case CmdListFormatDefault: state.enabled = false; break;
    default: break;
    }
    return state;
}

// ---- painting

void DialogSurface::paintEvent(QPaintEvent*) {
    // A repaint can still arrive after release, when dialog() has no sheet to read from.
    if (!sheet_)
        return;
    QPainter painter(this);
    QColor background = palette().color(QPalette::Window);
    // The dialog's own background comes first, then the user's setting if it is on and holds a
    // colour. A negative setting leaves the palette's colour.
    if (!(dialog().flags & DialogOwnBackground) && settingOn(setting::SetDlgBGColor)) {
        long value = settingValue(setting::DlgBGColor);
        if (value >= 0)
            background = colourOf(static_cast<int32_t>(value));
    }
    painter.fillRect(rect(), background);
    if (!skin_ || skin_->picture.isNull())
        return;
    QSize size = skin_->picture.deviceIndependentSize().toSize();
    // A picture that covers at least three quarters of the window both ways is drawn once at the
    // top left, unscaled; a smaller one is tiled. In a window of 400 by 300 the limit is 300 by
    // 225. Multiplying both sides avoids the rounding of a division.
    if (size.width() * 4 >= width() * 3 && size.height() * 4 >= height() * 3)
        painter.drawPixmap(QRect(QPoint(0, 0), size), skin_->picture);
    else
        painter.drawTiledPixmap(rect(), skin_->picture);
}

}  // namespace scrivan
