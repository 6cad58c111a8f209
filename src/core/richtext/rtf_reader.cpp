// The RTF reader: a group stack over control words, with the font table read into the model and every
// destination it does not read skipped.
#include "richtext/rtf_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "richtext/char_source.h"
#include "base/code_pages.h"
#include "richtext/rtf_keywords.h"

namespace scrivan {
namespace {

// Shape: a shape's description, of which only its text is read.
// ListTable, Overrides: the list tables; LevelText: a list level's number text.
// NumberingText: the text before or after a paragraph number.
enum class Destination {
    Normal, Skip, FontTable, FontEntry, Numbering, NumberingText, ColorTable, Shape, ListTable, Overrides, LevelText
};
enum class InputState { Normal, RawBytes, Hex };

// Cells ended in a row before more text; past this many the empty ones between give no more tabs.
constexpr int MaxPendingCells = 1 << 20;

// Large enough to tell every parameter above the 32-bit range from those within it.
constexpr int64_t ParameterCap = int64_t{1} << 40;

// Paragraph numbering whose marks the model cannot show (letters, Roman numbers, a number with text
// of its own around it): its number text becomes the paragraph's text, made here when the RTF gives none.
struct OwnNumbering {
    bool active = false;
    int32_t style = 0;  // as numberText's
    int32_t start = 1;
    std::string before, after;
    bool operator==(const OwnNumbering&) const = default;
};

struct SavedGroup {
    CharFormat character;
    ParagraphFormat paragraph;
    SectionFormat section;
    DocumentFormat document;
    Destination destination;
    InputState state;
    int32_t unicodeSkip;
    int target;
    int32_t listNumber;  // "\ls"
    int32_t listLevel;   // "\ilvl"
    OwnNumbering ownNumbering;
    int32_t associatedFont;  // "\af"
};

// The target of a list paragraph's number text, which is held until the paragraph shows whether
// its list is one the model numbers itself.
constexpr int ListTextTarget = -2;

// A level of a list definition, an override of a list, and what it restarts.
struct ListLevelDefinition {
    int32_t format = 0;  // 0 decimal, 23 bullet, others the model does not number
    int32_t start = 1;
    std::u32string text;  // the number text: its length, then characters and level placeholders
    bool textEnded = false;
};
struct ListDefinition {
    int32_t id = 0;
    std::vector<ListLevelDefinition> levels;
};
struct ListOverride {
    int32_t list = 0;
    int32_t number = 0;
    std::vector<std::pair<bool, int32_t>> starts;  // by level: whether it restarts, and where
};
struct ListState {
    int32_t lastOverride = 0;
    std::map<int32_t, std::pair<int32_t, int32_t>> lists;  // the model's list for each level, with its start
    std::map<int32_t, int64_t> written;  // the number last written as text at each level the model does not number
};

// The note numbering style (numberText's) of a list level's kind of number: letters and Roman
// numbers as such, every other kind in digits.
int levelNumberStyle(int32_t format) {
    switch (format) {
    case 1: return 4;  // upper Roman
    case 2: return 3;  // lower Roman
    case 3: return 2;  // upper letters
    case 4: return 1;  // lower letters
    default: return 0;
    }
}

// The bullets that the model's bullet stands for; other marks stay as the document's text.
bool plainBullet(char32_t c) {
    switch (c) {
    case 0x2022: case 0xB7: case 0x25E6: case 0x25AA: case 0x25A0: case 0x25CF: case 0x25CB:
    case 0xF0B7: case 0xF0A7: case 0xF06F: case 0x2013: case '-': case 'o': case '*':
        return true;
    default: return false;
    }
}

// The mark of a list level that the model can show as it is: a bullet, or the number and a point.
int32_t levelMark(const ListLevelDefinition& level, int32_t index) {
    if (level.format == 23 && level.text.size() == 2 && level.text[0] == 1 && plainBullet(level.text[1]))
        return BulletMark;
    if (level.format == 0 && level.text.size() == 3 && level.text[0] == 2 &&
        level.text[1] == static_cast<char32_t>(index) && level.text[2] == '.')
        return NumberMark;
    return NoListMark;
}

// Text outside the flow of the document: its notes, comments and text boxes. Each is read into a
// model of its own and follows the document's text, its mark at its place in the text.
enum class NoteKind { Footnote, Endnote, Comment, TextBox };
struct Note {
    NoteKind kind = NoteKind::Footnote;
    int parent = -1;  // the text the note stands in: -1 the document's, else another note's
    RichTextModel text;
    bool referenced = false;  // an automatic number marks its place in the text
    CharFormat reference;     // the format of that mark
    bool numbered = false;    // its number is given (and its mark is in the text)
    std::string mark;
    bool markDue = false;     // the note's text starts with its mark, which is not written yet
    bool blankDue = false;    // its mark is written: a blank follows unless its text has one
    int parentTabs = 0;       // cells of the text it stands in that ended before it: tabs before its mark
    // The paragraph numbering of the text it stands in, which goes on after it.
    int32_t parentNumbering = 0, parentNumberingMark = NoListMark, parentNumberingStart = 1;
    // The number shown by the number text of the paragraph it stands in, for that paragraph's end.
    int64_t parentShownNumber = 0;
    int parentShownTarget = ListTextTarget;
    int32_t parentShownStart = 0;
};

// "[1]", "[iv]", "[c]" for the note numbering styles (arabic, lower and upper letters, lower and
// upper Roman).
std::string numberText(int number, int style) {
    std::string text;
    if (style == 1 || style == 2) {
        for (int n = number; n > 0; n = (n - 1) / 26)
            text.insert(text.begin(), static_cast<char>((style == 1 ? 'a' : 'A') + (n - 1) % 26));
    } else if ((style == 3 || style == 4) && number < 4000) {
        static const char* const Digits[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
        static const int Values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
        for (int i = 0, n = number; i < 13; ++i)
            for (; n >= Values[i]; n -= Values[i])
                text += Digits[i];
        if (style == 4)
            for (char& c : text)
                c = static_cast<char>(c - 'a' + 'A');
    } else {
        text = std::to_string(number);
    }
    return text;
}

// The number of a list paragraph's number text of digits and a point ("4.", with blanks and the tab
// around it), as the word processor that wrote it showed it; 0 for any other text.
int64_t shownListNumber(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t at = 0;
    while (at < text.size() && blank(text[at]))
        ++at;
    int64_t number = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 9; ++at, ++digits)
        number = number * 10 + (text[at] - '0');
    if (digits == 0 || at >= text.size() || text[at] != '.')
        return 0;
    for (++at; at < text.size(); ++at)
        if (!blank(text[at]))
            return 0;
    return number;
}

bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hexValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class RtfReader {
public:
    RtfReader(std::string_view rtf, RichTextModel& model) : source_(rtf), model_(model) {}

    int read() {
        model_.formatted = true;
        for (int c = source_.get(); c >= 0; c = source_.get())
            if (int rc = step(c))
                return rc;
        if (int rc = flushLeadByte())
            return rc;
        // A text cut short (its groups left open) is whole up to where it ends: its last paragraph
        // ends as a complete document's would.
        bool open = !groups_.empty();
        if (target_ == ListTextTarget)
            target_ = listTextParent_;
        if (int rc = releaseListText())
            return rc;
        if (target_ < 0)
            resolveList();
        for (; target_ >= 0; target_ = notes_[static_cast<size_t>(target_)].parent)
            if (int rc = endNote(notes_[static_cast<size_t>(target_)]))
                return rc;
        ParagraphFormat last = !open && documentEndFormat_ && documentEndLength_ == model_.text.size()
                                   ? *documentEndFormat_
                                   : paragraph_;
        if (!notes_.empty())
            return appendNotes(last) ? (open ? RtfGroupsOpen : RtfOk) : RtfTextFull;
        if (model_.text.size() > static_cast<size_t>(model_.paragraphStart))
            model_.endParagraph(last);
        return open ? RtfGroupsOpen : RtfOk;
    }

private:
    int step(int c) {
        if (state_ == InputState::RawBytes)
            return character(c);
        switch (c) {
        case '\r':
        case '\n': return RtfOk;
        case '\\': return parseControl();
        case '{':
        case '}':
            if (int rc = flushLeadByte())
                return rc;
            return c == '{' ? pushGroup() : popGroup();
        default: return state_ == InputState::Hex ? hexDigit(c) : character(c);
        }
    }

    // A byte of the text, in the code page in force: the current font's, else the document's. A
    // lead byte of a double-byte page waits for the byte after it.
    int character(int byte) {
        bool raw = state_ == InputState::RawBytes;
        if (raw && --rawCount_ <= 0)
            state_ = InputState::Normal;
        if (!raw && pendingFallback_ > 0) {
            --pendingFallback_;  // the stand-in that follows a "\u" character
            return RtfOk;
        }
        auto value = static_cast<unsigned char>(byte);
        if (destination_ != Destination::Normal && destination_ != Destination::FontEntry)
            return appendCode(windows1252Code(value), false);
        // A byte of a symbol font is the number of its picture, in no code page.
        if (destination_ == Destination::Normal && !leadByte_)
            if (char32_t shown = symbolFontChar(symbolFontOf(character_.font), value))
                return appendCode(shown, false, true);
        int number = codePageInForce();
        const CodePage* page = findCodePage(number);
        if (!page && value >= 0x80 && number != Windows1252Page && destination_ == Destination::Normal)
            model_.guessedCodePage = true;
        if (leadByte_) {
            unsigned char lead = leadByte_;
            leadByte_ = 0;
            if (char32_t pair = codePagePair(page, lead, value))
                return appendCode(pair, false);
            // A pair the page does not hold is one unknown character; a byte that cannot follow a
            // lead byte is a character of its own after it.
            if (int rc = appendCode(ReplacementChar, false))
                return rc;
            if (page && value >= page->trailLow && value <= page->trailHigh)
                return RtfOk;
        }
        if (isLeadByte(page, value)) {
            leadByte_ = value;
            return RtfOk;
        }
        return appendCode(codePageChar(page, value), false);
    }

    // A lead byte that nothing followed stands for an unknown character.
    int flushLeadByte() {
        if (!leadByte_)
            return RtfOk;
        leadByte_ = 0;
        return appendCode(ReplacementChar, false);
    }

    SymbolFont symbolFontOf(int32_t font) const {
        if (symbolFonts_.empty())
            return SymbolFont::None;
        auto found = symbolFonts_.find(font);
        return found == symbolFonts_.end() ? SymbolFont::None : found->second;
    }

    int codePageInForce() const {
        if (destination_ == Destination::FontEntry)
            return fontEntryPage_ ? fontEntryPage_ : documentPage_;
        auto found = fontPages_.find(character_.font);
        return found != fontPages_.end() && found->second ? found->second : documentPage_;
    }

    // symbolShown: the character a symbol font's picture shows, which is text in the document's
    // font (in the symbol font, written and read again, it would be read as a picture again).
    int appendCode(char32_t code, bool mayBeFallback, bool symbolShown = false) {
        if (mayBeFallback && pendingFallback_ > 0) {
            --pendingFallback_;  // the stand-in that follows a "\u" character
            return RtfOk;
        }
        if (destination_ == Destination::LevelText) {
            // The level placeholders are the bytes 0 to 8; a semicolon ends the text.
            if (!lists_.empty() && !lists_.back().levels.empty()) {
                ListLevelDefinition& level = lists_.back().levels.back();
                if (code == ';')
                    level.textEnded = true;
                else if (!level.textEnded && level.text.size() < 64)
                    level.text += code;
            }
            return RtfOk;
        }
        if (code == 0)
            return RtfOk;  // a NUL would end the text for everyone who reads it as a string
        switch (destination_) {
        case Destination::Normal:
            // A symbol font's picture by its private-use character shows as the character it is,
            // in the text's font or (as word processors write a list's mark) its other font.
            if (int byte = symbolFontByte(code); byte >= 0) {
                SymbolFont font = symbolFontOf(character_.font);
                if (font == SymbolFont::None)
                    font = symbolFontOf(associatedFont_);
                if (char32_t shown = symbolFontChar(font, static_cast<unsigned char>(byte))) {
                    code = shown;
                    symbolShown = true;
                }
            }
            if (int rc = beforeText())
                return rc;
            if (target_ >= 0 && notes_[static_cast<size_t>(target_)].blankDue) {
                notes_[static_cast<size_t>(target_)].blankDue = false;
                if (code != ' ' && code != '\t' && !text().appendText(" ", character_))
                    return RtfTextFull;
            }
            // The cells that ended before this text are its tabs: a row reads as a line of columns.
            for (; pendingTabs_ > 0; --pendingTabs_)
                if (!text().appendText("\t", character_))
                    return RtfTextFull;
            if (symbolShown && symbolFontOf(character_.font) != SymbolFont::None) {
                CharFormat shown = character_;
                shown.font = model_.document.defaultFont;
                return text().appendText(encodeUtf8(code), shown) ? RtfOk : RtfTextFull;
            }
            return text().appendText(encodeUtf8(code), character_) ? RtfOk : RtfTextFull;
        case Destination::FontEntry: appendUtf8(fontName_, code); return RtfOk;
        case Destination::NumberingText:
            if (std::string& around = numberingTextAfter_ ? numberingAfter_ : numberingBefore_; around.size() < 32)
                appendUtf8(around, code);
            return RtfOk;
        case Destination::ColorTable:
            if (code == ';')
                endColorEntry();
            return RtfOk;
        case Destination::Skip:
        case Destination::FontTable:
        case Destination::Numbering:
        case Destination::Shape:
        case Destination::ListTable:
        case Destination::Overrides:
        case Destination::LevelText: return RtfOk;
        }
        return RtfOk;
    }

    int hexDigit(int c) {
        int value = hexValue(c);
        if (value < 0)
            return RtfBadHexDigit;
        hexValue_ = hexValue_ * 16 + value;
        if (++hexDigits_ < 2)
            return RtfOk;
        state_ = InputState::Normal;
        int byte = hexValue_;
        hexValue_ = hexDigits_ = 0;
        return character(byte);
    }

    int parseControl() {
        int c = source_.get();
        if (c < 0)
            return RtfEndInControlWord;
        if (!isAsciiLetter(c)) {
            char symbol = static_cast<char>(c);
            return translate(std::string_view(&symbol, 1), false, 0);
        }
        char word[MaxRtfKeywordLetters];
        size_t letters = 0;
        for (; isAsciiLetter(c); c = source_.get()) {
            if (letters == MaxRtfKeywordLetters)
                return RtfControlTooLong;
            word[letters++] = static_cast<char>(c);
        }
        bool negative = c == '-';
        if (negative && (c = source_.get()) < 0)
            return RtfEndInControlWord;
        int64_t value = 0;
        size_t digits = 0;
        for (; c >= '0' && c <= '9'; c = source_.get()) {
            if (digits++ == MaxRtfParameterDigits)
                return RtfControlTooLong;
            value = std::min(value * 10 + (c - '0'), ParameterCap);
        }
        if (c != ' ')
            source_.unget();  // a blank after the word is its delimiter
        return translate(std::string_view(word, letters), digits > 0, clampedInt(negative ? -value : value));
    }

    int translate(std::string_view word, bool hasParameter, int32_t parameter) {
        const RtfKeyword* keyword = findRtfKeyword(word);
        // The byte after a lead byte may come as an escaped brace or backslash; any other word ends
        // the pair unfinished.
        if (leadByte_ && keyword && keyword->kind == RtfKind::Character && keyword->index > 0 && keyword->index < 0x80)
            return character(keyword->index);
        if (!(keyword && keyword->kind == RtfKind::Special && keyword->index == SpecialHex))
            if (int rc = flushLeadByte())
                return rc;
        bool skipUnknown = skipUnknown_;
        skipUnknown_ = false;
        if (!keyword) {
            if (skipUnknown)
                destination_ = Destination::Skip;
            pendingFallback_ = 0;
            return RtfOk;
        }
        switch (keyword->kind) {
        case RtfKind::Character:
            if (keyword->index == 0)
                return RtfOk;  // a mark without a character of its own
            return appendCode(static_cast<char32_t>(keyword->index), true);
        case RtfKind::Destination:
            pendingFallback_ = 0;
            if (destination_ == Destination::Skip)
                return RtfOk;
            switch (keyword->index) {
            case RtfFontTableDestination: destination_ = Destination::FontTable; return RtfOk;
            case RtfNumberingDestination: destination_ = Destination::Numbering; return RtfOk;
            case RtfNumberingAfterDestination:
            case RtfNumberingBeforeDestination:
                if (destination_ != Destination::Numbering) {
                    destination_ = Destination::Skip;
                    return RtfOk;
                }
                destination_ = Destination::NumberingText;
                numberingTextAfter_ = keyword->index == RtfNumberingAfterDestination;
                (numberingTextAfter_ ? numberingAfter_ : numberingBefore_).clear();
                return RtfOk;
            case RtfColorTableDestination: destination_ = Destination::ColorTable; return RtfOk;
            case RtfFootnoteDestination: return startNote(NoteKind::Footnote);
            case RtfCommentDestination: return startNote(NoteKind::Comment);
            case RtfShapeTextDestination: return startNote(NoteKind::TextBox);
            case RtfShapeDestination:
                destination_ = Destination::Shape;
                shapeText_ = false;
                return RtfOk;
            case RtfShapeResultDestination:
                // What older readers are given in place of a text box whose text was read.
                if (shapeText_)
                    destination_ = Destination::Skip;
                shapeText_ = false;
                return RtfOk;
            case RtfListTableDestination: destination_ = Destination::ListTable; return RtfOk;
            case RtfOverrideTableDestination: destination_ = Destination::Overrides; return RtfOk;
            case RtfLevelTextDestination:
                destination_ = destination_ == Destination::ListTable ? Destination::LevelText : Destination::Skip;
                return RtfOk;
            case RtfListTextDestination:
                if (destination_ != Destination::Normal || target_ == ListTextTarget)
                    return RtfOk;
                listTextParent_ = target_;
                target_ = ListTextTarget;
                listText_ = RichTextModel{};
                listTextHeld_ = true;
                numberingText_ = keyword->word == "pntext";
                return RtfOk;
            default: destination_ = Destination::Skip; return RtfOk;
            }
        case RtfKind::Property:
            pendingFallback_ = 0;
            return applyProperty(keyword->index,
                                 keyword->useDefault || !hasParameter ? keyword->defaultValue : parameter);
        case RtfKind::Special: return special(keyword->index, hasParameter ? parameter : 0);
        }
        return RtfBadTableEntry;
    }

    int special(int index, int32_t parameter) {
        if ((destination_ == Destination::Skip || destination_ == Destination::Shape) && index != SpecialBinary)
            return RtfOk;
        switch (index) {
        case SpecialBinary:
            pendingFallback_ = 0;
            if (parameter > 0) {  // a negative count counts as none
                state_ = InputState::RawBytes;
                rawCount_ = parameter;
            }
            return RtfOk;
        case SpecialHex:
            state_ = InputState::Hex;
            hexValue_ = hexDigits_ = 0;
            return RtfOk;
        case SpecialSkipUnknown: skipUnknown_ = true; return RtfOk;
        case SpecialUnicode: return unicodeUnit(static_cast<uint16_t>(parameter));
        case SpecialUnicodeSkip: unicodeSkip_ = std::max(parameter, 0); return RtfOk;
        case SpecialCellEnd:
            pendingFallback_ = 0;
            if (destination_ == Destination::Normal && pendingTabs_ < MaxPendingCells)
                ++pendingTabs_;
            return RtfOk;
        case SpecialRowEnd:
            pendingFallback_ = 0;
            if (destination_ != Destination::Normal)
                return RtfOk;
            return endParagraph();
        case SpecialNoteMark:
        case SpecialCommentMark:
            pendingFallback_ = 0;
            return destination_ == Destination::Normal && target_ != ListTextTarget ? noteMark(index == SpecialNoteMark)
                                                                                    : RtfOk;
        case SpecialList:
            if (destination_ == Destination::ListTable)
                return grow(lists_);
            return RtfOk;
        case SpecialListLevel:
            if (destination_ == Destination::ListTable && !lists_.empty() && lists_.back().levels.size() <= MaxListLevel)
                lists_.back().levels.emplace_back();
            return RtfOk;
        case SpecialOverride:
            if (destination_ == Destination::Overrides)
                return grow(overrides_);
            return RtfOk;
        case SpecialOverrideLevel:
            if (destination_ == Destination::Overrides && !overrides_.empty() &&
                overrides_.back().starts.size() <= MaxListLevel)
                overrides_.back().starts.emplace_back(false, 1);
            return RtfOk;
        default: return RtfBadTableEntry;
        }
    }

    // One UTF-16 code unit; a surrogate pair makes one character.
    int unicodeUnit(uint16_t unit) {
        pendingFallback_ = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            pendingFallback_ = unicodeSkip_;
            return RtfOk;
        }
        char32_t code = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            code = highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00) : ReplacementChar;
        highSurrogate_ = 0;
        int rc = appendCode(code, false);
        pendingFallback_ = unicodeSkip_;
        return rc;
    }

