// The formula language's built-in functions over numbers, texts, arrays, global variables, game-system
// parameters, files and dice, their installation into the built-in table, and the pattern matcher they share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/builtin_table.h"
#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct Symbol;
struct SymbolTable;

// Installs every built-in of the builtins_*.cpp files of the formula engine with setBuiltinFunction.
// The built-in table calls it once, before the first call or look-up of a built-in. The built-ins
// over items come with installCoreServices (installItemBuiltins); until then they fail.
void installStandardBuiltins();

// Rolls count dice of the given sides, each (next random number mod sides) + offset + 1, keeps them in
// descending order (a new die after the equal ones already kept) and sums the first min(count, keep).
// 0 when count or sides is not positive. With dice, every die is appended to it in that order.
int rollDiceKeepBest(int keep, int count, int sides, int offset, std::vector<int32_t>* dice);

// Services of other layers that some built-ins need. Each is installed by the layer that owns it; a
// built-in whose service is not installed fails the evaluation with -26 ("Internal error").
struct BuiltinServices {
    // The symbol table of the sheet's game system, or null when the sheet has no game system or table
    // (getglobal, setglobal).
    SymbolTable* (*gameSystemTable)(FileInfo* sheet) = nullptr;
    // The game-system parameter of that name, or nothing (configparam).
    std::optional<std::string> (*gameSystemParam)(FileInfo* sheet, std::string_view name) = nullptr;
    // Stores a game-system parameter; the result of the settings write (setconfigparam).
    int (*setGameSystemParam)(FileInfo* sheet, std::string_view name, std::string_view value) = nullptr;
    // The value of an expression in another sheet file, asked by the sheet: 1 with the value (its text
    // shared with the cache; the built-in copies it), or 0 (getfilevalue).
    int (*externalValue)(FileInfo* sheet, std::string_view file, std::string_view expression,
                         TypedValue* value) = nullptr;
    // Evaluates a dice text into its result text (rolldice with one text).
    bool (*rollDice)(std::string_view diceText, std::string* result) = nullptr;
};
// Installs the services (copied); returns the previous set.
BuiltinServices setBuiltinServices(const BuiltinServices& services);
const BuiltinServices& builtinServices();

// Regular expressions of the Eighth Edition syntax: ^ $ . [ ] ( ) | ? + * and backslash (the next
// character taken literally); every other character, braces included, stands for itself; at most nine
// groups. Matching works on characters (code points), is case-sensitive, picks the leftmost match and at
// that place the alternatives and repetitions in the order the backtracking matcher of that syntax tries
// them. It runs in time linear in the text for a given expression and never recurses per character.
// A compiled expression keeps its work space between searches: one thread uses it at a time.
struct PatternMatch {
    size_t start = 0;  // characters
    size_t end = 0;
};

// The places of a match and of its groups (characters): group 0 the whole match, 1 to 9 the groups
// in the order of their "("; a group that took no part in the match has NoGroup at both ends.
constexpr size_t NoGroup = static_cast<size_t>(-1);
struct RegexGroups {
    std::array<PatternMatch, 10> spans{};
};

class EighthEditionRegex {
public:
    EighthEditionRegex();
    ~EighthEditionRegex();
    EighthEditionRegex(EighthEditionRegex&&) noexcept;
    EighthEditionRegex& operator=(EighthEditionRegex&&) noexcept;

    // Compiles the expression; false with the reason in error when it is not well formed.
    bool compile(std::u32string_view expression, std::string* error = nullptr);
    // The first match that starts at or after from. "^" matches only at the start of the text and "$"
    // only at its end, wherever the search starts.
    std::optional<PatternMatch> search(std::u32string_view text, size_t from = 0) const;
    // The match that starts at start (as search found it) with its groups.
    std::optional<RegexGroups> matchGroups(std::u32string_view text, size_t start) const;

private:
    struct Program;
    std::unique_ptr<Program> program_;
};

// The longest expression program accepted, in instructions: larger expressions fail to compile.
constexpr size_t MaxRegexInstructions = 8192;

// Helpers shared by the builtins_*.cpp files.
namespace builtins {

void installNumberBuiltins();
void installTextBuiltins();
void installFormatBuiltin();
void installPatternBuiltins();
void installArrayBuiltins();
void installGlobalBuiltins();
void installFileBuiltins();
void installDiceBuiltins();

// The built-in ids the functions register under.
enum BuiltinId : int {
    IdInteger = 0,
    IdFloat = 1,
    IdRound = 2,
    IdMin = 3,
    IdMax = 4,
    IdCeil = 5,
    IdRand = 6,
    IdDround = 7,
    IdRolldice = 8,
    IdIndex = 9,
    IdLookup = 10,
    IdFormat = 11,
    IdSubstr = 12,
    IdSqrt = 13,
    IdLog = 14,
    IdLog10 = 15,
    IdStrindex = 16,
    IdSizeof = 17,
    IdQindex = 19,
    IdConcat = 20,
    IdDupstr = 21,
    IdAbs = 22,
    IdEval = 23,
    IdChrval = 31,
    IdStrlen = 33,
    IdSplit = 34,
    IdReplaceString = 35,
    IdConfigparam = 36,
    IdAddelement = 38,
    IdRemoveelement = 39,
    IdRemoveallelements = 40,
    IdSortelements = 41,
    IdGetassoc = 43,
    IdPutassoc = 44,
    IdToupper = 47,
    IdTolower = 48,
    IdFileexists = 50,
    IdGetsourcedir = 51,
    IdGetglobal = 52,
    IdSetglobal = 53,
    IdSetelement = 55,
    IdSetvariable = 57,
    IdGetfilevalue = 59,
    IdSetconfigparam = 61,
};

// The longest text replaceString and format build, in bytes: a longer result fails with -39
// ("Number too large") instead of exhausting memory.
constexpr size_t MaxBuiltinTextBytes = 16u << 20;

// Argument i as a text (converted in place with forceString): 0, or -3 when the text cannot be made and
// -6 for an array or local reference.
int textArgument(BuiltinCall& call, int i, std::string_view* text);
// The array that argument i refers to, or null (the caller fails with -6).
Symbol* arrayArgument(BuiltinCall& call, int i);
// Makes the result a copy of the text: 0, or -3.
int setTextResult(BuiltinCall& call, std::string_view text);
// Moves argument i into the result (its text taken over).
void takeArgument(BuiltinCall& call, int i);

// The text as characters (stray bytes kept as their own characters) with the byte offset of every
// character and of the end.
struct CharText {
    std::u32string chars;
    std::vector<size_t> offsets;  // chars.size() + 1 entries
};
CharText toCharText(std::string_view text);
std::u32string toChars(std::string_view text);

}  // namespace builtins
}  // namespace scrivan
