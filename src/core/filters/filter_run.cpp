// Filter runs: the run state, reading and processing lines, substitutions, conditional texts and
// character translations, and the entry points that run a filter or a text into sinks.
#include "filters/filter_run.h"

#include <new>
#include <utility>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "files/help_files.h"
#include "filters/filter_errors.h"
#include "filters/filter_run_internal.h"
#include "filters/filter_values.h"
#include "formula/builtins.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_fields.h"
#include "items/item_variables.h"
#include "richtext/format_commands.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Turns filter text into output held in sinks. runText builds one FilterRun, then runLines pulls
// each line through readNextLine and gives it to processLine, which picks a control command, a
// translation or emitLine. emitLine scans for backslash, percent and question mark; literal text
// leaves through emitRaw and sheet values through emitTranslated, both into the run's current
// sink. theRun points at the run on runText's stack while its RunScope lives, and also serves as
// the guard against a second run. The blank-sheet flag, page number and output folder are kept
// outside the run and last from one run to the next.
FilterRun* theRun = nullptr;
bool theBlankSheet = false;
int thePageNumber = 0;
std::string theOutputFolder;

// A game-system parameter of the sheet, through the script layer's service when it is installed.
std::optional<std::string> gameSystemParam(FileInfo* sheet, std::string_view name) {
    auto read = builtinServices().gameSystemParam;
    // The service pointer may be unset and the sheet may be null; both read as "parameter not
    // given", so callers fall back to their defaults.
    return read && sheet ? read(sheet, name) : std::nullopt;
}

// The first "#" that no backslash stands before, or npos.
size_t commentStart(std::string_view content) {
    // Skips the character after each backslash: in "a\#b#c" the result is 4, not 2. The backslash
    // itself stays in the line, and emitLine resolves it later.
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\\')
            ++i;
        else if (content[i] == '#')
            return i;
    }
    return std::string_view::npos;
}

// With truncateNumbers a float is converted by floatToInt before the test, so a fraction that
// converts to 0 is false here but true without the flag. A text is true when it has any character,
// so "0" as text is true.
bool isTrue(const TypedValue& value, bool truncateNumbers) {
    switch (value.type) {
    case TypeInteger: return value.i != 0;
    case TypeFloat: return truncateNumbers ? floatToInt(value.f) != 0 : value.f != 0.0f;
    case TypeString: return value.s && value.s[0] != '\0';
    default: return false;
    }
}

void reportBadExpression(std::string_view expression) {
    reportFilterError("Bad expression or missing %%: %s\r\n\r\n%s", getExpressionError().c_str(),
                      std::string(expression).c_str());
}

// The name of a substitution from pos to its closing "%", with its escapes; the position after it.
bool collectSubstitution(std::string_view text, size_t pos, std::string& name, size_t& next) {
    // Counts characters, not bytes, and an escape pair counts as one. 255 are accepted; the next
    // one fails the line.
    size_t chars = 0;
    size_t i = pos;
    while (i < text.size() && text[i] != '%') {
        // A backslash that ends the text is no escape and is taken literally. An escaped "%" goes
        // into the name without closing it.
        bool escape = text[i] == '\\' && i + 1 < text.size();
        if (chars++ >= MaxSubstitutionChars) {
            reportFilterError(escape ? "Buffer overflow in filter" : "Name overflow in filter");
            return false;
        }
        if (escape) {
            ++i;
            char c = text[i];
            // Here "\n" gives a single line feed, while emitLine writes CR LF for the same escape.
            if (c == 'n' || c == 'r') {
                name.push_back(c == 'n' ? '\n' : '\r');
                ++i;
                continue;
            }
        }
        size_t end = nextCharBoundary(text, i);
        name.append(text.substr(i, end - i));
        i = end;
    }
    // The search ends with the text passed in, so a name cannot continue on the next line.
    if (i >= text.size()) {
        reportFilterError("Missing %% in filter");
        return false;
    }
    next = i + 1;
    return true;
}

bool emitDialogField(FilterRun& run, std::string_view reference) {
    // Splits at the first dot: "a.b.c" is field "b.c" of dialog "a". The caller has already made
    // sure that a dot is there.
    size_t dot = reference.find('.');
    std::string dialog(reference.substr(0, dot));
    std::string field(reference.substr(dot + 1));
    DialogField* found = getDialogField(run.sheet, dialog, field);
    if (!found) {
        reportFilterError("Can't find dialog field %s in %s", field.c_str(), dialog.c_str());
        return false;
    }
    emitTranslated(run, dialogFieldText(run.sheet, *found));
    return true;
}

