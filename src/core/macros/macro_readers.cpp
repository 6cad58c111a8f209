// The macro processor's small readers: white space, names, quoted and parenthesised texts.
#include "macros/macro_internal.h"

namespace scrivan::macro {

// Takes statement parts from macroGetChar one character at a time. A reader that must look one
// character too far hands it back with pushBack, while skipMacroSpace returns that character for
// its caller to use or hand back. The quoted and balanced readers do not rewind when they fail
// midway.
int skipMacroSpace(MacroStream& s, bool lineBreaks) {
    for (;;) {
        int c = macroGetChar(s);
        if (isBlank(c) || (lineBreaks && isWhite(c)))
            continue;
        return c;
    }
}

std::string readMacroName(MacroStream& s, int maxChars, bool underscore) {
    std::string name;
    for (;;) {
        int c = macroGetChar(s);
        if (!(underscore ? isWordChar(c) : isNameChar(c))) {
            pushBack(s, c);
            return name;
        }
        // Characters past the limit are still taken: a 40-letter name read with limit 31 loses its
        // last 9 instead of leaving them for the next reader.
        if (static_cast<int>(name.size()) < maxChars)
            name.push_back(static_cast<char>(c));
    }
}

std::string readMacroIdentifier(MacroStream& s) {
    pushBack(s, skipMacroSpace(s, true));
    return readMacroName(s, MaxMacroNameChars, false);
}

bool readQuotedArgument(MacroStream& s, int maxChars, std::string& text) {
    text.clear();
    int quote = macroGetChar(s);
    if (quote != '"' && quote != '\'') {
        pushBack(s, quote);
        return false;
    }
    int chars = 0;
    for (;;) {
        int c = macroGetChar(s);
        if (isEnd(c) || isLineBreak(c))
            return false;
        if (c == quote)
            return true;
        if (c == '\\') {
            int next = macroGetChar(s);
            if (isEnd(next) || isLineBreak(next))
                return false;
            // Only the quote in use and the backslash can be escaped; before anything else the
            // backslash stays in the text and counts as a character.
            if (next != quote && next != '\\') {
                if (++chars > maxChars)
                    return false;
                text.push_back('\\');
            }
            c = next;
        }
        if (startsCharacter(c) && ++chars > maxChars)
            return false;
        text.push_back(static_cast<char>(c));
    }
}

bool readBalancedText(MacroStream& s, int maxChars, std::string& text) {
    text.clear();
    // The caller has already taken the opening parenthesis: "a(b)c)" gives "a(b)c", with the last
    // one taken but not stored.
    int nesting = 1;
    bool inString = false;
    int chars = 0;
    for (;;) {
        int c = macroGetChar(s);
        if (isEnd(c))
            return false;
        if (inString) {
            // Both characters of an escape are kept, and an escaped quote does not end the string.
            if (c == '\\') {
                int next = macroGetChar(s);
                if (isEnd(next) || ++chars > maxChars)
                    return false;
                text.push_back('\\');
                c = next;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '(') {
            ++nesting;
        } else if (c == ')' && --nesting == 0) {
            return true;
        }
        if (startsCharacter(c) && ++chars > maxChars)
            return false;
        text.push_back(static_cast<char>(c));
    }
}

}  // namespace scrivan::macro
