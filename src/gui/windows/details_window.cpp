// The details window.
#include "gui/windows/details_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextList>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/numbers.h"
#include "base/registry_settings.h"
#include "files/help_files.h"
#include "gui/dialogs/paragraph_format_dialog.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/print/paint/rich_text_document.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/dialog_object.h"
#include "gui/platform/filter_clipboard.h"
#include "gui/platform/font_choice.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/print/paint/details_printer.h"
#include "gui/windows/sheet_commands.h"
#include "gui/windows/sheet_windows.h"
#include "richtext/plain_text_writer.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

constexpr int DetailsHelpContext = 226;
constexpr int32_t IndentStep = 360;
constexpr int BarHeight = 30;
constexpr int BarRoom = 16;
constexpr int PointSizes[] = {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 30, 32, 36, 48, 72};

// The commands that read the sheet's details: the text is kept in the sheet first.
bool readsDetails(int id) {
    switch (id) {
    case CmdPrintThroughFilter: case CmdPreviewThroughFilter: case CmdPrintThroughTemplate:
    case CmdPreviewThroughTemplate: case CmdConvert: case CmdFilterCopy:
        return true;
    default:
        return false;
    }
}

// The blocks from the selection's start to its end.
QList<QTextBlock> selectedBlocks(const QTextEdit* edit) {
    QTextCursor cursor = edit->textCursor();
    QTextDocument* document = edit->document();
    QList<QTextBlock> blocks;
    QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
        blocks.append(block);
        if (block == last)
            break;
    }
    return blocks;
}

// A bullet list for a paragraph: when the paragraph itself is not indented, the list indents it.
QTextListFormat bulletFormat(const ParagraphFormat& paragraph) {
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    bullets.setIndent(paragraph.leftIndent + paragraph.firstIndent < IndentStep ? 1 : 0);
    return bullets;
}

// Enter in an editable box applies what was typed: a text that is one of the box's items comes
// through textActivated, any other (a size or face not listed, a word) through this.
template <typename Apply>
void confirmTypedText(QComboBox* box, Apply apply) {
    QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, box, [box, apply] {
        QString typed = box->lineEdit()->text();
        if (box->findText(typed, Qt::MatchFixedString) < 0)
            apply(typed);
    });
}

// The selection as the clipboard carries it: text and Rich Text Format from the program's own
// writers, HTML and Markdown as the edit control makes them (with the lists' starts), and
// OpenDocument text; list numbers as the window shows them.
QMimeData* selectionMimeData(const QTextCursor& selection, const QFont& defaultFont) {
    auto* data = new QMimeData;
    QTextDocument copy;
    copy.setDefaultFont(defaultFont);
    selectionToDocument(selection, copy);
    // The text as the program's plain-text writer gives it, list numbers and bullets included,
    // with the line ends of the clipboard's text.
    RichTextModel model = documentToModel(copy);
    QString text = QString::fromStdString(writePlainText(model));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    data->setText(text);
    QByteArray rtf = QByteArray::fromStdString(writeRtf(model));
    restoreListStyles(copy);
    data->setData(QStringLiteral("text/markdown"), markdownWithListStarts(copy).toUtf8());
    data->setHtml(htmlWithListStarts(copy));
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setData(QStringLiteral("application/rtf"), rtf);
    // The OpenDocument writer opens one list element per level of indent, so the items of a list at
    // level 0 (an indented paragraph's bullets) would stand outside any list, where word processors
    // drop them: in the copy every list is at least at level 1.
    for (QTextBlock block = copy.begin(); block.isValid(); block = block.next())
        if (QTextList* list = block.textList(); list && list->format().indent() < 1) {
            QTextListFormat format = list->format();
            format.setIndent(1);
            list->setFormat(format);
        }
    QBuffer odf;
    odf.open(QIODevice::WriteOnly);
    if (QTextDocumentWriter(&odf, "ODF").write(&copy))
        data->setData(QStringLiteral("application/vnd.oasis.opendocument.text"), odf.data());
    return data;
}

// The clipboard forms of Rich Text Format, the registered Windows name among them.
QStringList rtfMimeTypes() {
    return {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext"),
            clipboardFormatMimeType("Rich Text Format")};
}

