// The formatting commands of filter text ("@bold", "@font", "@tabs"...): their table with its fixed
// ids, measurements, the filter escapes, and the parser that applies a command line to a
// TextProperties record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sheet/text_properties.h"

namespace scrivan {

enum FormatCommandId : int {
    CmdBgColor = 1,
    CmdBold = 2,
    CmdBoldItalic = 3,
    CmdColumns = 4,
    CmdClipFormat = 5,
    CmdDescription = 6,
    CmdDefTab = 7,
    CmdExtension = 8,
    CmdFace = 9,
    CmdFirstIndent = 10,
    CmdFont = 11,
    CmdFontInfo = 12,
    CmdGameSystem = 13,
    CmdHline = 14,
    CmdItalic = 15,
    CmdKeepNext = 16,
    CmdLandscape = 17,
    CmdLeftIndent = 18,
    CmdMargins = 19,
    CmdNeed = 20,
    CmdParInfo = 21,
    CmdPlain = 22,
    CmdSamePage = 23,
    CmdSheetType = 24,
    CmdSortExp = 25,
    CmdSortOrder = 26,
    CmdTabWidth = 27,
    CmdTabs = 28,
    CmdTextColor = 29,
    CmdTrans = 30,
    CmdVline = 31,
    CmdWrapTab = 32,
};

struct FormatCommand {
    int id;
    std::string_view name;
};

// The table sorted by name.
std::span<const FormatCommand> formatCommands();
// The id of the command of that name (without case), or 0.
int lookupFormatCommand(std::string_view name);
// A command line split into its command and its arguments: the line's first word without its first
// character names the command; the arguments follow the word and its blanks, up to the line end.
struct FormatCommandLine {
    int id = 0;
    std::string_view arguments;
};
// Leading blanks and tabs are passed over; the first character is dropped whole. Nothing when the
// word names no command.
std::optional<FormatCommandLine> splitFormatCommand(std::string_view line);
// True for the commands that set values of the filter itself ("@margins", "@trans", "@sortexp"...)
// and change no text properties.
bool isFilterOnlyCommand(int id);

// The id of the command that the line's first word names once its first character is dropped, or 0.
int filterCommandOfLine(std::string_view line);
// The id of the command of a formatting line: blanks and tabs, "@", then a command name up to white
// space; 0 for any other line.
int isFormattingLine(std::string_view line);

// A length: a number of "+", "-", "." and digits after blanks, then an optional unit ("in", "i" or
// '"'; "cm" or "c"; "pt" or "p"; "ln" or "l" for a negative count of lines), in twips, half a twip
// rounded away from zero so that a negative length is as long as the positive one. Gives the text
// after it, or nothing (the length untouched) for an empty text or a length outside the 16-bit range.
std::optional<std::string_view> parseMeasure(std::string_view text, int16_t& length);

// The filter escapes: "\\", "\b", "\n", "\r", "\t", and a backslash before any other character for
// that character; decoding stops at the first plain character below a blank.
std::string decodeFilterEscapes(std::string_view text);
// The text with every character that decoding would not give back written as its escape.
std::string encodeFilterEscapes(std::string_view text);

// Applies the arguments of a command to text properties: the id, or -1 when "@font" was refused
// (its message reported). The filter-only commands change nothing here.
int applyTextCommand(int id, std::string_view arguments, TextProperties& properties);
// Applies a command line to text properties: the command id when the line names a command and its
// arguments were accepted (the filter-only commands change nothing here), 0 when the line names no
// command, -1 when the command failed (its message already reported).
int parseFormatCommand(std::string_view line, TextProperties& properties);

// Where a refused command line reports its message; the filter stage installs its own report with
// the line number. The default shows it captioned "Filter Error".
using FormatErrorReporter = void (*)(const std::string& message);
FormatErrorReporter setFormatErrorReporter(FormatErrorReporter reporter);

}  // namespace scrivan
