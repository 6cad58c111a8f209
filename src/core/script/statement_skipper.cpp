// The skip table: what each first token of a statement makes the skipper pass over.
#include "script/statement_skipper.h"

#include "script/run_state.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/tokenizer.h"

namespace scrivan {
namespace {

// The skippers share this contract: each takes the position after the last token read and returns
// the position after what it passed, or null when skipping can't go on. The null must be handed up
// at once. The work string is shared and holds the text of the latest token, which the error
// messages quote.
const char* nextToken(const char* p, std::string& work, int& code) { return readToken(p, work, RunBufferBytes, code); }

// Words count here as well, so the operands of a skipped assignment or call pass this test.
bool isPunctuation(int code) {
    switch (code) {
    case ScComma: case ScEndOfText: case ScEquals: case ScOpenBrace: case ScOpenParen: case ScCloseBrace:
    case ScCloseParen: case ScSemicolon: case ScWord: case ScTilde:
        return true;
    default:
        return false;
    }
}

// Keywords that may stand inside a skipped assignment or call without ending it.
bool allowedBeforeSemicolon(int code) {
    switch (code) {
    case ScCall: case ScCategory: case ScCopyright: case ScDefault: case ScDestination: case ScEndSubmenu:
    case ScFunc: case ScGameSystem: case ScInclude: case ScInsertItem: case ScMenuItem: case ScNotes: case ScNumber:
    case ScOption: case ScSameName: case ScScriptMode: case ScSelectItem: case ScSub: case ScSubmenu: case ScTitle:
    case ScUnconverted:
        return true;
    default:
        return false;
    }
}

// Characters up to the next ";" outside double quotes; the ";" is left to be read.
const char* skipCommandText(const char* p) {
    // This reads raw characters instead of tokens, so it has to count the line breaks itself,
    // those inside quotes too; otherwise later messages would give wrong lines. In "a;b" 3; the
    // first ";" is quoted and the scan stops at the second.
    bool quoted = false;
    for (;; ++p) {
        if (*p == '\0') {
            scriptError(scriptmsg::PrematureEndOfCommand);
            return nullptr;
        }
        if (*p == '"')
            quoted = !quoted;
        else if (*p == '\n')
            ++runState().position.line;
        else if (*p == ';' && !quoted)
            return p;
    }
}

// Tokens up to and including the first with the code; null at the end of the text (with the message
// when one is given).
const char* skipTokensThrough(const char* p, std::string& work, int stopCode, const char* endMessage) {
    for (;;) {
        int code = 0;
        p = nextToken(p, work, code);
        if (!p)
            return nullptr;
        if (code == stopCode)
            return p;
        if (code == ScEndOfText) {
            if (endMessage)
                scriptError("%s", endMessage);
            return nullptr;
        }
    }
}

// The condition is read only to get past it. A nested loop of the same kind is passed whole by
// skipStatement together with its own end, so the end keyword found here belongs to this loop.
const char* skipLoop(const char* p, std::string& work, int endCode) {
    std::string condition;
    p = readParenthesized(p, condition, ConditionBytes);
    return p ? skipUntil(p, endCode, work) : nullptr;
}

const char* skipIf(const char* p, std::string& work) {
    // Saved before anything more is read, while the token start is still that of the "if". When
    // the endif is missing, the position is set back to it, so the message points to the "if" and
    // not to the end of the script.
    const ScriptPosition ifPosition = runState().tokenStart;
    std::string condition;
    p = readParenthesized(p, condition, ConditionBytes);
    while (p) {
        int code = 0;
        p = nextToken(p, work, code);
        if (!p)
            return nullptr;
        switch (code) {
        case ScEndOfText:
            runState().position = ifPosition;
            scriptError(scriptmsg::IfEndifMissing);
            return nullptr;
        case ScEndIf:
            return p;
        // The branches aren't told apart here: the condition of an elseif is read past, an else is
        // simply dropped, and the statements of every branch are skipped until the endif.
        case ScElseIf:
            p = readParenthesized(p, condition, ConditionBytes);
            break;
        case ScElse:
            break;
        default:
            p = skipStatement(p, code, work);
        }
    }
    return nullptr;
}

// A member of a list or options block: tokens up to the next "~", then statements up to end.
const char* skipTilde(const char* p, std::string& work) {
    // The caller has already read the member's first token. With the tokens ~ name ~ that was the
    // opening tilde, so the one found here is the closing one.
    p = skipTokensThrough(p, work, ScTilde, scriptmsg::MissingEndAfterTilde);
    return p ? skipUntil(p, ScEnd, work) : nullptr;
}

// Starts after the list's name. The keywords handled as statements are those that stand directly
// in a list body; any other token is taken as the start of a member that runs to its "end".
const char* skipList(const char* p, std::string& work) {
    for (;;) {
        int code = 0;
        p = nextToken(p, work, code);
        if (!p)
            return nullptr;
        switch (code) {
        case ScEndList:
            return p;
        case ScEndOfText:
            scriptError(scriptmsg::MissingEndlist);
            return nullptr;
        case ScDestination: case ScOptions: case ScSemicolon: case ScSkip: case ScUnconverted:
            p = skipStatement(p, code, work);
            break;
        default:
            p = skipTilde(p, work);
        }
        if (!p)
            return nullptr;
    }
}

// Unlike in a list body, no statements are expected between the members: each token other than
// endoptions starts a member.
const char* skipOptions(const char* p, std::string& work) {
    for (;;) {
        int code = 0;
        p = nextToken(p, work, code);
        if (!p)
            return nullptr;
        if (code == ScEndOptions)
            return p;
        if (code == ScEndOfText) {
            scriptError(scriptmsg::MissingEndoptions);
            return nullptr;
        }
        p = skipTilde(p, work);
        if (!p)
            return nullptr;
    }
}

// The header is read up to the "{", and the first "}" after it ends the item. A ";" before the "{"
// means that the body is missing. The end of the text gives null without a message.
const char* skipMenuItem(const char* p, std::string& work) {
    for (;;) {
        int code = 0;
        p = nextToken(p, work, code);
        if (!p || code == ScEndOfText)
            return nullptr;
        if (code == ScOpenBrace)
            break;
        if (code == ScSemicolon) {
            scriptError(scriptmsg::MenuItemWithoutBody);
            return nullptr;
        }
    }
    return skipTokensThrough(p, work, ScCloseBrace, nullptr);
}

// After the header's ";" only menu items, nested submenus and stray semicolons may follow. A
// nested submenu goes through skipStatement and takes its own endsubmenu with it.
const char* skipSubmenu(const char* p, std::string& work) {
    p = skipTokensThrough(p, work, ScSemicolon, nullptr);
    while (p) {
        int code = 0;
        p = nextToken(p, work, code);
        if (!p || code == ScEndOfText)
            return nullptr;
        switch (code) {
        case ScEndSubmenu:
            return p;
        case ScMenuItem: case ScSubmenu:
            p = skipStatement(p, code, work);
            break;
        case ScSemicolon:
            break;
        default:
            scriptError(scriptmsg::SubmenuExpected, work.c_str());
            return nullptr;
        }
    }
    return nullptr;
}

// A word or string: an assignment or a call when "=" or "(" follows, skipped up to its ";".
const char* skipWordStatement(const char* p, std::string& work) {
    // One token after the word is used up in any case. If it isn't "=" or "(", the statement ends
    // right after it.
    int code = 0;
    p = nextToken(p, work, code);
    if (!p || (code != ScEquals && code != ScOpenParen))
        return p;
    for (;;) {
        p = nextToken(p, work, code);
        if (!p || code == ScSemicolon || code == ScEndOfText)
            return p;
        // Any other keyword is taken as the start of the next statement: in "x = 3 endif" the
        // endif shows that the ";" was left out.
        if (!isPunctuation(code) && !allowedBeforeSemicolon(code)) {
            scriptError(scriptmsg::KeywordInsteadOfSemicolon, work.c_str());
            return nullptr;
        }
    }
}

}  // namespace

// The caller has read the statement's first token and passes its code. Block skippers call back
// into this method for their contents, so the nesting object limits the depth of the recursion; if
// it refuses entry, the result is null.
const char* skipStatement(const char* p, int code, std::string& work) {
    BlockNesting nesting;
    if (!nesting.entered())
        return nullptr;
    switch (code) {
    case ScAdd: case ScOption:
        return skipCommandText(p);
    // These need nothing more skipped. What follows is read as the next statement: after "call"
    // the subroutine's name arrives as a word and skipWordStatement passes its arguments.
    case ScCall: case ScCategory: case ScComma: case ScDefault: case ScEndOfText: case ScEnd: case ScEndSubmenu:
    case ScEquals: case ScExclude: case ScExit: case ScFunc: case ScGameSystem: case ScInclude: case ScOpenBrace:
    case ScOpenParen: case ScNotes: case ScNumber: case ScCloseBrace: case ScCloseParen: case ScSameName:
    case ScScriptMode: case ScSemicolon: case ScSkip:
        return p;
    // Just the one token after the keyword is passed; a ";" behind it is then skipped as a
    // statement of its own.
    case ScCopyright: case ScDestination: case ScTitle: case ScUnconverted: {
        int next = 0;
        return nextToken(p, work, next);
    }
    // The block skippers test for their own end keyword before they call this method, so one that
    // arrives here closes no open block, such as an endwhile inside a for.
    case ScElse: case ScElseIf: case ScEndFor: case ScEndForeach: case ScEndIf: case ScEndItem: case ScEndList:
    case ScEndOptions: case ScEndWhile:
        scriptError(scriptmsg::UnmatchedBlockEnd, work.c_str());
        return nullptr;
    case ScFor:
        return skipLoop(p, work, ScEndFor);
    case ScForeach:
        return skipLoop(p, work, ScEndForeach);
    case ScWhile:
        return skipLoop(p, work, ScEndWhile);
    case ScIf:
        return skipIf(p, work);
    case ScItem:
        return skipUntil(p, ScEndItem, work);
    case ScList: {
        // The source list's name, then the body.
        int name = 0;
        p = nextToken(p, work, name);
        return p ? skipList(p, work) : nullptr;
    }
    case ScTilde:
        return skipTilde(p, work);
    case ScMenuItem:
        return skipMenuItem(p, work);
    case ScOptions:
        return skipOptions(p, work);
    case ScWord:
        return skipWordStatement(p, work);
    case ScSub:
        scriptError(scriptmsg::SubroutineNotHere);
        return nullptr;
    case ScSubmenu:
        return skipSubmenu(p, work);
    default:
        // Any remaining keyword runs to its ";". If the text ends first, the result is null with
        // no message from here.
        return skipTokensThrough(p, work, ScSemicolon, nullptr);
    }
}

// For a caller that has already read the list's name; it counts towards the same nesting depth as
// skipStatement.
const char* skipListBody(const char* p, std::string& work) {
    BlockNesting nesting;
    return nesting.entered() ? skipList(p, work) : nullptr;
}

const char* skipUntil(const char* p, int endCode, std::string& work) {
    for (;;) {
        int code = 0;
        p = nextToken(p, work, code);
        if (!p)
            return nullptr;
        // This test must come before skipStatement, which would report most end keywords as
        // unmatched.
        if (code == endCode)
            return p;
        if (code == ScEndOfText) {
            scriptError(scriptmsg::PrematureEndOfScript);
            return nullptr;
        }
        p = skipStatement(p, code, work);
        if (!p)
            return nullptr;
    }
}

// Finds the next branch of the "if" being run and returns its code to the caller. Nested ifs are
// passed whole, so their else and endif aren't mistaken for this one's. The end of the text isn't
// an error here: it comes back as ScEndOfText with a valid position, and the caller has to check
// for it.
const char* skipToBranch(const char* p, std::string& work, int& code) {
    for (;;) {
        p = nextToken(p, work, code);
        if (!p)
            return nullptr;
        if (code == ScElse || code == ScElseIf || code == ScEndIf || code == ScEndOfText)
            return p;
        p = skipStatement(p, code, work);
        if (!p)
            return nullptr;
    }
}

}  // namespace scrivan