// Pasted or dropped rich text as the details keep it: RTF through the program's reader (the
// program's own copies and filter output included), HTML through the edit control's reader, each
// then through the rich-text model. False for data with neither, or RTF that does not read. RTF in
// a code page the reader has no table for gives way to the HTML or plain text offered beside it.
bool pastedModel(const QMimeData* source, const QFont& defaultFont, RichTextModel& model) {
    for (const QString& type : rtfMimeTypes()) {
        if (!source->hasFormat(type))
            continue;
        QByteArray rtf = source->data(type);
        RichTextModel read;
        int result = readRtf(std::string_view(rtf.constData(), static_cast<size_t>(rtf.size())), read);
        if (read.guessedCodePage && (source->hasHtml() || source->hasText()))
            break;
        if (result == RtfOk || result == RtfGroupsOpen) {
            model = std::move(read);
            return true;
        }
    }
    if (!source->hasHtml())
        return false;
    // Asked of the clipboard once: its owner may serve each request anew.
    const QString offered = htmlForTheReader(source->html());
    QTextDocument html;
    html.setDefaultFont(defaultFont);
    html.setHtml(offered);
    keepHtmlListMarks(offered, html);
    showSymbolFontCharacters(html);
    model = documentToModel(html);
    return true;
}

// The details' edit control: copy, cut and drag carry the selection in the forms above. What is
// pasted or dropped goes in as the details will keep it, so that what the window shows is what is
// saved: what the rich-text model cannot hold (pictures, table frames, background colours) is
// left out at once.
class DetailsEdit final : public QTextEdit {
public:
    DetailsEdit() {
        // A list's number that an edit makes wider than its indent (an item put before "99.") gets
        // its room once the edit is done, as part of it: undone with it, never an undo step alone.
        connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
            if (fitDue_)
                return;
            fitDue_ = true;
            QTimer::singleShot(0, this, [this] {
                fitDue_ = false;
                fitListMarks(*document(), true);
            });
        });
    }

protected:
    // The numbers of lists that start elsewhere than at 1 are drawn over what the edit control draws.
    void paintEvent(QPaintEvent* event) override {
        QTextEdit::paintEvent(event);
        QScrollBar* across = horizontalScrollBar();
        QPoint offset(isRightToLeft() ? across->maximum() - across->value() : across->value(),
                      verticalScrollBar()->value());
        QPainter painter(viewport());
        painter.translate(-offset);
        QRectF shown = QRectF(event->rect()).translated(offset);
        painter.setClipRect(shown);
        drawListNumbers(painter, *document(), shown, palette().color(QPalette::Text));
    }
    QMimeData* createMimeDataFromSelection() const override {
        return selectionMimeData(textCursor(), document()->defaultFont());
    }
    bool canInsertFromMimeData(const QMimeData* source) const override {
        for (const QString& type : rtfMimeTypes())
            if (source->hasFormat(type))
                return true;
        return QTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override {
        RichTextModel model;
        if (!source || !pastedModel(source, document()->defaultFont(), model)) {
            QTextEdit::insertFromMimeData(source);
            return;
        }
        QTextDocument kept;
        modelToDocument(model, kept);
        textCursor().insertFragment(QTextDocumentFragment(&kept));
        ensureCursorVisible();
    }

private:
    bool fitDue_ = false;
};

}  // namespace

DetailsWindow* DetailsWindow::open(FileInfo* sheet) {
    auto* window = new DetailsWindow(sheet);
    if (!window->load()) {
        showMessageBox("Read Error", MsgIconWarning, "An error occurred reading %s",
                       (sheet->name.str() + ": Information").c_str());
        window->destroyWindow();
        return nullptr;
    }
    if (window->cutShort_) {
        // Said once the window is up, over the text it speaks of; a window closed before then
        // takes the notice with it.
        std::string name = sheet->name.str();
        QTimer::singleShot(0, window, [name] {
            showMessageBox("Warning", MsgIconWarning,
                           "The details of %s end before their last group closes: they are cut short or "
                           "damaged. They are shown as far as they go and stay as they are unless you edit them.",
                           name.c_str());
        });
    }
    return window;
}

