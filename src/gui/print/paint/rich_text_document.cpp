// The rich-text bridge: the model's paragraphs become blocks, its runs character formats; lengths
// keep their exact twips in user properties, so a document read back unedited gives the model again.
#include "gui/print/paint/rich_text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <limits>
#include <memory>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/numbers.h"
#include "gui/print/paint/font_matching.h"
#include "base/code_pages.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace scrivan {
namespace {

// The exact twips behind a block format's pixel lengths.
enum TwipsProperty : int {
    LeftTwips = QTextFormat::UserProperty + 1,
    RightTwips,
    FirstTwips,
    BeforeTwips,
    AfterTwips,
    KeepNextFlag,
    TabStopsTwips,
    // The pixels the first line of a list item is moved on so that its mark, wider than the room
    // its indent leaves, shows whole (as word processors move the text to the next tab); for the
    // layout only, not part of the paragraph's indent.
    MarkRoomPixels,
};

// A list's first number, and the indent its level counts from (its level is the list's indent
// less that), kept with the list format.
enum ListProperty : int {
    ListStartNumber = QTextFormat::UserProperty + 20,
    ListLevelBase,
    // The style of a numbered list whose numbers the program draws itself (the edit control's
    // layout numbers every list from 1); the list's own style is then none, so that the layout
    // draws no number of its own.
    ListDrawnStyle,
};

// The list format with its first number; a numbered list that starts elsewhere than at 1 gets its
// numbers drawn by drawListNumbers.
void setListStart(QTextListFormat& format, int start) {
    format.setProperty(ListStartNumber, start);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    format.setStart(start);
#endif
    QTextListFormat::Style style =
        format.hasProperty(ListDrawnStyle) ? QTextListFormat::Style(format.intProperty(ListDrawnStyle)) : format.style();
    bool numbered = style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
                    style != QTextListFormat::ListSquare && style != QTextListFormat::ListStyleUndefined;
    if (numbered && start != 1) {
        format.setProperty(ListDrawnStyle, int(style));
        format.setStyle(QTextListFormat::ListStyleUndefined);
    } else if (format.hasProperty(ListDrawnStyle)) {
        format.setStyle(style);
        format.clearProperty(ListDrawnStyle);
    }
}

double pixels(int32_t twips) { return twips / TwipsPerPixel; }

// The twips of a length: the kept value while the pixels still say the same, else from the pixels.
int32_t twipsOf(const QTextBlockFormat& format, int property, double shown) {
    if (format.hasProperty(property)) {
        int32_t kept = format.intProperty(property);
        if (std::abs(pixels(kept) - shown) < 0.01)
            return kept;
    }
    return roundedInt(shown * TwipsPerPixel);
}

Qt::Alignment alignmentOf(int32_t alignment) {
    switch (alignment) {
    case ParagraphRight: return Qt::AlignRight | Qt::AlignAbsolute;
    case ParagraphCentred: return Qt::AlignHCenter;
    case ParagraphJustified: return Qt::AlignJustify;
    default: return Qt::AlignLeft | Qt::AlignAbsolute;
    }
}

int32_t alignmentFrom(Qt::Alignment alignment) {
    if (alignment & Qt::AlignJustify)
        return ParagraphJustified;
    if (alignment & Qt::AlignHCenter)
        return ParagraphCentred;
    if (alignment & Qt::AlignRight)
        return ParagraphRight;
    return ParagraphLeft;
}

QTextOption::TabType tabTypeOf(int32_t kind) {
    switch (kind) {
    case TabCentred: return QTextOption::CenterTab;
    case TabRight: return QTextOption::RightTab;
    case TabDecimal: return QTextOption::DelimiterTab;
    default: return QTextOption::LeftTab;
    }
}

int32_t tabKindFrom(QTextOption::TabType type) {
    switch (type) {
    case QTextOption::CenterTab: return TabCentred;
    case QTextOption::RightTab: return TabRight;
    case QTextOption::DelimiterTab: return TabDecimal;
    default: return TabLeft;
    }
}

QString faceOf(const RichTextModel& model, int32_t number) {
    if (const FontEntry* font = model.findFont(number); font && !font->face.empty())
        return QString::fromStdString(font->face);
    return QString::fromLatin1(DefaultRichTextFace);
}

// The face as written, then the installed family that stands for it (a metric-compatible one for
// the common faces), so that screen and paper show the same font wherever the face is missing.
QStringList familiesOf(const QString& face) {
    QString matched = matchedFamily(face.toStdString(), 0);
    if (matched.isEmpty() || matched.compare(face, Qt::CaseInsensitive) == 0)
        return {face};
    return {face, matched};
}

// The model's characters as the document holds them: a lone CR or LF is a line separator.
QString documentText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : shown)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    return shown;
}

class DocumentBuilder {
public:
    DocumentBuilder(const RichTextModel& model, QTextDocument& document)
        : model_(model), document_(document), cursor_(&document), paragraphs_(model) {}

    void build() {
        document_.clear();
        QFont base(faceOf(model_, model_.document.defaultFont));
        base.setFamilies(familiesOf(base.family()));
        base.setPointSizeF(DefaultFontSize / 2.0);
        document_.setDefaultFont(base);
        QTextOption option = document_.defaultTextOption();
        option.setTabStopDistance(DefaultTabPixels);
        document_.setDefaultTextOption(option);
        cursor_.beginEditBlock();
        spans_ = runSpans(model_);
        startBlock(0, false);
        size_t position = 0;
        for (span_ = 0; span_ < spans_.size(); ++span_)
            position = insertSpan(spans_[span_], std::max(position, spans_[span_].begin));
        fitListMarks(document_);
        cursor_.endEditBlock();
    }

private:
    size_t insertSpan(const RunSpan& span, size_t from) {
        const std::string& text = model_.text;
        QTextCharFormat format = toCharFormat(span.format, model_);
        size_t i = from;
        while (i < span.end) {
            size_t cr = text.find('\r', i);
            size_t stop = cr == std::string::npos || cr >= span.end ? span.end : cr;
            if (stop > i)
                cursor_.insertText(documentText(std::string_view(text).substr(i, stop - i)), format);
            if (stop == span.end)
                return span.end;
            if (stop + 1 < text.size() && text[stop + 1] == '\n') {
                i = stop + 2;
                cursor_.setCharFormat(format);
                startBlock(i, true);
            } else {
                cursor_.insertText(QString(QChar::LineSeparator), format);
                i = stop + 1;
            }
        }
        return i;
    }

