// The print-template editor window: its commands, menu state, saving, closing and printing.
#include "gui/windows/print_template_window.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/files.h"
#include "files/path_parts.h"
#include "files/recent_files.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/dialog_object.h"
#include "gui/platform/furniture_hooks.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/picture_clipboard.h"
#include "gui/platform/picture_image.h"
#include "gui/platform/qt_clipboard_system.h"
#include "gui/platform/shell_state.h"
#include "gui/print/paint/font_matching.h"
#include "gui/print/print_driver.h"
#include "gui/print/print_preview.h"
#include "gui/print/template_dialogs.h"
#include "gui/print/template_ruler.h"
#include "gui/print/template_view.h"
#include "gui/print/text_properties_dialog.h"
#include "gui/windows/sheet_windows.h"
#include "print/template_editing.h"
#include "print/template_for_printing.h"
#include "print/template_formats.h"
#include "print/text_format.h"
#include "print/template_page_edits.h"
#include "print/template_reader.h"
#include "print/template_writer.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Edits a print template in its own window and prints an open sheet through it. Commands enter at
// onCommand, which tries the tools, then formatCommand, objectCommand and editCommand, and last
// its own switch; each changes the template the window owns, and the view and title are then
// refreshed. Text still in the view's in-place editor is not yet part of the template, so it is
// committed before steps such as saving, changing page or printing. The tool, grid and ruler
// settings live in editorTools(), shared by the editor windows. Free functions at the end create
// windows for read or new templates.
constexpr int EditorHelpContext = 125;