DetailsWindow::DetailsWindow(FileInfo* sheet)
    : TextEditWindow("QRRichEdClass", sheet, QString::fromStdString(sheet->name.str() + ": Information")) {
    QTextEdit* edit = createEditControl(true, new DetailsEdit);
    QFont base(QString::fromLatin1(DefaultRichTextFace));
    base.setPointSize(12);
    edit->setFont(base);
    // The default tab stops of the text, in the window as on paper.
    edit->setTabStopDistance(DefaultTabPixels);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, &DetailsWindow::showContextMenu);
    connect(edit, &QTextEdit::cursorPositionChanged, this, &DetailsWindow::syncFormatBar);
    connect(edit, &QTextEdit::currentCharFormatChanged, this, [this] { syncFormatBar(); });
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildFormatBar();
    layout->addWidget(bar_);
    layout->addWidget(edit, 1);
    setWidget(client);
    sheet->flags |= SheetDetailsOpen;
}

bool DetailsWindow::load() {
    FileInfo* owner = sheet();
    QTextDocument* document = edit()->document();
    if (!owner->details.empty() && !rtfToDocument(owner->details, *document, &cutShort_))
        return false;
    if (owner->details.empty()) {
        QTextCharFormat insertion = toCharFormat(CharFormat{0, 0, 0, 0, DefaultFontSize}, RichTextModel{});
        edit()->setCurrentCharFormat(insertion);
    }
    QTextCursor cursor(document);
    int end = document->characterCount() - 1;
    cursor.setPosition(std::clamp(owner->detailsSelection[0], 0, end));
    cursor.setPosition(std::clamp(owner->detailsSelection[1], 0, end), QTextCursor::KeepAnchor);
    edit()->setTextCursor(cursor);
    document->clearUndoRedoStacks();
    finishLoading();
    sendSheetMessage(this, SheetMessage::Retitle);
    syncFormatBar();
    return true;
}

// ---- the formatting bar

QAction* DetailsWindow::barAction(int id, const QString& tip, const QString& glyph, bool checkable) {
    QAction* action = bar_->addAction(glyph);
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setData(id);
    action->setToolTip(tip);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
    return action;
}

void DetailsWindow::buildFormatBar() {
    auto* bar = new QToolBar;
    bar_ = bar;
    bar->setObjectName(QStringLiteral("textbtn"));
    bar->setFixedHeight(BarHeight);
    bar->setIconSize(QSize(16, 16));
    auto* faces = new QFontComboBox(bar);
    faceBox_ = faces;
    faces->setProperty("ctlId", CmdFontFace);
    faces->setToolTip(QStringLiteral("Font"));
    faces->setFixedWidth(150);
    faces->setInsertPolicy(QComboBox::NoInsert);
    faces->setFocusPolicy(Qt::ClickFocus);
    connect(faces, &QComboBox::textActivated, this, &DetailsWindow::applyFace);
    confirmTypedText(faces, [this](const QString& typed) { applyFace(typed); });
    bar->addWidget(faces);
    auto* sizes = new QComboBox(bar);
    sizeBox_ = sizes;
    sizes->setProperty("ctlId", CmdFontSize);
    sizes->setToolTip(QStringLiteral("Point Size"));
    sizes->setEditable(true);
    sizes->setInsertPolicy(QComboBox::NoInsert);
    sizes->setFixedWidth(48);
    sizes->setFocusPolicy(Qt::ClickFocus);
    for (int size : PointSizes)
        sizes->addItem(QString::number(size), size);
    connect(sizes, &QComboBox::textActivated, this, &DetailsWindow::applySize);
    confirmTypedText(sizes, [this](const QString& typed) { applySize(typed); });
    bar->addWidget(sizes);

    QFont boldFont = bar->font();
    boldFont.setBold(true);
    barAction(CmdBold, QStringLiteral("Bold"), QStringLiteral("B"), true)->setFont(boldFont);
    QFont italicFont = bar->font();
    italicFont.setItalic(true);
    barAction(CmdItalic, QStringLiteral("Italic"), QStringLiteral("I"), true)->setFont(italicFont);
    QFont underlineFont = bar->font();
    underlineFont.setUnderline(true);
    barAction(CmdUnderline, QStringLiteral("Underline"), QStringLiteral("U"), true)->setFont(underlineFont);
    bar->addSeparator();
    auto* alignments = new QActionGroup(bar);
    alignments->addAction(barAction(CmdAlignLeft, QStringLiteral("Align Left"), QStringLiteral("\u2261L"), true));
    alignments->addAction(barAction(CmdAlignCentre, QStringLiteral("Center"), QStringLiteral("\u2261C"), true));
    alignments->addAction(barAction(CmdAlignRight, QStringLiteral("Align Right"), QStringLiteral("\u2261R"), true));
    bar->addSeparator();
    barAction(CmdBullets, QStringLiteral("Bullets"), QStringLiteral("\u2022\u2261"), true);
    bar->addSeparator();
    barAction(CmdIncreaseExdent, QStringLiteral("Exdent"), QStringLiteral("\u21E4"), false);
    barAction(CmdIncreaseIndent, QStringLiteral("Indent"), QStringLiteral("\u21E5"), false);
    barAction(CmdFirstLineIndent, QStringLiteral("First Line Indent"), QStringLiteral("\u21B3"), false);
    barAction(CmdFirstLineExdent, QStringLiteral("First Line Exdent"), QStringLiteral("\u21B0"), false);
}