    int applyProperty(int index, int32_t value) {
        if (destination_ == Destination::Skip || destination_ == Destination::Shape ||
            destination_ == Destination::NumberingText)
            return RtfOk;
        // Inside paragraph numbering only the list level, the kind of number and the start count; its
        // other words describe the mark.
        if ((destination_ == Destination::Numbering) !=
            (index == PropBulletLevel || index == PropNumberingStart || index == PropNumberingStyle))
            return RtfOk;
        // The list tables take their own words and no others.
        bool tables = destination_ == Destination::ListTable || destination_ == Destination::Overrides ||
                      destination_ == Destination::LevelText;
        bool tableWord = index == PropListId || index == PropLevelFormat || index == PropLevelStart ||
                         index == PropOverrideStart || (index == PropListNumber && destination_ == Destination::Overrides);
        if (tables != tableWord)
            return RtfOk;
        // The colour components belong to the colour table, and only they do.
        if ((destination_ == Destination::ColorTable) != (index == PropRed || index == PropGreen || index == PropBlue))
            return RtfOk;
        SectionFormat& section = model_.section;
        DocumentFormat& document = model_.document;
        switch (index) {
        case PropFont: character_.font = value; break;
        case PropAssociatedFont: associatedFont_ = value; break;
        case PropSize: character_.size = value; break;
        case PropBold: character_.bold = value != 0; break;
        case PropItalic: character_.italic = value != 0; break;
        case PropUnderline: character_.underline = value != 0; break;
        case PropLeftIndent: paragraph_.leftIndent = value; break;
        case PropRightIndent: paragraph_.rightIndent = value; break;
        case PropFirstIndent: paragraph_.firstIndent = value; break;
        case PropColumns: section.columns = value; break;
        case PropPageNumberX: section.pageNumberX = value; break;
        case PropPageNumberY: section.pageNumberY = value; break;
        case PropPaperWidth: document.paperWidth = value; break;
        case PropPaperHeight: document.paperHeight = value; break;
        case PropMarginLeft: document.marginLeft = value; break;
        case PropMarginRight: document.marginRight = value; break;
        case PropMarginTop: document.marginTop = value; break;
        case PropMarginBottom: document.marginBottom = value; break;
        case PropFirstPage: document.firstPage = value; break;
        case PropSectionBreak: section.sectionBreak = static_cast<uint8_t>(value); break;
        case PropPageNumberFormat: section.pageNumberFormat = static_cast<uint8_t>(value); break;
        case PropFacingPages: document.facingPages = static_cast<uint8_t>(value); break;
        case PropLandscape: document.landscape = static_cast<uint8_t>(value); break;
        case PropAlignment: paragraph_.alignment = static_cast<uint8_t>(value); break;
        case PropParagraphReset:
            paragraph_ = ParagraphFormat{};
            ownNumbering_ = OwnNumbering{};
            tabKind_ = TabLeft;
            listNumber_ = listLevel_ = 0;
            break;
        case PropCharacterReset:
            // The document's default font at the size RTF gives text without "\fs".
            character_ = defaultCharFormat(model_);
            associatedFont_ = -1;
            break;
        case PropSectionReset: section = SectionFormat{}; break;
        case PropParagraphEnd: return endParagraph();
        case PropBreak:
            // A page, section or column break ends its paragraph; it adds no empty one.
            if (text().text.size() > static_cast<size_t>(text().paragraphStart))
                return endParagraph();
            pendingTabs_ = 0;
            break;
        case PropColor:
            character_.color = value >= 0 && static_cast<size_t>(value) < colors_.size() ? colors_[static_cast<size_t>(value)]
                                                                                          : AutomaticColor;
            break;
        case PropRed: colorEntry_ = (colorEntry_ & 0x00FFFF) | (std::clamp(value, 0, 255) << 16); colorGiven_ = true; break;
        case PropGreen: colorEntry_ = (colorEntry_ & 0xFF00FF) | (std::clamp(value, 0, 255) << 8); colorGiven_ = true; break;
        case PropBlue: colorEntry_ = (colorEntry_ & 0xFFFF00) | std::clamp(value, 0, 255); colorGiven_ = true; break;
        case PropDefaultFont:
            // The header names the default font before any text: text without "\f" is in it.
            document.defaultFont = value;
            character_.font = value;
            break;
        case PropSpaceAfter: paragraph_.spaceAfter = value; break;
        case PropSpaceBefore: paragraph_.spaceBefore = value; break;
        case PropKeepNext: paragraph_.keepNext = value != 0; break;
        case PropTabKind: tabKind_ = value; break;
        case PropTabPosition: addTabStop(value); break;
        case PropBulletLevel: listMark_ = value; break;
        case PropLineSpacing: paragraph_.lineSpacing = value > 0 && value != 240 ? value : 0; break;
        case PropDocumentPage: documentPage_ = value; break;
        case PropListNumber:
            if (destination_ == Destination::Overrides) {
                if (!overrides_.empty())
                    overrides_.back().number = value;
            } else {
                listNumber_ = value;
            }
            break;
        case PropListLevel: listLevel_ = std::clamp(value, 0, MaxListLevel); break;
        case PropListId:
            if (destination_ == Destination::ListTable && !lists_.empty())
                lists_.back().id = value;
            else if (destination_ == Destination::Overrides && !overrides_.empty())
                overrides_.back().list = value;
            break;
        case PropLevelFormat:
            if (ListLevelDefinition* level = levelBeingRead())
                level->format = value;
            break;
        case PropLevelStart:
            if (ListLevelDefinition* level = levelBeingRead())
                level->start = value;
            else if (destination_ == Destination::Overrides && !overrides_.empty() && !overrides_.back().starts.empty())
                overrides_.back().starts.back().second = value;
            break;
        case PropOverrideStart:
            if (destination_ == Destination::Overrides && !overrides_.empty() && !overrides_.back().starts.empty())
                overrides_.back().starts.back().first = true;
            break;
        case PropNumberingStart: numberingStart_ = value; break;
        case PropNumberingStyle: numberingStyle_ = value; break;
        case PropEndnote:
            if (target_ >= 0 && notes_[static_cast<size_t>(target_)].kind == NoteKind::Footnote &&
                !notes_[static_cast<size_t>(target_)].numbered)
                notes_[static_cast<size_t>(target_)].kind = NoteKind::Endnote;
            break;
        case PropNoteNumbering:
            (value >= 10 ? endnoteStyle_ : footnoteStyle_) = value % 10;
            break;
        case PropFontCharset:
            if (destination_ == Destination::FontEntry && !fontEntryCpg_)
                fontEntryPage_ = codePageOfCharset(value);
            break;
        case PropFontPage:
            if (destination_ == Destination::FontEntry && value > 0) {
                fontEntryPage_ = value;
                fontEntryCpg_ = true;
            }
            break;
        default: return RtfBadTableEntry;
        }
        return RtfOk;
    }