bool emitSubstitution(FilterRun& run, const std::string& name) {
    // The name has already been consumed by the caller, so the line goes on after it. Nothing is
    // evaluated, and a bad name therefore raises no error in this mode.
    if (theBlankSheet)
        return true;
    if (name.starts_with('@')) {
        std::string_view reference = std::string_view(name).substr(1);
        if (reference.find('.') != std::string_view::npos)
            return emitDialogField(run, reference);
        std::string value;
        // Inside a "@foreach" the fields of the current item come before the builtins, so a field
        // hides a builtin of the same name.
        if (run.foreachDepth > 0 && run.currentItem && getItemField(run.currentItem, reference, value)) {
            emitTranslated(run, value);
            return true;
        }
        // A negative result fails the line.
        return getFilterBuiltin(run.sheet, reference, nullptr) >= 0;
    }
    TypedValue value;
    if (parseExp(run.table, name, &value) != 0) {
        reportBadExpression(name);
        return false;
    }
    emitTranslated(run, value.type == TypeString ? std::string(textOf(value)) : valueToText(value));
    return true;
}

bool emitConditional(FilterRun& run, std::string_view text, size_t pos, size_t& next) {
    // The opening "?" is already consumed, so three more are needed: in "?Lvl>3?High?Low?" they
    // end the condition, the true text and the false text. The search ignores backslashes, so none
    // of the three parts can hold a "?".
    size_t first = text.find('?', pos);
    size_t second = first == std::string_view::npos ? first : text.find('?', first + 1);
    size_t third = second == std::string_view::npos ? second : text.find('?', second + 1);
    if (third == std::string_view::npos) {
        reportFilterError("Missing ? in filter conditional.");
        return false;
    }
    // Overlong parts are cut to the limit without an error, unlike substitution names.
    std::string condition = utf8Cut(text.substr(pos, first - pos), MaxConditionalChars);
    TypedValue value;
    if (parseExp(run.table, condition, &value) != 0) {
        reportBadExpression(condition);
        return false;
    }
    std::string_view chosen = isTrue(value, true) ? text.substr(first + 1, second - first - 1)
                                                  : text.substr(second + 1, third - second - 1);
    next = third + 1;
    // The chosen text lies between two neighbouring "?", so this call can meet substitutions and
    // escapes but no further conditional; the recursion stops at one level.
    return emitLine(run, utf8Cut(chosen, MaxConditionalChars));
}

// "@trans" in the body: replaces the run's translation of its character.
void runTranslation(FilterRun& run, std::string_view line) {
    line = trimBlanks(line);
    size_t blank = line.find_first_of(" \t\r\n");
    std::string_view args = blank == std::string_view::npos ? std::string_view() : line.substr(blank);
    // Blanks are trimmed before the escapes are decoded, so blanks written as escapes are not
    // trimmed away.
    std::string decoded = decodeFilterEscapes(trimBlanks(args));
    if (decoded.empty())
        return;
    Utf8Char character = decodeUtf8(decoded, 0);
    // Steps over the one character that follows the translated one, whatever it is: in "& and" the
    // character is "&" and the replacement starts at "and".
    size_t rest = nextCharBoundary(decoded, character.length);
    run.translations.set(character.code, utf8Cut(std::string_view(decoded).substr(rest), MaxTransReplacementChars));
}

// Restores what a run changed outside itself, whatever way the run ends.
class RunScope {
public:
    // The line number is saved here, so the scope must be created before setRunPosition changes
    // it.
    explicit RunScope(FilterRun& run) : run_(run), savedLine_(filterLineNumber()) {
        previousState_ = setFilterFieldState(&run.fieldState);
        if (run.table)
            run.previousResolver = installSymbolResolver(run.table, filterIdentifier);
        showBusyCursor(true);
        theRun = &run;
    }
    // Undoes the constructor in reverse order. The scope is declared after the run in runText and
    // so is destroyed first, while the run's fieldState and previousResolver still exist.
    ~RunScope() {
        theRun = nullptr;
        showBusyCursor(false);
        if (run_.table)
            installSymbolResolver(run_.table, run_.previousResolver);
        setFilterFieldState(previousState_);
        setFilterLineNumber(savedLine_);
    }
    // A copy would restore the same state a second time.
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    FilterRun& run_;
    int savedLine_;
    const FilterFieldState* previousState_;
};