void DetailsWindow::syncFormatBar() {
    if (!bar_ || !edit())
        return;
    QTextCharFormat character = edit()->currentCharFormat();
    auto check = [this](int id, bool on) {
        if (QAction* action = bar_->findChild<QAction*>(QStringLiteral("cmd%1").arg(id)))
            action->setChecked(on);
    };
    check(CmdBold, character.fontWeight() > QFont::Normal);
    check(CmdItalic, character.fontItalic());
    check(CmdUnderline, character.fontUnderline());
    double points = character.fontPointSize() > 0 ? character.fontPointSize() : edit()->font().pointSizeF();
    QString size = QString::number(std::lround(points));
    if (sizeBox_ && sizeBox_->currentText() != size)
        sizeBox_->setEditText(size);
    QString face = character.fontFamilies().toStringList().value(0, edit()->document()->defaultFont().family());
    if (faceBox_ && faceBox_->currentText().compare(face, Qt::CaseInsensitive) != 0) {
        QSignalBlocker quiet(faceBox_);
        faceBox_->setEditText(face);
    }
    int32_t alignment = fromBlockFormat(edit()->textCursor().blockFormat()).alignment;
    check(alignment == ParagraphRight ? CmdAlignRight : alignment == ParagraphCentred ? CmdAlignCentre : CmdAlignLeft, true);
    check(CmdBullets, edit()->textCursor().currentList() != nullptr);
}

// ---- formatting

void DetailsWindow::mergeFormat(const QTextCharFormat& format) {
    edit()->mergeCurrentCharFormat(format);
    setModified(true);
    syncFormatBar();
}

