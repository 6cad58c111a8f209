// The rich-text model that the readers fill and the writers render: the text, its character runs and
// paragraph formats, the font table, and the section and document formats.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scrivan {

// The model's text is UTF-8. A paragraph ends in CR LF, a line break inside a paragraph is a lone CR,
// a tab is TAB. Offsets are byte offsets into the text and fit in 32 bits.
constexpr size_t MaxRichTextBytes = 0x7FFFFFF0;

// Half-points: the size of text for which no size was given (12 points).
constexpr int32_t DefaultFontSize = 24;

constexpr int MaxTabStops = 32;
// A tab stop holds its position in twips in bits 0-23 and its kind in bits 24-27.
constexpr int32_t TabPositionMask = 0xFFFFFF;
constexpr int TabKindShift = 24;
enum TabKind : int32_t { TabLeft = 0, TabCentred = 1, TabRight = 2, TabDecimal = 3 };
constexpr int32_t makeTabStop(int32_t position, int32_t kind) {
    return (position & TabPositionMask) | ((kind & 0xF) << TabKindShift);
}
constexpr int32_t tabPosition(int32_t stop) { return stop & TabPositionMask; }
constexpr int32_t tabKind(int32_t stop) { return (stop >> TabKindShift) & 0xF; }

// The mark of a list paragraph: a bullet, or its number in the list it belongs to.
enum ListMark : int32_t { NoListMark = 0, BulletMark = 1, NumberMark = 2 };

// The levels a list paragraph can be nested in (0 the outermost).
constexpr int32_t MaxListLevel = 8;

enum ParagraphAlignment : int32_t { ParagraphLeft = 0, ParagraphRight = 1, ParagraphCentred = 2, ParagraphJustified = 3 };

// The colour of text for which none was given: the reader's own (black on paper).
constexpr int32_t AutomaticColor = -1;

struct CharFormat {
    uint8_t bold = 0;  // each of the three 0 or 1
    uint8_t underline = 0;
    uint8_t italic = 0;
    int32_t font = 0;  // the number of a font-table entry
    int32_t size = 0;  // half-points
    int32_t color = AutomaticColor;  // 0xRRGGBB
    bool operator==(const CharFormat&) const = default;
};

// Lengths in twips; the first-line indent is relative to the left indent.
struct ParagraphFormat {
    int32_t leftIndent = 0;
    int32_t rightIndent = 0;
    int32_t firstIndent = 0;
    int32_t alignment = ParagraphLeft;
    int32_t spaceAfter = 0;
    int32_t spaceBefore = 0;
    int32_t keepNext = 0;  // 0 or 1
    int32_t tabCount = 0;
    std::array<int32_t, MaxTabStops> tabs{};
    int32_t bullet = 0;  // a ListMark: the paragraph's mark is not part of the text
    int32_t lineSpacing = 0;  // a multiple of single spacing in 240ths (360: one and a half); 0 single
    // A list paragraph's list: the paragraphs that share a list number belong to one list, wherever
    // they stand, and number on from its start; list paragraphs with none (0) form a list with the
    // list paragraphs of the same mark and level right before them.
    int32_t list = 0;
    int32_t listLevel = 0;  // 0 to MaxListLevel
    int32_t listStart = 1;  // the number of the list's first item
    bool operator==(const ParagraphFormat&) const = default;
};

struct SectionFormat {
    int32_t columns = 0;
    uint8_t sectionBreak = 0;
    int32_t pageNumberX = 0;
    int32_t pageNumberY = 0;
    uint8_t pageNumberFormat = 0;
};

struct DocumentFormat {
    int32_t defaultFont = 0;
    int32_t paperWidth = 0;
    int32_t paperHeight = 0;
    int32_t marginLeft = 0;
    int32_t marginTop = 0;
    int32_t marginRight = 0;
    int32_t marginBottom = 0;
    int32_t firstPage = 0;
    uint8_t facingPages = 0;
    uint8_t landscape = 0;
};

// The character format in force from start on.
struct TextRun {
    int32_t start = 0;
    CharFormat format;
};

// The paragraph format of the paragraphs from start on (until the next entry).
struct ParagraphEntry {
    int32_t start = 0;
    ParagraphFormat format;
};

struct FontEntry {
    std::string face;  // UTF-8
    int32_t number = 0;
};

struct RichTextModel {
    std::string text;
    std::vector<TextRun> runs;
    std::vector<ParagraphEntry> paragraphs;
    std::vector<FontEntry> fonts;  // in the order met
    SectionFormat section;
    DocumentFormat document;
    int32_t paragraphStart = 0;  // where the paragraph being read began
    bool formatted = false;      // a reader found formatting
    bool guessedCodePage = false;  // bytes of a code page without a table were read as Windows-1252

    // Appends characters in a format, first starting a run when the format differs from the last
    // run's (the first character always starts one). False, with nothing appended, when the text
    // would grow past MaxRichTextBytes or memory runs out.
    bool appendText(std::string_view chars, const CharFormat& format);
    // Appends without looking at runs (the CR LF of a paragraph end).
    bool appendPlain(std::string_view chars);
    // Ends the paragraph that began at paragraphStart: its format is recorded when it differs from
    // the last one recorded (the first paragraph end always records), and the next paragraph starts
    // at the end of the text.
    void endParagraph(const ParagraphFormat& format);

    const FontEntry* findFont(int32_t number) const;
    // The number of the entry whose face equals this one without case; otherwise a new entry
    // numbered one above the highest number in the table (0 for an empty table).
    int32_t fontNumberForFace(std::string_view face);
};

// The format of text that carries no markup in the writers: the document's default font at 12 points.
CharFormat defaultCharFormat(const RichTextModel& model);

// A stretch of text in one character format, as the writers walk it.
struct RunSpan {
    CharFormat format;
    size_t begin = 0;
    size_t end = 0;
};
// The runs as spans clamped to the text, each to the start of the next. Text before the first run
// (paragraph ends read before any character) comes first, in the default format.
std::vector<RunSpan> runSpans(const RichTextModel& model);

// The paragraph format that applies at an offset (all zero when the model has no paragraph
// entries). The search runs forward from the entry found last and restarts at the first entry when
// that one starts after the offset, so a writer walking the text forward pays little.
class ParagraphCursor {
public:
    explicit ParagraphCursor(const RichTextModel& model) : model_(model) {}
    const ParagraphFormat& formatAt(int32_t offset);

private:
    const RichTextModel& model_;
    size_t index_ = 0;
    ParagraphFormat none_;
};

// The numbers of list paragraphs, taken paragraph by paragraph in the order of the text.
class ListNumbering {
public:
    // The paragraph's number in its list (for a bullet too, as the count of its items), 0 outside
    // lists; with its list's identity: the list number, or a number of its own for a list without
    // one (below 0), the same for every paragraph of that list.
    struct Item {
        int64_t number = 0;
        int64_t list = 0;
        bool first = false;  // the list's first item
    };
    Item next(const ParagraphFormat& format);

private:
    std::unordered_map<int64_t, int64_t> counts_;  // the items counted in each list met
    ParagraphFormat last_;       // the paragraph before, for lists without a number
    int64_t lastRun_ = 0;        // the list of that paragraph when it had no number
    int64_t runs_ = 0;           // the lists without a number met
};

// The Windows-1252 byte of a character, or -1 when the code page has none for it.
int windows1252Byte(char32_t code);

}  // namespace scrivan
