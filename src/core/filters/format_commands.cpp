// The formatting-command table and what each command does to a filter and its text properties.
#include "filters/format_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <new>

#include "base/numbers.h"
#include "base/text.h"
#include "filters/filter_errors.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Turns one line of a filter text into a change of a Filter or a TextProperties.
// parseFormatCommand splits the line into word and arguments, finds the command's id in a sorted
// table and sends it to applyFilterCommand, parseFont or applyTextCommand. The readers underneath
// take the argument text by reference and move it past what they read, so a command gets its
// arguments by calling them in order. When one fails the later ones are not read, so a line can be
// applied in part.
struct CommandName {
    std::string_view name;
    int id;
};

// Sorted by name (all lower case), so that a folded word finds its entry by binary search.
constexpr std::array<CommandName, 32> Commands = {{
    {"bgcolor", FmtBgColor},       {"bold", FmtBold},           {"bolditalic", FmtBoldItalic},
    {"clipformat", FmtClipFormat}, {"columns", FmtColumns},     {"deftab", FmtDefTab},
    {"description", FmtDescription}, {"extension", FmtExtension}, {"face", FmtFace},
    {"firstindent", FmtFirstIndent}, {"font", FmtFont},         {"fontinfo", FmtFontInfo},
    {"gamesystem", FmtGameSystem}, {"hline", FmtHline},         {"italic", FmtItalic},
    {"keepnext", FmtKeepNext},     {"landscape", FmtLandscape}, {"leftindent", FmtLeftIndent},
    {"margins", FmtMargins},       {"need", FmtNeed},           {"parinfo", FmtParInfo},
    {"plain", FmtPlain},           {"samepage", FmtSamePage},   {"sheettype", FmtSheetType},
    {"sortexp", FmtSortExp},       {"sortorder", FmtSortOrder}, {"tabs", FmtTabs},
    {"tabwidth", FmtTabWidth},     {"textcolor", FmtTextColor}, {"trans", FmtTrans},
    {"vline", FmtVline},           {"wraptab", FmtWrapTab},
}};

// The comparison is strict, so a repeated name stops the build as well as a misplaced one. A
// misplaced name could be missed by the binary search in formatCommandId.
constexpr bool sortedByName() {
    for (size_t i = 1; i < Commands.size(); ++i)
        if (!(Commands[i - 1].name < Commands[i].name))
            return false;
    return true;
}
static_assert(sortedByName(), "the formatting commands must stay sorted by name");

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

// The first word of a line (blanks skipped) and what follows it.
std::string_view firstWord(std::string_view line, std::string_view* rest) {
    line = skipBlanks(line);
    size_t end = 0;
    // Line ends stop the word too, so a command without arguments is found even when its line
    // still carries its "\r\n".
    while (end < line.size() && !isBlank(line[end]) && line[end] != '\r' && line[end] != '\n')
        ++end;
    if (rest)
        *rest = line.substr(end);
    return line.substr(0, end);
}

// The arguments: after the blanks behind the word, up to the line end.
std::string_view argumentsOf(std::string_view rest) {
    rest = skipBlanks(rest);
    // Without a line end find_first_of gives npos and the whole rest is kept. Blanks at the end of
    // the arguments stay in.
    return rest.substr(0, rest.find_first_of("\r\n"));
}

// Cuts toward zero and holds the result to the int16_t range, because converting a double outside
// that range is undefined: 40000 gives 32767 and -1.9 gives -1. NaN is caught first, since clamp
// would not bring it into range.
int16_t toInt16(double value) {
    if (std::isnan(value))
        return 0;
    double truncated = std::trunc(value);
    return static_cast<int16_t>(std::clamp(truncated, -32768.0, 32767.0));
}

// Half a twip rounds away from zero, so that a negative length is as long as the positive one.
int16_t roundedTwips(double twips) { return toInt16(twips < 0 ? twips - 0.5 : twips + 0.5); }

// Reads one signed decimal; false (text untouched) when none follows.
bool readInt(std::string_view& text, int32_t& value) {
    size_t end = scanInt(text, value);
    if (end == std::string_view::npos)
        return false;
    text.remove_prefix(end);
    return true;
}