void DetailsWindow::toggleEffect(int id) {
    QTextCharFormat current = edit()->currentCharFormat();
    QTextCharFormat change;
    if (id == CmdBold)
        change.setFontWeight(current.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    else if (id == CmdItalic)
        change.setFontItalic(!current.fontItalic());
    else
        change.setFontUnderline(!current.fontUnderline());
    mergeFormat(change);
}

void DetailsWindow::setPlain() {
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    plain.setFontItalic(false);
    plain.setFontUnderline(false);
    plain.setFontStrikeOut(false);
    mergeFormat(plain);
}

void DetailsWindow::setAlignment(int id) {
    QTextBlockFormat format;
    format.setAlignment(id == CmdAlignRight    ? Qt::AlignRight | Qt::AlignAbsolute
                        : id == CmdAlignCentre ? Qt::Alignment(Qt::AlignHCenter)
                                               : Qt::AlignLeft | Qt::AlignAbsolute);
    edit()->textCursor().mergeBlockFormat(format);
    setModified(true);
    syncFormatBar();
}

void DetailsWindow::toggleBullets() {
    if (setBullets(edit()->textCursor().currentList() == nullptr)) {
        setModified(true);
        syncFormatBar();
    }
}

// The selected paragraphs without bullets join one new list, or those with bullets leave theirs;
// true when any paragraph changed.
bool DetailsWindow::setBullets(bool on) {
    QTextCursor cursor = edit()->textCursor();
    QList<QTextBlock> blocks;
    for (const QTextBlock& block : selectedBlocks(edit()))
        if ((block.textList() != nullptr) != on)
            blocks.append(block);
    if (blocks.isEmpty())
        return false;
    cursor.beginEditBlock();
    QTextList* list = nullptr;
    for (const QTextBlock& block : blocks) {
        QTextCursor at(block);
        if (!on) {
            block.textList()->remove(block);
            QTextBlockFormat plain = block.blockFormat();
            plain.setIndent(0);
            at.setBlockFormat(plain);
        } else if (list) {
            list->add(block);
        } else {
            list = at.createList(bulletFormat(fromBlockFormat(block.blockFormat())));
        }
    }
    cursor.endEditBlock();
    return true;
}

// Moves the start indent (the first line's) and the following lines' offset from it, as the edit
// control keeps them; in the model the left indent is start + offset and the first-line indent
// -offset.
void DetailsWindow::changeIndents(int32_t startDelta, int32_t offsetDelta, bool firstLineIndent) {
    QTextCursor cursor = edit()->textCursor();
    cursor.beginEditBlock();
    for (const QTextBlock& block : selectedBlocks(edit())) {
        ParagraphFormat format = fromBlockFormat(block.blockFormat());
        // Worked out wide: a document's lengths may stand at the integer limits.
        int64_t start = std::max<int64_t>(0, int64_t{format.leftIndent} + format.firstIndent + startDelta);
        int64_t offset = -int64_t{format.firstIndent} + offsetDelta;
        if (firstLineIndent && offset < 0)
            start = -offset;
        format.leftIndent = clampedInt(std::max<int64_t>(0, start + offset));
        format.firstIndent = clampedInt(-offset);
        QTextBlockFormat lengths = toBlockFormat(format);
        lengths.clearProperty(QTextFormat::BlockAlignment);
        QTextCursor at(block);
        at.mergeBlockFormat(lengths);
    }
    cursor.endEditBlock();
    setModified(true);
}

void DetailsWindow::applySize(const QString& typed) {
    bool ok = false;
    int points = typed.trimmed().toInt(&ok);
    if (ok && points > 0) {
        QTextCharFormat size;
        size.setFontPointSize(points);
        mergeFormat(size);
    } else if (sizeBox_) {
        sizeBox_->setEditText(QString());
        syncFormatBar();  // the box shows the current size again
    }
    edit()->setFocus(Qt::OtherFocusReason);
}

void DetailsWindow::applyFace(const QString& face) {
    if (!face.trimmed().isEmpty()) {
        QTextCharFormat change;
        change.setFontFamilies({face.trimmed()});
        mergeFormat(change);
    }
    edit()->setFocus(Qt::OtherFocusReason);
}

namespace {

ParagraphFields fieldsOf(const QTextBlock& block) {
    ParagraphFormat format = fromBlockFormat(block.blockFormat());
    ParagraphFields fields;
    fields.startIndent = clampedInt(int64_t{format.leftIndent} + format.firstIndent);
    fields.offset = clampedInt(-int64_t{format.firstIndent});
    fields.rightIndent = format.rightIndent;
    fields.spaceBefore = format.spaceBefore;
    fields.spaceAfter = format.spaceAfter;
    fields.alignment = format.alignment;
    fields.bulleted = block.textList() != nullptr;
    fields.keepNext = format.keepNext != 0;
    fields.lineSpacing = format.lineSpacing >= 480 ? 2 : format.lineSpacing >= 360 ? 1 : 0;
    return fields;
}

}  // namespace

// The first selected paragraph's fields, with the items the selected paragraphs differ in.
ParagraphFields DetailsWindow::selectionParagraph() const {
    const QList<QTextBlock> blocks = selectedBlocks(edit());
    ParagraphFields fields = fieldsOf(blocks.front());
    for (qsizetype i = 1; i < blocks.size(); ++i)
        fields.mixed |= differingItems(fields, fieldsOf(blocks[i]));
    return fields;
}

// Each selected paragraph takes the edited items; everything else of it stays as it was, and a
// paragraph the change leaves as it was is not touched. True when any paragraph changed.
bool DetailsWindow::applyParagraph(const ParagraphFields& fields, unsigned edited) {
    static const int32_t spacings[] = {0, 360, 480};
    QList<std::pair<QTextBlock, QTextBlockFormat>> changes;
    for (const QTextBlock& block : selectedBlocks(edit())) {
        ParagraphFormat old = fromBlockFormat(block.blockFormat());
        ParagraphFormat format = old;
        int64_t start = int64_t{old.leftIndent} + old.firstIndent;
        int64_t left = old.leftIndent;
        if (edited & ParaFirstLine)
            start = fields.startIndent;
        if (edited & ParaLeft)
            left = int64_t{fields.startIndent} + fields.offset;
        format.leftIndent = clampedInt(left);
        format.firstIndent = clampedInt(start - left);
        if (edited & ParaRight)
            format.rightIndent = fields.rightIndent;
        if (edited & ParaBefore)
            format.spaceBefore = fields.spaceBefore;
        if (edited & ParaAfter)
            format.spaceAfter = fields.spaceAfter;
        if (edited & ParaAlignment)
            format.alignment = fields.alignment;
        if (edited & ParaKeepNext)
            format.keepNext = fields.keepNext;
        if ((edited & ParaLineSpacing) && fieldsOf(block).lineSpacing != fields.lineSpacing)
            format.lineSpacing = spacings[std::clamp(fields.lineSpacing, 0, 2)];
        if (format == old)
            continue;
        // The tab stops as they were, from the margin: where the layout measures them from moves
        // with the indents.
        QTextBlockFormat change = toBlockFormat(format);
        if (format.alignment == old.alignment)
            change.clearProperty(QTextFormat::BlockAlignment);
        if (format.lineSpacing == old.lineSpacing) {
            change.clearProperty(QTextFormat::LineHeight);
            change.clearProperty(QTextFormat::LineHeightType);
        }
        changes.append({block, change});
    }
    if (changes.isEmpty() && !(edited & ParaBulleted))
        return false;
    QTextCursor cursor = edit()->textCursor();
    cursor.beginEditBlock();
    for (const auto& [block, change] : changes)
        QTextCursor(block).mergeBlockFormat(change);
    bool listed = (edited & ParaBulleted) && setBullets(fields.bulleted);
    cursor.endEditBlock();
    if (changes.isEmpty() && !listed)
        return false;
    setModified(true);
    syncFormatBar();
    return true;
}

void DetailsWindow::paragraphDialog() {
    ParagraphFormatDialog dialog(this, selectionParagraph(), measureUnit());
    if (runDialog(this, dialog) == 1)
        applyParagraph(dialog.fields(), dialog.edited());
}

// The font fields the runs of the selection differ in: the dialog shows them blank.
FontEdits DetailsWindow::mixedRuns() const {
    FontEdits mixed;
    QTextCursor cursor = edit()->textCursor();
    if (!cursor.hasSelection())
        return mixed;
    std::optional<QTextCharFormat> first;
    for (const QTextBlock& block : selectedBlocks(edit()))
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment run = it.fragment();
            if (run.position() + run.length() <= cursor.selectionStart() || run.position() >= cursor.selectionEnd())
                continue;
            QTextCharFormat format = run.charFormat();
            if (!first) {
                first = format;
                continue;
            }
            mixed.face |= format.fontFamilies() != first->fontFamilies();
            mixed.size |= format.fontPointSize() != first->fontPointSize();
            mixed.bold |= (format.fontWeight() > QFont::Normal) != (first->fontWeight() > QFont::Normal);
            mixed.italic |= format.fontItalic() != first->fontItalic();
            mixed.underline |= format.fontUnderline() != first->fontUnderline();
            mixed.strikeOut |= format.fontStrikeOut() != first->fontStrikeOut();
        }
    return mixed;
}