bool runLines(FilterRun& run) {
    std::string line;
    // The position is kept in the run, so lines that a command takes through readNextLine are not
    // seen again by this loop.
    while (readNextLine(run, line) == LineRead::Line)
        if (!processLine(run, line))
            return false;
    return true;
}

// One run of a text over the sheet, with the translations given (in file order).
bool runText(FileInfo* sheet, std::string_view text, FilterSinkList& sinks, bool dropFormatting, int startLine,
             const std::vector<FilterTrans>* translations, size_t* endPosition) {
    // Refused before anything is touched: the running filter keeps its state, and endPosition is
    // not written.
    if (theRun) {
        reportFilterError("A filter is already running.");
        return false;
    }
    try {
        FilterRun run;
        run.sheet = sheet;
        // Without a sheet there is no symbol table, and RunScope then leaves the symbol resolver
        // alone.
        run.table = sheet ? sheet->symbolTable : nullptr;
        run.text = text;
        run.sinks = &sinks;
        run.dropFormatting = dropFormatting;
        std::optional<std::string> inherited = gameSystemParam(sheet, "PrintInheritedOptions");
        // The two parameters have opposite defaults: inherited options are printed unless the
        // value starts with "0", while aliases are used only when a value is present and does not
        // start with "0".
        run.printInheritedOptions = !(inherited && inherited->starts_with('0'));
        std::optional<std::string> aliases = gameSystemParam(sheet, "UseAliases");
        run.useAliases = aliases && !aliases->starts_with('0');
        run.fieldState = {sheet, nullptr, run.useAliases};
        // Goes through the list backwards because set() overwrites: with "&" listed first as "and"
        // and later as "+", "+" is set first and "and" replaces it, so the first entry in the file
        // applies.
        if (translations)
            for (auto trans = translations->rbegin(); trans != translations->rend(); ++trans)
                run.translations.set(trans->character, trans->replacement);
        run.currentSink = findOrCreateSink(sinks, SinkDestination, "");
        RunScope scope(run);
        // readNextLine adds one before it returns a line, so the count starts one lower: with
        // startLine 5 it is set to 4 and the first line is number 5.
        setRunPosition(run, 0, startLine - 1);
        bool succeeded = runLines(run);
        // Stored after a failed line too; it is then the position that reading had reached.
        if (endPosition)
            *endPosition = run.position;
        return succeeded;
    } catch (const std::bad_alloc&) {
        // Unwinding has already destroyed the RunScope, so the cursor, resolver and line number
        // are restored before the message appears.
        showOutOfMemory();
        return false;
    }
}

}  // namespace

// ---- translations

void FilterTranslations::set(char32_t character, std::string replacement) {
    // ASCII characters have a direct slot and the others go into the map. count_ rises only for a
    // character that had no replacement yet, since emitTranslated relies on 0 meaning that there
    // are none. An empty replacement counts as one and removes the character from the output.
    std::optional<std::string>* slot = nullptr;
    if (character < ascii_.size()) {
        slot = &ascii_[character];
        if (!slot->has_value())
            ++count_;
        *slot = std::move(replacement);
        return;
    }
    auto [entry, added] = others_.insert_or_assign(character, std::move(replacement));
    (void)entry;
    if (added)
        ++count_;
}

// The pointer leads into the table itself, so it must not be kept across a set() or clear().
const std::string* FilterTranslations::find(char32_t character) const {
    if (character < ascii_.size())
        return ascii_[character] ? &*ascii_[character] : nullptr;
    auto found = others_.find(character);
    return found == others_.end() ? nullptr : &found->second;
}

void FilterTranslations::clear() {
    for (auto& slot : ascii_)
        slot.reset();
    others_.clear();
    count_ = 0;
}

// ---- the run state

FilterRun* activeFilterRun() { return theRun; }