    // A stop at a position the model can hold; a negative one (counted from the right edge) is dropped.
    void addTabStop(int32_t position) {
        int32_t kind = tabKind_;
        tabKind_ = TabLeft;
        if (position < 0 || paragraph_.tabCount >= MaxTabStops)
            return;
        paragraph_.tabs[static_cast<size_t>(paragraph_.tabCount++)] = makeTabStop(std::min(position, TabPositionMask), kind);
    }

    int pushGroup() {
        if (groups_.size() >= MaxRtfGroupDepth)
            return RtfGroupTooDeep;
        groups_.push_back(
            {character_, paragraph_, model_.section, model_.document, destination_, state_, unicodeSkip_, target_,
             listNumber_, listLevel_, ownNumbering_, associatedFont_});
        if (destination_ == Destination::FontTable)
            destination_ = Destination::FontEntry;
        state_ = InputState::Normal;
        pendingFallback_ = 0;
        return RtfOk;
    }

    int popGroup() {
        if (groups_.empty())
            return RtfUnmatchedClose;
        const SavedGroup& saved = groups_.back();
        if (saved.destination != destination_ && destination_ == Destination::FontEntry)
            endFontEntry();
        // The notes begun inside the group end with it.
        for (; target_ != saved.target && target_ >= 0; target_ = notes_[static_cast<size_t>(target_)].parent)
            if (int rc = endNote(notes_[static_cast<size_t>(target_)]))
                return rc;
        target_ = saved.target;
        bool documentEnds = groups_.size() == 1;
        if (documentEnds) {
            if (target_ < 0)
                resolveList();
            // The document's group ends: its last paragraph keeps the format given inside it,
            // which the restore below would take away, unless more text follows the group.
            documentEndFormat_ = paragraph_;
            documentEndLength_ = model_.text.size();
        }
        character_ = saved.character;
        paragraph_ = saved.paragraph;
        model_.section = saved.section;
        if (!documentEnds)
            model_.document = saved.document;  // the document keeps its own default font and page
        ownNumbering_ = saved.ownNumbering;
        associatedFont_ = saved.associatedFont;
        if (destination_ == Destination::Numbering && saved.destination != Destination::Numbering) {
            // The numbering belongs to the paragraph around it: the model numbers it where its
            // numbers are digits and a point.
            bool plain = listMark_ != NumberMark ||
                         (numberingStyle_ == 0 && numberingBefore_.empty() &&
                          (numberingAfter_.empty() || numberingAfter_ == "."));
            paragraph_.bullet = plain ? listMark_ : NoListMark;
            paragraph_.listStart = plain ? numberingStart_ : 1;
            ownNumbering_ = plain ? OwnNumbering{}
                                  : OwnNumbering{true, numberingStyle_, numberingStart_, numberingBefore_, numberingAfter_};
            listMark_ = NoListMark;
            numberingStart_ = 1;
            numberingStyle_ = 0;
            numberingBefore_.clear();
            numberingAfter_.clear();
        }
        listNumber_ = saved.listNumber;
        listLevel_ = saved.listLevel;
        destination_ = saved.destination;
        state_ = saved.state;
        unicodeSkip_ = saved.unicodeSkip;
        groups_.pop_back();
        pendingFallback_ = 0;
        return RtfOk;
    }

