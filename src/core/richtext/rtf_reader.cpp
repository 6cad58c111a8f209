// The RTF reader: a group stack over control words, with the font table read into the model and every
// destination it does not read skipped.
#include "richtext/rtf_reader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "richtext/char_source.h"
#include "richtext/rtf_keywords.h"

namespace scrivan {
namespace {

enum class Destination { Normal, Skip, FontTable, FontEntry, Numbering, ColorTable };
enum class InputState { Normal, RawBytes, Hex };

// Cells ended in a row before more text; past this many the empty ones between give no more tabs.
constexpr int MaxPendingCells = 1 << 20;

// Large enough to tell every parameter above the 32-bit range from those within it.
constexpr int64_t ParameterCap = int64_t{1} << 40;

struct SavedGroup {
    CharFormat character;
    ParagraphFormat paragraph;
    SectionFormat section;
    DocumentFormat document;
    Destination destination;
    InputState state;
    int32_t unicodeSkip;
};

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
        // A text cut short (its groups left open) is whole up to where it ends: its last paragraph
        // ends as a complete document's would.
        bool open = !groups_.empty();
        if (model_.text.size() > static_cast<size_t>(model_.paragraphStart))
            model_.endParagraph(!open && documentEndFormat_ && documentEndLength_ == model_.text.size()
                                    ? *documentEndFormat_
                                    : paragraph_);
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
        case '{': return pushGroup();
        case '}': return popGroup();
        default: return state_ == InputState::Hex ? hexDigit(c) : character(c);
        }
    }

    // A byte of the text, in the Windows-1252 code page.
    int character(int byte) {
        bool raw = state_ == InputState::RawBytes;
        if (raw && --rawCount_ <= 0)
            state_ = InputState::Normal;
        return appendCode(windows1252Code(static_cast<unsigned char>(byte)), !raw);
    }

    int appendCode(char32_t code, bool mayBeFallback) {
        if (mayBeFallback && pendingFallback_ > 0) {
            --pendingFallback_;  // the stand-in that follows a "\u" character
            return RtfOk;
        }
        if (code == 0)
            return RtfOk;  // a NUL would end the text for everyone who reads it as a string
        switch (destination_) {
        case Destination::Normal:
            // The cells that ended before this text are its tabs: a row reads as a line of columns.
            for (; pendingTabs_ > 0; --pendingTabs_)
                if (!model_.appendText("\t", character_))
                    return RtfTextFull;
            return model_.appendText(encodeUtf8(code), character_) ? RtfOk : RtfTextFull;
        case Destination::FontEntry: appendUtf8(fontName_, code); return RtfOk;
        case Destination::ColorTable:
            if (code == ';')
                endColorEntry();
            return RtfOk;
        case Destination::Skip:
        case Destination::FontTable:
        case Destination::Numbering: return RtfOk;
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
            if (destination_ != Destination::Skip)
                destination_ = keyword->index == RtfFontTableDestination    ? Destination::FontTable
                               : keyword->index == RtfNumberingDestination   ? Destination::Numbering
                               : keyword->index == RtfColorTableDestination ? Destination::ColorTable
                                                                             : Destination::Skip;
            return RtfOk;
        case RtfKind::Property:
            pendingFallback_ = 0;
            return applyProperty(keyword->index,
                                 keyword->useDefault || !hasParameter ? keyword->defaultValue : parameter);
        case RtfKind::Special: return special(keyword->index, hasParameter ? parameter : 0);
        }
        return RtfBadTableEntry;
    }

    int special(int index, int32_t parameter) {
        if (destination_ == Destination::Skip && index != SpecialBinary)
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
        if (destination_ == Destination::Skip)
            return RtfOk;
        // Inside paragraph numbering only the list level counts; its other words describe the mark.
        if ((destination_ == Destination::Numbering) != (index == PropBulletLevel))
            return RtfOk;
        // The colour components belong to the colour table, and only they do.
        if ((destination_ == Destination::ColorTable) != (index == PropRed || index == PropGreen || index == PropBlue))
            return RtfOk;
        SectionFormat& section = model_.section;
        DocumentFormat& document = model_.document;
        switch (index) {
        case PropFont: character_.font = value; break;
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
            tabKind_ = TabLeft;
            break;
        case PropCharacterReset:
            // The document's default font at the size RTF gives text without "\fs".
            character_ = defaultCharFormat(model_);
            break;
        case PropSectionReset: section = SectionFormat{}; break;
        case PropParagraphEnd: return endParagraph();
        case PropBreak:
            // A page, section or column break ends its paragraph; it adds no empty one.
            if (model_.text.size() > static_cast<size_t>(model_.paragraphStart))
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
            {character_, paragraph_, model_.section, model_.document, destination_, state_, unicodeSkip_});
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
        bool documentEnds = groups_.size() == 1;
        if (documentEnds) {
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
        if (destination_ == Destination::Numbering && saved.destination != Destination::Numbering) {
            paragraph_.bullet = listMark_;  // the numbering belongs to the paragraph around it
            listMark_ = NoListMark;
        }
        destination_ = saved.destination;
        state_ = saved.state;
        unicodeSkip_ = saved.unicodeSkip;
        groups_.pop_back();
        pendingFallback_ = 0;
        return RtfOk;
    }

    int endParagraph() {
        pendingTabs_ = 0;  // the cells of a row end with it
        if (!model_.appendPlain("\r\n"))
            return RtfTextFull;
        model_.endParagraph(paragraph_);
        return RtfOk;
    }

    // An entry of the colour table; one without components is the automatic colour.
    void endColorEntry() {
        colors_.push_back(colorGiven_ ? colorEntry_ : AutomaticColor);
        colorEntry_ = 0;
        colorGiven_ = false;
    }

    void endFontEntry() {
        model_.fonts.push_back({fontName_.substr(0, fontName_.find(';')), character_.font});
        fontName_.clear();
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
