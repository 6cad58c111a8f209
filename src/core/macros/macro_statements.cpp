// The "$$" statements shared by the top level and bodies: "macro", "include", "define" and macro
// invocations with their argument values.
#include "base/messages.h"
#include "base/text.h"
#include "macros/macro_internal.h"

namespace scrivan::macro {
namespace {

// How one invocation's values are delimited. In parentheses "," separates them and ")" closes the
// list; after a tab, another tab separates and either "\r" or "\n" closes. readInvocationValues
// picks the form from what follows the macro name, and the readers below test against it, so a
// "\n" inside parentheses is ordinary value text.
struct InvocationForm {
    bool tabs;
    int separator;
    int close;
    bool closes(int c) const { return c == close || (tabs && c == '\n'); }
};

// Returns false so that a reader can report and fail in one statement.
bool tooLong(MacroStream& s, const MacroDefinition& macro) {
    macroMessageId(StrMacroArgumentTooLong, macro.name.c_str(), macroLine(s));
    return false;
}

// A value of the form "$(" name ")": the argument's or named value's text. "$(" already read.
bool readValueReference(MacroStream& s, std::string& value) {
    std::string name = readMacroName(s, MaxSubstitutionNameChars, true);
    if (macroGetChar(s) != ')') {
        macroMessage("Missing ')' in macro argument list after %s", name.c_str());
        return false;
    }
    LookedUpValue found = lookupMacroValue(s, name);
    if (!found.found) {
        macroMessage("Undeclared value in macro argument list: %s", name.c_str());
        return false;
    }
    // The text goes in as found, without the search for "$(" that a quoted value gets. Whatever
    // follows the ")" is left to readAfterValue.
    value.assign(found.text);
    return true;
}

// A double-quoted value, quotes included, up to the next quote not preceded by a backslash.
bool readQuotedValue(MacroStream& s, const MacroDefinition& macro, std::string& value) {
    value.assign(1, '"');
    // The opening quote counts towards the limit, as it is part of the value.
    int chars = 1;
    int previous = 0;
    for (;;) {
        int c = macroGetChar(s);
        if (isEnd(c)) {
            macroMessageId(StrMacroPrematureEnd, macro.name.c_str(), macroLine(s));
            return false;
        }
        if (startsCharacter(c) && ++chars > MaxArgumentChars)
            return tooLong(s, macro);
        value.push_back(static_cast<char>(c));
        // An escaped quote stays in the value together with its backslash. An immediate closing
        // quote gives the two-character value "", which is not empty and so survives the trimming
        // in readInvocationValues.
        if (c == '"' && previous != '\\')
            break;
        previous = c;
    }
    if (value.find("$(") == std::string::npos)
        return true;
    std::string expanded;
    if (!expandArgument(s, value, expanded))
        return false;
    // Expansion can lengthen the text, so the limit that held while reading is tested again.
    if (utf8Length(expanded) > MaxArgumentChars)
        return tooLong(s, macro);
    value = std::move(expanded);
    return true;
}

// Any other value: up to the separator or the closing character, which is handed back.
bool readPlainValue(MacroStream& s, const MacroDefinition& macro, const InvocationForm& form, int c,
                    std::string& value) {
    // The value may already hold the "$" that readOneValue put there, which has to count too.
    int chars = static_cast<int>(utf8Length(value));
    for (;; c = macroGetChar(s)) {
        if (isEnd(c)) {
            macroMessageId(StrMacroPrematureEnd, macro.name.c_str(), macroLine(s));
            return false;
        }
        if (c == form.separator || form.closes(c)) {
            // Handed back because readAfterValue decides from this character whether another value
            // follows. If it comes first, the value stays empty.
            pushBack(s, c);
            return true;
        }
        if (startsCharacter(c) && ++chars > MaxArgumentChars)
            return tooLong(s, macro);
        value.push_back(static_cast<char>(c));
    }
}

// One value starting at c (leading blanks already skipped).
bool readOneValue(MacroStream& s, const MacroDefinition& macro, const InvocationForm& form, int c,
                  std::string& value) {
    value.clear();
    if (c == '"')
        return readQuotedValue(s, macro, value);
    if (c == '$') {
        int next = macroGetChar(s);
        if (next == '(')
            return readValueReference(s, value);
        // A "$" without "(" is ordinary text: "$5" puts "$" here and continues with "5", and "$"
        // before a separator is the whole value.
        value.push_back('$');
        c = next;
    }
    return readPlainValue(s, macro, form, c, value);
}

// After a value: the separator (true, more to come), the closing character (true, done), or a stray
// character, shown as 64 and passed over up to the next separator or closing character.
bool readAfterValue(MacroStream& s, const MacroDefinition& macro, const InvocationForm& form, bool& done) {
    int c = macroGetChar(s);
    if (c != form.separator && !form.closes(c) && !isEnd(c)) {
        macroMessageId(StrMacroSyntax, macro.name.c_str(), macroLine(s));
        while (c != form.separator && !form.closes(c) && !isEnd(c))
            c = macroGetChar(s);
    }
    if (isEnd(c)) {
        macroMessageId(StrMacroPrematureEnd, macro.name.c_str(), macroLine(s));
        return false;
    }
    // Only the separator or a closing character can be left here, so anything but the separator
    // ends the list.
    done = c != form.separator;
    return true;
}

bool readInvocationValues(MacroStream& s, const MacroDefinition& macro, std::vector<std::string>& values) {
    InvocationForm form{false, ',', ')'};
    int c = macroGetChar(s);
    if (c == '\t') {
        form = {true, '\t', '\r'};
    } else {
        // Only a tab directly after the name selects the tab form; after other white space a "("
        // must come.
        if (isWhite(c))
            c = skipMacroSpace(s, true);
        if (c != '(') {
            macroMessage("Macro invocation %s must be followed by '(' or tab (line %d)", macro.name.c_str(),
                         macroLine(s));
            return false;
        }
    }
    for (bool done = false; !done;) {
        // In the tab form only blanks may be skipped, since tabs and line ends delimit: two tabs
        // in a row mean an empty value between them.
        c = form.tabs ? macroGetChar(s) : skipMacroSpace(s, true);
        while (form.tabs && c == ' ')
            c = macroGetChar(s);
        if (isEnd(c)) {
            macroMessageId(StrMacroPrematureEnd, macro.name.c_str(), macroLine(s));
            return false;
        }
        // Tested before the value is added, so exactly MaxInvocationValues are accepted; empty
        // values at the end count here, although they are dropped later.
        if (static_cast<int>(values.size()) == MaxInvocationValues) {
            macroMessageId(StrMacroArgumentCount, macro.name.c_str(), macroLine(s));
            return false;
        }
        values.emplace_back();
        if (!readOneValue(s, macro, form, c, values.back()) || !readAfterValue(s, macro, form, done))
            return false;
    }
    // Empty values at the end count as not given: "(a,,)" leaves one value and "()" none, which
    // lets a macro without arguments be called with "()". An empty value before a filled one keeps
    // its place, so "(,b)" leaves two.
    while (!values.empty() && values.back().empty())
        values.pop_back();
    return true;
}

// The values are read and counted even while inactive, which moves the stream past them; only the
// expansion is skipped. An unknown name or too many values therefore fails in either state.
bool invokeMacro(MacroStream& s, const std::string& name, bool active) {
    const MacroDefinition* macro = findMacro(s, name);
    if (!macro) {
        macroMessageId(StrMacroUndefined, name.c_str(), macroLine(s));
        return false;
    }
    std::vector<std::string> values;
    if (!readInvocationValues(s, *macro, values))
        return false;
    // Only a surplus is refused; with fewer values than arguments the macro is still expanded.
    if (static_cast<int>(values.size()) > macro->argCount) {
        macroMessageId(StrMacroArgumentCount, macro->name.c_str(), macroLine(s));
        return false;
    }
    return !active || expandMacro(s, *macro, values);
}

bool refuseNested(const std::string& name) {
    std::string statement = "$$" + name;
    macroMessageId(StrMacroNestedStatement, statement.c_str());
    return false;
}

}  // namespace

// Runs one statement whose name is either passed in as already read or taken from the stream. The
// built-in names are compared first and without regard to case, so a macro of such a name could
// not be invoked here; every other name is an invocation.
bool runMacroStatement(MacroStream& s, const std::string* given, bool active) {
    // The line of the statement, before anything after its name is read.
    const int line = s.include ? s.include->line : s.line;
    std::string name;
    if (given) {
        name = *given;
    } else {
        pushBack(s, skipMacroSpace(s, true));
        name = readMacroName(s, MaxMacroNameChars, false);
    }
    if (equalsNoCase(name, "macro")) {
        if (s.depth > 0)
            return refuseNested(name);
        return defineMacro(s);
    }
    if (equalsNoCase(name, "include")) {
        if (s.depth > 0)
            return refuseNested(name);
        // Includes do not nest: while one is open on the stream, a further one is refused.
        if (s.include) {
            macroMessageId(StrMacroIncludeNested, line);
            return false;
        }
        return openMacroInclude(s, line);
    }
    // Unlike the two statements above, this one and invocations are accepted at any depth, and
    // both are told whether they are active.
    if (equalsNoCase(name, "define"))
        return defineMacroValue(s, active);
    return invokeMacro(s, name, active);
}

}  // namespace scrivan::macro
