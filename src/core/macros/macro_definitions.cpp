// Macro definitions ("$$macro"), the descriptions kept with them, and named values ("$$define").
#include <cstring>

#include "base/messages.h"
#include "base/text.h"
#include "macros/macro_internal.h"

namespace scrivan::macro {
namespace {

// Argument names: "(" already read; names separated by "," up to ")".
bool readArgumentNames(MacroStream& s, MacroDefinition& macro) {
    const char* name = macro.name.c_str();
    // An empty list is accepted only here, before the loop. After a comma a name is required, so
    // "(a,)" ends in the syntax message when readMacroName finds nothing before the ")".
    int c = skipMacroSpace(s, true);
    if (c == ')')
        return true;
    for (;;) {
        if (isEnd(c)) {
            macroMessageId(StrMacroPrematureEnd, name, macroLine(s));
            return false;
        }
        pushBack(s, c);
        std::string argName = readMacroName(s, MaxMacroNameChars, false);
        if (argName.empty()) {
            macroMessageId(StrMacroSyntax, name, macroLine(s));
            return false;
        }
        // Tested before the store, so argCount never passes MaxMacroArgs and the index below stays
        // within that limit.
        if (macro.argCount == MaxMacroArgs) {
            macroMessageId(StrMacroArgumentCount, name, macroLine(s));
            return false;
        }
        macro.argNames[static_cast<size_t>(macro.argCount++)] = std::move(argName);
        c = skipMacroSpace(s, true);
        if (c == ')')
            return true;
        if (c != ',') {
            macroMessageId(isEnd(c) ? StrMacroPrematureEnd : StrMacroSyntax, name, macroLine(s));
            return false;
        }
        c = skipMacroSpace(s, true);
    }
}

// "{{", the body (leading line breaks dropped) and "}}".
bool readMacroBody(MacroStream& s, MacroDefinition& macro) {
    const char* name = macro.name.c_str();
    if (skipMacroSpace(s, true) != '{' || macroGetChar(s) != '{') {
        macroMessageId(StrMacroBodyBraces, name, macroLine(s));
        return false;
    }
    int c = macroGetChar(s);
    while (isLineBreak(c))
        c = macroGetChar(s);
    macro.file = s.include ? s.include->path : std::string();
    macro.line = streamLine(s);
    for (;;) {
        if (isEnd(c)) {
            macroMessageId(StrMacroPrematureEnd, name, macroLine(s));
            return false;
        }
        // A single "}" is ordinary body text, and the character after it is handed back to be
        // looked at in turn. The first pair closes the body: of "x}}}" only "x" is kept and the
        // third brace stays in the stream.
        if (c == '}') {
            int next = macroGetChar(s);
            if (next == '}')
                return true;
            pushBack(s, next);
        }
        if (macro.body.size() >= MaxMacroBodyBytes) {
            macroOutOfMemory();
            return false;
        }
        if (macro.body.size() == macro.body.capacity())
            macro.body.reserve(macro.body.size() + MacroBodyGrowth);
        macro.body.push_back(static_cast<char>(c));
        c = macroGetChar(s);
    }
}

// A cursor over a body, for the description statements.
struct BodyCursor {
    // Only a reference: the body must stay unchanged while a cursor is in use, so
    // processMacroDescriptions collects its result in a separate string.
    const std::string& text;
    size_t pos;
    int peek() const { return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1; }
    int next() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : -1; }
    void skipWhite() {
        while (isWhite(peek()))
            ++pos;
    }
};

// Appends the character after a backslash: "\\", "\n", "\r"; a line break joins lines; anything
// else keeps the backslash.
void appendEscape(BodyCursor& cursor, std::string& out) {
    int c = cursor.peek();
    if (c == '\\' || c == 'n' || c == 'r') {
        cursor.next();
        out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : '\\');
    } else if (c == '\r') {
        cursor.next();
        if (cursor.peek() == '\n')
            cursor.next();
    } else if (c == '\n') {
        cursor.next();
    } else {
        out.push_back('\\');
    }
}

// A description text up to the delimiter: a double-quoted text, or the text up to the delimiter
// with its trailing white space cut. The delimiter is consumed. False when it is missing.
bool readDelimited(BodyCursor& cursor, char delimiter, std::string& out) {
    out.clear();
    cursor.skipWhite();
    // The first character decides how the text ends: within quotes a delimiter is plain text, as
    // the comma in "a, b", and only white space may stand between the closing quote and the real
    // delimiter.
    bool quoted = cursor.peek() == '"';
    if (quoted)
        cursor.next();
    for (;;) {
        int c = cursor.next();
        if (c < 0)
            return false;
        if (quoted ? c == '"' : c == delimiter)
            break;
        if (c == '\\')
            appendEscape(cursor, out);
        else
            out.push_back(static_cast<char>(c));
    }
    if (quoted) {
        cursor.skipWhite();
        return cursor.next() == delimiter;
    }
    while (!out.empty() && isWhite(static_cast<unsigned char>(out.back())))
        out.pop_back();
    return true;
}

// One description statement at cursor.pos (after its "$$word("); false after a message.
bool readDescription(MacroStream& s, MacroDefinition& macro, int kind, BodyCursor& cursor) {
    const char* name = macro.name.c_str();
    std::string text;
    if (kind == 0) {
        std::string argName;
        if (!readDelimited(cursor, ',', argName)) {
            macroMessage("Missing comma for $$argdesc in macro %s.", name);
            return false;
        }
        if (!readDelimited(cursor, ')', text)) {
            macroMessage("Missing parentheses for $$argdesc in macro %s.", name);
            return false;
        }
        int index = macroArgIndex(macro, argName);
        if (index < 0) {
            macroMessageId(StrMacroUnknownArgument, name, argName.c_str(), macroLine(s));
            return false;
        }
        macro.argDescriptions[static_cast<size_t>(index)] = std::move(text);
    } else if (kind == 1) {
        if (!readDelimited(cursor, ')', text)) {
            macroMessage("Missing closing paren in $$macrodesc in macro %s", name);
            return false;
        }
        macro.description = std::move(text);
    } else {
        macro.hidden = true;
        while (cursor.peek() >= 0 && cursor.next() != ')') {
        }
    }
    // White space after the statement, line breaks included, goes with it, so a statement on a
    // line of its own leaves no empty line in the body.
    cursor.skipWhite();
    return true;
}

}  // namespace