// Position and line number belong together, and the number is also passed on for error messages;
// change them only through this function.
void setRunPosition(FilterRun& run, size_t position, int lineNumber) {
    run.position = position;
    run.lineNumber = lineNumber;
    setFilterLineNumber(lineNumber);
}

LineRead readNextLine(FilterRun& run, std::string& line) {
    for (;;) {
        if (run.lineTooLong || run.position >= run.text.size())
            return LineRead::End;
        size_t feed = run.text.find('\n', run.position);
        size_t end = feed == std::string_view::npos ? run.text.size() : feed + 1;
        std::string_view content = run.text.substr(run.position, end - run.position);
        bool ended = content.ends_with('\n');
        if (ended) {
            content.remove_suffix(1);
            if (content.ends_with('\r'))
                content.remove_suffix(1);
        }
        // The length is checked before comments are cut, so they count as well. A line end counts
        // as two even when it is a lone LF: 1021 characters plus line end fit, 1022 do not, and a
        // last line without one may have 1023.
        if (utf8Length(content) + (ended ? 2 : 0) > MaxRunLineChars) {
            showMessageBox("Error", MsgIconError, "Filter line too long. Maximum line length is %d.",
                           static_cast<int>(MaxRunLineChars + 1));
            run.lineTooLong = true;
            return LineRead::TooLong;
        }
        // Moves on before the comment test, so skipped comment lines are still counted in the line
        // numbers.
        setRunPosition(run, end, run.lineNumber + 1);
        if (content.starts_with('#'))
            continue;
        size_t comment = commentStart(content);
        line.assign(content.substr(0, comment));
        // A cut comment gets a line end even on a last line that had none; an uncommented last
        // line stays without.
        if (ended || comment != std::string_view::npos)
            line += "\r\n";
        return LineRead::Line;
    }
}

bool processLine(FilterRun& run, std::string_view line) {
    size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '@') {
        int id = filterCommandOfLine(line);
        if (id == 0)
            return runControlCommand(run, line);
        // Handled before the dropFormatting test, so translations apply whether or not formatting
        // lines are kept.
        if (id == CmdTrans) {
            runTranslation(run, line);
            return true;
        }
        // When formatting is kept, the line falls through to emitLine, so its substitutions and
        // escapes are resolved like those of text.
        if (run.dropFormatting)
            return true;
    }
    return emitLine(run, line);
}

bool emitLine(FilterRun& run, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t special = text.find_first_of("\\%?", i);
        if (special == std::string_view::npos) {
            emitRaw(run, text.substr(i));
            return true;
        }
        emitRaw(run, text.substr(i, special - i));
        i = special + 1;
        if (text[special] == '%') {
            std::string name;
            // i is passed twice: by value as the start and by reference as the place to resume
            // after the closing "%". The conditional below works the same way.
            if (!collectSubstitution(text, i, name, i) || !emitSubstitution(run, name))
                return false;
        } else if (text[special] == '?') {
            if (!emitConditional(run, text, i, i))
                return false;
        } else if (i < text.size()) {
            char c = text[i];
            // A backslash before the line end swallows it, which joins the output with that of the
            // next line. A backslash at the very end of the text is dropped.
            if (c == '\r' || c == '\n') {
                i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            } else if (c == 'n') {
                emitRaw(run, "\r\n");
                ++i;
            } else {
                // Any other escaped character stands for itself, so "\%" gives a plain "%" and
                // starts no substitution.
                size_t end = nextCharBoundary(text, i);
                emitRaw(run, text.substr(i, end - i));
                i = end;
            }
        }
    }
    return true;
}

void emitRaw(FilterRun& run, std::string_view text) {
    run.currentSink->text.append(text);
    run.emitted += text.size();
}

void emitTranslated(FilterRun& run, std::string_view text) {
    // With no translation set the text need not be decoded character by character.
    if (!run.translating || run.translations.count() == 0) {
        emitRaw(run, text);
        return;
    }
    std::string& out = run.currentSink->text;
    size_t before = out.size();
    for (size_t i = 0; i < text.size();) {
        Utf8Char c = decodeUtf8(text, i);
        // A decoded length of 0 is taken as one byte, as the loop would otherwise never advance.
        size_t length = c.length ? c.length : 1;
        // Replacements are not translated again, so "&" can safely become "&amp;".
        if (const std::string* replacement = run.translations.find(c.code))
            out += *replacement;
        else
            out.append(text.substr(i, length));
        i += length;
    }
    // Counts what was really added, since replacements may be longer or shorter than their
    // characters.
    run.emitted += out.size() - before;
}

