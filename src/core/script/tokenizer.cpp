// The tokenizer, the statement scanner, the parenthesised and identifier readers, and the name
// quote helpers.
#include "script/tokenizer.h"

#include "base/text_utils.h"
#include "script/run_state.h"
#include "script/script_keywords.h"
#include "script/script_messages.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// A reference into the live position: each increment below lands in the run state at once, and
// code that puts back a saved run.position takes the line count back with it.
int& lineCounter() { return runState().position.line; }

// The -1 stands for "no punctuation". readToken takes a code of 0 or more as a hit, so the codes
// returned here must not be negative.
int punctuationCode(char c) {
    switch (c) {
    case '(': return ScOpenParen;
    case ')': return ScCloseParen;
    case ',': return ScComma;
    case ';': return ScSemicolon;
    case '=': return ScEquals;
    case '{': return ScOpenBrace;
    case '}': return ScCloseBrace;
    case '~': return ScTilde;
    default: return -1;
    }
}

// Holds every character of punctuationCode, so "x=5" gives the word "x" and then "="; one added
// there but not here would be swallowed by a word. The zero is in the set so that readWord stops
// at the end of the text.
bool endsWord(char c) {
    switch (c) {
    case '\0': case '~': case '(': case ')': case '#': case '"': case ',': case ';': case '=': case '{': case '}':
    case '\'':
        return true;
    default:
        return isScriptBlank(c);
    }
}

// A line break after a backslash: CR LF, a lone CR or a lone LF. Its length, or 0.
size_t lineBreakAt(const char* p) {
    if (p[0] == '\r')
        return p[1] == '\n' ? 2 : 1;
    return p[0] == '\n' ? 1 : 0;
}

// The quoted string that starts at p (its quote character); the text goes to the token.
const char* readString(const char* p, std::string& token, size_t size) {
    const char quote = *p++;
    token.clear();
    for (;;) {
        char c = *p;
        if (c == quote)
            return p + 1;
        if (c == '\0') {
            scriptError(scriptmsg::NoStringTerminator);
            return nullptr;
        }
        if (c == '\n') {
            scriptError(scriptmsg::UnterminatedString);
            return nullptr;
        }
        if (c == '\\') {
            if (size_t length = lineBreakAt(p + 1)) {
                // A continued line: nothing is stored.
                p += 1 + length;
                // p[-1] is the last character of the break just passed: LF and CR LF add a line, a
                // lone CR adds none.
                if (p[-1] == '\n')
                    ++lineCounter();
                continue;
            }
            // Must come before the escape below, whose step of two would jump over the ending
            // zero.
            if (p[1] == '\0') {
                scriptError(scriptmsg::NoStringTerminator);
                return nullptr;
            }
            // An escape stores two bytes and both must fit: with size 10 it is taken after 7
            // stored bytes and refused after 8.
            if (token.size() + 2 > size - 1) {
                scriptError(scriptmsg::StringTooLong);
                return nullptr;
            }
            if (p[1] == 'n') {
                token += "\r\n";
            } else {
                // Other escapes keep their backslash, so an escaped quote does not end the string
                // but reaches the token as two characters.
                token += '\\';
                token += p[1];
            }
            p += 2;
            continue;
        }
        if (token.size() + 1 > size - 1) {
            scriptError(scriptmsg::StringTooLong);
            return nullptr;
        }
        token += c;
        ++p;
    }
}

const char* readWord(const char* p, std::string& token, size_t size) {
    const char* start = p;
    while (!endsWord(*p))
        ++p;
    if (static_cast<size_t>(p - start) > size - 1) {
        scriptError(scriptmsg::ValueTooLong);
        return nullptr;
    }
    token.assign(start, p);
    return p;
}

// "$n" as a whole word becomes the current item's name.
bool replaceItemName(std::string& token, size_t size, bool isString) {
    ListItem* item = runState().position.currentItem;
    if (!item || token.find("$n") == std::string::npos)
        return true;
    std::string replaced = token;
    if (replaceTokenInString(replaced, "$n", item->name) == 0)
        return true;
    // The name can be longer than "$n", so the limit is tested again; the work is done on a copy,
    // and the token stays as it was on failure.
    if (replaced.size() > size - 1) {
        scriptError(isString ? scriptmsg::StringTooLong : scriptmsg::ValueTooLong);
        return false;
    }
    token = std::move(replaced);
    return true;
}

// A quoted run of scanStatement, copied with its quotes.
const char* scanQuoted(const char* p, std::string& text, size_t size) {
    const char quote = *p;
    // The opening quote goes in without a size check: the string cannot end before one more
    // character, and that one passes the check below.
    text += *p++;
    for (;;) {
        char c = *p;
        if (c == '\0' || (c == '\\' && p[1] == '\0')) {
            scriptError(scriptmsg::UnterminatedString);
            return nullptr;
        }
        if (c == '\r' || c == '\n') {
            scriptError(scriptmsg::UnterminatedStringNoStop);
            return nullptr;
        }
        // Asks for two bytes even for a plain character, since an escape adds two: with size 10,
        // nothing more is taken once 8 bytes are stored.
        if (text.size() + 2 > size - 1) {
            scriptError(scriptmsg::BufferFilled);
            return nullptr;
        }
        if (c == '\\') {
            if (size_t length = lineBreakAt(p + 1)) {
                p += 1 + length;
                if (p[-1] == '\n')
                    ++lineCounter();
                continue;
            }
            if (p[1] == 'n')
                text += "\r\n";
            else
                text.append(p, 2);
            p += 2;
            continue;
        }
        text += c;
        ++p;
        // Tested after the copy, so the closing quote is part of the text. Escaped quotes were
        // consumed above and do not get here.
        if (c == quote)
            return p;
    }
}

}  // namespace