    int endParagraph() {
        if (int rc = beforeText())
            return rc;
        if (target_ != ListTextTarget)
            resolveList();
        if (target_ >= 0)
            notes_[static_cast<size_t>(target_)].blankDue = false;
        pendingTabs_ = 0;  // the cells of a row end with it
        if (!text().appendPlain("\r\n"))
            return RtfTextFull;
        text().endParagraph(paragraph_);
        return RtfOk;
    }

    // The model that takes the text being read: the document's or a note's.
    RichTextModel& text() {
        return target_ == ListTextTarget ? listText_ : target_ < 0 ? model_ : notes_[static_cast<size_t>(target_)].text;
    }

    template <typename T>
    int grow(std::vector<T>& entries) {
        try {
            entries.emplace_back();
        } catch (const std::bad_alloc&) {
            return RtfTextFull;
        }
        return RtfOk;
    }

    ListLevelDefinition* levelBeingRead() {
        if (destination_ != Destination::ListTable || lists_.empty() || lists_.back().levels.empty())
            return nullptr;
        return &lists_.back().levels.back();
    }

    // The level of a list paragraph's list, when the list tables define it.
    const ListLevelDefinition* listLevelOf(int32_t number, int32_t level, const ListOverride** found) {
        // The entries are indexed once read (paragraphs come after them), each once: a later entry
        // of the same number takes its place.
        for (; indexedOverrides_ < overrides_.size(); ++indexedOverrides_)
            overrideIndex_[overrides_[indexedOverrides_].number] = indexedOverrides_;
        for (; indexedLists_ < lists_.size(); ++indexedLists_)
            listIndex_[lists_[indexedLists_].id] = indexedLists_;
        auto override = overrideIndex_.find(number);
        if (override == overrideIndex_.end())
            return nullptr;
        *found = &overrides_[override->second];
        auto list = listIndex_.find((*found)->list);
        if (list == listIndex_.end() || static_cast<size_t>(level) >= lists_[list->second].levels.size())
            return nullptr;
        return &lists_[list->second].levels[static_cast<size_t>(level)];
    }