bool evaluateCondition(FilterRun& run, std::string_view text, bool& result) {
    TypedValue value;
    // On failure result keeps its old value and no message is shown, so the caller must test the
    // return value first.
    if (parseExp(run.table, cutAtLineEnd(text), &value) != 0)
        return false;
    // Unlike in a "?" conditional, the float is compared as it is, so 0.5 is true.
    result = isTrue(value, false);
    return true;
}

std::string_view cutAtLineEnd(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

// Only spaces and tabs are trimmed; in "x \r\n" the blank stays because the line end comes after
// it.
std::string_view trimBlanks(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string commandWord(std::string_view line, size_t maxChars) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] != '@')
        return std::string();
    std::string word;
    // Stops at the first character that is not an ASCII letter or digit, so "  @If(x" gives "if".
    // A longer word is cut at maxChars without notice.
    for (size_t i = first + 1; i < line.size() && word.size() < maxChars; ++i) {
        char c = line[i];
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit)
            break;
        word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return word;
}

const char* keepResolverText(FilterRun& run, std::string_view text) {
    // The returned pointer holds through the next 15 calls; the 16th drops its text. A deque is
    // needed because adding and removing at its ends does not move the other strings, and short
    // strings keep their characters inside the object.
    constexpr size_t Kept = 16;
    if (run.resolverTexts.size() >= Kept)
        run.resolverTexts.pop_front();
    run.resolverTexts.emplace_back(text);
    return run.resolverTexts.back().c_str();
}

// ---- entry points

bool runFilterBody(FileInfo* sheet, std::string_view text, FilterSinkList& sinks, bool dropFormatting,
                   int startLine) {
    return runText(sheet, text, sinks, dropFormatting, startLine, nullptr, nullptr);
}

bool runFilterWithSinks(FileInfo* sheet, Filter& filter, FilterSinkList& sinks, bool dropFormatting) {
    FilterErrorPlace place(filter.fileName);
    size_t end = 0;
    // headerLines is the line number of the body's first line, so errors are numbered as in the
    // whole file.
    bool succeeded = runText(sheet, filter.body, sinks, dropFormatting, filter.headerLines, &filter.transList, &end);
    // Becomes 0 when the run was refused or ran out of memory, because runText then leaves end as
    // it was.
    filter.endPosition = end;
    return succeeded;
}

std::optional<std::string> runFilter(FileInfo* sheet, Filter& filter, bool dropFormatting) {
    FilterSinkList sinks;
    // The sinks are local, so output made before a failing line is discarded with them.
    if (!runFilterWithSinks(sheet, filter, sinks, dropFormatting))
        return std::nullopt;
    return joinSinks(sinks);
}

std::optional<std::string> filterText(FileInfo* sheet, std::string_view text, bool dropFormatting, int startLine) {
    FilterSinkList sinks;
    // No translation list is passed on this way; only "@trans" lines in the text itself take
    // effect.
    if (!runFilterBody(sheet, text, sinks, dropFormatting, startLine))
        return std::nullopt;
    return joinSinks(sinks);
}

FileInfo* setFilterSheet(FileInfo* sheet) {
    if (!theRun)
        return nullptr;
    // The sheet is held in the run and in its fieldState, and both must change together; the
    // symbol table stays the one the run began with. A null result can mean either no run or a run
    // without a sheet.
    FileInfo* previous = theRun->sheet;
    theRun->sheet = sheet;
    theRun->fieldState.sheet = sheet;
    return previous;
}

void setBlankSheet(bool blank) {
    theBlankSheet = blank;
    // The character sheet code keeps its own flag, so the mode must be switched here for both to
    // agree.
    setBlankCharSheet(blank);
}

bool blankSheet() { return theBlankSheet; }

void setFilterPageNumber(int page) { thePageNumber = page; }
int filterPageNumber() { return thePageNumber; }

void setFilterOutputFolder(std::string folder) { theOutputFolder = std::move(folder); }
const std::string& filterOutputFolder() { return theOutputFolder; }

bool filterRunActive() { return theRun != nullptr; }

}  // namespace scrivan