    // The block of the paragraph that starts at the offset; a list paragraph joins its list, which
    // its first paragraph made.
    void startBlock(size_t offset, bool insert) {
        const ParagraphFormat& format = paragraphs_.formatAt(static_cast<int32_t>(offset));
        // The block's own character format (which its list mark is drawn in) is that of its first
        // character, not that of the paragraph end before it.
        QTextCharFormat first = toCharFormat(firstFormatAt(offset), model_);
        if (insert) {
            cursor_.insertBlock(toBlockFormat(format), first);
        } else {
            cursor_.setBlockFormat(toBlockFormat(format));
            cursor_.setBlockCharFormat(first);
        }
        bool listed = format.bullet && offset < model_.text.size();
        ListNumbering::Item item = numbering_.next(listed ? format : ParagraphFormat{});
        if (!listed)
            return;
        if (auto made = lists_.find(item.list); made != lists_.end()) {
            made->second->add(cursor_.block());
            return;
        }
        int level = std::clamp(format.listLevel, 0, MaxListLevel);
        int base = format.leftIndent + format.firstIndent < 360 ? 1 : 0;
        QTextListFormat marks;
        marks.setStyle(format.bullet == NumberMark ? QTextListFormat::ListDecimal
                       : level == 0                ? QTextListFormat::ListDisc
                       : level == 1                ? QTextListFormat::ListCircle
                                                   : QTextListFormat::ListSquare);
        marks.setIndent(base + level);
        marks.setProperty(ListLevelBase, base);
        setListStart(marks, format.listStart);
        lists_[item.list] = cursor_.createList(marks);
    }

    // The format of the text at the offset: of the run it falls in, else (at a paragraph end) of
    // the run before it.
    CharFormat firstFormatAt(size_t offset) const {
        for (size_t i = span_; i < spans_.size() && spans_[i].begin <= offset; ++i) {
            if (offset < spans_[i].end && model_.text[offset] != '\r')
                return spans_[i].format;
        }
        return span_ < spans_.size() ? spans_[span_].format : defaultCharFormat(model_);
    }

    const RichTextModel& model_;
    QTextDocument& document_;
    QTextCursor cursor_;
    ParagraphCursor paragraphs_;
    ListNumbering numbering_;
    std::unordered_map<int64_t, QTextList*> lists_;  // the model's lists made
    std::vector<RunSpan> spans_;
    size_t span_ = 0;  // the span being inserted
};

int32_t listMarkOf(const QTextBlock& block) {
    QTextList* list = block.textList();
    if (!list)
        return NoListMark;
    switch (list->format().style()) {
    case QTextListFormat::ListDisc: case QTextListFormat::ListCircle: case QTextListFormat::ListSquare:
        return BulletMark;
    default: return NumberMark;
    }
}

// The table cell that holds the block: its row and column, or none outside tables.
struct CellPlace {
    QTextTable* table = nullptr;
    int row = -1;
    int column = -1;
};
CellPlace cellOf(const QTextBlock& block) {
    QTextCursor at(block);
    CellPlace place;
    place.table = at.currentTable();
    if (place.table) {
        QTextTableCell cell = place.table->cellAt(at);
        place.row = cell.row();
        place.column = cell.column();
    }
    return place;
}

CharFormat fromCharFormat(const QTextCharFormat& format, RichTextModel& model, const QString& defaultFace) {
    CharFormat character;
    character.bold = format.fontWeight() > QFont::Normal;
    character.italic = format.fontItalic();
    character.underline = format.fontUnderline();
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        character.color = static_cast<int32_t>(format.foreground().color().rgb() & 0xFFFFFF);
    QString face = format.fontFamilies().toStringList().value(0, defaultFace);
    character.font = model.fontNumberForFace(face.toStdString());
    double points = format.fontPointSize();
    character.size = points > 0 ? roundedInt(points * 2) : DefaultFontSize;
    return character;
}

// A fragment's characters as the model holds them: a line separator is a lone CR; objects have no text.
std::string modelText(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (QChar c : text) {
        if (c == QChar::LineSeparator)
            plain += QLatin1Char('\r');
        else if (c != QChar::ObjectReplacementCharacter)
            plain += c;
    }
    return plain.toStdString();
}

}  // namespace

QTextCharFormat toCharFormat(const CharFormat& format, const RichTextModel& model) {
    QTextCharFormat character;
    character.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    character.setFontItalic(format.italic != 0);
    character.setFontUnderline(format.underline != 0);
    character.setFontFamilies(familiesOf(faceOf(model, format.font)));
    character.setFontPointSize(format.size > 0 ? format.size / 2.0 : DefaultFontSize / 2.0);
    if (format.color != AutomaticColor)
        character.setForeground(QColor(QRgb(static_cast<uint32_t>(format.color) | 0xFF000000u)));
    return character;
}

QTextBlockFormat toBlockFormat(const ParagraphFormat& format) {
    QTextBlockFormat block;
    block.setAlignment(alignmentOf(format.alignment));
    block.setLeftMargin(pixels(format.leftIndent));
    block.setRightMargin(pixels(format.rightIndent));
    block.setTextIndent(pixels(format.firstIndent));
    block.setTopMargin(pixels(format.spaceBefore));
    block.setBottomMargin(pixels(format.spaceAfter));
    block.setProperty(LeftTwips, format.leftIndent);
    block.setProperty(RightTwips, format.rightIndent);
    block.setProperty(FirstTwips, format.firstIndent);
    block.setProperty(BeforeTwips, format.spaceBefore);
    block.setProperty(AfterTwips, format.spaceAfter);
    block.setProperty(KeepNextFlag, format.keepNext);
    block.setLineHeight(format.lineSpacing > 0 ? format.lineSpacing * 100.0 / 240 : 100,
                        QTextBlockFormat::ProportionalHeight);
    // The edit control's layout measures a tab stop from where the line starts; the text measures it
    // from the margin, as word processors do: the first line (a list mark's) starts at the indents.
    const double lineStart = pixels(format.leftIndent) + pixels(format.firstIndent);
    QList<QTextOption::Tab> tabs;
    QVariantList kept;
    for (int i = 0; i < std::clamp(format.tabCount, 0, MaxTabStops); ++i) {
        int32_t stop = format.tabs[static_cast<size_t>(i)];
        tabs.append(QTextOption::Tab(pixels(tabPosition(stop)) - lineStart, tabTypeOf(tabKind(stop)),
                                     tabKind(stop) == TabDecimal ? QLatin1Char('.') : QChar()));
        kept.append(stop);
    }
    block.setTabPositions(tabs);
    block.setProperty(TabStopsTwips, kept);
    return block;
}

ParagraphFormat fromBlockFormat(const QTextBlockFormat& block) {
    ParagraphFormat format;
    format.alignment = alignmentFrom(block.alignment());
    format.leftIndent = twipsOf(block, LeftTwips, block.leftMargin());
    format.rightIndent = twipsOf(block, RightTwips, block.rightMargin());
    format.firstIndent = twipsOf(block, FirstTwips, block.textIndent() - block.doubleProperty(MarkRoomPixels));
    format.spaceBefore = twipsOf(block, BeforeTwips, block.topMargin());
    format.spaceAfter = twipsOf(block, AfterTwips, block.bottomMargin());
    format.keepNext = block.intProperty(KeepNextFlag) != 0;
    if (block.lineHeightType() == QTextBlockFormat::ProportionalHeight && roundedInt(block.lineHeight()) != 100)
        format.lineSpacing = roundedInt(block.lineHeight() * 240 / 100);
    QList<QTextOption::Tab> tabs = block.tabPositions();
    QVariantList kept = block.property(TabStopsTwips).toList();
    // From the first line's start (as toBlockFormat gives the layout) to the margin.
    const double lineStart = block.leftMargin() + block.textIndent() - block.doubleProperty(MarkRoomPixels);
    for (qsizetype i = 0; i < tabs.size() && format.tabCount < MaxTabStops; ++i) {
        double position = tabs[i].position + lineStart;
        int32_t stop = makeTabStop(roundedInt(position * TwipsPerPixel), tabKindFrom(tabs[i].type));
        if (i < kept.size() && std::abs(pixels(tabPosition(kept[i].toInt())) - position) < 0.01 &&
            tabKind(kept[i].toInt()) == tabKind(stop))
            stop = kept[i].toInt();
        format.tabs[static_cast<size_t>(format.tabCount++)] = stop;
    }
    return format;
}

