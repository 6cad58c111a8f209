// Expansion of macro bodies and substituted values: frames, condition levels, "$(" substitutions
// and the statements that only bodies know.
#include "base/messages.h"
#include "base/text.h"
#include "macros/macro_internal.h"

namespace scrivan::macro {
namespace {

// The condition levels of one body: a base level that is active and at most ten above it.
struct ConditionStack {
    bool active[MaxConditionLevels + 1] = {true};
    int top = 0;
    bool current() const { return active[top]; }
};

bool expansionTooLong(MacroStream& s) {
    macroMessage("Macro expansion too long while expanding %s (line %d)", currentMacroName(s), macroLine(s));
    return false;
}

bool argumentSyntax(MacroStream& s) {
    macroMessageId(StrMacroArgumentSyntax, currentMacroName(s), macroLine(s));
    return false;
}

bool pushCondition(MacroStream& s, ConditionStack& levels, bool active) {
    // Testing top first keeps the increment below inside the array, which has MaxConditionLevels +
    // 1 entries with the base.
    if (levels.top == MaxConditionLevels) {
        macroMessageId(StrMacroIfNesting, currentMacroName(s), macroLine(s));
        return false;
    }
    levels.active[++levels.top] = active;
    return true;
}

// "$$ifdef(" name ")" and "$$ifnull(" name ")".
bool conditionOnValue(MacroStream& s, ConditionStack& levels, bool ifdef) {
    if (skipMacroSpace(s, false) != '(')
        return argumentSyntax(s);
    pushBack(s, skipMacroSpace(s, false));
    std::string name = readMacroName(s, MaxSubstitutionNameChars, true);
    if (name.empty() || skipMacroSpace(s, false) != ')')
        return argumentSyntax(s);
    bool active = false;
    // In a skipped part the name is not looked up, so an unknown one raises no message there. The
    // level is still pushed, as inactive, so that its "$$endif" finds its partner.
    if (levels.current()) {
        LookedUpValue value = lookupMacroValue(s, name);
        if (!value.found) {
            macroMessageId(StrMacroUnknownArgument, currentMacroName(s), name.c_str(), macroLine(s));
            return false;
        }
        // Both words test for an empty text, not for existence: a name that is not found has
        // already failed above.
        active = ifdef ? !value.text.empty() : value.text.empty();
    }
    return pushCondition(s, levels, active);
}

// "$$if(" expression ")": evaluated while the current level is active.
bool conditionOnExpression(MacroStream& s, ConditionStack& levels) {
    std::string expression;
    if (macroGetChar(s) != '(' || !readBalancedText(s, MaxConditionChars, expression))
        return argumentSyntax(s);
    bool active = false;
    if (levels.current()) {
        MacroExpressionResult result = evaluateMacroExpression(s, expression);
        if (!result.ok) {
            macroMessage("Bad expression in $$if: %s", result.errorText.c_str());
            return false;
        }
        active = result.asInt != 0;
    }
    return pushCondition(s, levels, active);
}

// A "$$" word inside a body.
bool runBodyStatement(MacroStream& s, ConditionStack& levels) {
    std::string word = readMacroName(s, MaxStatementWordChars, true);
    if (word.empty())
        return argumentSyntax(s);
    bool active = levels.current();
    if (equalsNoCase(word, "ifdef") || equalsNoCase(word, "ifnull"))
        return conditionOnValue(s, levels, equalsNoCase(word, "ifdef"));
    if (equalsNoCase(word, "if"))
        return conditionOnExpression(s, levels);
    if (equalsNoCase(word, "else")) {
        if (levels.top == 0) {
            macroMessageId(StrMacroElseUnmatched, currentMacroName(s), macroLine(s));
            return false;
        }
        // The level flips only under an active outer level; otherwise an "$$else" nested in a
        // skipped part would switch output on. With levels true, false, false the top one stays
        // false, while with true, false it becomes true.
        if (levels.active[levels.top - 1])
            levels.active[levels.top] = !levels.active[levels.top];
        return true;
    }
    if (equalsNoCase(word, "endif")) {
        if (levels.top == 0) {
            macroMessageId(StrMacroEndifUnmatched, currentMacroName(s), macroLine(s));
            return false;
        }
        --levels.top;
        return true;
    }
    // From here on a statement is called even in a skipped part, with active false, so that it can
    // read past its own arguments without taking effect, as macroErrorStatement does.
    if (equalsNoCase(word, "scan"))
        return macroScan(s, active);
    if (equalsNoCase(word, "error"))
        return macroErrorStatement(s, active);
    if (equalsNoCase(word, "exp"))
        return macroExp(s, active);
    return runMacroStatement(s, &word, active);
}

// Copies a run of ordinary characters of the current frame straight to the output (a NUL byte ends a
// text, as the character reader takes it).
bool copyPlainRun(MacroStream& s, MacroFrame& frame, bool active, int& previous) {
    const char* start = frame.position;
    const char* p = start;
    // Stops at the bytes runFrame must see itself: "$" for substitutions and statements, a quote
    // for inQuotes, and NUL, which macroGetChar returns as BodyEnd.
    while (p != frame.end && *p != '$' && *p != '"' && *p != '\0')
        ++p;
    if (p == start)
        return true;
    frame.position = p;
    previous = static_cast<unsigned char>(p[-1]);
    if (!active) {
        // Skipped text costs one unit a byte, the same as reading it through macroGetChar, so
        // large inactive parts use up the allowance too.
        s.workLeft -= p - start;
        return true;
    }
    return appendExpansion(s, std::string_view(start, static_cast<size_t>(p - start)));
}

// Reads the top frame to its end.
bool runFrame(MacroStream& s) {
    ConditionStack levels;
    bool inQuotes = false;
    int previous = 0;
    for (;;) {
        if (s.workLeft < 0)
            return expansionTooLong(s);
        // A handed-back character comes before the frame's next text, so a run is copied only when
        // none is waiting; otherwise the output would be out of order.
        if (!s.hasPushed && !copyPlainRun(s, s.frames[s.depth - 1], levels.current(), previous))
            return false;
        int c = macroGetChar(s);
        if (c == BodyEnd) {
            if (levels.top > 0) {
                macroMessageId(StrMacroEndifMissing, currentMacroName(s), macroLine(s));
                return false;
            }
            return true;
        }
        if (c == '$') {
            int next = macroGetChar(s);
            if (next == '(') {
                if (!substituteValue(s, currentMacroName(s), levels.current(), inQuotes))
                    return false;
                previous = ')';
                continue;
            }
            if (next == '$') {
                if (!runBodyStatement(s, levels))
                    return false;
                previous = 0;
                continue;
            }
            // A lone "$" is ordinary text: the character after it waits its turn and the "$" is
            // output below. At the end of the text the BodyEnd handed back here ends the next
            // round.
            pushBack(s, next);
        } else if (c == '"' && previous != '\\') {
            inQuotes = !inQuotes;
        }
        previous = c;
        if (levels.current() && !appendExpansionChar(s, static_cast<char>(c)))
            return false;
    }
}

// Expands a text as a body with the given macro and arguments in force.
bool expandText(MacroStream& s, const MacroDefinition* macro, const std::vector<std::string>* values,
                std::string_view text, std::shared_ptr<const std::string> keepAlive, const char* what, bool isBody) {
    // Ends runaway recursion, such as a value x whose text contains "$(x)", and keeps the index
    // into s.frames below MaxMacroDepth.
    if (s.depth >= MaxMacroDepth) {
        macroMessage("Too many levels of macro nesting while expanding %s (called from %s)", what,
                     currentMacroName(s));
        return false;
    }
    if (s.output.capacity() < InitialExpansionBytes)
        s.output.reserve(InitialExpansionBytes);
    if (s.depth == 0)
        beginTopOutput(s, macro);
    // A flat charge for each frame, so that many expansions with little or no text use up the
    // allowance as well.
    s.workLeft -= ExpansionWorkPerFrame;
    MacroFrame& frame = s.frames[static_cast<size_t>(s.depth)];
    frame.macro = macro;
    frame.values = values;
    // The frame holds plain pointers, so the text must outlive runFrame: keepAlive sees to that
    // for named values, while bodies and arguments rely on their owners.
    frame.position = text.data();
    frame.end = text.data() + text.size();
    frame.start = text.data();
    frame.isBody = isBody;
    frame.keepAlive = std::move(keepAlive);
    // A character handed back by the outer text is set aside, or the inner frame would read it as
    // its own. It returns below whether or not the expansion succeeded.
    frame.savedPushed = s.pushed;
    frame.savedHasPushed = s.hasPushed;
    s.hasPushed = false;
    ++s.depth;
    bool ok = runFrame(s);
    --s.depth;
    s.pushed = frame.savedPushed;
    s.hasPushed = frame.savedHasPushed;
    frame.keepAlive.reset();
    s.outputPos = 0;
    return ok;
}

bool enclosedInQuotes(std::string_view text, size_t minimum) {
    return text.size() >= minimum && text.front() == '"' && text.back() == '"';
}

}  // namespace

bool expandMacro(MacroStream& s, const MacroDefinition& macro, const std::vector<std::string>& values) {
    return expandText(s, &macro, &values, macro.body, nullptr, macro.name.c_str(), true);
}

// Called with "$(" already read. The name and its ")" are read in skipped parts too, so that the
// stream moves past them, but the value is looked up only when active.
bool substituteValue(MacroStream& s, const std::string& context, bool active, bool inQuotes) {
    std::string name = readMacroName(s, MaxSubstitutionNameChars, true);
    if (name.empty()) {
        macroMessage("No define name found: %s, line %d", context.c_str(), macroLine(s));
        return false;
    }
    if (int c = macroGetChar(s); c != ')') {
        pushBack(s, c);  // the message names the line of the name, not of what follows it
        macroMessage("')' missing in %s after $(%s), line %d", context.c_str(), name.c_str(), macroLine(s));
        return false;
    }
    if (!active)
        return true;
    LookedUpValue value = lookupMacroValue(s, name);
    if (!value.found) {
        macroMessageId(StrMacroUnknownArgument, context.c_str(), name.c_str(), macroLine(s));
        return false;
    }
    std::string_view text = value.text;
    // A quoted value placed inside quotes loses its own pair, so the result has one pair of quotes
    // around it and not two.
    if (inQuotes && enclosedInQuotes(text, 2))
        text = text.substr(1, text.size() - 2);
    if (text.empty())
        return true;
    if (text.find('$') == std::string_view::npos) {
        // Nothing in it to expand: the text itself is the expansion.
        if (s.depth == 0)
            beginTopOutput(s, nullptr);
        return appendExpansion(s, text);
    }
    // The value runs with the macro and arguments of the frame around it, so "$(arg)" in a named
    // value finds the argument of the macro being expanded.
    const MacroFrame* frame = topFrame(s);
    return expandText(s, frame ? frame->macro : nullptr, frame ? frame->values : nullptr, text,
                      std::move(value.keepAlive), name.c_str(), false);
}

// Makes one pass without opening a frame: text put in is not scanned again, so a "$(" inside a
// value stays as it is. out is emptied first, so value must not be a view of it.
bool expandArgument(MacroStream& s, std::string_view value, std::string& out) {
    out.clear();
    size_t pos = 0;
    for (;;) {
        size_t found = value.find("$(", pos);
        if (found == std::string_view::npos)
            break;
        out.append(value, pos, found - pos);
        size_t nameStart = found + 2;
        size_t nameEnd = nameStart;
        while (nameEnd < value.size() && isWordChar(static_cast<unsigned char>(value[nameEnd])) &&
               nameEnd - nameStart < static_cast<size_t>(MaxSubstitutionNameChars))
            ++nameEnd;
        std::string name(value.substr(nameStart, nameEnd - nameStart));
        if (nameEnd >= value.size() || value[nameEnd] != ')') {
            macroMessage("Missing ')' in macro argument list after %s", name.c_str());
            return false;
        }
        LookedUpValue looked = lookupMacroValue(s, name);
        if (!looked.found) {
            macroMessage("Undeclared value in macro argument list: %s", name.c_str());
            return false;
        }
        std::string_view text = looked.text;
        if (enclosedInQuotes(text, 2))
            text = text.substr(1, text.size() - 2);
        out.append(text);
        if (out.size() > MaxMacroValueBytes) {
            macroOutOfMemory();
            return false;
        }
        // Resumes behind the ")". In "a$(x)b" found is 1, nameEnd is 4 and pos becomes 5, so "b"
        // is copied last.
        pos = nameEnd + 1;
    }
    out.append(value, pos, std::string_view::npos);
    return true;
}

// The first ")" ends the text, so a message cannot contain one. In a skipped part the statement is
// only read past; when active it returns false after its message, which makes runFrame stop the
// expansion.
bool macroErrorStatement(MacroStream& s, bool active) {
    if (skipMacroSpace(s, false) != '(')
        return argumentSyntax(s);
    std::string text;
    int chars = 0;
    for (int c = macroGetChar(s); c != ')'; c = macroGetChar(s)) {
        if (isEnd(c)) {
            macroMessageId(StrMacroPrematureEnd, currentMacroName(s), macroLine(s));
            return false;
        }
        if (startsCharacter(c))
            ++chars;
        if (chars <= MaxErrorTextChars)
            text.push_back(static_cast<char>(c));
    }
    if (!active)
        return true;
    // The author's message to the caller: it names the call.
    macroCallMessage("%s (%s, line %d)", text.c_str(), currentMacroName(s), s.statementLine);
    return false;
}

}  // namespace scrivan::macro
