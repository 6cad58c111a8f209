// Reading and running execute strings.
#include "files/execute_string.h"

#include "base/text.h"

namespace scrivan {
namespace {

// Reads strings of bracketed groups, such as [FileOpen("a.txt")][FileExit], and either runs them
// through the caller's actions or returns them as a list. walkGroups reads one group at a time and
// hands it to a visitor before reading the next. When running, groups ahead of a malformed or
// failing one have therefore already taken effect when false comes back; when parsing, such a
// string gives no list at all. A service request may instead be a mark followed by a bare path,
// which skips the group syntax.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t skipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

// One argument at pos (not at the end): a quoted text, or a bare text up to ",", a blank or ")".
// None when a quote is not closed.
std::optional<size_t> readArgument(std::string_view text, size_t pos, std::string& argument) {
    if (text[pos] == '"') {
        // There is no escape for a quote inside quoted text: the next quote always closes it.
        size_t close = text.find('"', pos + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        argument.assign(text.substr(pos + 1, close - pos - 1));
        return close + 1;
    }
    // A bare argument may be empty, but only in front of a comma, which the caller then skips, so
    // its loop still moves on: "(,a)" gives an empty argument and "a".
    size_t end = pos;
    while (end < text.size() && text[end] != ',' && text[end] != ')' && !isBlank(text[end]))
        ++end;
    argument.assign(text.substr(pos, end - pos));
    return end;
}

// Reads one group at pos (a "["); none on failure, else the position behind its "]".
std::optional<size_t> readGroup(std::string_view text, size_t pos, ExecuteGroup& group) {
    pos = skipBlanks(text, pos + 1);
    size_t start = pos;
    while (pos < text.size() && text[pos] != '(' && text[pos] != ']' && !isBlank(text[pos]))
        ++pos;
    group.command = utf8Cut(text.substr(start, pos - start), MaxExecuteCommandChars);
    // The walker reuses one group, and parseExecuteArguments only appends, so old arguments must
    // be cleared here.
    group.arguments.clear();
    std::optional<size_t> after = parseExecuteArguments(text, pos, group.arguments);
    if (!after)
        return std::nullopt;
    pos = skipBlanks(text, *after);
    if (pos >= text.size() || text[pos] != ']')
        return std::nullopt;
    return pos + 1;
}

// Only FileOpen can fail. The other commands succeed even when their action is unset, and an
// unknown command is passed over as a success, so the groups after it still run.
bool runGroup(const ExecuteGroup& group, const ExecuteActions& actions) {
    if (equalsNoCase(group.command, "FileOpen")) {
        if (group.arguments.size() != 1)
            return false;
        if (utf8Length(group.arguments[0]) >= MaxExecutePathChars) {
            if (actions.pathTooLong)
                actions.pathTooLong(group.arguments[0]);
            return false;
        }
        return actions.openFile && actions.openFile(group.arguments[0]);
    }
    if (equalsNoCase(group.command, "FilePrint")) {
        if (actions.printActive)
            actions.printActive();
    } else if (equalsNoCase(group.command, "FileExit")) {
        if (actions.exitProgram)
            actions.exitProgram();
    } else if (equalsNoCase(group.command, "FileClose")) {
        if (actions.closeActive)
            actions.closeActive();
    }
    return true;
}

// Walks the groups, handing each to the visitor; false when the string fails.
template <typename Visit>
bool walkGroups(std::string_view text, Visit visit) {
    size_t pos = 0;
    ExecuteGroup group;
    while (pos < text.size()) {
        // Groups must touch: a blank between "]" and "[" fails the string. Empty text has no
        // groups and succeeds.
        if (text[pos] != '[')
            return false;
        std::optional<size_t> after = readGroup(text, pos, group);
        if (!after || !visit(group))
            return false;
        pos = *after;
    }
    return true;
}

}  // namespace

std::optional<size_t> parseExecuteArguments(std::string_view text, size_t pos, std::vector<std::string>& arguments) {
    pos = skipBlanks(text, pos);
    // The list is optional: without "(" the position comes back with no argument added, as for
    // "[FileExit]".
    if (pos >= text.size() || text[pos] != '(')
        return pos;
    pos = skipBlanks(text, pos + 1);
    while (true) {
        if (pos >= text.size())
            return std::nullopt;
        if (text[pos] == ')')
            return pos + 1;
        // Tested only when another argument follows, so a list of exactly the maximum still
        // passes.
        if (arguments.size() >= MaxExecuteArguments)
            return std::nullopt;
        std::string argument;
        std::optional<size_t> after = readArgument(text, pos, argument);
        if (!after)
            return std::nullopt;
        arguments.push_back(std::move(argument));
        pos = skipBlanks(text, *after);
        // The comma is optional, so "(a b)" gives two arguments, and one just before ")" adds
        // none: "(a,)" gives one.
        if (pos < text.size() && text[pos] == ',')
            pos = skipBlanks(text, pos + 1);
    }
}

bool runExecuteString(std::string_view text, const ExecuteActions& actions) {
    return walkGroups(text, [&actions](const ExecuteGroup& group) { return runGroup(group, actions); });
}

std::optional<std::vector<ExecuteGroup>> parseExecuteString(std::string_view text) {
    std::vector<ExecuteGroup> groups;
    if (!walkGroups(text, [&groups](const ExecuteGroup& group) {
            groups.push_back(group);
            return true;
        }))
        return std::nullopt;
    return groups;
}

std::string fileOpenExecuteString(std::string_view path) {
    return "[FileOpen(\"" + std::string(path) + "\")]";
}

// A path holding a double quote would be cut short at that quote inside a FileOpen group, so it
// travels unquoted behind the mark instead.
std::string handOverRequest(std::string_view path) {
    if (path.find('"') == std::string_view::npos)
        return fileOpenExecuteString(path);
    return std::string(HandOverMark) + std::string(path);
}

std::optional<std::vector<ExecuteGroup>> parseServiceRequest(std::string_view request) {
    // Everything behind the mark is the path, brackets and quotes included. substr shortens itself
    // on a request smaller than the mark, so the comparison simply fails.
    if (request.substr(0, HandOverMark.size()) == HandOverMark)
        return std::vector<ExecuteGroup>{{"FileOpen", {std::string(request.substr(HandOverMark.size()))}}};
    return parseExecuteString(request);
}

bool runServiceRequest(std::string_view request, const ExecuteActions& actions) {
    // Going through runGroup keeps FileOpen's path length check for marked paths too.
    if (request.substr(0, HandOverMark.size()) == HandOverMark)
        return runGroup({"FileOpen", {std::string(request.substr(HandOverMark.size()))}}, actions);
    return runExecuteString(request, actions);
}

}  // namespace scrivan