void modelToDocument(const RichTextModel& model, QTextDocument& document) { DocumentBuilder(model, document).build(); }

RichTextModel documentToModel(const QTextDocument& document) {
    RichTextModel model;
    std::unordered_map<const QTextList*, int32_t> lists;  // the model's list numbers, in the order met
    QString defaultFace = document.defaultFont().family();
    model.document.defaultFont = model.fontNumberForFace(defaultFace.toStdString());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The empty block the edit control keeps after each table is no paragraph of the text.
        if (block.length() == 1 && block.next().isValid() && block.previous().isValid() && !cellOf(block).table &&
            cellOf(block.previous()).table)
            continue;
        ParagraphFormat format = fromBlockFormat(block.blockFormat());
        format.bullet = listMarkOf(block);
        if (const QTextList* list = block.textList()) {
            auto found = lists.try_emplace(list, static_cast<int32_t>(lists.size()) + 1).first;
            QTextListFormat marks = list->format();
            // A list the edit control made (from HTML, or the bullet command) counts its levels from 1.
            int base = marks.hasProperty(ListLevelBase) ? marks.intProperty(ListLevelBase) : 1;
            format.list = found->second;
            format.listLevel = std::clamp(marks.indent() - base, 0, MaxListLevel);
            format.listStart = marks.hasProperty(ListStartNumber) ? marks.intProperty(ListStartNumber) : 1;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
            if (!marks.hasProperty(ListStartNumber))
                format.listStart = marks.start();
#endif
        }
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextFragment piece = fragment.fragment();
            if (piece.isValid())
                model.appendText(modelText(piece.text()), fromCharFormat(piece.charFormat(), model, defaultFace));
        }
        // A table is a line of tab-separated cells for each of its rows.
        CellPlace cell = cellOf(block);
        if (cell.table && block.next().isValid()) {
            CellPlace next = cellOf(block.next());
            if (next.table == cell.table && next.row == cell.row && next.column != cell.column) {
                model.appendText("\t", model.runs.empty() ? defaultCharFormat(model) : model.runs.back().format);
                continue;
            }
        }
        if (block.next().isValid()) {
            model.appendPlain("\r\n");
            model.endParagraph(format);
        } else if (model.text.size() > static_cast<size_t>(model.paragraphStart)) {
            model.endParagraph(format);
        }
    }
    return model;
}

