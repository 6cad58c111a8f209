// Fuzz target of the execute-string reader. Input: an execute string. Running it never crashes;
// it succeeds exactly when it parses and every FileOpen has one argument short enough; groups keep
// at most 10 arguments and command names of at most 127 characters; a path forwarded by
// fileOpenExecuteString reads back as that one path, and so does any path a second start hands over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "files/execute_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scrivan;
    if (size > (1 << 14))
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    int opens = 0;
    ExecuteActions actions;
    actions.openFile = [&opens](const std::string&) {
        ++opens;
        return true;
    };
    bool ran = runExecuteString(text, actions);
    std::optional<std::vector<ExecuteGroup>> groups = parseExecuteString(text);
    bool opensValid = true;
    int wanted = 0;
    if (groups)
        for (const ExecuteGroup& group : *groups) {
            if (group.arguments.size() > MaxExecuteArguments || utf8Length(group.command) > MaxExecuteCommandChars)
                std::abort();
            if (equalsNoCase(group.command, "FileOpen")) {
                if (group.arguments.size() != 1 || utf8Length(group.arguments[0]) >= MaxExecutePathChars) {
                    opensValid = false;
                    break;
                }
                ++wanted;
            }
        }
    if (ran != (groups && opensValid) || (ran && opens != wanted))
        std::abort();
    if (text.find('"') == std::string::npos && utf8Length(text) < MaxExecutePathChars) {
        std::string forwarded;
        ExecuteActions echo;
        echo.openFile = [&forwarded](const std::string& path) {
            forwarded = path;
            return true;
        };
        if (!runExecuteString(fileOpenExecuteString(text), echo) || forwarded != text)
            std::abort();
    }
    // A second start's hand-over carries any path without a zero byte, read back whole.
    if (text.find('\0') == std::string::npos && utf8Length(text) < MaxExecutePathChars) {
        std::string forwarded;
        ExecuteActions echo;
        echo.openFile = [&forwarded](const std::string& path) {
            forwarded = path;
            return true;
        };
        if (!runServiceRequest(handOverRequest(text), echo) || forwarded != text)
            std::abort();
    }
    return 0;
}