    // The mark the paragraph being read has as a list paragraph: "\ls" decides where given, else
    // paragraph numbering.
    int32_t paragraphMark() {
        if (listNumber_ == 0)
            return paragraph_.bullet;
        const ListOverride* override = nullptr;
        const ListLevelDefinition* level = listLevelOf(listNumber_, listLevel_, &override);
        return level ? levelMark(*level, listLevel_) : NoListMark;
    }

    // The paragraph's list, level and start before it ends. A list of the tables is one list for
    // each of its levels: a level starts again after an item of a level above it and where an
    // override of its own start begins; paragraph numbering continues in the paragraphs after it.
    void resolveList() {
        // The number the paragraph's number text showed, when it was given for this paragraph.
        int64_t shown = shownNumberTarget_ == target_ && shownNumberStart_ == text().paragraphStart ? shownNumber_ : 0;
        shownNumber_ = 0;
        shownNumberTarget_ = ListTextTarget;
        if (ownNumbering_.active && listNumber_ == 0) {
            nextOwnNumber_ = ownNumber() + 1;
            lastOwnNumbering_ = ownNumbering_;
        } else {
            lastOwnNumbering_ = OwnNumbering{};
        }
        if (listNumber_ != 0) {
            const ListOverride* override = nullptr;
            const ListLevelDefinition* level = listLevelOf(listNumber_, listLevel_, &override);
            int32_t mark = level ? levelMark(*level, listLevel_) : NoListMark;
            lastNumbering_ = 0;
            if (!mark) {
                paragraph_.bullet = NoListMark;
                paragraph_.list = paragraph_.listLevel = 0;
                paragraph_.listStart = 1;
                return;
            }
            size_t index = static_cast<size_t>(listLevel_);
            bool restarts = false;
            ListState& state = enterListLevel(*override, restarts);
            auto [entry, added] = state.lists.try_emplace(listLevel_);
            if (added)
                entry->second = {++listCount_, restarts ? override->starts[index].second : level->start};
            // A number shown that is not the one the tables give starts the list again there: the
            // writer numbered on from where the tables do not say (a start of its own, a restart).
            if (mark == NumberMark && shown > 0 &&
                shown != entry->second.second + listItems_[entry->second.first])
                entry->second = {++listCount_, static_cast<int32_t>(shown)};
            if (countedTarget_ != target_ || countedStart_ != text().paragraphStart) {
                ++listItems_[entry->second.first];
                countedTarget_ = target_;
                countedStart_ = text().paragraphStart;
            }
            paragraph_.bullet = mark;
            paragraph_.list = entry->second.first;
            paragraph_.listLevel = listLevel_;
            paragraph_.listStart = entry->second.second;
            return;
        }
        if (!paragraph_.bullet) {
            lastNumbering_ = 0;
            paragraph_.list = paragraph_.listLevel = 0;
            paragraph_.listStart = 1;
            return;
        }
        if (lastNumbering_ == 0 || lastNumberingMark_ != paragraph_.bullet) {
            lastNumbering_ = ++listCount_;
            lastNumberingMark_ = paragraph_.bullet;
            lastNumberingStart_ = paragraph_.listStart;
        }
        // As in the tables' lists, a number shown that is not the one counted starts the list there.
        if (paragraph_.bullet == NumberMark && shown > 0 && shown != lastNumberingStart_ + listItems_[lastNumbering_]) {
            lastNumbering_ = ++listCount_;
            lastNumberingStart_ = static_cast<int32_t>(shown);
        }
        if (countedTarget_ != target_ || countedStart_ != text().paragraphStart) {
            ++listItems_[lastNumbering_];
            countedTarget_ = target_;
            countedStart_ = text().paragraphStart;
        }
        paragraph_.list = lastNumbering_;
        paragraph_.listLevel = 0;
        paragraph_.listStart = lastNumberingStart_;
    }

