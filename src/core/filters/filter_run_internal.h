// The state of the one running filter and the steps that the control commands share with the run:
// reading a line, processing a line, emitting text and evaluating conditions.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "filters/filter_sinks.h"
#include "formula/symbol_access.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ItemOption;

// A line of the filter read into the run holds at most this many characters, its line end included.
constexpr size_t MaxRunLineChars = 1023;
// Limits of the texts collected from a line, in characters.
constexpr size_t MaxSubstitutionChars = 255;
constexpr size_t MaxConditionalChars = 255;
constexpr size_t MaxForeachSeparatorChars = 127;
constexpr size_t MaxOptionsSeparatorChars = 63;
constexpr size_t MaxWhileConditionChars = 511;
constexpr size_t MaxCommandWordChars = 127;
constexpr size_t MaxBlockWordChars = 31;
// Sublists nested deeper than this end a "@foreach" (sheets and data sheets hold fewer).
constexpr int MaxForeachDepth = 200;
// Blocks (@if, @foreach, @options, @while) nested deeper than this end the run: each level is a
// level of the run's own call stack.
constexpr int MaxBlockNesting = 256;

// The character translations of a run: the replacement of each character that has one.
class FilterTranslations {
public:
    void set(char32_t character, std::string replacement);
    const std::string* find(char32_t character) const;
    int count() const { return count_; }
    void clear();

private:
    std::array<std::optional<std::string>, 128> ascii_;
    std::unordered_map<char32_t, std::string> others_;
    int count_ = 0;
};

struct FilterRun {
    FileInfo* sheet = nullptr;
    SymbolTable* table = nullptr;
    std::string_view text;
    size_t position = 0;
    int lineNumber = 0;
    bool lineTooLong = false;  // a line was too long: no further line is read
    FilterSinkList* sinks = nullptr;
    FilterSink* currentSink = nullptr;
    bool translating = true;
    FilterTranslations translations;
    ListItem* currentItem = nullptr;
    ItemOption* currentOption = nullptr;
    int foreachDepth = 0;
    int blockDepth = 0;
    bool optionsRunning = false;
    bool dropFormatting = false;
    bool printInheritedOptions = true;
    bool useAliases = false;
    uint64_t emitted = 0;  // bytes emitted so far, to tell whether a pass produced output
    FilterFieldState fieldState;
    SymbolResolver previousResolver = nullptr;
    std::deque<std::string> resolverTexts;  // the texts of identifier values handed to the engine
};

// The run in progress, or null.
FilterRun* activeFilterRun();

enum class LineRead { Line, End, TooLong };
// The next line, comments cut and its line end made CR LF. Lines beginning with "#" are passed over.
LineRead readNextLine(FilterRun& run, std::string& line);
void setRunPosition(FilterRun& run, size_t position, int lineNumber);

// A line of the body: a control command, a run-time translation, a formatting line or text.
bool processLine(FilterRun& run, std::string_view line);
// Text with its escapes, substitutions and conditional texts.
bool emitLine(FilterRun& run, std::string_view text);
// Literal text, untranslated.
void emitRaw(FilterRun& run, std::string_view text);
// A value, through the character translations.
void emitTranslated(FilterRun& run, std::string_view text);

// Evaluates a condition in the sheet's table: an integer is true when non-zero, a number when not
// 0.0, a text when not empty. False when the evaluation failed (nothing shown).
bool evaluateCondition(FilterRun& run, std::string_view text, bool& result);
// The text up to its line end.
std::string_view cutAtLineEnd(std::string_view text);
std::string_view trimBlanks(std::string_view text);
// The lower-case word after the "@" of a line (blanks skipped first), at most maxChars characters;
// empty for a line that does not begin with "@".
std::string commandWord(std::string_view line, size_t maxChars);

// The control commands.
bool runControlCommand(FilterRun& run, std::string_view line);
bool runIf(FilterRun& run, std::string_view argument);
bool runForeach(FilterRun& run, std::string_view argument);
bool runOptions(FilterRun& run, std::string_view argument);
bool runWhile(FilterRun& run, std::string_view argument);
bool runWritePicture(FilterRun& run, std::string_view argument);

// The text of an identifier value, kept by the run until later values replace it.
const char* keepResolverText(FilterRun& run, std::string_view text);

}  // namespace scrivan