// The form of parseMeasure that moves the text on. On failure text and value stay as they were, so
// a field keeps its earlier setting when its argument is missing.
bool readMeasure(std::string_view& text, int16_t& value) {
    std::optional<std::string_view> rest = parseMeasure(text, value);
    if (!rest)
        return false;
    text = *rest;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one hexadecimal number (an optional "0x" allowed); false when no digit follows.
bool readHex(std::string_view& text, uint32_t& value) {
    std::string_view s = skipBlanks(text);
    // The prefix is dropped only when a digit follows it. A bare "0x" therefore reads as the
    // number 0 and leaves the "x" behind.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && hexDigit(s[2]) >= 0)
        s.remove_prefix(2);
    if (s.empty() || hexDigit(s[0]) < 0)
        return false;
    uint32_t result = 0;
    while (!s.empty() && hexDigit(s[0]) >= 0) {
        // Unsigned arithmetic wraps, so of more than eight digits only the last eight count.
        result = result * 16 + static_cast<uint32_t>(hexDigit(s[0]));
        s.remove_prefix(1);
    }
    value = result;
    text = s;
    return true;
}

// Red goes into the lowest byte, then green, then blue: 255, 128, 0 gives 0x0080FF. Each part
// keeps only its low eight bits, so 256 becomes 0, not 255.
uint32_t rgb(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           (static_cast<uint32_t>(b & 0xFF) << 16);
}

// The color is written only after all three parts have been read, so a short argument list leaves
// the old color in place.
bool readRgb(std::string_view& text, uint32_t& color) {
    int32_t r = 0, g = 0, b = 0;
    if (!readInt(text, r) || !readInt(text, g) || !readInt(text, b))
        return false;
    color = rgb(r, g, b);
    return true;
}

// Takes the whole first UTF-8 character, so that an error message does not show a lone byte of it.
std::string charText(std::string_view text) {
    Utf8Char c = decodeUtf8(text, 0);
    return std::string(text.substr(0, c.length));
}

// "@font 'face' size styles": -1 after a quoting error, else the command id.
int parseFont(std::string_view args, TextProperties& tp) {
    // Empty arguments give a null character here and so end in the quoting error below.
    char quote = args.empty() ? '\0' : args[0];
    if (quote != '"' && quote != '\'') {
        reportFilterError("Unknown quoting character in @font: %s", charText(args).c_str());
        return -1;
    }
    // The face must close with the quote that opened it, so a face in double quotes may hold an
    // apostrophe.
    size_t close = args.find(quote, 1);
    if (close == std::string_view::npos) {
        reportFilterError("Missing end quote in @font");
        return -1;
    }
    tp.face = utf8Cut(args.substr(1, close - 1), tp.face.MaxBytes);
    std::string_view rest = args.substr(close + 1);
    // The face is already stored at this point; without a size the old size and style stay. With
    // one, the style is rebuilt from nothing: "@font 'Serif' 12pt bi" gives size 240, bold and
    // italic.
    if (!readMeasure(rest, tp.size))
        return FmtFont;
    tp.style = 0;
    for (rest = skipBlanks(rest); !rest.empty(); rest.remove_prefix(1)) {
        switch (rest[0]) {
        case 'b': tp.style |= TextBold; break;
        case 'i': tp.style |= TextItalic; break;
        case 'u': tp.style |= TextUnderline; break;
        case 's': tp.style |= TextStrikeout; break;
        case ' ': case '\t': break;
        default:
            // An unknown letter is reported, but the command still counts as handled: the letters
            // before it stay in effect and those after it are not read.
            reportFilterError("Unknown font style: %s", charText(rest).c_str());
            return FmtFont;
        }
    }
    return FmtFont;
}

// Reads entries until one is missing. A pair that reads without taking a character (a measurement
// of no digits reads as 0) ends the list too, so that text that is no number cannot loop.
template <typename Entry, typename Read>
void readPairs(std::string_view args, std::vector<Entry>& entries, Read read) {
    entries.clear();
    entries.reserve(10);
    Entry entry;
    // Sizes are compared with leading blanks skipped, because a read moves past blanks even when
    // it takes no digit, and that must not count as progress. A half pair at the end fails to read
    // and is dropped.
    for (size_t before = skipBlanks(args).size(); read(args, entry) && skipBlanks(args).size() < before;
         before = skipBlanks(args).size())
        entries.push_back(entry);
}

// The size is a measurement, the other three are hexadecimal. Each is stored as soon as it has
// been read, so a short line leaves the later fields alone: "240 1" sets size 240 and style 1 and
// keeps pitch and charset.
void parseFontInfo(std::string_view args, TextProperties& tp) {
    uint32_t style = 0, pitch = 0, charset = 0;
    if (!readMeasure(args, tp.size) || !readHex(args, style))
        return;
    tp.style = static_cast<int16_t>(style);
    if (!readHex(args, pitch))
        return;
    tp.pitchAndFamily = static_cast<uint8_t>(pitch);
    if (readHex(args, charset))
        tp.charset = static_cast<uint8_t>(charset);
}

// "@gamesystem" and "@sheettype": compared with the sheet when both are given.
int parseSheetName(FileInfo* sheet, int id, std::string_view args, Filter& filter) {
    std::string value = utf8Cut(args, MaxFilterGameSystemChars);
    if (sheet) {
        std::string_view own = id == FmtGameSystem ? sheet->gameSystemName.view() : sheet->sheetType.view();
        // A mismatch returns before the filter is touched, so its stored name stays as it was.
        // Without a sheet the name is stored unchecked.
        if (!equalsNoCase(value, own)) {
            if (id == FmtGameSystem)
                reportFilterError("This filter uses the %s game system. The character sheet's game system is %s.",
                                  value.c_str(), std::string(own).c_str());
            else
                reportFilterError("This filter is of type %s. The character sheet's type is %s.", value.c_str(),
                                  std::string(own).c_str());
            return -1;
        }
    }
    (id == FmtGameSystem ? filter.gameSystem : filter.sheetType) = value;
    return id;
}

// Escapes are decoded before the split, so an escaped blank can be the character to replace. The
// one character after it is skipped as the separator and the rest is the replacement: "a xyz"
// turns "a" into "xyz".
void parseTrans(std::string_view args, Filter& filter) {
    std::string decoded = decodeFilterEscapes(args);
    if (decoded.empty())
        return;
    Utf8Char character = decodeUtf8(decoded, 0);
    size_t rest = nextCharBoundary(decoded, character.length);
    filter.transList.push_back({character.code, utf8Cut(std::string_view(decoded).substr(rest),
                                                        MaxTransReplacementChars)});
}

// The commands that change only the filter: nothing without one.
int applyFilterCommand(FileInfo* sheet, int id, std::string_view args, Filter& filter) {
    int32_t number = 0;
    PageSetup& page = filter.pageSetup;
    switch (id) {
    case FmtClipFormat: filter.clipFormat = utf8Cut(args, MaxClipFormatChars); break;
    case FmtDescription: filter.description = std::string(args); break;
    case FmtExtension: filter.extension = utf8Cut(args, MaxExtensionChars); break;
    case FmtGameSystem:
    case FmtSheetType: return parseSheetName(sheet, id, args, filter);
    case FmtLandscape: filter.landscape = 1; break;
    case FmtMargins:
        // The order is left, right, top, bottom, the same in which formatFilterFile writes them.
        // The inner break leaves only the loop, so margins without an argument keep their values.
        for (int16_t* margin : {&page.marginLeft, &page.marginRight, &page.marginTop, &page.marginBottom})
            if (!readMeasure(args, *margin))
                break;
        break;
    case FmtSamePage:
        // Read into a local first, so that a missing number leaves the filter's setting unchanged.
        if (readInt(args, number))
            filter.samePage = number;
        break;
    case FmtSortExp: filter.sortExpression = std::string(args); break;
    case FmtSortOrder:
        if (readInt(args, number))
            filter.sortOrder = number;
        break;
    case FmtTabWidth: readMeasure(args, page.tabWidth); break;
    case FmtTrans: parseTrans(args, filter); break;
    default: break;
    }
    return id;
}

// The bold and italic commands add to the style, so "@bold" followed by "@italic" gives both,
// until "@plain" clears it. Measurements are read straight into their fields, which keep their
// value when the argument is missing.
void applyTextCommand(int id, std::string_view args, TextProperties& tp) {
    int32_t a = 0, b = 0;
    switch (id) {
    // The flag follows the read: without three numbers the background color is switched off, while
    // its old value stays stored.
    case FmtBgColor: tp.bgColorSet = readRgb(args, tp.bgColor) ? 1 : 0; break;
    case FmtBold: tp.style |= TextBold; break;
    case FmtBoldItalic: tp.style |= TextBold | TextItalic; break;
    case FmtItalic: tp.style |= TextItalic; break;
    case FmtPlain: tp.style = 0; break;
    case FmtColumns:
        if (readInt(args, a)) {
            tp.columns = static_cast<int16_t>(a);
            if (readInt(args, b))
                tp.columnSpacing = static_cast<int16_t>(b);
        }
        break;
    case FmtDefTab: readMeasure(args, tp.defTab); break;
    case FmtFace: tp.face = utf8Cut(args, tp.face.MaxBytes); break;
    case FmtFirstIndent: readMeasure(args, tp.firstIndent); break;
    case FmtFontInfo: parseFontInfo(args, tp); break;
    case FmtHline:
        // Cleared first, so that a line with fewer arguments does not inherit the width or length
        // of an earlier one.
        tp.hlineMode = tp.hlineWidth = tp.hlineLength = 0;
        if (readInt(args, a)) {
            tp.hlineMode = static_cast<int16_t>(a);
            if (readMeasure(args, tp.hlineWidth))
                readMeasure(args, tp.hlineLength);
        }
        break;
    case FmtLeftIndent: readMeasure(args, tp.leftIndent); break;
    case FmtNeed: readMeasure(args, tp.need); break;
    case FmtParInfo:
        if (readMeasure(args, tp.firstIndent) && readInt(args, a))
            tp.alignment = static_cast<int16_t>(a);
        break;
    case FmtTabs:
        readPairs(args, tp.tabs, [](std::string_view& s, TabStop& stop) {
            int32_t kind = 0;
            // The kind is a plain integer and the position a measurement, so "0 720 1 1in" gives
            // kind 0 at 720 and kind 1 at 1440.
            if (!readInt(s, kind) || !readMeasure(s, stop.position))
                return false;
            stop.kind = static_cast<int16_t>(kind);
            return true;
        });
        break;
    case FmtTextColor: readRgb(args, tp.textColor); break;
    case FmtVline:
        readPairs(args, tp.vlines, [](std::string_view& s, VerticalRule& rule) {
            return readMeasure(s, rule.width) && readMeasure(s, rule.position);
        });
        break;
    case FmtWrapTab:
        // Only the TextWrapTabs bits come from the argument; the other flags are masked back in
        // unchanged.
        if (readInt(args, a))
            tp.flags = (tp.flags & ~TextWrapTabs) | (static_cast<uint32_t>(a) & TextWrapTabs);
        break;
    default: break;
    }
}

// Has to name the same ids as the cases of applyFilterCommand. An id left out here would go to
// applyTextCommand, whose default case does nothing with it.
bool changesOnlyFilter(int id) {
    switch (id) {
    case FmtClipFormat: case FmtDescription: case FmtExtension: case FmtGameSystem: case FmtLandscape:
    case FmtMargins: case FmtSamePage: case FmtSheetType: case FmtSortExp: case FmtSortOrder:
    case FmtTabWidth: case FmtTrans:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Folding makes the match independent of case. lower_bound gives the first name not below the
// word, which may be a different one, so the equality test decides. 0 marks an unknown word, so no
// command may use it as its id.
int formatCommandId(std::string_view word) {
    std::string folded = foldCase(word);
    auto found = std::lower_bound(Commands.begin(), Commands.end(), folded,
                                  [](const CommandName& c, const std::string& w) { return c.name < w; });
    return found != Commands.end() && found->name == folded ? found->id : 0;
}

// Searches from the front because the table is ordered by name, not by id. An unknown id gives an
// empty name.
std::string_view formatCommandName(int id) {
    for (const CommandName& command : Commands)
        if (command.id == id)
            return command.name;
    return {};
}

// The first character is skipped without being checked, so "@bold" and "#bold" give the same id.
// Whether the line is a command at all is for the caller to know.
int filterCommandOfLine(std::string_view line) {
    std::string_view word = firstWord(line, nullptr);
    return word.size() > 1 ? formatCommandId(word.substr(nextCharBoundary(word, 0))) : 0;
}

// Lengths come out in twips, 1440 to the inch: "1in" gives 1440, "2.54cm" also 1440 and "12pt"
// 240. A number without a unit is taken as it is, cut to a whole number, and "2ln" is stored
// negated, as -2. Only blank text gives nothing; text without digits reads as 0.
std::optional<std::string_view> parseMeasure(std::string_view text, int16_t& value) {
    text = skipBlanks(text);
    if (text.empty())
        return std::nullopt;
    size_t end = 0;
    while (end < text.size() && (std::string_view("+-.0123456789").find(text[end]) != std::string_view::npos))
        ++end;
    double number = parseLeadingDouble(text.substr(0, end));
    // Moves end past the unit only on a match, so a failed try leaves the text for the next one.
    // The second letter is optional, so "1i" equals "1in", but the unit must follow the number
    // without a blank.
    auto unit = [&](char first, char second) {
        if (end < text.size() && text[end] == first) {
            ++end;
            if (end < text.size() && text[end] == second)
                ++end;
            return true;
        }
        return false;
    };
    if (unit('i', 'n') || unit('"', '\0'))
        value = roundedTwips(number * 72 * 20);
    else if (unit('c', 'm'))
        value = roundedTwips(number * 72 * 20 / 2.54);
    else if (unit('p', 't'))
        value = roundedTwips(number * 20);
    else if (unit('l', 'n'))
        value = toInt16(-std::trunc(number));
    else
        value = toInt16(number);
    return text.substr(end);
}

// Stops at the first raw control character, a tab or line end included, whereas one behind a
// backslash is kept. A lone backslash at the end is dropped.
std::string decodeFilterEscapes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            if (static_cast<unsigned char>(c) < ' ')
                break;
            out.push_back(c);
            continue;
        }
        if (++i >= text.size())
            break;
        switch (text[i]) {
        case 'b': out.push_back('\b'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        default: out.push_back(text[i]); break;
        }
    }
    return out;
}

// The reverse of decodeFilterEscapes. Control characters without a letter of their own get a
// backslash in front, because a raw one would end the decoding there.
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
            if (static_cast<unsigned char>(c) < ' ')
                out.push_back('\\');
            out.push_back(c);
            break;
        }
    }
    return out;
}

// Gives the command's id, 0 for a line that is no known command, and -1 for a quoting error in
// "@font", a mismatch with the sheet or lack of memory. With a null filter or properties the
// commands for that target change nothing but still return their id, so a caller can apply one
// side alone.
int parseFormatCommand(FileInfo* sheet, std::string_view line, Filter* filter, TextProperties* properties) {
    std::string_view rest;
    std::string_view word = firstWord(line, &rest);
    if (word.size() < 2)
        return 0;
    int id = formatCommandId(word.substr(nextCharBoundary(word, 0)));
    if (id == 0)
        return 0;
    std::string_view args = argumentsOf(rest);
    // Applying a command can allocate, for strings, tab stops and translations. Fields set before
    // memory ran out keep their new values.
    try {
        if (changesOnlyFilter(id))
            return filter ? applyFilterCommand(sheet, id, args, *filter) : id;
        if (id == FmtFont)
            return properties ? parseFont(args, *properties) : id;
        if (properties)
            applyTextCommand(id, args, *properties);
        return id;
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return -1;
    }
}

}  // namespace scrivan