    // A list paragraph's number as text is dropped where the model numbers the paragraph itself,
    // and is the paragraph's text otherwise (letters, Roman numbers, marks of their own).
    int releaseListText() {
        if (target_ == ListTextTarget)
            return RtfOk;
        if (!listTextHeld_) {
            if (int rc = writeOwnNumber())
                return rc;
            return writeLevelNumber();
        }
        listTextHeld_ = false;
        ownMarkTarget_ = target_;  // the paragraph has its number text
        ownMarkStart_ = text().paragraphStart;
        if (int32_t mark = paragraphMark(); mark != NoListMark) {
            if (mark == NumberMark) {
                shownNumber_ = shownListNumber(listText_.text);
                shownNumberTarget_ = target_;
                shownNumberStart_ = text().paragraphStart;
            }
            return RtfOk;
        }
        // Paragraph numbering's text is for readers without that numbering: outside it, it is dropped.
        if (numberingText_ && !ownNumbering_.active)
            return RtfOk;
        for (const RunSpan& span : runSpans(listText_)) {
            std::string piece;
            for (size_t i = span.begin; i < span.end; ++i)
                if (listText_.text[i] != '\r' && listText_.text[i] != '\n')
                    piece += listText_.text[i];
            if (!text().appendText(piece, span.format))
                return RtfTextFull;
        }
        return RtfOk;
    }

    // The number of the paragraph being read in numbering the model does not number: on from the
    // paragraph before in the same numbering, else the numbering's start.
    int64_t ownNumber() const {
        return lastOwnNumbering_ == ownNumbering_ ? nextOwnNumber_ : ownNumbering_.start;
    }

    // A paragraph in numbering the model does not number, for which the RTF gives no number text,
    // starts with the number made from its numbering.
    int writeOwnNumber() {
        if (!ownNumbering_.active || listNumber_ != 0 ||
            (ownMarkTarget_ == target_ && ownMarkStart_ == text().paragraphStart))
            return RtfOk;
        ownMarkTarget_ = target_;
        ownMarkStart_ = text().paragraphStart;
        if (text().text.size() != static_cast<size_t>(text().paragraphStart))
            return RtfOk;
        int number = static_cast<int>(std::clamp<int64_t>(ownNumber(), 0, std::numeric_limits<int>::max()));
        std::string mark = ownNumbering_.before + numberText(number, ownNumbering_.style) + ownNumbering_.after + "\t";
        return text().appendText(mark, character_) ? RtfOk : RtfTextFull;
    }

    // The numbering state of the override's list, brought to the level about to be numbered: a level
    // that restarts starts again under an override other than the last one, and the levels below it end.
    ListState& enterListLevel(const ListOverride& override, bool& restarts) {
        ListState& state = listStates_[override.list];
        size_t index = static_cast<size_t>(listLevel_);
        restarts = index < override.starts.size() && override.starts[index].first;
        if (state.lastOverride != listNumber_ && restarts) {
            state.lists.erase(state.lists.lower_bound(listLevel_), state.lists.end());
            state.written.erase(state.written.lower_bound(listLevel_), state.written.end());
        }
        state.lastOverride = listNumber_;
        state.lists.erase(state.lists.upper_bound(listLevel_), state.lists.end());
        state.written.erase(state.written.upper_bound(listLevel_), state.written.end());
        return state;
    }

