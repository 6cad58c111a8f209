// Loading script files and reading their headers.
#include "script/script_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/messages.h"
#include "base/text.h"
#include "files/paths.h"
#include "formula/values.h"
#include "script/run_state.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_menus.h"
#include "script/script_messages.h"
#include "script/statement_skipper.h"
#include "script/tokenizer.h"
#include "sheet/file_header.h"

namespace scrivan {
namespace {

// Reads a header statement's game-system token; false after its message.
const char* readGameSystemName(const char* p, std::string& name) {
    // GameSystemNameBytes bounds the name.
    int code = 0;
    p = readToken(p, name, GameSystemNameBytes, code);
    // A null p means readToken has already refused the token, so only a token that was read gets
    // the message here. A bare keyword such as list is refused because its code is not ScWord; a
    // quoted string counts as a word and passes.
    if (p && code != ScWord) {
        scriptError(scriptmsg::GameSystemExpected);
        return nullptr;
    }
    return p;
}

// Reads one level as the integer its token begins with. Script text that ends before the level
// gives 0 rather than a refusal, and no kind of token is refused here; null comes only from
// readToken.
const char* readLevel(const char* p, std::string& token, size_t tokenSize, int& level) {
    int code = 0;
    p = readToken(p, token, tokenSize, code);
    if (p)
        level = code == ScEndOfText ? 0 : leadingInteger(token);
    return p;
}

// One header statement after its token; null after a refusal, else the position after it.
const char* readHeaderStatement(const char* p, int code, std::string& token, size_t tokenSize, size_t titleSize,
                                ScriptHeader& header, ScriptMenu** menu) {
    switch (code) {
    case ScConvLevels:
        p = readLevel(p, token, tokenSize, header.firstLevel);
        // The two levels stand in order: convlevels 3 5 gives firstLevel 3 and secondLevel 5.
        return p ? readLevel(p, token, tokenSize, header.secondLevel) : nullptr;
    case ScGameSystem:
        p = readGameSystemName(p, header.sourceGameSystem);
        return p ? readGameSystemName(p, header.destinationGameSystem) : nullptr;
    case ScTitle: {
        int titleCode = 0;
        p = readToken(p, header.title, titleSize, titleCode);
        if (p && titleCode != ScWord) {
            scriptError(scriptmsg::TitleExpected);
            return nullptr;
        }
        return p;
    }
    case ScMenuItem:
    case ScSubmenu: {
        // Without a slot the definition must still be consumed to its end, or its remaining tokens
        // would be taken for the next header statements or for the body.
        if (!menu) {
            std::string work;
            return skipStatement(p, code, work);
        }
        // Finds the null link at the end of the chain, so each definition is appended in script
        // order. With an empty chain that link is *menu itself.
        ScriptMenu** end = menu;
        while (*end)
            end = &(*end)->next;
        return parseScriptSubmenu(p, code, token, tokenSize, end);
    }
    // Only a semicolon gets here, since the caller passes just the codes isHeaderStatement
    // accepts; it has nothing more to read.
    default:
        return p;
    }
}

// The first token with any other code ends the header. A code added here also needs its case in
// readHeaderStatement, else its operands would be read as statements.
bool isHeaderStatement(int code) {
    return code == ScConvLevels || code == ScGameSystem || code == ScTitle || code == ScMenuItem ||
           code == ScSubmenu || code == ScSemicolon;
}

}  // namespace

std::optional<std::string> loadScriptFile(const std::string& path) {
    std::filesystem::path file = locateFile(path);
    // With an error code the file system calls report failure through it instead of throwing, so a
    // missing file ends in the message below.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        showMessage(scriptmsg::ScriptMissing, path.c_str());
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        showMessage(scriptmsg::ScriptCannotOpen, path.c_str());
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(file, error);
    // The size is checked before the buffer is allocated. An empty file passes and is left for the
    // caller to judge.
    if (error || static_cast<long long>(size) > MaxScriptFileBytes) {
        showOutOfMemory();
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that shrank after its size was taken gives a short read, which counts as a read error
    // rather than as a shorter script.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)) || in.gcount() != static_cast<std::streamsize>(size)) {
        showMessage(scriptmsg::ScriptReadError, path.c_str());
        return std::nullopt;
    }
    // The text ends at its first zero byte, as every reader of it expects.
    std::string text = decodeTextFile(bytes);
    if (size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

const char* readScriptHeader(const std::string& path, std::string& text, size_t tokenSize, size_t titleSize,
                             ScriptHeader& header, ScriptMenu** menu) {
    // Clears what an earlier read left, so a failed load leaves empty facts.
    header = ScriptHeader();
    std::optional<std::string> loaded = loadScriptFile(path);
    if (!loaded)
        return nullptr;
    // The positions returned point into this string, so the caller must not change or destroy it
    // while they are in use.
    text = std::move(*loaded);
    ScriptRunState& run = runState();
    // Only the line is set here; the file name in run.position is the caller's to set beforehand,
    // as readScriptInfo does.
    run.position.line = 1;
    std::string token;
    int code = 0;
    const char* p = readToken(text.c_str(), token, tokenSize, code);
    if (!p)
        return nullptr;
    if (code == ScEndOfText || !equalsNoCase(token, scriptmsg::FirstScriptLine)) {
        scriptError(scriptmsg::NotAScript, path.c_str());
        return nullptr;
    }
    for (;;) {
        p = readToken(p, token, tokenSize, code);
        if (!p)
            return nullptr;
        if (code == ScEndOfText)
            return p;
        if (!isHeaderStatement(code)) {
            // The body begins at this token, on its line.
            run.position.line = run.tokenStart.line;
            // The token that ended the header is handed back, so the caller's next read gets it
            // again as the first of the body.
            return run.tokenStart.resume;
        }
        p = readHeaderStatement(p, code, token, tokenSize, titleSize, header, menu);
        if (!p)
            return nullptr;
    }
}

int readScriptInfo(const std::string& path, FileHeader* facts) {
    // The catalogue may ask while a run pumps its events: the run's position stays as it was.
    ScriptRunState& run = runState();
    const ScriptPosition savedPosition = run.position;
    const ScriptPosition savedTokenStart = run.tokenStart;
    ListItem* savedLastAdded = run.lastAdded;
    const bool savedReported = run.errorReported;
    // A fresh position carrying this file's name keeps the running script's place out of the
    // header read.
    run.position = ScriptPosition();
    run.position.fileName = internScriptName(path);
    run.lastAdded = nullptr;
    std::string text;
    ScriptHeader header;
    // No menu slot is passed, so menu definitions are skipped. The returned position points into
    // the local text and is only tested for null.
    bool read = readScriptHeader(path, text, ScriptInfoBytes, ScriptInfoBytes, header) != nullptr;
    // Restored before the result is looked at, so a refused header leaves the run's state intact
    // as well.
    run.position = savedPosition;
    run.tokenStart = savedTokenStart;
    run.lastAdded = savedLastAdded;
    // Inside a run the flag returns to its earlier value; with no run active, whatever this read
    // set stays.
    if (run.runCount != 0)
        run.errorReported = savedReported;
    if (!read)
        return 0;
    // Callers may pass null to learn only whether the header can be read. After a failed read the
    // facts are left untouched.
    if (facts) {
        facts->description = header.title;
        facts->gameSystem = header.sourceGameSystem;
        facts->sheetType = header.destinationGameSystem;
        facts->level = header.firstLevel;
        facts->secondLevel = header.secondLevel;
    }
    return 1;
}

}  // namespace scrivan
