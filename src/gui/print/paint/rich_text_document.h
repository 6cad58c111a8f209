// The bridge between the rich-text model and a QTextDocument, both ways: RTF shown and edited in a
// QTextEdit goes through the project's own RTF reader and writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "richtext/rich_text_model.h"

class QColor;
class QPainter;
class QRectF;
class QString;
class QTextCursor;
class QTextDocument;
class QTextCharFormat;
class QTextBlockFormat;

namespace scrivan {

// The face of text in the default font when the model has no font table (RTF readers' habit).
inline constexpr const char* DefaultRichTextFace = "Times New Roman";

// Twips per device-independent pixel of a QTextDocument (96 pixels to the inch).
constexpr double TwipsPerPixel = 15.0;

// The distance of the default tab stops, as word processors have them: half an inch.
constexpr double DefaultTabPixels = 720 / TwipsPerPixel;

// Fills the document with the model: one block per paragraph, a lone CR as a line separator,
// bulleted paragraphs in a disc list, numbered ones in a decimal list, lengths and tab stops in
// pixels with their twips kept.
void modelToDocument(const RichTextModel& model, QTextDocument& document);
// The document as a model: a font table of the faces used (the document's default face first, as
// font 0 and the default font), runs, colours, paragraph formats and list marks (bullet lists as
// bullets, the others numbered); a table's rows as paragraphs of tab-separated cells; pictures and
// other objects leave nothing.
RichTextModel documentToModel(const QTextDocument& document);

// The HTML as the edit control's reader takes it in full: the lengths of its paragraphs' indents
// and margins (in its style attributes and style sheets) in pixels, where word processors give
// them in inches, centimetres or points, which the reader takes for no length; and its style
// sheets without the comment marks word processors put around them, which make the reader
// drop the sheet.
QString htmlForTheReader(const QString& html);

// The marks of the document's list items as the HTML it was read from gives them, where the edit
// control's reader or the model leaves them out: each list's start, an item's "value" (a list of its
// own from there), and letters, Roman numbers and the other marks the model does not number, which
// an item keeps as its text before a tab, at the list's indent.
void keepHtmlListMarks(const QString& html, QTextDocument& document);

// Text in a symbol font (Symbol, Wingdings) as the characters its pictures show, as the RTF reader
// reads it, so that it shows without the font.
void showSymbolFontCharacters(QTextDocument& document);

// The selection put into the (empty) document as the edit control copies it, less the empty
// paragraph the edit control puts before a selection that starts in a list item; each list of it
// starts at the number its first item has in the selection's document. Text inside one paragraph
// is no list item.
void selectionToDocument(const QTextCursor& selection, QTextDocument& copy);

// Draws the numbers of the document's numbered lists that start elsewhere than at 1, which the edit
// control's layout (numbering every list from 1) leaves to the program: for the blocks laid out in
// `clip` (in the document's coordinates, which the painter is set to), where and in the font the
// layout draws a list's mark; a mark without a colour of its own in `text`.
void drawListNumbers(QPainter& painter, const QTextDocument& document, const QRectF& clip, const QColor& text);
// Moves the first line of each list item whose mark is wider than the room its indent leaves on so
// far that the mark shows whole, and back where it has room again (in the fonts of the document's
// layout device, so again once that is set), and any other paragraph's first line that would start
// past the text's edge (a mark kept as text hanging out) to that edge; for the layout only: the paragraphs' indents read as
// they were given. joinPrevious makes the change part of the edit undone last (one the numbers
// changed with), not an edit of its own.
void fitListMarks(QTextDocument& document, bool joinPrevious = false);
// Gives the lists whose numbers the program draws their number style again, and the items moved on
// for their marks their first-line indent as given, for the writers that read them (HTML, Markdown,
// OpenDocument) in a document of their own.
void restoreListStyles(QTextDocument& document);

// The document as the edit control writes it in HTML, with the start numbers of its ordered lists
// where they are not 1 (an ordered list that opens again after other paragraphs included).
QString htmlWithListStarts(const QTextDocument& document);

// The document in Markdown as a Markdown reader numbers it as the window does: each list from its
// start, a list nested in an item after a blank line, a list or item that does not number on from
// the one before it at its place set apart from it (an empty comment between at the margin, the
// other mark of the kind inside an item), and a copy that begins inside a nested list at the
// margin. The text of each paragraph is as the edit control writes it, less the blanks and tabs it
// starts with (which would make it code, or part of the item before), with a backslash before a
// mark that would make a line of it a block of its own ("# ", "> ", "- ", "1. ", "---", "```"...);
// a document without lists, or with tables, is as the edit control writes it whole, so amended. The lists' styles are those of
// restoreListStyles.
QString markdownWithListStarts(const QTextDocument& document);

// The document loaded from RTF; false (the document left empty) when the RTF does not read. RTF cut
// short (its groups left open) loads as far as it goes, and cutShort, when given, says so.
bool rtfToDocument(std::string_view rtf, QTextDocument& document, bool* cutShort = nullptr);
// The document written as RTF by the project's writer.
std::string documentToRtf(const QTextDocument& document);

// One format each way, for the controls of the details window.
QTextCharFormat toCharFormat(const CharFormat& format, const RichTextModel& model);
QTextBlockFormat toBlockFormat(const ParagraphFormat& format);
ParagraphFormat fromBlockFormat(const QTextBlockFormat& format);

}  // namespace scrivan