    // A paragraph of a list level the model does not number (letters, Roman numbers, a number with
    // text around it), for which the RTF gives no number text, starts with the level's number text
    // made from the tables: counted on at its level since the last item of a level above, each
    // level's number in its own kind.
    int writeLevelNumber() {
        if (listNumber_ == 0 || (ownMarkTarget_ == target_ && ownMarkStart_ == text().paragraphStart))
            return RtfOk;
        const ListOverride* override = nullptr;
        const ListLevelDefinition* level = listLevelOf(listNumber_, listLevel_, &override);
        if (!level || levelMark(*level, listLevel_) != NoListMark || level->format == 23 || level->format == 255 ||
            level->text.empty())
            return RtfOk;
        ownMarkTarget_ = target_;
        ownMarkStart_ = text().paragraphStart;
        if (text().text.size() != static_cast<size_t>(text().paragraphStart))
            return RtfOk;
        size_t index = static_cast<size_t>(listLevel_);
        bool restarts = false;
        ListState& state = enterListLevel(*override, restarts);
        auto [entry, added] = state.written.try_emplace(listLevel_, 0);
        entry->second = added ? (restarts ? override->starts[index].second : level->start) : entry->second + 1;
        std::string mark;
        size_t length = std::min<size_t>(level->text[0], level->text.size() - 1);
        for (size_t i = 1; i <= length; ++i) {
            char32_t c = level->text[i];
            if (c > MaxListLevel) {
                appendUtf8(mark, c);
                continue;
            }
            // A level's number: this one's, one written above, or that of the model's list there.
            auto level32 = static_cast<int32_t>(c);
            int64_t number = 1;
            if (auto shown = state.written.find(level32); shown != state.written.end())
                number = shown->second;
            else if (auto list = state.lists.find(level32); list != state.lists.end())
                number = list->second.second + std::max<int64_t>(listItems_[list->second.first] - 1, 0);
            const ListOverride* unused = nullptr;
            const ListLevelDefinition* its = listLevelOf(listNumber_, level32, &unused);
            mark += numberText(static_cast<int>(std::clamp<int64_t>(number, 0, std::numeric_limits<int>::max())),
                               its ? levelNumberStyle(its->format) : 0);
        }
        if (mark.empty())
            return RtfOk;
        return text().appendText(mark + "\t", character_) ? RtfOk : RtfTextFull;
    }

    // Text of the document drops a number mark that no note followed; a note's first text comes
    // after its mark.
    int beforeText() {
        if (target_ == ListTextTarget)
            return RtfOk;
        if (int rc = releaseListText())
            return rc;
        if (target_ < 0) {
            referencePending_ = commentPending_ = false;
            return RtfOk;
        }
        Note& note = notes_[static_cast<size_t>(target_)];
        if (note.kind == NoteKind::Footnote || note.kind == NoteKind::Endnote) {
            if (!note.numbered && note.referenced)
                numberNote(note);
        }
        if (!note.markDue)
            return RtfOk;
        note.markDue = false;
        note.blankDue = true;
        return note.text.appendText(note.mark, character_) ? RtfOk : RtfTextFull;
    }

    int startNote(NoteKind kind) {
        destination_ = Destination::Normal;
        if (kind == NoteKind::TextBox)
            shapeText_ = true;
        Note note;
        note.kind = kind;
        note.parent = target_;
        if (kind == NoteKind::Footnote) {
            note.referenced = referencePending_;
            note.reference = referenceFormat_;
        } else {
            note.referenced = true;
            note.reference = commentPending_ ? referenceFormat_ : character_;
        }
        referencePending_ = commentPending_ = false;
        note.parentTabs = pendingTabs_;
        pendingTabs_ = 0;
        note.parentNumbering = lastNumbering_;
        note.parentNumberingMark = lastNumberingMark_;
        note.parentNumberingStart = lastNumberingStart_;
        note.parentShownNumber = shownNumber_;
        note.parentShownTarget = shownNumberTarget_;
        note.parentShownStart = shownNumberStart_;
        lastNumbering_ = 0;
        try {
            notes_.push_back(std::move(note));
        } catch (const std::bad_alloc&) {
            return RtfTextFull;
        }
        target_ = static_cast<int>(notes_.size() - 1);
        Note& added = notes_.back();
        // Comments and text boxes have no number of the document's: they are counted here.
        if (kind == NoteKind::Comment)
            added.mark = "[Comment " + std::to_string(++comments_) + "]";
        else if (kind == NoteKind::TextBox)
            added.mark = "[Text box " + std::to_string(++textBoxes_) + "]";
        if (!added.mark.empty()) {
            added.numbered = added.markDue = true;
            return referTo(added);
        }
        return RtfOk;
    }

    // A foot- or endnote takes the next number of its kind; its mark goes into the text it stands
    // in, and the note itself starts with it unless it writes the number itself.
    int numberNote(Note& note) {
        note.numbered = true;
        bool endnote = note.kind == NoteKind::Endnote;
        int number = endnote ? ++endnotes_ : ++footnotes_;
        note.mark = "[" + numberText(number, endnote ? endnoteStyle_ : footnoteStyle_) + "]";
        note.markDue = true;
        return referTo(note);
    }

    int referTo(Note& note) {
        RichTextModel& parent = note.parent < 0 ? model_ : notes_[static_cast<size_t>(note.parent)].text;
        for (; note.parentTabs > 0; --note.parentTabs)
            if (!parent.appendText("\t", note.reference))
                return RtfTextFull;
        return parent.appendText(note.mark, note.reference) ? RtfOk : RtfTextFull;
    }

    // "\chftn" and "\chatn": in the text, the place of the note that follows; in a note, its mark.
    int noteMark(bool footnote) {
        if (target_ < 0) {
            (footnote ? referencePending_ : commentPending_) = true;
            referenceFormat_ = character_;
            return RtfOk;
        }
        Note& note = notes_[static_cast<size_t>(target_)];
        if (!footnote || note.kind == NoteKind::Comment || note.kind == NoteKind::TextBox)
            return beforeText();  // a comment's own mark: the one written for it
        if (!note.numbered) {
            note.referenced = true;
            if (int rc = numberNote(note))
                return rc;
        }
        note.markDue = false;
        note.blankDue = true;
        return note.text.appendText(note.mark, character_) ? RtfOk : RtfTextFull;
    }

    // A note's group ends: its last paragraph ends with it, and an automatic number is given even
    // to a note without text.
    int endNote(Note& note) {
        if ((note.kind == NoteKind::Footnote || note.kind == NoteKind::Endnote) && note.referenced && !note.numbered)
            if (int rc = numberNote(note))
                return rc;
        if (note.markDue) {
            note.markDue = false;
            if (!note.text.appendText(note.mark, character_))
                return RtfTextFull;
        }
        if (note.text.text.size() > static_cast<size_t>(note.text.paragraphStart)) {
            resolveList();  // its last paragraph is in its list as one ended by a paragraph end
            note.text.endParagraph(paragraph_);
        }
        // The cells of the text around it that ended before it and have no mark after them yet.
        pendingTabs_ = note.parentTabs;
        note.parentTabs = 0;
        lastNumbering_ = note.parentNumbering;
        lastNumberingMark_ = note.parentNumberingMark;
        lastNumberingStart_ = note.parentNumberingStart;
        shownNumber_ = note.parentShownNumber;
        shownNumberTarget_ = note.parentShownTarget;
        shownNumberStart_ = note.parentShownStart;
        return RtfOk;
    }