void DetailsWindow::charFontDialog() {
    QTextCharFormat current = edit()->currentCharFormat();
    QFont font = current.font();
    // The text's own face, which the edit control may draw in another.
    font.setFamily(current.fontFamilies().toStringList().value(0, edit()->document()->defaultFont().family()));
    if (current.fontPointSize() <= 0)
        font.setPointSizeF(edit()->font().pointSizeF());
    QFontDialog dialog(this);
    auto* watch = new FontDialogEdits(&dialog, font, QFontInfo(current.font()).family(), mixedRuns());
    if (runDialog(this, dialog) != QDialog::Accepted)
        return;
    // The selection gets what was changed in the dialog; the rest of each character's format stays.
    const FontEdits& edits = watch->edits();
    QFont chosen = dialog.selectedFont();
    QTextCharFormat change;
    if (edits.face)
        change.setFontFamilies({chosen.family()});
    if (edits.size)
        change.setFontPointSize(chosen.pointSizeF());
    if (edits.bold)
        change.setFontWeight(chosen.bold() ? QFont::Bold : QFont::Normal);
    if (edits.italic)
        change.setFontItalic(chosen.italic());
    if (edits.underline)
        change.setFontUnderline(chosen.underline());
    if (edits.strikeOut)
        change.setFontStrikeOut(chosen.strikeOut());
    if (!change.properties().isEmpty())
        mergeFormat(change);
}