// Moves the description statements out of the body, so that expansion never meets them. Text
// between them gathers in kept, which replaces the body only after the last statement has been
// read; on failure the body stays whole, though descriptions already read remain set.
bool processMacroDescriptions(MacroStream& s, MacroDefinition& macro) {
    // The order fixes the kind numbers that readDescription tests. Each word includes its "(", so
    // with a blank before the parenthesis the text stays in the body.
    static const char* const words[] = {"$$argdesc(", "$$macrodesc(", "$$hideMacro("};
    std::string kept;
    size_t pos = 0;
    const std::string& body = macro.body;
    for (;;) {
        size_t found = body.find("$$", pos);
        if (found == std::string::npos)
            break;
        int kind = -1;
        for (int k = 0; k < 3 && kind < 0; ++k)
            if (startsWithNoCase(std::string_view(body).substr(found), words[k]))
                kind = k;
        if (kind < 0) {
            kept.append(body, pos, found + 2 - pos);
            pos = found + 2;
            continue;
        }
        kept.append(body, pos, found - pos);
        BodyCursor cursor{body, found + std::strlen(words[kind])};
        if (!readDescription(s, macro, kind, cursor))
            return false;
        // Messages about the body go on naming the lines it had.
        int lines = 0;
        // A "\r\n" pair counts once, at its "\n"; a "\r" counts only when no "\n" follows it
        // within the cut. A one-line statement followed by "\r\n\r\n" thus gives 2.
        for (size_t i = found; i < cursor.pos; ++i)
            if (body[i] == '\n' || (body[i] == '\r' && (i + 1 >= cursor.pos || body[i + 1] != '\n')))
                ++lines;
        // Pairs the offset in the shortened body with the number of lines removed there. Offsets
        // never decrease, and neighbouring statements may share one.
        if (lines > 0)
            macro.cutLines.emplace_back(kept.size(), lines);
        pos = cursor.pos;
    }
    // pos is still 0 only when the body has no "$$" at all, since each round of the loop moves it
    // forward.
    if (pos == 0)
        return true;
    kept.append(body, pos, std::string::npos);
    macro.body = std::move(kept);
    return true;
}

// The macro joins the stream's lists only after its name, arguments, body and descriptions have
// all been read, so a failed definition leaves no half-built entry behind.
bool defineMacro(MacroStream& s) {
    auto macro = std::make_unique<MacroDefinition>();
    macro->name = readMacroIdentifier(s);
    if (macro->name.empty()) {
        macroMessageId(StrMacroSyntax, "(unknown)", macroLine(s));
        return false;
    }
    if (findMacro(s, macro->name)) {
        macroMessageId(StrMacroDuplicate, macro->name.c_str(), macroLine(s));
        return false;
    }
    if (skipMacroSpace(s, true) != '(') {
        macroMessageId(StrMacroSyntax, macro->name.c_str(), macroLine(s));
        return false;
    }
    if (!readArgumentNames(s, *macro) || !readMacroBody(s, *macro) || !processMacroDescriptions(s, *macro))
        return false;
    // The index keeps a plain pointer to the object that s.macros owns. The object stays put when
    // the vector grows, and get() must come before the move empties the unique_ptr.
    s.macroIndex.emplace(macro->name, macro.get());
    s.macros.push_back(std::move(macro));
    s.dropLineBreaks = true;
    return true;
}

// Reads the name and the rest of the line even when inactive, so that the stream moves past the
// statement; only the store is left out.
bool defineMacroValue(MacroStream& s, bool active) {
    int c = skipMacroSpace(s, false);
    std::string name;
    int nameChars = 0;
    while (!isEnd(c) && !isWhite(c)) {
        // Counting characters keeps the last one allowed whole, as its continuation bytes do not
        // raise the count. Later characters are read but dropped.
        if (startsCharacter(c))
            ++nameChars;
        if (nameChars <= MaxMacroNameChars)
            name.push_back(static_cast<char>(c));
        c = macroGetChar(s);
    }
    if (name.empty()) {
        macroMessageId(StrMacroSyntax, currentMacroName(s), macroLine(s));
        return false;
    }
    while (isBlank(c))
        c = macroGetChar(s);
    std::string text;
    while (c != '\n' && !isEnd(c)) {
        // A backslash before a line end joins the next line: "a\", a line break and "b" give "ab".
        // Before another character both are kept, and the second is stored without being tested as
        // a backslash itself, so a line ending in two backslashes is not continued.
        if (c == '\\') {
            int next = macroGetChar(s);
            while (next == '\r')
                next = macroGetChar(s);
            if (next == '\n') {
                c = macroGetChar(s);
                continue;
            }
            text.push_back('\\');
            if (isEnd(next))
                break;
            c = next;
        } else if (c == '\r') {
            c = macroGetChar(s);
            continue;
        }
        if (text.size() >= MaxMacroValueBytes) {
            macroOutOfMemory();
            return false;
        }
        text.push_back(static_cast<char>(c));
        c = macroGetChar(s);
    }
    if (isEnd(c))
        pushBack(s, c);
    return !active || setMacroDefine(s, name, text);
}

}  // namespace scrivan::macro