namespace {

// The kinds of list mark HTML states ("type", "list-style-type"): those the model numbers or
// bullets itself, and those it keeps as the item's text.
enum class HtmlMark { Unstated, Decimal, DecimalZero, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman, LowerGreek,
                      Disc, Circle, Square, None };

// An attribute's value as written; empty when the tag has none.
QString attributeOf(const QString& tag, const char* name) {
    static std::unordered_map<std::string, QRegularExpression> patterns;
    auto [found, added] = patterns.try_emplace(name);
    if (added)
        found->second = QRegularExpression(
            QStringLiteral("(?:^|\\s)%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))").arg(QLatin1String(name)),
            QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch match = found->second.match(tag);
    if (!match.hasMatch())
        return {};
    for (int i = 1; i <= 3; ++i)
        if (match.capturedStart(i) >= 0)
            return match.captured(i).trimmed();
    return {};
}

// The mark a list or item tag states: its "type", overridden by its style's "list-style-type" (or
// the kind named in "list-style").
HtmlMark statedMark(const QString& tag) {
    HtmlMark mark = HtmlMark::Unstated;
    QString type = attributeOf(tag, "type");
    if (type == QLatin1String("1"))
        mark = HtmlMark::Decimal;
    else if (type == QLatin1String("a"))
        mark = HtmlMark::LowerAlpha;
    else if (type == QLatin1String("A"))
        mark = HtmlMark::UpperAlpha;
    else if (type == QLatin1String("i"))
        mark = HtmlMark::LowerRoman;
    else if (type == QLatin1String("I"))
        mark = HtmlMark::UpperRoman;
    else if (type.compare(QLatin1String("disc"), Qt::CaseInsensitive) == 0)
        mark = HtmlMark::Disc;
    else if (type.compare(QLatin1String("circle"), Qt::CaseInsensitive) == 0)
        mark = HtmlMark::Circle;
    else if (type.compare(QLatin1String("square"), Qt::CaseInsensitive) == 0)
        mark = HtmlMark::Square;
    static const QRegularExpression Style(QStringLiteral("list-style(?:-type)?\\s*:\\s*([^;]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch style = Style.match(attributeOf(tag, "style"));
    if (!style.hasMatch())
        return mark;
    static const std::pair<const char*, HtmlMark> Kinds[] = {
        {"decimal-leading-zero", HtmlMark::DecimalZero}, {"decimal", HtmlMark::Decimal},
        {"lower-alpha", HtmlMark::LowerAlpha}, {"lower-latin", HtmlMark::LowerAlpha},
        {"upper-alpha", HtmlMark::UpperAlpha}, {"upper-latin", HtmlMark::UpperAlpha},
        {"lower-roman", HtmlMark::LowerRoman}, {"upper-roman", HtmlMark::UpperRoman},
        {"lower-greek", HtmlMark::LowerGreek}, {"disc", HtmlMark::Disc}, {"circle", HtmlMark::Circle},
        {"square", HtmlMark::Square}, {"none", HtmlMark::None}};
    static const QRegularExpression Words(QStringLiteral("[\\s,]+"));
    for (const QString& word : style.captured(1).toLower().split(Words, Qt::SkipEmptyParts))
        for (const auto& [name, kind] : Kinds)
            if (word == QLatin1String(name))
                return kind;
    return mark;
}

// The mark of a list as the edit control's reader gave it its style (a style sheet's included).
HtmlMark markOfStyle(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListDisc: return HtmlMark::Disc;
    case QTextListFormat::ListCircle: return HtmlMark::Circle;
    case QTextListFormat::ListSquare: return HtmlMark::Square;
    case QTextListFormat::ListDecimal: return HtmlMark::Decimal;
    case QTextListFormat::ListLowerAlpha: return HtmlMark::LowerAlpha;
    case QTextListFormat::ListUpperAlpha: return HtmlMark::UpperAlpha;
    case QTextListFormat::ListLowerRoman: return HtmlMark::LowerRoman;
    case QTextListFormat::ListUpperRoman: return HtmlMark::UpperRoman;
    default: return HtmlMark::None;
    }
}

// A number as a mark of the kind shows it, without its point; Roman numbers beyond their range and
// letters of numbers below 1 in digits.
QString markNumber(int64_t number, HtmlMark mark) {
    QString text;
    switch (mark) {
    case HtmlMark::LowerAlpha: case HtmlMark::UpperAlpha: case HtmlMark::LowerGreek: {
        if (number < 1)
            break;
        static const QString Greek = QStringLiteral("\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8\u03B9\u03BA\u03BB\u03BC"
                                                    "\u03BD\u03BE\u03BF\u03C0\u03C1\u03C3\u03C4\u03C5\u03C6\u03C7\u03C8\u03C9");
        int64_t base = mark == HtmlMark::LowerGreek ? Greek.size() : 26;
        for (int64_t n = number; n > 0; n = (n - 1) / base) {
            int64_t digit = (n - 1) % base;
            QChar c = mark == HtmlMark::LowerGreek ? Greek[digit]
                                                   : QChar(static_cast<char16_t>((mark == HtmlMark::LowerAlpha ? 'a' : 'A') + digit));
            text.prepend(c);
        }
        return text;
    }
    case HtmlMark::LowerRoman: case HtmlMark::UpperRoman: {
        if (number < 1 || number > 3999)
            break;
        static const char* const Digits[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
        static const int Values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
        for (int i = 0; i < 13; ++i)
            for (; number >= Values[i]; number -= Values[i])
                text += QLatin1String(Digits[i]);
        return mark == HtmlMark::UpperRoman ? text.toUpper() : text;
    }
    case HtmlMark::DecimalZero:
        return number >= 0 && number < 10 ? QStringLiteral("0%1").arg(number) : QString::number(number);
    default: break;
    }
    return QString::number(number);
}

// The HTML's list items in the order of the text, each with the number it shows ("start" of its
// list counted on, "value" where given) and the mark its tags state; and the start of each list in
// the order its first item comes (the order in which the edit control's reader makes its lists).
struct HtmlItem {
    int64_t number = 1;
    HtmlMark mark = HtmlMark::Unstated;
    bool empty = false;  // nothing before its end or a nested list: the reader makes no paragraph of it
};
struct HtmlLists {
    std::vector<HtmlItem> items;
    std::vector<int> starts;
};

int64_t parsedNumber(const QString& text) {
    static const QRegularExpression Number(QStringLiteral("^\\s*([-+]?\\d+)"));
    QRegularExpressionMatch match = Number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    qlonglong number = match.captured(1).toLongLong(&ok);
    // A number beyond the range stands at the range's end.
    if (!ok)
        return match.captured(1).startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return std::clamp<qlonglong>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

HtmlLists htmlLists(const QString& html) {
    HtmlLists lists;
    struct Open {
        int64_t next;
        HtmlMark mark;
        bool item;
    };
    std::vector<Open> open;
    for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        if (html.mid(at, 4) == QLatin1String("<!--")) {
            at = html.indexOf(QLatin1String("-->"), at);
            if (at < 0)
                break;
            continue;
        }
        qsizetype end = html.indexOf(QLatin1Char('>'), at);
        if (end < 0)
            break;
        QString tag = html.mid(at + 1, end - at - 1);
        static const QRegularExpression Blank(QStringLiteral("\\s"));
        QString name = tag.section(Blank, 0, 0).toLower();
        if (name == QLatin1String("ol") || name == QLatin1String("ul")) {
            int64_t start = 1;
            if (name == QLatin1String("ol") && !attributeOf(tag, "start").isEmpty())
                start = parsedNumber(attributeOf(tag, "start"));
            open.push_back({start, statedMark(tag), false});
        } else if ((name == QLatin1String("/ol") || name == QLatin1String("/ul")) && !open.empty()) {
            open.pop_back();
        } else if (name == QLatin1String("li") && !open.empty()) {
            Open& list = open.back();
            if (!list.item)
                lists.starts.push_back(static_cast<int>(list.next));
            list.item = true;
            HtmlItem item;
            item.number = attributeOf(tag, "value").isEmpty() ? list.next : parsedNumber(attributeOf(tag, "value"));
            HtmlMark own = statedMark(tag);
            item.mark = own != HtmlMark::Unstated ? own : list.mark;
            // Its own content: up to the next item, list or list's end.
            static const QRegularExpression Next(QStringLiteral("<\\s*/?\\s*(?:li|ol|ul)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression Shown(QStringLiteral("<\\s*(?:br|img|hr)\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression Tags(QStringLiteral("<!--.*?-->|<[^>]*>"),
                                                 QRegularExpression::DotMatchesEverythingOption);
            static const QRegularExpression Blanks(QStringLiteral("[ \\t\\r\\n\\f]+"));
            qsizetype next = html.indexOf(Next, end + 1);
            QString content = html.mid(end + 1, next < 0 ? -1 : next - end - 1);
            item.empty = !content.contains(Shown) && content.remove(Tags).remove(Blanks).isEmpty();
            list.next = item.number + 1;
            lists.items.push_back(item);
        }
        at = end;
    }
    return lists;
}

// A list item the model cannot number so leaves its list and keeps its mark as its text: at the
// list's indent, the mark hanging before it and a tab to the text.
void markAsText(const QTextBlock& block, const QString& mark) {
    QTextList* list = block.textList();
    QTextBlockFormat format = block.blockFormat();
    qreal indent = (list->format().indent() + format.indent()) * block.document()->indentWidth();
    list->remove(block);
    ParagraphFormat paragraph = fromBlockFormat(format);
    paragraph.leftIndent += roundedInt(indent * TwipsPerPixel);
    if (!mark.isEmpty()) {
        paragraph.firstIndent = -360;
        paragraph.tabCount = 1;
        paragraph.tabs[0] = makeTabStop(paragraph.leftIndent, TabLeft);
    }
    QTextBlockFormat plain = toBlockFormat(paragraph);
    plain.setIndent(0);
    plain.setHeadingLevel(format.headingLevel());
    QTextCursor at(block);
    at.setBlockFormat(plain);
    if (!mark.isEmpty()) {
        QTextCharFormat character = block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        at.insertText(mark + QLatin1Char('\t'), character);
    }
}

}  // namespace

QString htmlForTheReader(const QString& html) {
    // The tags and style sheets: never the text between them.
    static const QRegularExpression Styled(QStringLiteral("<style\\b[^>]*>.*?</style\\s*>|<[A-Za-z][^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression Declaration(
        QStringLiteral("\\b((?:margin|padding)(?:-(?:left|right|top|bottom))?|text-indent)(\\s*:\\s*)([^;\"'}<>]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression Length(QStringLiteral("(-?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*(pt|in|cm|mm|pc)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    auto inPixels = [](const QString& value) {
        QString out;
        qsizetype copied = 0;
        for (QRegularExpressionMatchIterator lengths = Length.globalMatch(value); lengths.hasNext();) {
            QRegularExpressionMatch length = lengths.next();
            QString unit = length.captured(2).toLower();
            double perUnit = unit == QLatin1String("pt")   ? 96.0 / 72
                             : unit == QLatin1String("in") ? 96.0
                             : unit == QLatin1String("cm") ? 96.0 / 2.54
                             : unit == QLatin1String("mm") ? 96.0 / 25.4
                                                           : 16.0;  // a pica, 12 points
            out += value.mid(copied, length.capturedStart() - copied);
            out += QString::number(length.captured(1).toDouble() * perUnit, 'f', 2) + QLatin1String("px");
            copied = length.capturedEnd();
        }
        return copied == 0 ? value : out + value.mid(copied);
    };
    QString out;
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator parts = Styled.globalMatch(html); parts.hasNext();) {
        QRegularExpressionMatch part = parts.next();
        QString text = part.captured(0);
        if (text.startsWith(QLatin1String("<style"), Qt::CaseInsensitive)) {
            // The comment marks around a sheet's rules are no part of them.
            static const QRegularExpression Marks(QStringLiteral("<!--|-->"));
            qsizetype open = text.indexOf(QLatin1Char('>')) + 1, close = text.lastIndexOf(QLatin1Char('<'));
            text = text.left(open) + text.mid(open, close - open).remove(Marks) + text.mid(close);
        }
        if (!text.contains(QLatin1String("margin"), Qt::CaseInsensitive) &&
            !text.contains(QLatin1String("padding"), Qt::CaseInsensitive) &&
            !text.contains(QLatin1String("indent"), Qt::CaseInsensitive)) {
            out += html.mid(copied, part.capturedStart() - copied) + text;
            copied = part.capturedEnd();
            continue;
        }
        QString converted;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator declarations = Declaration.globalMatch(text); declarations.hasNext();) {
            QRegularExpressionMatch declaration = declarations.next();
            converted += text.mid(from, declaration.capturedStart(3) - from) + inPixels(declaration.captured(3));
            from = declaration.capturedEnd(3);
        }
        converted += text.mid(from);
        out += html.mid(copied, part.capturedStart() - copied) + converted;
        copied = part.capturedEnd();
    }
    return copied == 0 ? html : out + html.mid(copied);
}

void keepHtmlListMarks(const QString& html, QTextDocument& document) {
    std::vector<QTextList*> lists;
    std::vector<QTextBlock> items;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (QTextList* list = block.textList()) {
            items.push_back(block);
            if (std::find(lists.begin(), lists.end(), list) == lists.end())
                lists.push_back(list);
        }
    HtmlLists read = htmlLists(html);
    if (read.items.size() != items.size()) {
        // The reader makes no paragraph of an empty item: the others keep their numbers and marks.
        std::vector<HtmlItem> shown;
        for (const HtmlItem& item : read.items)
            if (!item.empty)
                shown.push_back(item);
        if (shown.size() == items.size())
            read.items = std::move(shown);
    }
    if (read.items.size() != items.size()) {
        // Not the items that were read: the lists' starts where the lists are those read, else
        // nothing (better no start than a wrong one).
        if (read.starts.size() != lists.size())
            return;
        for (size_t i = 0; i < lists.size(); ++i) {
            QTextListFormat format = lists[i]->format();
            setListStart(format, read.starts[i]);
            lists[i]->setFormat(format);
        }
        return;
    }
    // Each list as read takes its items in turn: the first it numbers or bullets itself starts it
    // (at that item's number); an item whose number is not the one counted on starts a list of its
    // own from there, which takes the list's items after it; an item of letters, Roman numbers or
    // another mark the model has not keeps its mark as text.
    struct Numbering {
        QTextList* list = nullptr;  // the list its items go to now
        int64_t next = 0;
    };
    std::unordered_map<QTextList*, Numbering> numbering;
    for (size_t i = 0; i < items.size(); ++i) {
        const QTextBlock& block = items[i];
        QTextList* from = block.textList();
        QTextListFormat given = from->format();
        HtmlMark mark = read.items[i].mark != HtmlMark::Unstated ? read.items[i].mark
                        : given.hasProperty(ListDrawnStyle) ? markOfStyle(QTextListFormat::Style(given.intProperty(ListDrawnStyle)))
                                                            : markOfStyle(given.style());
        int64_t number = read.items[i].number;
        Numbering& state = numbering[from];
        bool own = mark == HtmlMark::Decimal || mark == HtmlMark::Disc || mark == HtmlMark::Circle || mark == HtmlMark::Square;
        if (!own) {
            bool numbered = mark != HtmlMark::None;
            markAsText(block, numbered ? markNumber(number, mark) + QLatin1Char('.') : QString());
            state.next = number + 1;
            continue;
        }
        bool decimal = mark == HtmlMark::Decimal;
        if (!state.list || (decimal && number != state.next)) {
            QTextListFormat format = given;
            if (decimal && !format.hasProperty(ListDrawnStyle))
                format.setStyle(QTextListFormat::ListDecimal);
            setListStart(format, static_cast<int>(std::clamp<int64_t>(number, std::numeric_limits<int>::min(),
                                                                      std::numeric_limits<int>::max())));
            if (!state.list) {
                from->setFormat(format);
                state.list = from;
            } else {
                state.list = QTextCursor(block).createList(format);
            }
        } else if (state.list != from) {
            state.list->add(block);
        }
        state.next = number + 1;
    }
}

void showSymbolFontCharacters(QTextDocument& document) {
    // The character a symbol font's picture shows, by its private-use character or its byte; 0 for
    // one that shows none here.
    auto shownOf = [](SymbolFont font, QChar c) -> char32_t {
        int byte = symbolFontByte(c.unicode());
        if (byte < 0 && c.unicode() >= 0x20 && c.unicode() <= 0xFF)
            byte = c.unicode();
        return byte >= 0 ? symbolFontChar(font, static_cast<unsigned char>(byte)) : 0;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        std::vector<std::pair<QTextFragment, SymbolFont>> shown;
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            QTextFragment fragment = piece.fragment();
            QString family = fragment.charFormat().fontFamilies().toStringList().value(0);
            SymbolFont font = symbolFontOfFace(family.toStdString());
            if (font == SymbolFont::None)
                continue;
            const QString text = fragment.text();
            if (std::any_of(text.begin(), text.end(), [&](QChar c) { return shownOf(font, c) != 0; }))
                shown.emplace_back(fragment, font);
        }
        // From the block's end, so that the fragments before keep their places. The characters
        // shown are text in the document's font: in the symbol font, written and read again (a
        // save and an open), they would be read as its pictures again; the others stay as they were.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            const QString text = it->first.text();
            const QTextCharFormat symbols = it->first.charFormat();
            QTextCharFormat plain = symbols;
            plain.clearProperty(QTextFormat::FontFamilies);
            plain.clearProperty(QTextFormat::FontFamily);
            QTextCursor at(&document);
            at.setPosition(it->first.position());
            at.setPosition(it->first.position() + it->first.length(), QTextCursor::KeepAnchor);
            at.removeSelectedText();
            for (QChar c : text) {
                char32_t code = shownOf(it->second, c);
                at.insertText(code ? QString::fromUcs4(&code, 1) : QString(c), code ? plain : symbols);
            }
        }
    }
}

void selectionToDocument(const QTextCursor& selection, QTextDocument& copy) {
    QTextCursor(&copy).insertFragment(selection.selection());
    const QTextDocument* source = selection.document();
    QTextBlock from = source->findBlock(selection.selectionStart());
    QTextBlock last = source->findBlock(selection.selectionEnd());
    QTextBlock first = copy.firstBlock(), second = first.next();
    if (first.length() == 1 && !first.textList() && second.isValid() && second.textList() && from.textList()) {
        // The merged paragraph keeps the format of the first: that of the item.
        QTextCursor at(first);
        at.setBlockFormat(second.blockFormat());
        at.setBlockCharFormat(second.charFormat());
        second.textList()->add(first);
        at.deleteChar();
    }
    if (from == last) {
        // Text inside one paragraph, without its end, is text: a list item's words carry no mark.
        for (QTextBlock block = copy.begin(); block.isValid(); block = block.next())
            if (QTextList* list = block.textList()) {
                list->remove(block);
                QTextBlockFormat plain = block.blockFormat();
                plain.setIndent(0);
                QTextCursor(block).setBlockFormat(plain);
            }
        return;
    }
    // The lists in the order met, in the selection's document with the number of the first item
    // selected, and in the copy, which holds the same lists.
    std::vector<QTextList*> met;
    std::vector<int64_t> numbers;
    for (QTextBlock block = from; block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList(); list && std::find(met.begin(), met.end(), list) == met.end()) {
            QTextListFormat format = list->format();
            int64_t start = format.hasProperty(ListStartNumber) ? format.intProperty(ListStartNumber) : 1;
            met.push_back(list);
            numbers.push_back(start + list->itemNumber(block));
        }
        if (block == last)
            break;
    }
    std::vector<QTextList*> copied;
    for (QTextBlock block = copy.begin(); block.isValid(); block = block.next())
        if (QTextList* list = block.textList(); list && std::find(copied.begin(), copied.end(), list) == copied.end())
            copied.push_back(list);
    if (copied.size() != numbers.size())
        return;  // not the lists met: better their own starts than wrong ones
    for (size_t i = 0; i < copied.size(); ++i) {
        QTextListFormat format = copied[i]->format();
        setListStart(format, static_cast<int>(std::clamp<int64_t>(numbers[i], std::numeric_limits<int>::min(),
                                                                  std::numeric_limits<int>::max())));
        copied[i]->setFormat(format);
    }
}

namespace {

// The mark the layout or drawListNumbers draws before the list's item of the index: its width with
// the blank between it and the text; 0 for a list without marks.
qreal markWidth(const QTextBlock& block, const QTextList& list, int index, const QFontMetricsF& metrics) {
    QTextListFormat format = list.format();
    QTextListFormat::Style style =
        format.hasProperty(ListDrawnStyle) ? QTextListFormat::Style(format.intProperty(ListDrawnStyle)) : format.style();
    qreal blank = metrics.horizontalAdvance(QLatin1Char(' '));
    switch (style) {
    case QTextListFormat::ListStyleUndefined: return 0;
    case QTextListFormat::ListDisc: case QTextListFormat::ListCircle: case QTextListFormat::ListSquare:
        return blank + metrics.lineSpacing() / 3;
    default: break;
    }
    QString mark = format.hasProperty(ListDrawnStyle)
                       ? QString::number(int64_t{format.intProperty(ListStartNumber)} + index) + QLatin1Char('.')
                       : list.itemText(block);
    return blank + metrics.horizontalAdvance(mark);
}

}  // namespace

void fitListMarks(QTextDocument& document, bool joinPrevious) {
    QPaintDevice* device = document.documentLayout()->paintDevice();
    QTextCursor cursor(&document);
    bool editing = false;
    std::unordered_map<const QTextList*, int> counted;  // the items of each list so far
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextList* list = block.textList();
        QTextBlockFormat format = block.blockFormat();
        qreal given = format.doubleProperty(MarkRoomPixels);
        qreal room = 0;
        // Where the first line starts from the edge of the text (the side a list's mark stands on).
        qreal margin = block.textDirection() == Qt::RightToLeft ? format.rightMargin() : format.leftMargin();
        qreal start = margin + (format.indent() + (list ? list->format().indent() : 0)) * document.indentWidth() +
                      format.textIndent() - given;
        if (list) {
            int index = counted[list]++;
            QFont font = block.charFormat().font().resolve(document.defaultFont());
            QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
            // A hair over, as the layout puts the line at a whole pixel.
            qreal need = markWidth(block, *list, index, metrics) + 1;
            if (need > start)
                room = std::ceil(need - start);
        } else if (start < 0) {
            // A first line that hangs past the edge (a mark kept as text) starts at it, as the
            // room of a page's margin is no part of the text here.
            room = std::ceil(-start);
        }
        if (room == given)
            continue;
        if (!editing) {
            if (joinPrevious && document.isUndoAvailable())
                cursor.joinPreviousEditBlock();
            else
                cursor.beginEditBlock();
            editing = true;
        }
        format.setTextIndent(format.textIndent() - given + room);
        if (room > 0)
            format.setProperty(MarkRoomPixels, room);
        else
            format.clearProperty(MarkRoomPixels);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (editing)
        cursor.endEditBlock();
}

void restoreListStyles(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.hasProperty(MarkRoomPixels)) {
            format.setTextIndent(format.textIndent() - format.doubleProperty(MarkRoomPixels));
            format.clearProperty(MarkRoomPixels);
            QTextCursor(block).setBlockFormat(format);
        }
        if (QTextList* list = block.textList(); list && list->format().hasProperty(ListDrawnStyle)) {
            QTextListFormat marks = list->format();
            marks.setStyle(QTextListFormat::Style(marks.intProperty(ListDrawnStyle)));
            marks.clearProperty(ListDrawnStyle);
            list->setFormat(marks);
        }
    }
}

void drawListNumbers(QPainter& painter, const QTextDocument& document, const QRectF& clip, const QColor& text) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    QPaintDevice* device = layout->paintDevice();
    QTextBlock block = document.findBlock(std::max(layout->hitTest(clip.topLeft(), Qt::FuzzyHit), 0));
    if (block.previous().isValid())
        block = block.previous();
    std::unordered_map<const QTextList*, int> items;  // the item number of each list's last block met
    painter.save();
    for (; block.isValid(); block = block.next()) {
        QRectF bounds = layout->blockBoundingRect(block);
        // Blocks in table cells stand beside each other: only a block below the clip among the
        // document's own ends the walk.
        if (bounds.top() > clip.bottom() && !QTextCursor(block).currentTable())
            break;
        QTextList* list = block.textList();
        if (!list || !list->format().hasProperty(ListDrawnStyle))
            continue;
        // The item's number in its list: asked of the list for its first block met, counted on after.
        auto [counted, added] = items.try_emplace(list, 0);
        counted->second = added ? list->itemNumber(block) : counted->second + 1;
        QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        // The mark stands beside the first line: drawn where that line is (a block broken over two
        // pages has its mark on the first).
        QRectF first = lines->lineAt(0).naturalTextRect();
        QPointF at = bounds.topLeft() + first.topLeft();
        if (at.y() > clip.bottom() || at.y() + first.height() <= clip.top())
            continue;
        QTextListFormat marks = list->format();
        int64_t number = int64_t{marks.intProperty(ListStartNumber)} + counted->second;
        QTextCharFormat character = block.charFormat();
        QFont font = character.font().resolve(document.defaultFont());
        if (device)
            font = QFont(font, device);
        Qt::LayoutDirection direction = block.textDirection();
        QTextLayout mark(QString::number(number) + QLatin1Char('.'), font, device);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(direction);
        mark.setTextOption(option);
        mark.beginLayout();
        QTextLine line = mark.createLine();
        if (!line.isValid()) {
            mark.endLayout();
            continue;
        }
        line.setLeadingIncluded(true);
        mark.endLayout();
        // Where the edit control's layout puts a list mark: a blank's width before the first line
        // (after it, right to left), from the line's top.
        qreal blank = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
        qreal x = direction == Qt::RightToLeft ? at.x() + first.width() + blank : at.x() - blank - line.naturalTextWidth();
        QBrush brush = character.foreground();
        painter.setPen(QPen(brush.style() != Qt::NoBrush ? brush.color() : text, 0));
        mark.draw(&painter, QPointF(x, at.y()));
    }
    painter.restore();
}

QString htmlWithListStarts(const QTextDocument& document) {
    QString html = document.toHtml();
    // The number of each list paragraph in the order of the text, which is the order of the items
    // the HTML writer writes.
    std::vector<int64_t> numbers;
    std::unordered_map<const QTextList*, int64_t> counted;  // the items of each list so far
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (QTextList* list = block.textList()) {
            QTextListFormat format = list->format();
            int64_t start = format.hasProperty(ListStartNumber) ? format.intProperty(ListStartNumber) : 1;
            numbers.push_back(start + counted[list]++);
        }
    QString out;
    size_t item = 0;
    qsizetype pendingList = -1;  // where in the output the list opened last ends its tag
    qsizetype copied = 0;
    static const QRegularExpression Tag(QStringLiteral("<(ol|ul|li)\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<qsizetype, int64_t>> starts;  // where in the HTML a start goes, and which
    for (QRegularExpressionMatchIterator tags = Tag.globalMatch(html); tags.hasNext();) {
        QRegularExpressionMatch tag = tags.next();
        QString name = tag.captured(1).toLower();
        if (name == QLatin1String("ol"))
            pendingList = tag.captured(0).contains(QLatin1String("start="), Qt::CaseInsensitive) ? -1 : tag.capturedStart() + 3;
        else if (name == QLatin1String("ul"))
            pendingList = -1;
        else if (item < numbers.size()) {
            if (pendingList >= 0 && numbers[item] != 1)
                starts.emplace_back(pendingList, numbers[item]);
            pendingList = -1;
            ++item;
        } else {
            return html;  // more items than list paragraphs: not the lists counted
        }
    }
    if (item != numbers.size())
        return html;
    for (const auto& [at, number] : starts) {
        out += html.mid(copied, at - copied);
        out += QStringLiteral(" start=\"%1\"").arg(number);
        copied = at;
    }
    out += html.mid(copied);
    return out;
}

namespace {

// The blanks and tabs at the start of each block, which a Markdown reader takes for a code block
// or for text that goes on in the list item before (a word processor's heading or paragraph that
// starts with a tab); code blocks keep theirs.
void dropLeadingBlanks(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) || block.blockFormat().nonBreakableLines())
            continue;
        QString text = block.text();
        qsizetype blanks = 0;
        while (blanks < text.size() && (text[blanks] == QLatin1Char(' ') || text[blanks] == QLatin1Char('\t')))
            ++blanks;
        if (blanks == 0)
            continue;
        QTextCursor at(block);
        at.setPosition(block.position() + static_cast<int>(blanks), QTextCursor::KeepAnchor);
        at.removeSelectedText();
    }
}

// Where a line of text would start a Markdown block of its own (a heading, a quote, a list item, a
// rule, fenced code, HTML, a heading's underline), the place a backslash keeps it text; -1 for a
// line that is text to a Markdown reader. Up to three blanks may stand before the mark.
qsizetype blockMarkAt(const QString& line) {
    static const QRegularExpression Marks(QStringLiteral(
        "^ {0,3}(?:(#{1,6}(?:[ \\t]|$))|([>])|([-+*](?:[ \\t]|$))|(\\d{1,9})[.)](?:[ \\t]|$)|(`{3,}|~{3,})|"
        "(<[A-Za-z/!?])|([-*_])(?:[ \\t]*\\7){2,}[ \\t]*$|(=+|-+)[ \\t]*$)"));
    QRegularExpressionMatch match = Marks.match(line);
    if (!match.hasMatch())
        return -1;
    // A number's point or parenthesis; the first character of every other mark.
    if (match.capturedStart(4) >= 0)
        return match.capturedEnd(4);
    for (int i = 1; i <= 8; ++i)
        if (match.capturedStart(i) >= 0)
            return match.capturedStart(i);
    return -1;
}

// A backslash before each mark that would make a line of a block's text a Markdown block of its
// own, or a part of it emphasis, code, a link or HTML, the edit control's Markdown writer giving
// text as it is; code blocks keep their text.
void escapeBlockMarks(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) || block.blockFormat().nonBreakableLines())
            continue;
        // From the block's end, so that the places before keep theirs.
        QString text = block.text();
        std::set<qsizetype> places;
        for (qsizetype from = 0; from <= text.size();) {
            qsizetype end = text.indexOf(QChar::LineSeparator, from);
            if (end < 0)
                end = text.size();
            if (qsizetype at = blockMarkAt(text.mid(from, end - from)); at >= 0)
                places.insert(from + at);
            from = end + 1;
        }
        // The marks of emphasis, code, links, HTML, entities and escapes anywhere in the text,
        // which the writer writes as they are.
        for (qsizetype at = 0; at < text.size(); ++at)
            if (QStringView(u"\\`*_[]<&~").contains(text[at]))
                places.insert(at);
        // The backslash in the format of the mark it keeps text, inside its emphasis: one before
        // the emphasis would keep the emphasis's asterisk text instead.
        for (auto it = places.rbegin(); it != places.rend(); ++it) {
            QTextCursor at(block);
            at.setPosition(block.position() + static_cast<int>(*it) + 1);
            QTextCharFormat mark = at.charFormat();
            at.setPosition(block.position() + static_cast<int>(*it));
            at.insertText(QStringLiteral("\\"), mark);
        }
    }
}

