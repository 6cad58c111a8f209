// The formatting-command table, measurements, the filter escapes and the text-property commands.
#include "richtext/format_commands.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"

namespace scrivan {
namespace {

// Reads the formatting commands of a line into TextProperties, and converts measurements and
// backslash escapes. parseFormatCommand has splitFormatCommand find the command and its arguments,
// then applyTextCommand picks the fields to change. The take functions share one convention: they
// read from the front of a view, move it past what they read, and return nothing when the value is
// missing, so arguments are read strictly from left to right. Complaints about "@font" go through
// errorReporter, which the whole program shares. Names in this table must stay in case-blind
// alphabetical order, because lookupFormatCommand searches it by halves.
constexpr FormatCommand Commands[] = {
    {CmdBgColor, "bgcolor"},     {CmdBold, "bold"},         {CmdBoldItalic, "bolditalic"},
    {CmdClipFormat, "clipformat"}, {CmdColumns, "columns"},  {CmdDefTab, "deftab"},
    {CmdDescription, "description"}, {CmdExtension, "extension"}, {CmdFace, "face"},
    {CmdFirstIndent, "firstindent"}, {CmdFont, "font"},      {CmdFontInfo, "fontinfo"},
    {CmdGameSystem, "gamesystem"}, {CmdHline, "hline"},      {CmdItalic, "italic"},
    {CmdKeepNext, "keepnext"},   {CmdLandscape, "landscape"}, {CmdLeftIndent, "leftindent"},
    {CmdMargins, "margins"},     {CmdNeed, "need"},         {CmdParInfo, "parinfo"},
    {CmdPlain, "plain"},         {CmdSamePage, "samepage"}, {CmdSheetType, "sheettype"},
    {CmdSortExp, "sortexp"},     {CmdSortOrder, "sortorder"}, {CmdTabs, "tabs"},
    {CmdTabWidth, "tabwidth"},   {CmdTextColor, "textcolor"}, {CmdTrans, "trans"},
    {CmdVline, "vline"},         {CmdWrapTab, "wraptab"},
};

void showFilterError(const std::string& message) { runMessageDlg(message, "Filter Error", MsgOkCancel); }

// Never null: it starts with the dialog, and setFormatErrorReporter puts the dialog back when
// given null. report relies on this and calls it unchecked.
FormatErrorReporter errorReporter = showFilterError;

void report(const std::string& message) { errorReporter(message); }

// Line ends are not blanks, so skipping blanks never runs on into the next line.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isWhite(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

std::string_view skipBlanks(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return text.substr(at);
}

std::string_view firstWord(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && !isWhite(text[end]))
        ++end;
    return text.substr(0, end);
}

// An integer after blanks; nothing when no digit follows the sign.
std::optional<int32_t> takeInt(std::string_view& text) {
    int32_t value = 0;
    size_t end = scanInt(text, value);
    if (end == std::string_view::npos)
        return std::nullopt;
    // The view moves only when a number was read, so after a failure the caller still has the same
    // text.
    text.remove_prefix(end);
    return value;
}

std::optional<int16_t> takeMeasure(std::string_view& text) {
    int16_t length = 0;
    std::optional<std::string_view> rest = parseMeasure(text, length);
    if (!rest)
        return std::nullopt;
    text = *rest;
    return length;
}

// Reads entries until one is missing. A pair that reads without taking a character (a measurement
// of no digits reads as 0) ends the list too, so that text that is no number cannot loop.
template <typename Entry, typename Read>
void readPairs(std::string_view args, std::vector<Entry>& entries, Read read) {
    // The new list replaces the old one, so a command without arguments empties it.
    entries.clear();
    Entry entry;
    // Both sizes leave out leading blanks, because a read of no digits still drops them: " abc"
    // would shrink from 4 to 3 characters and pass for progress.
    for (size_t before = skipBlanks(args).size(); read(args, entry) && skipBlanks(args).size() < before;
         before = skipBlanks(args).size())
        entries.push_back(entry);
}

// Half a twip rounds away from zero, so that a negative length is as long as the positive one.
double roundedTwips(double twips) { return std::trunc(twips < 0 ? twips - 0.5 : twips + 0.5); }

// A hexadecimal number after blanks (an "0x" in front allowed).
std::optional<uint32_t> takeHex(std::string_view& text) {
    text = skipBlanks(text);
    // More than two characters are required, so "0x" alone reads as 0 and stops at the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    uint32_t value = 0;
    size_t digits = 0;
    for (; digits < text.size(); ++digits) {
        char c = text[digits];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            break;
        // Sticks at the largest value instead of wrapping: one more digit fits only up to
        // 0x0FFFFFFF. "123456789" reaches 0x12345678 after eight digits, and the ninth makes it
        // 0xFFFFFFFF. The remaining digits are still consumed.
        value = value > 0x0FFFFFFF ? 0xFFFFFFFF : value * 16 + static_cast<uint32_t>(digit);
    }
    if (digits == 0)
        return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

// Red goes in the lowest byte: 255 128 0 gives 0x000080FF. Each part keeps its low 8 bits only, so
// 256 counts as 0.
uint32_t rgb(int32_t red, int32_t green, int32_t blue) {
    return static_cast<uint8_t>(red) | static_cast<uint32_t>(static_cast<uint8_t>(green)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(blue)) << 16;
}

// Three integers r g b; nothing unless all three are there.
std::optional<uint32_t> takeColour(std::string_view& text) {
    std::optional<int32_t> red = takeInt(text);
    std::optional<int32_t> green = red ? takeInt(text) : std::nullopt;
    std::optional<int32_t> blue = green ? takeInt(text) : std::nullopt;
    if (!blue)
        return std::nullopt;
    return rgb(*red, *green, *blue);
}

// The whole character at a position (for messages that name it).
std::string_view characterAt(std::string_view text, size_t at) {
    return at < text.size() ? text.substr(at, nextCharBoundary(text, at) - at) : std::string_view();
}

// "@font": a quoted face, a size and style letters.
int applyFont(std::string_view args, TextProperties& tp) {
    // Empty arguments give a NUL here, which the next test refuses like any other character that
    // is no quote.
    char quote = args.empty() ? '\0' : args[0];
    if (quote != '"' && quote != '\'') {
        report("Unknown quoting character in @font: " + std::string(characterAt(args, 0)));
        return -1;
    }
    // Only the quote that opened the face closes it, so the other kind may stand inside the name.
    size_t close = args.find(quote, 1);
    if (close == std::string_view::npos) {
        report("Missing end quote in @font");
        return -1;
    }
    tp.face = args.substr(1, close - 1);
    std::string_view rest = args.substr(close + 1);
    // The face is already set at this point. Without a readable size the command still counts as
    // done, and size and style stay as they were.
    std::optional<int16_t> size = takeMeasure(rest);
    if (!size)
        return CmdFont;
    tp.size = *size;
    // The letters replace the style in force instead of adding to it: 12pt bi gives a size of 240
    // with bold and italic only.
    tp.style = 0;
    for (size_t at = 0; at < rest.size(); ++at) {
        switch (rest[at]) {
        case 'b': tp.style |= TextBold; break;
        case 'i': tp.style |= TextItalic; break;
        case 'u': tp.style |= TextUnderline; break;
        case 's': tp.style |= TextStrikeout; break;
        case ' ':
        case '\t': break;
        // An unknown letter ends the reading, but the styles before it stay set. Only a fault in
        // the quotes makes the result -1.
        default: report("Unknown font style: " + std::string(characterAt(rest, at))); return CmdFont;
        }
    }
    return CmdFont;
}

// Reads a size, then style, pitch and family, and character set as hexadecimal numbers. The first
// one missing ends the reading, and the fields after it keep their values: "240 3 22" sets size
// 240, style 3 and pitch 0x22 and leaves the character set alone.
void applyFontInfo(std::string_view args, TextProperties& tp) {
    std::optional<int16_t> size = takeMeasure(args);
    if (!size)
        return;
    tp.size = *size;
    if (std::optional<uint32_t> style = takeHex(args))
        tp.style = static_cast<int16_t>(*style);
    else
        return;
    if (std::optional<uint32_t> pitch = takeHex(args))
        tp.pitchAndFamily = static_cast<uint8_t>(*pitch);
    else
        return;
    if (std::optional<uint32_t> charset = takeHex(args))
        tp.charset = static_cast<uint8_t>(*charset);
}

// Each entry is a kind followed by a position: "1 720 3 2in" gives a stop of kind 1 at 720 and one
// of kind 3 at 2880. A kind without a position is dropped and ends the list.
void applyTabs(std::string_view args, TextProperties& tp) {
    readPairs(args, tp.tabs, [](std::string_view& text, TabStop& stop) {
        std::optional<int32_t> kind = takeInt(text);
        std::optional<int16_t> position = kind ? takeMeasure(text) : std::nullopt;
        if (!position)
            return false;
        stop = {*position, static_cast<int16_t>(*kind)};
        return true;
    });
}

// Here the width comes first and the position second, both as measurements.
void applyVerticalRules(std::string_view args, TextProperties& tp) {
    readPairs(args, tp.vlines, [](std::string_view& text, VerticalRule& rule) {
        std::optional<int16_t> width = takeMeasure(text);
        std::optional<int16_t> position = width ? takeMeasure(text) : std::nullopt;
        if (!position)
            return false;
        rule = {*width, *position};
        return true;
    });
}

void applyHorizontalRule(std::string_view args, TextProperties& tp) {
    // Cleared first, so that a value the line leaves out becomes 0 and does not linger from an
    // earlier rule.
    tp.hlineMode = tp.hlineWidth = tp.hlineLength = 0;
    std::optional<int32_t> mode = takeInt(args);
    if (!mode)
        return;
    tp.hlineMode = static_cast<int16_t>(*mode);
    if (std::optional<int16_t> width = takeMeasure(args)) {
        tp.hlineWidth = *width;
        if (std::optional<int16_t> length = takeMeasure(args))
            tp.hlineLength = *length;
    }
}

// The field keeps its value when the arguments are empty or out of range. Text without digits
// reads as 0 and is stored.
void setMeasure(std::string_view args, int16_t& field) {
    if (std::optional<int16_t> length = takeMeasure(args))
        field = *length;
}

}  // namespace

// Changes only the fields of the given command, so one object can gather the effect of many lines.
// The result is the id even when arguments were missing; only "@font" can answer -1.
int applyTextCommand(int id, std::string_view args, TextProperties& tp) {
    switch (id) {
    case CmdBgColor: {
        std::optional<uint32_t> colour = takeColour(args);
        // Anything short of three numbers turns the background off, while "@textcolor" keeps its
        // colour in that case.
        tp.bgColorSet = colour ? 1 : 0;
        if (colour)
            tp.bgColor = *colour;
        break;
    }
    // Bold and italic add to the style in force, so "@bold" followed by "@italic" gives both until
    // "@plain" or a new style clears them.
    case CmdBold: tp.style |= TextBold; break;
    case CmdBoldItalic: tp.style |= TextBold | TextItalic; break;
    case CmdItalic: tp.style |= TextItalic; break;
    case CmdPlain: tp.style = 0; break;
    case CmdColumns:
        if (std::optional<int32_t> columns = takeInt(args)) {
            tp.columns = static_cast<int16_t>(*columns);
            // The spacing is a bare integer without a unit, and a lone column count keeps the
            // spacing in force.
            if (std::optional<int32_t> spacing = takeInt(args))
                tp.columnSpacing = static_cast<int16_t>(*spacing);
        }
        break;
    case CmdDefTab: setMeasure(args, tp.defTab); break;
    // The face is the whole rest of the line, without quotes, so a name may contain blanks.
    case CmdFace: tp.face = args; break;
    case CmdFirstIndent: setMeasure(args, tp.firstIndent); break;
    case CmdLeftIndent: setMeasure(args, tp.leftIndent); break;
    case CmdNeed: setMeasure(args, tp.need); break;
    case CmdFont: return applyFont(args, tp);
    case CmdFontInfo: applyFontInfo(args, tp); break;
    case CmdHline: applyHorizontalRule(args, tp); break;
    case CmdParInfo:
        if (std::optional<int16_t> first = takeMeasure(args)) {
            tp.firstIndent = *first;
            if (std::optional<int32_t> alignment = takeInt(args))
                tp.alignment = static_cast<int16_t>(*alignment);
        }
        break;
    case CmdTabs: applyTabs(args, tp); break;
    case CmdTextColor:
        if (std::optional<uint32_t> colour = takeColour(args))
            tp.textColor = *colour;
        break;
    case CmdVline: applyVerticalRules(args, tp); break;
    case CmdWrapTab:
        // The mask on both sides lets the number change TextWrapTabs and no other flag.
        if (std::optional<int32_t> wrap = takeInt(args))
            tp.flags = (tp.flags & ~TextWrapTabs) | (static_cast<uint32_t>(*wrap) & TextWrapTabs);
        break;
    default: break;  // keepnext acts in layout; the filter-only commands change no text properties
    }
    return id;
}

std::span<const FormatCommand> formatCommands() { return Commands; }

// The search yields the first name not below the one sought, which need not be equal: "fon" lands
// on "font". The final comparison turns such a near miss into 0.
int lookupFormatCommand(std::string_view name) {
    auto found = std::lower_bound(std::begin(Commands), std::end(Commands), name, [](const FormatCommand& c, std::string_view n) {
        return compareNoCaseText(c.name, n) < 0;
    });
    return found != std::end(Commands) && equalsNoCase(found->name, name) ? found->id : 0;
}

std::optional<FormatCommandLine> splitFormatCommand(std::string_view line) {
    std::string_view rest = skipBlanks(line);
    std::string_view word = firstWord(rest);
    // The first character is dropped whatever it is, whole even when it takes several bytes.
    // Checking that it is an "@" is left to isFormattingLine.
    int id = word.empty() ? 0 : lookupFormatCommand(word.substr(nextCharBoundary(word, 0)));
    if (id == 0)
        return std::nullopt;
    std::string_view args = skipBlanks(rest.substr(word.size()));
    // Ends at whichever line end comes first; with neither present both finds give npos and all of
    // it is kept. The result points into the caller's line and lasts no longer than that.
    args = args.substr(0, std::min(args.find('\r'), args.find('\n')));
    return FormatCommandLine{id, args};
}

bool isFilterOnlyCommand(int id) {
    switch (id) {
    case CmdClipFormat: case CmdDescription: case CmdExtension: case CmdGameSystem: case CmdLandscape:
    case CmdMargins: case CmdSamePage: case CmdSheetType: case CmdSortExp: case CmdSortOrder:
    case CmdTabWidth: case CmdTrans:
        return true;
    default:
        return false;
    }
}

int filterCommandOfLine(std::string_view line) {
    std::optional<FormatCommandLine> command = splitFormatCommand(line);
    return command ? command->id : 0;
}

// Gives the command's id, or 0 for text. An "@" with an unknown name is text as well, so "@boldly"
// is not taken for a command.
int isFormattingLine(std::string_view line) {
    std::string_view rest = skipBlanks(line);
    if (rest.empty() || rest[0] != '@')
        return 0;
    return filterCommandOfLine(rest);
}

std::optional<std::string_view> parseMeasure(std::string_view text, int16_t& length) {
    text = skipBlanks(text);
    if (text.empty())
        return std::nullopt;
    size_t end = 0;
    // Takes the whole run of signs, points and digits, though only the number at its start counts:
    // "1-2" reads as 1 and the "-2" is consumed with it.
    while (end < text.size() && (text[end] == '+' || text[end] == '-' || text[end] == '.' || (text[end] >= '0' && text[end] <= '9')))
        ++end;
    double number = parseLeadingDouble(text.substr(0, end));
    std::string_view rest = text.substr(end);
    char unit = rest.empty() ? '\0' : rest[0];
    auto takeUnit = [&](char second) {
        // The second letter of a unit is optional, so "1i" and "1in" both leave nothing behind.
        rest.remove_prefix(rest.size() > 1 && rest[1] == second ? 2 : 1);
    };
    double twips;
    // The unit must follow the number directly: "12i" is twelve inches, while "12 i" is 12 twips
    // with " i" left over. Units are rounded, so "1cm" (566.9) gives 567, but a bare number is
    // cut: "10.9" gives 10.
    switch (unit) {
    case 'i': takeUnit('n'); twips = roundedTwips(number * 72 * 20); break;
    case '"': rest.remove_prefix(1); twips = roundedTwips(number * 72 * 20); break;
    case 'c': takeUnit('m'); twips = roundedTwips(number * 72 * 20 / 2.54); break;
    case 'p': takeUnit('t'); twips = roundedTwips(number * 20); break;
    // A count of lines is stored as a negative number to tell it from a length: "2ln" gives -2.
    case 'l': takeUnit('n'); twips = -std::trunc(number); break;
    default: twips = std::trunc(number);
    }
    // Must come before the cast, which is undefined for a value that int16_t cannot hold. "22in"
    // gives 31680 and passes; "23in" would be 33120 and gives nothing, leaving length untouched.
    if (!std::isfinite(twips) || twips < INT16_MIN || twips > INT16_MAX)
        return std::nullopt;
    length = static_cast<int16_t>(twips);
    return rest;
}

// Returns 0 when the line has no known command, and the properties are then unchanged.
int parseFormatCommand(std::string_view line, TextProperties& properties) {
    std::optional<FormatCommandLine> command = splitFormatCommand(line);
    if (!command)
        return 0;
    return applyTextCommand(command->id, command->arguments, properties);
}

std::string decodeFilterEscapes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            // A bare control character, such as a tab or a line end, ends the text; only an
            // escaped one gets through.
            if (static_cast<unsigned char>(c) < ' ')
                break;
            out.push_back(c);
            continue;
        }
        // A backslash at the very end has nothing to escape and is dropped.
        if (++i >= text.size())
            break;
        switch (text[i]) {
        case 'b': out.push_back('\b'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        // Any other character stands for itself, which covers the doubled backslash and the
        // control characters that encodeFilterEscapes writes after a backslash.
        default: out.push_back(text[i]); break;
        }
    }
    return out;
}

// The reverse of decodeFilterEscapes: decoding the result gives the same text back.
std::string encodeFilterEscapes(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Without the cast, bytes of 0x80 and above would be negative where char is signed,
            // and every byte of an accented letter would get a backslash.
            if (static_cast<unsigned char>(c) < ' ')
                out.push_back('\\');
            out.push_back(c);
            break;
        }
    }
    return out;
}

// Returns the reporter it replaces, so that a caller can put it back afterwards.
FormatErrorReporter setFormatErrorReporter(FormatErrorReporter reporter) {
    FormatErrorReporter previous = errorReporter;
    errorReporter = reporter ? reporter : showFilterError;
    return previous;
}

}  // namespace scrivan