    // The notes follow the document's text, each from a paragraph of its own, in the order read.
    bool appendNotes(const ParagraphFormat& last) {
        if (model_.text.size() > static_cast<size_t>(model_.paragraphStart)) {
            if (!model_.appendPlain("\r\n"))
                return false;
            model_.endParagraph(last);
        }
        for (size_t n = 0; n < notes_.size(); ++n) {
            const RichTextModel& note = notes_[n].text;
            if (note.text.empty())
                continue;
            if (model_.text.size() > static_cast<size_t>(model_.paragraphStart)) {
                if (!model_.appendPlain("\r\n"))
                    return false;
                model_.endParagraph(lastNoteFormat_);
            }
            ParagraphCursor paragraphs(note);
            size_t start = 0;
            for (const RunSpan& span : runSpans(note)) {
                for (size_t at = span.begin; at < span.end;) {
                    size_t end = note.text.find("\r\n", at);
                    if (end == std::string::npos || end >= span.end) {
                        if (!model_.appendText(std::string_view(note.text).substr(at, span.end - at), span.format))
                            return false;
                        at = span.end;
                        continue;
                    }
                    if (!model_.appendText(std::string_view(note.text).substr(at, end - at), span.format) ||
                        !model_.appendPlain("\r\n"))
                        return false;
                    model_.endParagraph(paragraphs.formatAt(static_cast<int32_t>(start)));
                    at = start = end + 2;
                }
            }
            lastNoteFormat_ = paragraphs.formatAt(static_cast<int32_t>(start));
        }
        if (model_.text.size() > static_cast<size_t>(model_.paragraphStart))
            model_.endParagraph(lastNoteFormat_);
        return true;
    }

    // An entry of the colour table; one without components is the automatic colour.
    void endColorEntry() {
        colors_.push_back(colorGiven_ ? colorEntry_ : AutomaticColor);
        colorEntry_ = 0;
        colorGiven_ = false;
    }

    void endFontEntry() {
        model_.fonts.push_back({fontName_.substr(0, fontName_.find(';')), character_.font});
        fontPages_[character_.font] = fontEntryPage_;
        if (SymbolFont symbols = symbolFontOfFace(model_.fonts.back().face); symbols != SymbolFont::None)
            symbolFonts_[character_.font] = symbols;
        else
            symbolFonts_.erase(character_.font);
        fontName_.clear();
        fontEntryPage_ = 0;
        fontEntryCpg_ = false;
    }

    CharSource source_;
    RichTextModel& model_;
    CharFormat character_{0, 0, 0, 0, DefaultFontSize};
    ParagraphFormat paragraph_;
    Destination destination_ = Destination::Normal;
    InputState state_ = InputState::Normal;
    int64_t rawCount_ = 0;
    bool skipUnknown_ = false;
    std::string fontName_;
    std::vector<SavedGroup> groups_;
    int hexValue_ = 0;
    int hexDigits_ = 0;
    int32_t unicodeSkip_ = 1;
    int32_t pendingFallback_ = 0;
    char32_t highSurrogate_ = 0;
    int32_t tabKind_ = TabLeft;  // the kind of the next "\tx"
    int32_t listMark_ = NoListMark;  // the list level met in the numbering being read
    int pendingTabs_ = 0;            // cells ended since the row's last text
    std::vector<int32_t> colors_;    // the colour table
    int32_t colorEntry_ = 0;
    bool colorGiven_ = false;
    std::optional<ParagraphFormat> documentEndFormat_;
    size_t documentEndLength_ = 0;
    int documentPage_ = Windows1252Page;  // "\ansicpg"
    std::map<int32_t, int> fontPages_;     // the code page of each font with a character set of its own
    std::map<int32_t, SymbolFont> symbolFonts_;  // the fonts of pictures, by number
    int32_t associatedFont_ = -1;          // "\af": the text's other font (-1 none given)
    int fontEntryPage_ = 0;                // of the font entry being read (0: the document's)
    bool fontEntryCpg_ = false;            // the entry named its page ("\cpg"), which its set does not change
    unsigned char leadByte_ = 0;           // a lead byte waiting for its trail byte
    std::vector<Note> notes_;
    int target_ = -1;                      // the note being read, or -1
    bool referencePending_ = false;        // "\chftn" in the text: a note with its number follows
    bool commentPending_ = false;          // "\chatn" in the text: a comment follows
    CharFormat referenceFormat_;
    int footnotes_ = 0, endnotes_ = 0, comments_ = 0, textBoxes_ = 0;
    int footnoteStyle_ = 0, endnoteStyle_ = 0;  // the numbering styles of numberText
    bool shapeText_ = false;               // the shape being read gave its text
    ParagraphFormat lastNoteFormat_;
    std::vector<ListDefinition> lists_;
    std::vector<ListOverride> overrides_;
    std::map<int32_t, ListState> listStates_;  // by list definition
    std::map<int32_t, size_t> overrideIndex_, listIndex_;
    size_t indexedOverrides_ = 0, indexedLists_ = 0;
    int32_t listNumber_ = 0;                   // "\ls" of the paragraph being read
    int32_t listLevel_ = 0;                    // "\ilvl"
    int32_t listCount_ = 0;                    // the model's lists so far
    int32_t lastNumbering_ = 0;                // the list of the paragraph before, read from paragraph numbering
    int32_t lastNumberingMark_ = NoListMark;
    int32_t lastNumberingStart_ = 1;
    int32_t numberingStart_ = 1;               // "\pnstart" in the numbering being read
    int32_t numberingStyle_ = 0;               // its kind of number
    std::string numberingBefore_, numberingAfter_;  // the text around its number
    bool numberingTextAfter_ = false;          // the text around being read is the one after
    OwnNumbering ownNumbering_;                // the paragraph's numbering the model does not number
    OwnNumbering lastOwnNumbering_;            // that of the paragraph before, when it had one
    int64_t nextOwnNumber_ = 1;                // the number after that paragraph's
    int ownMarkTarget_ = ListTextTarget;       // the paragraph whose number text is in (or came)
    int32_t ownMarkStart_ = 0;
    RichTextModel listText_;
    bool listTextHeld_ = false;
    bool numberingText_ = false;  // that text is paragraph numbering's ("\pntext")
    // The number a list paragraph's number text showed, with the text and paragraph it was given for.
    int64_t shownNumber_ = 0;
    int shownNumberTarget_ = ListTextTarget;
    int32_t shownNumberStart_ = 0;
    std::map<int32_t, int64_t> listItems_;  // the items of each of the model's lists read so far
    int countedTarget_ = ListTextTarget;  // the paragraph last counted in listItems_
    int32_t countedStart_ = -1;
    int listTextParent_ = -1;
};

}  // namespace

int readRtf(std::string_view rtf, RichTextModel& model) { return RtfReader(rtf, model).read(); }

const char* rtfReadResultText(int result) {
    switch (result) {
    case RtfOk: return "read";
    case RtfUnmatchedClose: return "a \"}\" without its \"{\"";
    case RtfGroupTooDeep: return "groups nested too deep";
    case RtfGroupsOpen: return "groups still open at the end";
    case RtfBadHexDigit: return "a bad hex digit after \\'";
    case RtfBadTableEntry: return "an unknown entry of the control-word table";
    case RtfEndInControlWord: return "the text ends inside a control word";
    case RtfTextFull: return "the text cannot grow";
    case RtfControlTooLong: return "a control word or parameter too long";
    default: return "unknown error";
    }
}

}  // namespace scrivan