void DetailsWindow::showContextMenu(const QPoint& at) {
    QTextCursor cursor = edit()->textCursor();
    QTextCursor point = edit()->cursorForPosition(at);
    if (point.position() < cursor.selectionStart() || point.position() > cursor.selectionEnd())
        edit()->setTextCursor(point);
    edit()->setFocus(Qt::MouseFocusReason);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("RichedTools"));
    const std::pair<int, const char*> entries[] = {{CmdCut, "Cu&t"}, {CmdCopy, "&Copy"}, {CmdPaste, "&Paste"},
                                                   {CmdClear, "C&lear"}, {CmdCharFont, "&Font..."},
                                                   {CmdParagraph, "&Paragraph..."}};
    for (const auto& [id, text] : entries) {
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setEnabled(commandState(id).enabled);
        int command = id;
        connect(action, &QAction::triggered, this, [this, command] { onCommand(command); });
    }
    menu.exec(edit()->viewport()->mapToGlobal(at));
}

// ---- the sheet

void DetailsWindow::setModified(bool modified) {
    if (!modified || isLoading() || !sheet())
        return;
    markModified(sheet(), 1);
    changed_ = true;
}

void DetailsWindow::keepText() {
    FileInfo* owner = sheet();
    if (!owner || !edit())
        return;
    QTextCursor cursor = edit()->textCursor();
    owner->detailsSelection = {cursor.selectionStart(), cursor.selectionEnd()};
    if (!changed_)
        return;
    if (edit()->document()->isEmpty())
        owner->details.clear();
    else
        owner->details = documentToRtf(*edit()->document());
    changed_ = false;
}

void DetailsWindow::teardown() {
    FileInfo* owner = sheet();
    if (!owner)
        return;
    if (!isLoading())
        keepText();
    owner->flags &= ~SheetDetailsOpen;
    clearSheet();
}

void DetailsWindow::storePlacement() {
    if (!sheet() || isMinimized() || isMaximized() || isDestroyed() || x() < 0 || y() < 0)
        return;
    Placement& place = sheet()->detailsPlacement;
    place.x = static_cast<int16_t>(x());
    place.y = static_cast<int16_t>(y());
    place.width = static_cast<int16_t>(width());
    place.height = static_cast<int16_t>(height());
}

void DetailsWindow::moveEvent(QMoveEvent* event) {
    TextEditWindow::moveEvent(event);
    storePlacement();
}

void DetailsWindow::resizeEvent(QResizeEvent* event) {
    TextEditWindow::resizeEvent(event);
    storePlacement();
}

void DetailsWindow::sheetMessage(SheetMessageEvent& event) {
    if (event.message() == SheetMessage::Retitle && sheet())
        setWindowTitle(QString::fromStdString(sheet()->name.str() + ": Details"));
}

// ---- commands