// The edit control's writer writes a line break as a bare line end, which a Markdown reader takes
// for a blank: each line break within a block stands as this character while it writes, and is
// then a hard break (a backslash at the line's end). A noncharacter no text holds, and not one of
// those the edit control marks its frames with.
constexpr char16_t LineBreakStandIn = 0xFDEF;

void standInForLineBreaks(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) || block.blockFormat().nonBreakableLines())
            continue;
        QString text = block.text();
        for (qsizetype at = text.lastIndexOf(QChar::LineSeparator); at >= 0;
             at = at > 0 ? text.lastIndexOf(QChar::LineSeparator, at - 1) : -1) {
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + static_cast<int>(at));
            cursor.setPosition(block.position() + static_cast<int>(at) + 1, QTextCursor::KeepAnchor);
            // A break at the block's end ends nothing a reader shows.
            cursor.insertText(at + 1 == text.size() ? QString() : QString(QChar(LineBreakStandIn)));
        }
    }
}

// The writer's text with its hard breaks, and a backslash before each mark that a line the writer
// broke a long one at would start a block with (a block's first line was seen to before writing).
QString escapedWritten(QString written, bool wholeDocument) {
    written.replace(QChar(LineBreakStandIn), QLatin1String("\\\n"));
    QStringList lines = written.split(QLatin1Char('\n'));
    bool fenced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        if (wholeDocument) {
            static const QRegularExpression Fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
            if (Fence.match(line).hasMatch()) {
                fenced = !fenced;
                continue;
            }
            // A paragraph's or heading's first line, or code: as the writer wrote it.
            if (fenced || i == 0 || lines[i - 1].trimmed().isEmpty() || lines[i - 1].startsWith(QLatin1Char('#')))
                continue;
        } else if (i == 0) {
            continue;
        }
        if (qsizetype at = blockMarkAt(line); at >= 0)
            line.insert(at, QLatin1Char('\\'));
    }
    return lines.join(QLatin1Char('\n'));
}

