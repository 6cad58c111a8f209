// The pattern built-ins strindex, replaceString and split: a pattern is a regular expression between
// slashes (case-sensitive) or a plain text found without case. Positions count characters.
#include <algorithm>
#include <new>

#include "base/messages.h"
#include "base/text.h"
#include "formula/builtins.h"
#include "formula/expression_error.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan::builtins {

namespace {

// The shortest pattern that counts as a regular expression: strindex takes "//", split and
// replaceString need at least one character between the slashes.
constexpr size_t MinSearchRegexBytes = 2;
// Because of this minimum, replaceString and split take "//" as the plain text of two slashes.
constexpr size_t MinEditRegexBytes = 3;

// The size test comes first, so front and back are not read on an empty pattern, and a lone "/" is
// too short to serve as both slashes.
bool isDelimited(std::string_view pattern, size_t minimum) {
    return pattern.size() >= minimum && pattern.front() == '/' && pattern.back() == '/';
}

// Lets the built-ins work with both kinds of pattern alike: prepare picks the kind once, and find
// answers in character positions for either. expression_ and plain_ are views into the caller's
// pattern, which must outlive this object.
class Pattern {
public:
    // Prepares the pattern; false when it is a regular expression that does not compile.
    bool prepare(std::string_view pattern, size_t minimumRegex) {
        regex_ = isDelimited(pattern, minimumRegex);
        if (regex_) {
            // Drops the two slashes: "/ab/" has 4 bytes, so 2 are taken from byte 1 on, giving
            // "ab".
            expression_ = pattern.substr(1, pattern.size() - 2);
            return compiled_.compile(toChars(expression_));
        }
        plain_ = pattern;
        // Counted in characters, not bytes, because find adds it to a character position to get
        // the end of a match.
        plainChars_ = utf8Length(pattern);
        return true;
    }
    bool isRegex() const { return regex_; }
    bool empty() const { return regex_ ? expression_.empty() : plain_.empty(); }
    bool anchoredAtStart() const { return regex_ && !expression_.empty() && expression_.front() == '^'; }