bool DetailsWindow::onCommand(int id) {
    if (!sheet() || !edit())
        return false;
    if (readsDetails(id)) {
        keepText();
        return sheetProcCommand(sheet(), this, id);
    }
    switch (id) {
    case CmdPrintDetails:
        keepText();
        if (!runRegisteredCommand({CmdPrintDetails, sheet(), this, window()}))
            showCommandNotImplemented();
        return true;
    case CmdPlain: setPlain(); return true;
    case CmdBold: case CmdItalic: case CmdUnderline: toggleEffect(id); return true;
    case CmdAlignLeft: case CmdAlignCentre: case CmdAlignRight: setAlignment(id); return true;
    case CmdTextFont:
        if (faceBox_)
            faceBox_->setFocus(Qt::ShortcutFocusReason);
        return true;
    case CmdHelp: openContextHelp(DetailsHelpContext); return true;
    case CmdBullets: toggleBullets(); return true;
    case CmdIncreaseIndent: changeIndents(IndentStep, 0, false); return true;
    case CmdIncreaseExdent: changeIndents(-IndentStep, 0, false); return true;
    case CmdFirstLineIndent: changeIndents(0, -IndentStep, true); return true;
    case CmdFirstLineExdent: changeIndents(0, IndentStep, false); return true;
    case CmdParagraph: paragraphDialog(); return true;
    case CmdCharFont: charFontDialog(); return true;
    default: break;
    }
    if (TextEditWindow::onCommand(id))
        return true;
    return sheetProcCommand(sheet(), this, id);
}

CommandState DetailsWindow::commandState(int id) {
    CommandState state = sheetCommandState(sheet(), id);
    QTextCharFormat character = edit() ? edit()->currentCharFormat() : QTextCharFormat();
    bool bold = character.fontWeight() > QFont::Normal;
    int32_t alignment = edit() ? fromBlockFormat(edit()->textCursor().blockFormat()).alignment : ParagraphLeft;
    if (alignment == ParagraphJustified)
        alignment = ParagraphLeft;
    switch (id) {
    case CmdUndo: case CmdClear: case CmdCopy: case CmdCut: case CmdSelectAll: case CmdSearch:
    case CmdSearchAgain: case CmdSearchReplace: case CmdGotoLine: case CmdParagraph: case CmdCharFont:
        state.enabled = true;
        break;
    case CmdPaste:
        state = TextEditWindow::commandState(id);
        state.enabled = state.enabled || (edit() && edit()->canPaste());
        break;
    case CmdPlain: state.checked = !bold && !character.fontItalic() && !character.fontUnderline(); break;
    case CmdBold: state.checked = bold; break;
    case CmdItalic: state.checked = character.fontItalic(); break;
    case CmdUnderline: state.checked = character.fontUnderline(); break;
    case CmdAlignLeft: state.checked = alignment == ParagraphLeft; break;
    case CmdAlignCentre: state.checked = alignment == ParagraphCentred; break;
    case CmdAlignRight: state.checked = alignment == ParagraphRight; break;
    case CmdBullets: state.checked = edit() && edit()->textCursor().currentList(); break;
    default: break;
    }
    return state;
}

// ---- opening

MdiChild* detailsWindowOf(const FileInfo* sheet) {
    for (MdiChild* child : windowsOfSheet(sheet))
        if (child->objectName() == QLatin1String("QRRichEdClass"))
            return child;
    return nullptr;
}

bool openDetailsWindow(FileInfo* sheet) {
    if (!sheet)
        return false;
    if (MdiChild* existing = detailsWindowOf(sheet)) {
        raiseChildWindow(existing);
        return true;
    }
    DetailsWindow* window = DetailsWindow::open(sheet);
    if (!window)
        return false;
    const Placement& place = sheet->detailsPlacement;
    // Without a kept placement the window is wide enough for every button of its bar (the bar
    // moves its last buttons behind its extension button unless it has some room past its hint).
    int width = place.width > 0 ? place.width : std::max(480, window->sizeHint().width() + BarRoom);
    window->resize(width, place.width > 0 ? place.height : 360);
    placeChildWindow(window, place.width > 0 ? place.x : -1, place.y);
    closeSelectItemIfCovering(window);
    raiseChildWindow(window);
    return true;
}

void keepDetailsText(FileInfo* sheet) {
    if (auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet)))
        details->keepText();
}

void installDetailsCommands() {
    setDetailsDocumentFinder([](const FileInfo* sheet) -> QTextDocument* {
        auto* details = qobject_cast<DetailsWindow*>(detailsWindowOf(sheet));
        return details && details->edit() ? details->edit()->document() : nullptr;
    });
    CommandHandler details;
    details.run = [](const CommandContext& context) {
        openDetailsWindow(context.sheet);
        return true;
    };
    registerCommand(CmdDetails, details);
}

}  // namespace scrivan
