// The macro processor: a character stream that expands macro definitions, invocations, named values,
// conditions, scans and expression values before the characters reach a reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text.h"

namespace scrivan {

struct SymbolTable;

// ---- Limits -------------------------------------------------------------------------------------

constexpr int MaxMacroNameChars = 31;          // macro, argument and named-value names
constexpr int MacroArgSlots = 20;              // argument name slots of a definition
constexpr int MaxMacroArgs = MacroArgSlots - 1;  // a 20th argument name is refused
constexpr int MaxInvocationValues = 20;        // values of one invocation
constexpr int MaxArgumentChars = 1023;         // one invocation value
constexpr int MaxMacroDepth = 10;              // expansion frames
constexpr int MaxConditionLevels = 10;         // condition levels above the base level
constexpr size_t MaxMacroBodyBytes = 31999;    // a definition's body
constexpr size_t MacroBodyGrowth = 256;
constexpr size_t MaxExpansionBytes = 63999;    // the output of one top-level statement
constexpr size_t ExpansionGrowth = 256;
constexpr size_t InitialExpansionBytes = 256;
constexpr int MaxIncludeNameChars = 1024;
constexpr int MaxSubstitutionNameChars = 127;  // the name in "$(" name ")"
constexpr int MaxStatementWordChars = 31;      // the word after "$$" inside a body
constexpr int MaxConditionChars = 511;         // the expression of "$$if"
constexpr int MaxErrorTextChars = 511;         // the text of "$$error"
constexpr int MaxExpTextChars = 511;           // the text of "$$exp"
constexpr int MaxScanPatternChars = 255;
constexpr int MaxScanGroups = 9;
// The text a scan runs on: searching is quadratic in it with the standard library's matcher.
constexpr int MaxScanSubjectChars = 1023;
constexpr int MacroLookaheadSlots = 4;

// Bounds that keep a hostile file from taking unbounded memory or time.
constexpr size_t MaxMacroValueBytes = 31999;   // the text of one named value
constexpr size_t MaxIncludeFileBytes = 16u << 20;
// Expansion work that outputs nothing (statements, arguments, inactive text, scans; what is output
// is bounded by MaxExpansionBytes per statement): every stream may spend the base amount, and every
// character it takes from its file or include file adds to the allowance, so the work stays
// proportional to the input however the macros call each other.
constexpr int64_t ExpansionWorkBase = 4'000'000;
constexpr int64_t ExpansionWorkPerInputChar = 256;
constexpr int64_t ExpansionWorkPerFrame = 64;  // what starting an expansion costs beyond its characters

// String ids of the macro processor's messages (all shown with the error icon).
enum MacroStringId : int {
    StrMacroPrematureEnd = 62,        // "Premature end in macro '%s' (line %d)"
    StrMacroDuplicate = 63,           // "Duplicate definition of macro '%s' (line %d)"
    StrMacroSyntax = 64,              // "Macro syntax error in '%s' (line %d)"
    StrMacroArgumentSyntax = 65,      // "Macro argument syntax error in '%s' (line %d)"
    StrMacroUnknownArgument = 66,     // "Unknown macro argument in '%s': %s (line %d)"
    StrMacroUndefined = 67,           // "Undefined macro: '%s' (line %d)"
    StrMacroArgumentCount = 68,       // "Incorrect number of arguments for macro '%s' (line %d)"
    StrMacroArgumentTooLong = 69,     // "Macro argument too long in '%s' (line %d)"
    StrMacroIfNesting = 70,           // "Maximum $$if nesting level exceeded in '%s' (line %d)"
    StrMacroEndifMissing = 71,        // "$$Endif missing in macro '%s' (line %d)"
    StrMacroEndifUnmatched = 72,      // "$$Endif found without matching $if... in '%s' (line %d)"
    StrMacroElseUnmatched = 73,       // "$$Else found without matching $$if... in '%s' (line %d)"
    StrMacroBodyBraces = 74,          // "Missing opening {{ for body of macro '%s' (line %d)"
    StrMacroNestedStatement = 75,     // "%s may not be nested inside a macro"
    StrMacroIncludeNested = 76,       // "Include files may not be nested (line %d)"
    StrMacroIncludeOpen = 77,         // "Unable to open include file '%s' (line %d)"
};

// ---- Records ------------------------------------------------------------------------------------

// The next character of the underlying file (0 to 255), or -1 at its end.
using MacroSourceFunction = int (*)(void* data);

struct MacroDefinition {
    std::string name;
    int argCount = 0;
    std::array<std::string, MacroArgSlots> argNames;
    std::array<std::string, MacroArgSlots> argDescriptions;
    std::string description;
    bool hidden = false;
    std::string body;
    // Where the body stands, for messages about it: the include file that defines the macro (empty:
    // the main file), the line of the body's first character, and the line ends of the descriptions
    // cut from it (at the body offset where each was, the number of line ends it held).
    std::string file;
    int line = 0;
    std::vector<std::pair<size_t, int>> cutLines;
};

// A named value made by "define" or "scan". The text is shared so that an expansion that is reading
// it stays valid while a statement inside it replaces the value.
struct MacroValue {
    std::string name;
    std::shared_ptr<const std::string> text;
};

// One expansion frame: a macro body, or the text of a value expanded with the frame's arguments.
struct MacroFrame {
    const MacroDefinition* macro = nullptr;          // none while a value is expanded at the top level
    const std::vector<std::string>* values = nullptr;  // the invocation's argument values
    const char* position = nullptr;                  // read position in the text
    const char* end = nullptr;
    std::shared_ptr<const std::string> keepAlive;    // a value's text while it is read
    int savedPushed = -1;                            // the parent's handed-back character
    bool savedHasPushed = false;
    const char* start = nullptr;                     // the start of the text
    bool isBody = false;                             // the text is the macro's body (not a value's)
};

// An include file, read whole when it is opened.
struct MacroInclude {
    std::string path;
    std::string text;
    size_t position = 0;
    int line = 1;
    int mainLine = 0;  // the line of the main file that includes it
    int place = 0;     // its place id (see MacroPlace)
};

// A place characters came from, other than the main file: an include file, or the expansion of a
// macro called there. Messages about a token name it by its id while the stream remembers it.
struct MacroPlace {
    int id = 0;
    std::string file;   // empty: the main file
    std::string macro;  // empty: no expansion
};
constexpr size_t RememberedMacroPlaces = 4;

struct MacroStream {
    MacroSourceFunction source = nullptr;
    void* sourceData = nullptr;
    // Definitions in the order they were made, with a case-blind index.
    std::vector<std::unique_ptr<MacroDefinition>> macros;
    std::unordered_map<std::string, MacroDefinition*, NoCaseHash, NoCaseEqual> macroIndex;
    std::unordered_map<std::string, MacroValue, NoCaseHash, NoCaseEqual> values;
    // Expansion text and its read position.
    std::string output;
    size_t outputPos = 0;
    std::array<char, MacroLookaheadSlots> lookahead{};
    int lookaheadCount = 0;
    int lookaheadPos = 0;
    int line = 1;                         // line of the main file; the source counts the line ends
    std::unique_ptr<MacroInclude> include;
    int depth = 0;
    std::array<MacroFrame, MaxMacroDepth> frames;
    int pushed = 0;
    bool hasPushed = false;
    bool lastCountedLine = false;    // the character taken last was a line end of the main file
    bool pushedCountedLine = false;  // the character handed back is one (its count is held back)
    std::string currentFile;
    // Where the characters come from: the place of the expansion text being read (0 while it is
    // the main file's text), the lines of the call that made it, and the last places made.
    int outputPlace = 0;
    int outputLine = 0;
    int outputMainLine = 0;
    std::string outputMacro;      // the macro whose expansion the text is (empty: a value's text)
    bool lastFromOutput = false;  // the character taken last came from an expansion text
    int placeCount = 0;
    std::array<MacroPlace, RememberedMacroPlaces> places{};  // the last expansions' places
    MacroPlace includePlace;  // the last include file's, kept after it closes
    // The top-level statement being run: the file (empty: the main file) and line it stands on.
    std::string statementFile;
    int statementLine = 0;
    // Drops line breaks at the start of a body and after a definition's closing braces.
    bool dropLineBreaks = false;
    // A failed statement ends the stream.
    bool failed = false;
    // Messages name the main file too (the reader of a data sheet shows no place of its own after
    // them); otherwise only an include file is named.
    bool namesMainFile = false;
    int64_t workLeft = ExpansionWorkBase;
};

// ---- Interface ----------------------------------------------------------------------------------

// Sets a stream up for a read: the source and its data, line 1 and the current file. Whatever the
// stream held before is freed.
void startMacroStream(MacroStream& stream, MacroSourceFunction source, void* sourceData,
                      std::string currentFile);
// Points a stream at another source, keeping its macros and named values (texts expanded one after
// another through the same definitions): line 1, no include file, nothing pending.
void restartMacroSource(MacroStream& stream, MacroSourceFunction source, void* sourceData);
// The next expanded character (0 to 255), or -1 at the end or after a failed statement.
int macroReadChar(MacroStream& stream);
// Hands a character back: the next macroReadChar gives it, before anything else. At most one at a
// time (the stream keeps room for it beside its own).
void unreadMacroChar(MacroStream& stream, int c);
// Frees the macros, the named values and the output and closes the include file.
void freeMacroStream(MacroStream& stream);

// The macro of that name (without case), or null.
const MacroDefinition* findMacro(const MacroStream& stream, std::string_view name);
// The named value of that name (without case), or null.
const MacroValue* findMacroDefine(const MacroStream& stream, std::string_view name);
// Replaces the text of the named value or adds a new one. False after "Insufficient memory.".
bool setMacroDefine(MacroStream& stream, std::string_view name, std::string_view text);
// The index of an argument of the macro (without case), or -1.
int macroArgIndex(const MacroDefinition& macro, std::string_view name);

// Where the stream is reading: inside a macro's body the file that defines it and the body's line;
// otherwise the include file and its line while one is open, else the current file and the
// stream's line.
struct MacroPosition {
    std::string_view file;
    int line = 0;
};
MacroPosition macroPosition(const MacroStream& stream);

// The place (0: the main file) and lines of the character taken last: an expansion stands on the
// line of its call, an include file's text on its own line; the main line is always the main file's.
int macroCharPlace(const MacroStream& stream);
int macroCharLine(const MacroStream& stream);
int macroCharMainLine(const MacroStream& stream);
// The remembered place of an id; null when it is no longer known.
const MacroPlace* findMacroPlace(const MacroStream& stream, int id);

// The table in which "$$if" and "$$exp" evaluate (not owned). Until one is handed over, the macro
// processor makes a private one on first use.
void setMacroSymbolTable(SymbolTable* table);

// A source over text held in memory. It counts line ends (LF, CR LF or a lone CR) into the
// stream's line, as a file's character source does.
struct MacroTextSource {
    std::string_view text;
    size_t position = 0;
    MacroStream* stream = nullptr;
    bool lastWasCr = false;
};
int readMacroTextSource(void* source);

// Reads a plain macro text file (an include file, a macro text given to the tool) into text:
// at most MaxIncludeFileBytes, and text that is not valid UTF-8 is taken as Windows-1252.
// False when the file cannot be read.
bool readMacroTextFile(const std::string& path, std::string& text);

}  // namespace scrivan