// Red sits in the low byte and blue in the third: 0xFF8040 gives red 64, green 128 and blue 255.
QColor toQColor(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
// The reverse packing, with red lowest; the alpha of the colour is dropped.
uint32_t fromQColor(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// "SnapToGrid" and "ShowRuler": read when the first editor opens, written as they change.
void readEditorSettings() {
    static bool read = false;
    if (read)
        return;
    read = true;
    editorTools().snapToGrid = settingOn(setting::SnapToGrid);
    editorTools().showRulers = settingOn(setting::ShowRuler);
}

// Copies of the selected objects become the held copy ("SCRPTObjectFormat"); a single text also
// goes on the clipboard as text, a single picture as an image and in its own bytes (the private
// format of its kind), for other programs and the picture panes. False after "Can't open clipboard".
bool putObjectsOnClipboard(const PrintTemplate& t) {
    // The copies must outlive this call, so they are on the heap. The callback handed to the
    // clipboard deletes them, and if the put fails they are deleted here instead.
    auto* list = new ObjectList(copySelectedObjects(t));
    TemplateObject* first = firstSelectedObject(t);
    // first is null when nothing is selected; testing single ahead of each use, here and in the
    // companion, keeps that null from being read.
    bool single = selectedCount(t) == 1;
    bool picture = single && first->kind == ObjectBitmap && first->picture.holdsPicture();
    // Decoded once in advance as a trial. A picture that fails adds no picture formats, but the
    // object copy still goes on the clipboard, and the message comes after that has succeeded.
    bool pictureFails = picture && decodePicture(first->picture).isNull();
    auto companion = [first, single, picture, pictureFails](QMimeData& data) {
        if (single && isTextKind(first->kind) && first->text)
            data.setText(QString::fromStdString(*first->text));
        else if (picture && !pictureFails)
            addPictureFormats(data, first->picture);
    };
    if (!putClipboardCopyWithData(ClipFormat::TemplateObjects, list, [list] { delete list; }, companion)) {
        delete list;
        return false;
    }
    if (pictureFails)
        showMessageBox("Error", MsgIconWarning, "Unable to copy bitmap to clipboard.");
    return true;
}

void storeEditorSettings() {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    writeSetting(key.get(), setting::SnapToGrid, editorTools().snapToGrid ? 1 : 0);
    writeSetting(key.get(), setting::ShowRuler, editorTools().showRulers ? 1 : 0);
}

}  // namespace

// Takes over the template. No sheet is given to the base, so the window is not bound to the life
// of any sheet.
PrintTemplateWindow::PrintTemplateWindow(std::unique_ptr<PrintTemplate> tmpl)
    : MdiChild("MdiPrintTemplateChild", nullptr, 0), tmpl_(std::move(tmpl)) {
    readEditorSettings();
    view_ = new TemplateView(*tmpl_, this);
    setWidget(view_);
    view_->onModified = [this] { updateTitle(); };
    // The dialog's true answer is what marks the template; after a false one neither the modified
    // mark nor the view is touched.
    view_->onEditPictureReference = [this](TemplateObject& object) {
        if (pictureReferenceDialog(this, object)) {
            markModified(*tmpl_);
            view_->viewport()->update();
        }
    };
    view_->onChooseBitmap = [this](Picture& picture) {
        // The file's own bytes are kept, of the kind they are.
        std::string path;
        if (!choosePictureFile(path))
            return false;
        std::string tooLarge;
        // A failure with tooLarge filled in has its own explanation to show; with tooLarge empty
        // the general message names the file. Leaving the file choice without a path is silent.
        if (!loadDecodedPictureFile(path, picture, &tooLarge)) {
            if (!tooLarge.empty())
                showMessage("%s", tooLarge.c_str());
            else
                showMessage("Cannot read image file '%s'.", path.c_str());
            return false;
        }
        return true;
    };
    nameHelpContext(this, EditorHelpContext);
    togglePrintTemplateButtonBar(true);
    // The button of the tool already in use is pressed, since a new window takes over the shared
    // tool and does not start with one of its own.
    pressPrintTemplateTool(editorTools().command);
    view_->onToolChanged = [](int command) { pressPrintTemplateTool(command); };
    tmpl_->currentPageIndex = 0;
    tmpl_->flags &= ~TemplateModified;
    updateTitle();
    resize(640, 520);
}

// The view and its ruler go before the template they show.
PrintTemplateWindow::~PrintTemplateWindow() { delete view_; }

void PrintTemplateWindow::updateTitle() {
    setWindowTitle(QString::fromStdString(templateWindowTitle(*tmpl_)));
}

void PrintTemplateWindow::showPage(int index) {
    // The in-place edit belongs to the page being left, so it is committed while that page is
    // still current. The view follows afterwards through pageChanged.
    view_->commitInPlaceEdit();
    goToPage(*tmpl_, index);
    view_->pageChanged();
    updateTitle();
}

void PrintTemplateWindow::activated(bool active) {
    if (!active)
        return;
    closeSelectItemIfCovering(this);
    // Other windows put in their own table when they become active, as the notes window does with
    // Edit, so this one has to be set again at each activation.
    shellState().currentTable = AcceleratorTable::PrintTemplate;
    showTip(8, EditorHelpContext);
    showCommandHelp(59);
    // The hook may be unset, hence the test before the call.
    if (furnitureHooks().setMainShortcutContext)
        furnitureHooks().setMainShortcutContext();
    view_->setFocus(Qt::OtherFocusReason);
}

void PrintTemplateWindow::selectTool(int command) {
    EditorTools& tools = editorTools();
    // The command and the kind derived from it are set as a pair, so that the pressed button and
    // the kind of object agree.
    tools.command = command;
    tools.kind = toolKind(command);
    pressPrintTemplateTool(command);
}

// ---- saving and closing

bool PrintTemplateWindow::save(bool askName) {
    // Text still being typed has to reach the template first, or it would be missing from the
    // file.
    view_->commitInPlaceEdit();
    // A template that is untitled or has no path asks for a name even when the caller passes
    // false.
    bool saved = savePrintTemplate(*tmpl_, askName || (tmpl_->flags & TemplateUntitled) || tmpl_->path.empty());
    updateTitle();
    return saved;
}

bool PrintTemplateWindow::queryClose() {
    // The commit comes before the test, because it may itself change the template. On Yes the
    // window closes if the save succeeds, so a failed save keeps it open with its changes; an
    // answer other than Yes or No keeps it open as well.
    view_->commitInPlaceEdit();
    if (!isModified(*tmpl_))
        return true;
    switch (showMessageId(MsgYesNoCancel | MsgIconQuestion, StrSaveChanges, tmpl_->title.c_str())) {
    case ResultYes: return save(false);
    case ResultNo: return true;
    default: return false;
    }
}

void PrintTemplateWindow::teardown() {
    // Pairs with the constructor's call that showed the button bar. Both the view and the template
    // still exist here, as the base runs this before the window is deleted.
    togglePrintTemplateButtonBar(false);
    view_->commitInPlaceEdit();
    // A template that was not given a file has no path to offer among the recent files.
    if (!tmpl_->path.empty())
        recentFiles().add(tmpl_->path);
}

void PrintTemplateWindow::sheetMessage(SheetMessageEvent& event) {
    switch (event.message()) {
    case SheetMessage::SettingsChanged:
        view_->measure();
        break;
    case SheetMessage::SaveAll:
        // An untitled template counts as unsaved even when nothing was changed in it, and saving
        // it asks for a name.
        if (isModified(*tmpl_) || (tmpl_->flags & TemplateUntitled))
            save(false);
        break;
    default: break;
    }
}

// ---- commands

bool PrintTemplateWindow::onCommand(int id) {
    PrintTemplate& t = *tmpl_;
    // The test by range relies on the tool ids lying together between these two, with no other
    // command among them.
    if (id >= ToolCursor && id <= ToolBitmapFile) {
        selectTool(id);
        return true;
    }
    if (isFormatCommand(id))
        return formatCommand(id);
    // Both answer true for a command they know even when there was nothing to do, so the switch
    // below sees just the ids that neither takes.
    if (objectCommand(id) || editCommand(id))
        return true;
    switch (id) {
    case CmdSave: save(false); return true;
    case CmdSaveAs: save(true); return true;
    case CmdPrintThroughTemplate: printOpenSheet(false); return true;
    case CmdPreviewThroughTemplate: printOpenSheet(true); return true;
    case 1074:
        view_->commitInPlaceEdit();
        // The new page goes directly after the current one: with index 2 showing, it is added at 3
        // and then shown. A false answer leaves the view where it was.
        if (addTemplatePage(this, t, t.currentPageIndex + 1))
            showPage(t.currentPageIndex + 1);
        return true;
    case 1091:
        editTemplateInfo(this, t);
        view_->measure();
        updateTitle();
        return true;
    case CmdPrintTemplatePages: {
        view_->commitInPlaceEdit();
        PageListDialog dialog(this, t);
        dialog.doModal();
        // The dialog works on the template itself and its result is not looked at, so the view is
        // brought up to date in either case.
        view_->pageChanged();
        updateTitle();
        return true;
    }
    case 1098:
        view_->commitInPlaceEdit();
        // Accepting the dialog and changing something are told apart: OK without a change does not
        // mark the template modified.
        if (bool changed = false; editPageDialog(this, t, t.currentPageIndex, &changed) && changed) {
            markModified(t);
            view_->pageChanged();
            updateTitle();
        }
        return true;
    case 1201:
        editorTools().snapToGrid = !editorTools().snapToGrid;
        storeEditorSettings();
        return true;
    case 1272:
        editorTools().showRulers = !editorTools().showRulers;
        storeEditorSettings();
        view_->updateRuler();
        return true;
    case CmdHelp: openProgramHelp(EditorHelpContext); return true;
    case 1600:
    case 1601: {
        view_->commitInPlaceEdit();
        int count = t.pageCount();
        // 1600 steps forward and 1601 back, both wrapping round. Stepping back adds count - 1 and
        // so avoids a negative remainder: with 4 pages, index 0 goes to (0 + 3) % 4 = 3, and
        // forward from 3 gives 0. With a single page, next equals the current index and nothing
        // happens.
        int next = (t.currentPageIndex + (id == 1600 ? 1 : count - 1)) % count;
        if (next != t.currentPageIndex)
            showPage(next);
        return true;
    }
    case 1374:
    case 1375: showMessage("Not implemented"); return true;
    // Taken as handled without any effect, in line with commandState, which reports it disabled.
    case CmdUndo: return true;
    default: return MdiChild::onCommand(id);
    }
}

// Clipboard, selection, order, duplicates, alignment and the object dialogs.
bool PrintTemplateWindow::objectCommand(int id) {
    PrintTemplate& t = *tmpl_;
    auto repaint = [this] {
        view_->updateRuler();
        view_->viewport()->update();
        updateTitle();
    };
    // A case that breaks out ends in the repaint below, while one that returns true skips it
    // because the view has nothing new to show. False hands the id back to onCommand for the next
    // handler.
    switch (id) {
    case CmdSelectAll:
        // While a text is edited in place, Select All means its characters and not the objects on
        // the page.
        if (QPlainTextEdit* edit = view_->inPlaceEdit()) {
            edit->selectAll();
            return true;
        }
        selectAll(t, true);
        break;
    case CmdToFront:
        // The template is marked when the order really changed, so repeating the command on an
        // object already in front need not count as a change.
        if (bringToFront(t))
            markModified(t);
        break;
    case CmdToBack:
        if (sendToBack(t))
            markModified(t);
        break;
    case CmdDuplicate:
        view_->commitInPlaceEdit();
        // The count separates a failed duplication from an empty selection, which gets no message.
        if (!duplicateObjects(t) && selectedCount(t) > 0)
            showMessage("Can't duplicate object");
        break;
    case 1087: {
        view_->commitInPlaceEdit();
        TemplateObject* object = firstSelectedObject(t);
        if (!object || !editObjectDialog(this, t, *object))
            return true;
        break;
    }
    case 1094: copyFormatsToDefaults(t); return true;
    case 1274: {
        TemplateObject* object = firstSelectedObject(t);
        // The count is tested first: without a selection object is null, and the second half of
        // the condition is then not evaluated.
        if (selectedCount(t) != 1 || object->kind != ObjectTextBox)
            return true;
        if (textLinkDialog(this, t, *object))
            markModified(t);
        break;
    }
    default:
        // The alignment and sizing commands are recognised by id range, and the id itself is
        // passed on to say which edge or size is meant.
        if (id >= AlignEdgeLeft && id <= AlignEdgeBottom) {
            if (alignObjects(t, id) == ArrangeResult::BadKind)
                showMessage("Internal error in align");
            break;
        }
        if (id >= SmallestHeight && id <= LargestWidth) {
            sizeObjects(t, id);
            break;
        }
        return false;
    }
    repaint();
    return true;
}

// Cut, Copy, Paste and Clear: the in-place editor's text while it is open, else objects.
bool PrintTemplateWindow::editCommand(int id) {
    if (id != CmdCut && id != CmdCopy && id != CmdPaste && id != CmdClear)
        return false;
    PrintTemplate& t = *tmpl_;
    if (QPlainTextEdit* edit = view_->inPlaceEdit()) {
        // Clear works like the Delete key here: it removes the selection or, without one, the
        // character after the caret.
        if (id == CmdCut)
            edit->cut();
        else if (id == CmdCopy)
            edit->copy();
        else if (id == CmdPaste)
            edit->paste();
        else if (edit->textCursor().hasSelection())
            edit->textCursor().removeSelectedText();
        else
            edit->textCursor().deleteChar();
        markModified(t);
        return true;
    }
    QClipboard* clipboard = QApplication::clipboard();
    if (id == CmdClear) {
        if (deleteSelected(t))
            markModified(t);
    } else if (id == CmdCopy || id == CmdCut) {
        // Leaving here keeps what the clipboard holds; going on would replace it with an empty
        // list.
        if (selectedCount(t) == 0)
            return true;
        // Cut deletes the objects after the clipboard has accepted the copies, so a failed put
        // loses nothing.
        if (putObjectsOnClipboard(t) && id == CmdCut && deleteSelected(t))
            markModified(t);
    } else {
        const QMimeData* data = clipboard->mimeData();
        // The order of the tests decides what is pasted. A copied text object is on the clipboard
        // both as an object and as plain text, and asking for held objects first brings it back
        // with its formats. A picture comes next and text last.
        if (const auto* held = heldClipboardObject<ObjectList>(ClipFormat::TemplateObjects); held && !held->empty()) {
            if (!pasteObjectList(t, *held))
                showMessage("Can't paste object list");
        } else if (data && (holdsPictureData(data) || data->hasText())) {
            // The new object goes to the middle of the part of the page now visible, turned from
            // view into page coordinates.
            QPoint centre = view_->viewport()->rect().center();
            DevicePoint at = view_->toPage(centre);
            ObjectPointer object;
            int32_t w = 0, h = 0;
            if (holdsPictureData(data)) {
                // A picture in its own bytes (a private format) comes back unchanged.
                Picture pasted;
                std::string tooLarge;
                if (!pastePictureFrom(data, pasted, &tooLarge)) {
                    if (!tooLarge.empty())
                        showMessageBox("Error", MsgIconWarning, "%s", tooLarge.c_str());
                    else
                        showMessageBox("Error", MsgIconWarning, "Unable to get bitmap from clipboard.");
                    return true;
                }
                object = newTemplateObject(t, ObjectBitmap);
                object->picture = std::move(pasted);
                // The picture's width and height are taken as device dots at the template's own
                // resolution, each axis with its own.
                w = deviceToTwips(object->picture.width, t.resolutionX);
                h = deviceToTwips(object->picture.height, t.resolutionY);
            } else {
                object = newTemplateObject(t, ObjectText);
                object->textFormat = t.defaultFormat;
                // The file holds a text of at most 32767 bytes.
                object->text = utf8CutBytes(data->text().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString(),
                                            MaxTemplateTextBytes);
                // Measured from the text after the cut, so the box fits what is really kept, and
                // with plain line feeds in place of the stored pairs.
                QString shown = QString::fromStdString(*object->text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
                QFontMetrics metrics(fontOfRequest(createTextFont(t.resolutionY, t.defaultFormat), t.resolutionY));
                // No wrapping is asked for, so lines end at their line feeds alone, and the large
                // rectangle merely leaves room.
                QRect measured = metrics.boundingRect(QRect(0, 0, 32767, 32767), Qt::TextExpandTabs, shown);
                // A framed object needs space for its line as well, so the pen's width is added
                // once to the width and once to the height; without a frame nothing is added.
                int32_t pen = t.defaultLineFill.framed() ? t.defaultLineFill.penTwips : 0;
                w = deviceToTwips(measured.width(), t.resolutionX) + pen;
                h = deviceToTwips(measured.height(), t.resolutionY) + pen;
            }
            object->lineFill = t.defaultLineFill;
            if (!pasteObjectAt(t, object, w, h, at))
                showMessage("Can't paste object");
        }
    }
    view_->updateRuler();
    view_->viewport()->update();
    updateTitle();
    return true;
}

bool PrintTemplateWindow::formatCommand(int id) {
    PrintTemplate& t = *tmpl_;
    view_->commitInPlaceEdit();
    WorkingFormat working = commandWorkingFormat(t, id);
    // True means the command itself settled the new value, and the else branch applies it to the
    // selection. False means the value has to come from a dialog, for which the working format is
    // built anew.
    if (!changeWorkingFormat(id, working, t.resolutionX)) {
        // A dialog: it shows the items the selected objects differ in as mixed, and each object
        // takes only the items the user changed in it.
        working = dialogWorkingFormat(t);
        FormatItems mixed = mixedItems(t);
        FormatItems edited = 0;
        TabStopEdits tabEdits;
        double value = 0;
        bool typed = false;
        switch (id) {
        case FmtPenOther:
            // The dialog works in points, twenty twips to the point: a pen of 15 twips is shown as
            // 0.75, and a typed 1.5 is stored as 30.
            if (!runValueDialog(this, "LineThicknessDlg", working.lineFill.penTwips / 20.0, 0.01, 32, value,
                                mixed & ItemPen, &typed))
                return true;
            // The value shown and left alone is the value kept, whatever its digits round to.
            if (typed) {
                setWorkingPen(working, static_cast<int16_t>(value * 20), t.resolutionX);
                edited = ItemPen;
            }
            break;
        case FmtSizeOther:
            if (!runValueDialog(this, "FontSizeDlg", working.text.size / 20.0, 3, 127, value, mixed & ItemSize, &typed))
                return true;
            if (typed) {
                // The cast drops the fraction of a twip: 10.33 points makes 206.6 and is stored as
                // 206.
                working.text.size = static_cast<int16_t>(value * 20);
                edited = ItemSize;
            }
            break;
        case FmtLineColor:
        case FmtFillColor: {
            uint32_t& color = id == FmtLineColor ? working.lineFill.lineColor : working.lineFill.fillColor;
            // Qt keeps one set of custom colours for the whole program, so the template's own are
            // loaded before the dialog opens.
            for (int i = 0; i < CustomColorCount; ++i)
                QColorDialog::setCustomColor(i, toQColor(t.customColors[static_cast<size_t>(i)]));
            QColorDialog dialog(toQColor(color), this);
            // Comparing the colours at the end is not enough: a user who moves to another colour
            // and back ends on the same value, yet for objects of mixed colours that is a choice
            // to apply.
            bool picked = false;
            connect(&dialog, &QColorDialog::currentColorChanged, &dialog, [&picked] { picked = true; });
            bool ok = dialog.exec() == QDialog::Accepted;
            // Read back before the result is looked at, so custom colours defined in a cancelled
            // dialog stay with the template.
            for (int i = 0; i < CustomColorCount; ++i)
                t.customColors[static_cast<size_t>(i)] = fromQColor(QColorDialog::customColor(i));
            if (!ok || !dialog.selectedColor().isValid())
                return true;
            uint32_t chosen = fromQColor(dialog.selectedColor());
            // Objects of different colours keep theirs unless a colour was picked.
            FormatItems item = id == FmtLineColor ? ItemLineColor : ItemFillColor;
            if (chosen != color || (picked && (mixed & item)))
                edited = item;
            color = chosen;
            break;
        }
        case FmtCellLines:
            if (!cellLinesDialog(this, working.lineFill, mixed, &edited))
                return true;
            break;
        case FmtFont:
            if (!chooseTextFont(this, working.text, mixed, &edited))
                return true;
            break;
        case FmtFontFace:
            if (!chooseFontFace(this, working.text, mixed, &edited))
                return true;
            break;
        case FmtProperties:
            if (!editTextProperties(this, working.text, mixed, &edited, &tabEdits))
                return true;
            break;
        default: return false;
        }
        // Stops set or cleared reach each object's own list.
        if (!applyFormatItems(t, edited, working, id == FmtProperties ? &tabEdits : nullptr))
            return true;  // nothing changed: nothing to record
    } else {
        int count = selectedCount(t);
        // A text command has nothing to act on when the one selected object holds no text. Testing
        // the count first also keeps firstSelectedObject from being read when nothing is selected.
        if (count == 1 && isTextFormatCommand(id) && !isTextKind(firstSelectedObject(t)->kind))
            return true;
        applyFormatToSelection(t, id, working);
    }
    view_->updateRuler();
    // The view may have no ruler, so the pointer is tested before use.
    if (view_->ruler())
        view_->ruler()->update();
    view_->viewport()->update();
    updateTitle();
    return true;
}

CommandState PrintTemplateWindow::commandState(int id) {
    CommandState state;
    // Ids in this condition get their state from editorMenuState, which sees both the template and
    // the shared tools; the rest keep the default state, apart from Undo.
    if (id == 1201 || id == 1272 || isFormatCommand(id) || (id >= ToolCursor && id <= ToolBitmapFile) ||
        id == 1087 || id == 1094 || id == 1274 || id == CmdDuplicate || (id >= 1370 && id <= 1380)) {
        EditorMenuItem item = editorMenuState(*tmpl_, editorTools(), id);
        state.enabled = item.enabled;
        state.checked = item.checked;
        return state;
    }
    if (id == CmdUndo)
        state.enabled = false;
    return state;
}

// ---- printing an open sheet through the template

FileInfo* chooseOpenSheet(QWidget* owner, const char* title, int helpContext, const std::string& gameSystem) {
    std::vector<FileInfo*> sheets;
    // Game systems are compared without regard to case, and a sheet listed twice by openSheets is
    // taken once. A single match is returned without asking, so the dialog appears for two or
    // more.
    for (FileInfo* sheet : openSheets())
        if (equalsNoCase(sheet->gameSystemName.view(), gameSystem) &&
            std::find(sheets.begin(), sheets.end(), sheet) == sheets.end())
            sheets.push_back(sheet);
    if (sheets.size() == 1)
        return sheets.front();
    if (sheets.empty()) {
        showMessageBox("No Character Sheets Open", MsgOk,
                       "No character sheets using the %s game system are currently open.", gameSystem.c_str());
        return nullptr;
    }
    DialogObject dialog("ChooseCharsheetFile", owner, helpContext);
    dialog.setWindowTitle(QString::fromUtf8(title));
    auto* list = new QListWidget(&dialog);
    dialog.setControlId(list, 100);
    for (FileInfo* sheet : sheets)
        list->addItem(QString::fromStdString(std::string(sheet->name.view())));
    list->setCurrentRow(0);
    list->setFocus();
    // A double click sends command 1, the id of the OK button, and so accepts the row.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&dialog] { dialog.dispatchCommand(1); });
    auto* label = new QLabel(QStringLiteral("&Character sheets:"), &dialog);
    label->setBuddy(list);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(dialog.addButton(1, QStringLiteral("OK")));
    buttons->addWidget(dialog.addButton(2, QStringLiteral("Cancel")));
    layout->addLayout(buttons);
    if (dialog.doModal() != 1 || list->currentRow() < 0)
        return nullptr;
    // The row can serve directly as the index, because the list was filled from sheets in the same
    // order.
    return sheets[static_cast<size_t>(list->currentRow())];
}

void PrintTemplateWindow::printOpenSheet(bool preview) {
    view_->commitInPlaceEdit();
    PrintTemplate& t = *tmpl_;
    FileInfo* sheet = chooseOpenSheet(this, preview ? "Preview Character Sheet" : "Print Character Sheet",
                                      preview ? 228 : 229, std::string(t.gameSystem.view()));
    if (!sheet)
        return;
    int16_t page = t.currentPageIndex;
    // The printed pages show no selection; the editor's comes back afterwards.
    std::vector<std::weak_ptr<TemplateObject>> selection;
    // Weak references are kept, so the list does not hold on to an object that goes away during
    // the run; such an object is skipped when the selection is restored.
    if (TemplatePage* current = t.currentPage())
        for (const ObjectPointer& object : current->objects)
            if (object->flags & ObjectSelected)
                selection.push_back(object);
    selectAll(t, false);
    // One complete run: flag, busy text and macros are set up before it and undone after it, then
    // page and selection are restored. A preview that ends in printing needs it twice.
    auto run = [&](bool previewing) {
        t.flags |= TemplatePrinting;
        std::string name(sheet->name.view());
        view_->setBusyText(QString::fromStdString(
            formatText(previewing ? "This print template is previewing the character sheet %s."
                                  : "This print template is printing the character sheet %s.",
                       name.c_str())));
        // repaint() draws at once, where update() would wait for the event loop and could show the
        // busy text too late.
        view_->repaint();
        readTemplateInclude(t);
        int result = 0;
        if (previewing)
            result = printPreview(this, sheet, PreviewThroughTemplate, nullptr, nullptr, &t);
        else
            printSheet(this, sheet, PrintThroughTemplate, nullptr, nullptr, nullptr, true, nullptr, &t);
        t.macros.reset();
        t.flags &= ~TemplatePrinting;
        view_->setBusyText(QString());
        view_->measure();
        // The page noted at the start is put back, since the run may have moved the template to
        // another.
        t.currentPageIndex = page;
        for (const std::weak_ptr<TemplateObject>& held : selection)
            if (ObjectPointer object = held.lock())
                setSelected(*object, true);
        view_->pageChanged();
        return result;
    };
    // A preview can end with the wish to print. The first run has already restored the selection,
    // so it is cleared again before the second one prints.
    if (run(preview) == PreviewPrintResult && preview) {
        selectAll(t, false);
        run(false);
    }
}

// ---- opening and new templates

PrintTemplateWindow* openPrintTemplateFile(const std::string& path, const std::string& title) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<PrintTemplate> tmpl = readPrintTemplateFile(path);
    QApplication::restoreOverrideCursor();
    // The normal cursor is back before this test, so a file that could not be read does not leave
    // the wait cursor behind.
    if (!tmpl)
        return nullptr;
    tmpl->title = title;
    tmpl->path = path;
    // A template read from a file has a name and a path, so with the untitled flag cleared a plain
    // save writes without asking.
    tmpl->flags &= ~(TemplateModified | TemplateUntitled);
    auto* window = new PrintTemplateWindow(std::move(tmpl));
    placeChildWindow(window, -1, -1);
    raiseChildWindow(window);
    return window;
}

PrintTemplateWindow* newPrintTemplateWindow() {
    std::string system = chooseGameSystem(shellState().frame);
    // Without a game system no template is created, because printOpenSheet finds its sheets by
    // that name.
    if (system.empty())
        return nullptr;
    std::unique_ptr<PrintTemplate> tmpl = newPrintTemplate();
    tmpl->title = makeUntitledName();
    tmpl->gameSystem = system;
    tmpl->flags |= TemplateModified | TemplateUntitled;
    tmpl->defaultLineFill = {LineFramed | LineFilled, 0, 5, 0, 0xFFFFFF};
    tmpl->defaultFormat.face = "Times New Roman";
    // The size is in twentieths of a point, so 240 is 12 points.
    tmpl->defaultFormat.size = 240;
    tmpl->defaultFormat.pitchAndFamily = 18;
    tmpl->defaultFormat.defTab = 720;
    tmpl->customColors.fill(0xFFFFFF);
    auto* window = new PrintTemplateWindow(std::move(tmpl));
    placeChildWindow(window, -1, -1);
    raiseChildWindow(window);
    return window;
}

}  // namespace scrivan