// A block's text as the edit control writes it in Markdown (its emphasis, escapes and wrapping),
// without its paragraph or list format or the blanks it starts with; its lines without the line end
// after the last one.
QStringList blockMarkdown(const QTextBlock& block, QTextDocument& scratch) {
    scratch.clear();
    QTextCursor from(block);
    from.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCursor into(&scratch);
    QTextBlockFormat plain;
    plain.setHeadingLevel(block.blockFormat().headingLevel());
    into.setBlockFormat(plain);
    into.setBlockCharFormat(block.charFormat());
    into.insertFragment(from.selection());
    // A fragment from a block's start brings the block's list and format along.
    for (QTextBlock copied = scratch.begin(); copied.isValid(); copied = copied.next()) {
        if (QTextList* list = copied.textList())
            list->remove(copied);
        QTextCursor(copied).setBlockFormat(plain);
    }
    dropLeadingBlanks(scratch);
    escapeBlockMarks(scratch);
    standInForLineBreaks(scratch);
    QString written = escapedWritten(scratch.toMarkdown(), false);
    while (written.endsWith(QLatin1Char('\n')))
        written.chop(1);
    return written.split(QLatin1Char('\n'));
}

}  // namespace

QString markdownWithListStarts(const QTextDocument& document) {
    bool lists = false;
    for (QTextBlock block = document.begin(); block.isValid() && !lists; block = block.next())
        lists = block.textList() != nullptr;
    // Without lists, and with tables (whose cells are blocks too), as the edit control writes it.
    if (!lists || !document.rootFrame()->childFrames().isEmpty()) {
        std::unique_ptr<QTextDocument> copy(document.clone());
        dropLeadingBlanks(*copy);
        escapeBlockMarks(*copy);
        standInForLineBreaks(*copy);
        return escapedWritten(copy->toMarkdown(), true);
    }
    // The lists open at the block being written, outermost first: a Markdown reader's lists.
    struct Open {
        int indent;      // the list format's
        int column;      // where its marks stand
        bool numbered;
        bool otherMark;  // ")" or "*" rather than "." or "-": a list right after another one at its place
        const QTextList* list;
        int64_t next;  // the number a reader gives the next item
        int contentColumn = 0;  // where its last item's text stands
    };
    std::vector<Open> open;
    std::unordered_map<const QTextList*, int64_t> counted;  // the items of each list so far
    QTextDocument scratch;
    scratch.setDefaultFont(document.defaultFont());
    QStringList out;
    bool listLine = false;  // the line before is a list item's, with no blank line after it
    auto blank = [&] {
        if (!out.isEmpty() && !out.last().isEmpty())
            out << QString();
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextList* list = block.textList();
        QStringList lines = blockMarkdown(block, scratch);
        if (!list) {
            open.clear();
            blank();
            out << lines;
            listLine = false;
            continue;
        }
        QTextListFormat format = list->format();
        int64_t start = format.hasProperty(ListStartNumber) ? format.intProperty(ListStartNumber) : 1;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        if (!format.hasProperty(ListStartNumber))
            start = format.start();
#endif
        int64_t number = start + counted[list]++;
        bool numbered = listMarkOf(block) == NumberMark;
        int indent = format.indent();
        // The lists nested deeper than this item end; the outermost stands at the margin whatever
        // its indent (a copy that begins inside a nested item starts there).
        while (open.size() > 1 && open.back().indent > indent)
            open.pop_back();
        bool fresh = open.empty() || open.back().indent < indent;
        if (!fresh) {
            Open& same = open.back();
            same.indent = std::min(same.indent, indent);
            if (same.numbered != numbered || (numbered ? number != same.next : list != same.list)) {
                // A list of its own where the one before stands: a reader would number it on.
                blank();
                if (open.size() == 1) {
                    out << QStringLiteral("<!-- -->") << QString();
                    same.otherMark = false;
                } else {
                    same.otherMark = !same.otherMark;
                }
                same.numbered = numbered;
                same.list = list;
            } else if (!listLine) {
                blank();
            }
        } else {
            // A list begins, nested in the item before or at the margin: a blank line before it, as
            // a list from another number than 1 cannot interrupt the text before it.
            int column = open.empty() ? 0 : open.back().contentColumn;
            blank();
            open.push_back({indent, column, numbered, false, list, 0});
        }
        Open& at = open.back();
        QString mark = numbered ? QString::number(number) + (at.otherMark ? QLatin1Char(')') : QLatin1Char('.'))
                                : QString(at.otherMark ? QLatin1Char('*') : QLatin1Char('-'));
        mark += numbered ? QLatin1String("  ") : QLatin1String(" ");
        at.next = number + 1;
        at.contentColumn = at.column + static_cast<int>(mark.size());
        QString margin(at.column, QLatin1Char(' '));
        QString inside(at.contentColumn, QLatin1Char(' '));
        for (qsizetype i = 0; i < lines.size(); ++i)
            out << (i == 0 ? margin + mark + lines[i] : lines[i].isEmpty() ? QString() : inside + lines[i]);
        listLine = true;
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool rtfToDocument(std::string_view rtf, QTextDocument& document, bool* cutShort) {
    RichTextModel model;
    int result = readRtf(rtf, model);
    if (cutShort)
        *cutShort = result == RtfGroupsOpen;
    if (result != RtfOk && result != RtfGroupsOpen) {
        document.clear();
        return false;
    }
    modelToDocument(model, document);
    return true;
}

std::string documentToRtf(const QTextDocument& document) { return writeRtf(documentToModel(document)); }

}  // namespace scrivan