const char* skipScriptBlanks(const char* p) {
    while (*p) {
        if (*p == '#') {
            // Stops in front of the line break, which the outer loop then skips and counts.
            while (*p && *p != '\r' && *p != '\n')
                ++p;
            continue;
        }
        if (!isScriptBlank(*p))
            break;
        if (*p == '\n')
            ++lineCounter();
        ++p;
    }
    return p;
}

const char* readToken(const char* p, std::string& token, size_t size, int& code) {
    if (!p) {
        scriptError(scriptmsg::NullPosition);
        return nullptr;
    }
    p = skipScriptBlanks(p);
    if (*p == '\0') {
        code = ScEndOfText;
        return p;
    }
    ScriptRunState& run = runState();
    // Taken after the blanks, so the recorded line is the one the token stands on, not the one
    // where the search began.
    run.tokenStart = run.position;
    run.tokenStart.resume = p;
    if (int punctuation = punctuationCode(*p); punctuation >= 0) {
        token.assign(1, *p);
        code = punctuation;
        return p + 1;
    }
    bool isString = *p == '"' || *p == '\'';
    p = isString ? readString(p, token, size) : readWord(p, token, size);
    if (!p || !replaceItemName(token, size, isString))
        return nullptr;
    // The keyword is looked up after "$n" has been replaced. Quoted text is ScWord even when it
    // spells a keyword.
    code = isString ? ScWord : scriptKeywordCode(token);
    return p;
}

const char* scanStatement(const char* p, std::string& text, size_t size, std::string_view terminators,
                          unsigned char* terminator) {
    bool stops[256] = {};
    for (char t : terminators)
        stops[static_cast<unsigned char>(t)] = true;
    // Comments are skipped only here, ahead of the text; a "#" further on is copied like other
    // characters.
    p = skipScriptBlanks(p);
    text.clear();
    for (;;) {
        char c = *p;
        if (c == '\0') {
            scriptError(scriptmsg::PrematureEndScanning);
            return nullptr;
        }
        // Comes before the quote test, so a quote given as a terminator would stop the scan.
        // Inside quotes nothing stops it: "a;b" passes whole when scanning to ";".
        if (stops[static_cast<unsigned char>(c)])
            break;
        if (c == '"' || c == '\'') {
            p = scanQuoted(p, text, size);
            if (!p)
                return nullptr;
            continue;
        }
        if (text.size() + 1 > size - 1) {
            scriptError(scriptmsg::BufferFilled);
            return nullptr;
        }
        if (c == '\r' || c == '\n') {
            // CR LF and a lone LF are one blank and one line; a lone CR is a blank.
            text += ' ';
            bool crlf = c == '\r' && p[1] == '\n';
            if (crlf || c == '\n')
                ++lineCounter();
            p += crlf ? 2 : 1;
            continue;
        }
        text += c;
        ++p;
    }
    // Blanks inside a quoted run survive, because its closing quote is then the last character.
    while (!text.empty() && isScriptBlank(text.back()))
        text.pop_back();
    if (terminator)
        *terminator = static_cast<unsigned char>(*p);
    return p + 1;
}

// When no name stands at p, this succeeds with an empty name and p unmoved, so callers must test
// the name as well. A leading "@" is stored with it.
const char* readIdentifier(const char* p, std::string& name, size_t size) {
    const char* start = p;
    auto isNameChar = [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
    };
    if (*p == '@')
        ++p;
    while (isNameChar(*p))
        ++p;
    if (static_cast<size_t>(p - start) > size - 1)
        return nullptr;
    name.assign(start, p);
    return p;
}

const char* readParenthesized(const char* p, std::string& text, size_t size) {
    p = skipScriptBlanks(p);
    if (*p != '(') {
        scriptError(scriptmsg::MissingOpenParen);
        return nullptr;
    }
    ++p;
    text.clear();
    // Counts the inner parentheses, which are stored, while the outer pair is not: "(a(b)c)" gives
    // "a(b)c". Quotes have no meaning here, so a parenthesis between quotes counts too.
    int depth = 0;
    for (;;) {
        char c = *p;
        if (c == '\0' || c == '\r' || c == '\n') {
            scriptError(scriptmsg::MissingCloseParen);
            return nullptr;
        }
        if (c == ')' && depth == 0)
            return p + 1;
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (text.size() + 1 > size - 1) {
            scriptError(scriptmsg::ExpressionTooLong);
            return nullptr;
        }
        text += c;
        ++p;
    }
}

bool stripNameQuotes(std::string& text) {
    if (text.empty() || text[0] != '"')
        return true;
    size_t close = text.find('"', 1);
    if (close == std::string::npos) {
        scriptError(scriptmsg::MissingEndQuote);
        return false;
    }
    // The length is close - 1 because the text starts at 1: in "ab" with its quotes, close is 3
    // and two characters are kept. Whatever follows the second quote is dropped.
    text = text.substr(1, close - 1);
    return true;
}

void restoreDoubleQuotes(std::string& text) {
    size_t at = 0;
    while ((at = text.find("''", at)) != std::string::npos) {
        text.replace(at, 2, "\"");
        // Steps over the quote just written. Three apostrophes become one double quote and one
        // apostrophe.
        ++at;
    }
}

}  // namespace scrivan