    // The first match that starts at or after character from.
    std::optional<PatternMatch> find(const CharText& text, std::string_view bytes, size_t from) const {
        if (regex_) return compiled_.search(text.chars, from);
        if (from > text.chars.size()) return std::nullopt;
        // A from equal to the number of characters is still valid here, since offsets has one
        // extra entry, the byte length of the text. bytes must be the string that text was made
        // from.
        size_t base = text.offsets[from];
        size_t found = findNoCase(bytes.substr(base), plain_);
        if (found == std::string_view::npos) return std::nullopt;
        // The plain search answers in bytes, and offsets is in rising order, so a binary search
        // gives the character. For "é-b" the offsets are 0, 2, 3, 4; "-" is found at byte 2, which
        // is character 1, so the match runs from 1 to 2.
        auto at = std::lower_bound(text.offsets.begin(), text.offsets.end(), base + found);
        size_t start = static_cast<size_t>(at - text.offsets.begin());
        // The end is capped at the text length so that slice and later searches can use it as an
        // index into offsets.
        return PatternMatch{start, std::min(start + plainChars_, text.chars.size())};
    }

private:
    bool regex_ = false;
    std::string_view expression_;
    EighthEditionRegex compiled_;
    std::string_view plain_;
    size_t plainChars_ = 0;
};

// The bytes of the characters from from up to, but not including, to. It is a view into bytes, and
// to may be the text length because offsets has an entry for it.
std::string_view slice(std::string_view bytes, const CharText& text, size_t from, size_t to) {
    return bytes.substr(text.offsets[from], text.offsets[to] - text.offsets[from]);
}

int builtinStrindex(BuiltinCall& call) {
    std::string_view text, pattern;
    if (int error = textArgument(call, 0, &text)) return error;
    if (int error = textArgument(call, 1, &pattern)) return error;
    Pattern matcher;
    if (!matcher.prepare(pattern, MinSearchRegexBytes)) {
        // The view need not end in a zero byte, which %s relies on, so the message gets a copy.
        std::string quoted(pattern);
        showMessage("Error in strindex regular expression pattern: %s", quoted.c_str());
        return ErrNone;  // integer 0
    }
    // An empty plain text counts as found at the first character, even in an empty text. The
    // regular expression "//" is not caught here; it goes through the search, matches empty at 0
    // and gives 1 as well.
    if (!matcher.isRegex() && matcher.empty()) {
        call.result = integerValue(1);
        return ErrNone;
    }
    CharText chars = toCharText(text);
    std::optional<PatternMatch> match = matcher.find(chars, text, 0);
    // Matches count from 0 and the built-in from 1, which leaves 0 free to mean not found.
    call.result = integerValue(match ? static_cast<int32_t>(match->start + 1) : 0);
    return ErrNone;
}

// Every match replaced, left to right. After an empty match the next character is copied before the
// search goes on, so that every place is tried once.
int replaceAll(BuiltinCall& call, std::string_view text, const Pattern& matcher, std::string_view replacement) {
    CharText chars = toCharText(text);
    size_t length = chars.chars.size();
    std::string out;
    // The character up to which the text is already in out. What lies between it and the next
    // match is copied when that match is found, and the rest after the loop.
    size_t copied = 0;
    for (size_t from = 0; from <= length;) {
        std::optional<PatternMatch> match = matcher.find(chars, text, from);
        if (!match) break;
        out.append(slice(text, chars, copied, match->start)).append(replacement);
        // Tested after each replacement, so a long replacement with many matches stops early
        // instead of first building the whole text.
        if (out.size() > MaxBuiltinTextBytes) return setExprError(ErrNumberTooLarge);
        copied = match->end;
        from = match->end;
        if (match->start == match->end) {
            if (match->start >= length) break;
            out.append(slice(text, chars, match->start, match->start + 1));
            // Moving past the copied character is what ends the loop for empty matches; a search
            // from the same place would find the same one again.
            copied = from = match->start + 1;
        }
        if (matcher.anchoredAtStart()) break;
    }
    out.append(slice(text, chars, copied, length));
    return setTextResult(call, out);
}

int builtinReplaceString(BuiltinCall& call) {
    std::string_view text, pattern, replacement;
    if (int error = textArgument(call, 0, &text)) return error;
    if (int error = textArgument(call, 1, &pattern)) return error;
    if (int error = textArgument(call, 2, &replacement)) return error;
    Pattern matcher;
    if (!matcher.prepare(pattern, MinEditRegexBytes)) {
        std::string quoted(pattern);
        showMessage("Illegal regular expression in replaceString: %s", quoted.c_str());
        return setExprError(ErrBadFormat);
    }
    try {
        return replaceAll(call, text, matcher, replacement);
    } catch (const std::bad_alloc&) {
        return setExprError(ErrNoMemory);
    }
}

// The match that ends the piece starting at character start. An empty match splits neither at the
// piece's start nor at the end of the text.
std::optional<PatternMatch> nextSeparator(const Pattern& matcher, const CharText& chars, std::string_view text,
                                          size_t start) {
    size_t length = chars.chars.size();
    for (size_t from = start; from <= length;) {
        std::optional<PatternMatch> match = matcher.find(chars, text, from);
        // A non-empty match is a separator wherever it stands, even at the start of the piece,
        // where it gives an empty piece.
        if (!match || match->end > match->start) return match;
        if (match->start >= length) return std::nullopt;
        if (match->start != start) return match;
        from = match->start + 1;
    }
    return std::nullopt;
}

// The pieces of the text between separators: one more than there are separators.
std::vector<std::string_view> splitPieces(const Pattern& matcher, std::string_view text) {
    CharText chars = toCharText(text);
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // A match from nextSeparator ends after start, so start grows on each round and the loop ends.
    while (std::optional<PatternMatch> match = nextSeparator(matcher, chars, text, start)) {
        pieces.push_back(slice(text, chars, start, match->start));
        start = match->end;
    }
    // The last piece is added even when empty: "a," split at "," gives "a" and "", and an empty
    // text gives one empty piece.
    pieces.push_back(slice(text, chars, start, chars.chars.size()));
    return pieces;
}

int splitIntoArray(BuiltinCall& call, std::string_view text, const Pattern& matcher, Symbol* array) {
    // Only an empty plain text can get here as empty, since the minimum for split leaves at least
    // one character between the slashes.
    if (matcher.empty()) return setExprError(ErrBadFormat);
    // The pieces are cut before the old elements are freed, so running out of memory while cutting
    // leaves the array as it was.
    std::vector<std::string_view> pieces = splitPieces(matcher, text);
    freeArrayElements(array);
    if (!allocArrayElements(array, static_cast<int>(pieces.size()))) return setExprError(ErrNoMemory);
    for (size_t i = 0; i < pieces.size(); ++i) {
        TypedValue piece;
        if (!setTextValue(piece, pieces[i])) return setExprError(ErrNoMemory);
        putArrayElement(array, static_cast<int>(i), piece);
    }
    call.result = integerValue(static_cast<int32_t>(pieces.size()));
    return ErrNone;
}

// The variable of that name in the running table, defined as "0" when missing; null when it cannot be.
Symbol* splitVariable(SymbolTable* table, std::string_view name) {
    if (!table) return nullptr;
    Symbol* symbol = findSymbol(table, name);
    if (!symbol) symbol = defineVariable(table, name, "0");
    return symbol && symbol->isVariable() ? symbol : nullptr;
}

// The value made here is also freed here, whether or not the assignment succeeds.
int storeText(SymbolTable* table, Symbol* symbol, std::string_view text) {
    TypedValue value;
    if (!setTextValue(value, text)) return setExprError(ErrNoMemory);
    int result = setVariableValue(table, symbol, value);
    freeValue(value);
    return result == 0 ? ErrNone : setExprError(ErrBadFormat);
}

int splitIntoVariables(BuiltinCall& call, std::string_view text, const Pattern& matcher) {
    // The names are checked for type before the first assignment, so a wrong argument leaves the
    // variables untouched.
    for (int i = 2; i < call.argCount; ++i)
        if (call.args[i].type != TypeString) return setExprError(ErrBadFormat);
    CharText chars = toCharText(text);
    size_t length = chars.chars.size();
    size_t start = 0;
    bool usedUp = false;
    for (int i = 2; i < call.argCount; ++i) {
        Symbol* symbol = splitVariable(call.table, textOf(call.args[i]));
        if (!symbol) return setExprError(ErrBadFormat);
        std::string_view piece;
        if (!usedUp) {
            std::optional<PatternMatch> match;
            // The last variable looks for no separator and takes the whole rest: "a,b,c" split at
            // "," into two variables gives "a" and "b,c".
            if (i + 1 < call.argCount) match = nextSeparator(matcher, chars, text, start);
            if (match) {
                piece = slice(text, chars, start, match->start);
                start = match->end;
            } else {
                piece = slice(text, chars, start, length);
                // From here on piece stays empty, so surplus variables are set to "". With four
                // variables "a,b,c" gives "a", "b", "c" and "".
                usedUp = true;
            }
        }
        if (int error = storeText(call.table, symbol, piece)) return error;
    }
    // Counts the variables, not the pieces found.
    call.result = integerValue(call.argCount - 2);
    return ErrNone;
}

int builtinSplit(BuiltinCall& call) {
    if (call.argCount < 3) return setExprError(ErrStackUnderflow);
    // Unlike textArgument in the other two built-ins, this does not convert numbers to text.
    if (call.args[0].type != TypeString || call.args[1].type != TypeString) return setExprError(ErrBadFormat);
    std::string_view text = textOf(call.args[0]);
    std::string_view pattern = textOf(call.args[1]);
    Pattern matcher;
    if (!matcher.prepare(pattern, MinEditRegexBytes)) {
        std::string quoted(pattern);
        showMessage("Error in split regular expression pattern: %s", quoted.c_str());
        return setExprError(ErrBadFormat);
    }
    try {
        // An array is accepted only as the sole target. Anything else goes to splitIntoVariables,
        // which wants names as strings and so refuses an array reference among several targets.
        Symbol* array = call.argCount == 3 ? arrayArgument(call, 2) : nullptr;
        if (array) return splitIntoArray(call, text, matcher, array);
        return splitIntoVariables(call, text, matcher);
    } catch (const std::bad_alloc&) {
        return setExprError(ErrNoMemory);
    }
}

}  // namespace

void installPatternBuiltins() {
    setBuiltinFunction(IdStrindex, builtinStrindex);
    setBuiltinFunction(IdReplaceString, builtinReplaceString);
    setBuiltinFunction(IdSplit, builtinSplit);
}

}  // namespace scrivan::builtins
