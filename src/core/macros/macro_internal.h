// Shared inside the macro processor: raw character access, the small readers, lookups and messages.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "macros/macro_processor.h"

namespace scrivan::macro {

// What the body reader gives at the end of a body (without moving past it).
constexpr int BodyEnd = 0;

// True for the end of the file (-1) and the end of a body (0).
inline bool isEnd(int c) { return c <= 0; }
inline bool isBlank(int c) { return c == ' ' || c == '\t'; }
inline bool isLineBreak(int c) { return c == '\r' || c == '\n'; }
inline bool isWhite(int c) { return isBlank(c) || isLineBreak(c) || c == '\f' || c == '\v'; }
inline bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isNameChar(int c) { return isAsciiLetter(c) || isAsciiDigit(c); }
inline bool isWordChar(int c) { return isNameChar(c) || c == '_'; }
// A byte that starts a character (counting characters, not bytes, of UTF-8 text).
inline bool startsCharacter(int c) { return (c & 0xC0) != 0x80; }

inline MacroFrame* topFrame(MacroStream& s) { return s.depth > 0 ? &s.frames[s.depth - 1] : nullptr; }
inline const MacroFrame* topFrame(const MacroStream& s) {
    return s.depth > 0 ? &s.frames[s.depth - 1] : nullptr;
}

// Takes one character from the include file or the source, crediting the expansion allowance.
int readRawChar(MacroStream& s);

// The raw character: a handed-back character first; inside an expansion the current frame's text
// (BodyEnd at its end); otherwise the include file, then the source.
inline int macroGetChar(MacroStream& s) {
    if (s.hasPushed) {
        s.hasPushed = false;
        // A line end handed back counts again when it is taken again.
        s.lastCountedLine = s.pushedCountedLine;
        if (s.pushedCountedLine)
            ++s.line;
        s.pushedCountedLine = false;
        return s.pushed;
    }
    s.lastCountedLine = false;
    if (s.depth > 0) {
        MacroFrame& frame = s.frames[s.depth - 1];
        if (frame.position == frame.end)
            return BodyEnd;
        --s.workLeft;
        return static_cast<unsigned char>(*frame.position++);
    }
    return readRawChar(s);
}

// A line end of the main file handed back is not counted until it is taken again, so that a message
// given meanwhile shows the line the stream stands on.
inline void pushBack(MacroStream& s, int c) {
    s.pushed = c;
    s.hasPushed = true;
    s.pushedCountedLine = s.lastCountedLine && (c == '\r' || c == '\n');
    if (s.pushedCountedLine)
        --s.line;
    s.lastCountedLine = false;
}

// Skips white space (line breaks too when asked); returns the first other character.
int skipMacroSpace(MacroStream& s, bool lineBreaks);
// Letters and digits (and "_" when asked), at most maxChars kept; the character after them is
// handed back.
std::string readMacroName(MacroStream& s, int maxChars, bool underscore);
// A definition's name: white space skipped, then letters and digits, at most 31 kept.
std::string readMacroIdentifier(MacroStream& s);
// A text in double or single quotes: "\" before the quote or a backslash gives that character,
// other escapes are kept whole. No line breaks, at most maxChars. False on a bad text.
bool readQuotedArgument(MacroStream& s, int maxChars, std::string& text);
// The text up to the ")" that closes an already read "(" (nested parentheses and double-quoted
// strings kept whole), at most maxChars. False when the text is longer or ends first.
bool readBalancedText(MacroStream& s, int maxChars, std::string& text);

// An argument of the current frame's macro or a named value.
struct LookedUpValue {
    bool found = false;
    std::string_view text;
    std::shared_ptr<const std::string> keepAlive;  // set for a named value
};
LookedUpValue lookupMacroValue(const MacroStream& s, std::string_view name);

// The name shown in messages: the macro being expanded, or "(none)".
const char* currentMacroName(const MacroStream& s);

// Starts the output of a top-level statement: empties it and notes the macro expanded (null: none).
void beginTopOutput(MacroStream& s, const MacroDefinition* macro);
// The line the stream reads: the include file's own line while one is open, else the main file's
// (during an expansion, where the call being expanded ends).
inline int streamLine(const MacroStream& s) { return s.include ? s.include->line : s.line; }
// The line a message names: inside a macro's body the body's own line in the file that defines the
// macro, otherwise the stream's line.
int macroLine(const MacroStream& s);
// Notes a new place and gives its id.
int rememberMacroPlace(MacroStream& s, std::string file, std::string macro);

// Appends to the output; false after "Insufficient memory." when it would pass its limit.
bool appendExpansion(MacroStream& s, std::string_view text);
inline bool appendExpansionChar(MacroStream& s, char c) {
    if (s.output.size() >= MaxExpansionBytes)
        return appendExpansion(s, std::string_view(&c, 1));
    s.output.push_back(c);
    return true;
}

// Statements.
bool runMacroStatement(MacroStream& s, const std::string* name, bool active);
bool defineMacro(MacroStream& s);
bool processMacroDescriptions(MacroStream& s, MacroDefinition& macro);
bool defineMacroValue(MacroStream& s, bool active);
bool expandMacro(MacroStream& s, const MacroDefinition& macro, const std::vector<std::string>& values);
bool substituteValue(MacroStream& s, const std::string& context, bool active, bool inQuotes);
bool expandArgument(MacroStream& s, std::string_view value, std::string& out);
bool macroScan(MacroStream& s, bool active);
bool macroErrorStatement(MacroStream& s, bool active);
bool macroExp(MacroStream& s, bool active);
// The line is the main file's line of the "$$include" statement (its messages show it).
bool openMacroInclude(MacroStream& s, int line);
void closeMacroInclude(MacroStream& s);

// Evaluates a "$$if" or "$$exp" text in the macro symbol table with the stream's arguments and
// named values in reach. On failure errorText holds the engine's error text.
struct MacroExpressionResult {
    bool ok = false;
    int asInt = 0;
    std::string asText;
    std::string errorText;
};
MacroExpressionResult evaluateMacroExpression(MacroStream& s, const std::string& expression);

// The stream whose statements are being run, for the place that messages name; set while one runs.
class MessageStreamScope {
public:
    explicit MessageStreamScope(const MacroStream& s);
    ~MessageStreamScope();
    MessageStreamScope(const MessageStreamScope&) = delete;
    MessageStreamScope& operator=(const MessageStreamScope&) = delete;

private:
    const MacroStream* previous_;
};
// A string-table message of the macro processor (error icon), with the include file named when the
// stream reads one.
void macroMessageId(int stringId, ...);
// A message whose text is written here, shown like the string-table ones (error icon).
void macroMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// A message about the call being expanded rather than the body (the "$$error" a macro raises for
// its caller): its line is the call's, and the include file is named when the call stands in one.
void macroCallMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// "Insufficient memory." for a text that outgrew its limit.
void macroOutOfMemory();

}  // namespace scrivan::macro
