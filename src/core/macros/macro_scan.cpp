// "$$scan": splitting a value into named values with an Eighth Edition regular expression, run by
// std::regex with the POSIX extended grammar.
#include <regex>

#include "base/messages.h"
#include "base/text.h"
#include "macros/macro_internal.h"

namespace scrivan::macro {
namespace {

// The characters that a backslash keeps special in the extended grammar ("]" and "}" are ordinary
// there already and may not be escaped).
bool isExtendedSpecial(char c) {
    switch (c) {
    case '.': case '[': case '(': case ')': case '|': case '?': case '+': case '*': case '^': case '$':
    case '\\': case '{':
        return true;
    default:
        return false;
    }
}

// Copies a bracket expression that starts at pattern[i] == '['; returns the index after it, or
// npos when it is not closed. A "[" inside it is ordinary in the Eighth Edition syntax, so one that
// the extended grammar would read as "[:", "[." or "[=" is moved to the end of the set.
size_t copyBracket(const std::string& pattern, size_t i, std::string& out) {
    std::string set;
    bool movedBracket = false;
    size_t j = i + 1;
    if (j < pattern.size() && pattern[j] == '^')
        set.push_back(pattern[j++]);
    if (j < pattern.size() && pattern[j] == ']')
        set.push_back(pattern[j++]);
    for (; j < pattern.size() && pattern[j] != ']'; ++j) {
        char c = pattern[j];
        char next = j + 1 < pattern.size() ? pattern[j + 1] : '\0';
        if (c == '[' && (next == ':' || next == '.' || next == '=')) {
            movedBracket = true;
            continue;
        }
        set.push_back(c);
    }
    if (j >= pattern.size())
        return std::string::npos;
    out.push_back('[');
    out += set;
    if (movedBracket)
        out.push_back('[');
    out.push_back(']');
    return j + 1;
}

// The extended-grammar form of an Eighth Edition pattern: braces are ordinary characters ("{" is
// escaped, a lone "}" is ordinary in both), and a backslash makes the next character ordinary
// whatever it is.
bool toExtendedPattern(const std::string& pattern, std::string& out) {
    out.clear();
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '[') {
            i = copyBracket(pattern, i, out);
            if (i == std::string::npos)
                return false;
            continue;
        }
        if (c == '\\') {
            if (i + 1 == pattern.size())
                return false;
            c = pattern[i + 1];
            if (isExtendedSpecial(c))
                out.push_back('\\');
            out.push_back(c);
            i += 2;
            continue;
        }
        if (c == '{')
            out.push_back('\\');
        out.push_back(c);
        ++i;
    }
    return true;
}

std::regex::flag_type scanFlags() {
    std::regex::flag_type flags = std::regex::extended;
#if defined(__GLIBCXX__)
    // The backtracking matcher needs time exponential in the pattern and stack proportional to the
    // text; the automaton matcher needs neither.
    flags |= std::regex_constants::__polynomial;
#endif
    return flags;
}

struct ScanStatement {
    std::string valueName;
    std::string subject;
    std::string pattern;
    std::vector<std::string> names;
};

bool scanSyntax(MacroStream& s, const char* format, const std::string& text) {
    macroMessage(format, text.c_str(), macroLine(s), currentMacroName(s));
    return false;
}

// "(" name "," pattern "," and, while active, the value the pattern is run on.
bool readScanHead(MacroStream& s, bool active, ScanStatement& scan) {
    int c = skipMacroSpace(s, false);
    if (c != '(')
        return scanSyntax(s, "Missing '(' in $$scan: %s (line %d, macro %s)",
                          isEnd(c) ? std::string() : std::string(1, static_cast<char>(c)));
    pushBack(s, skipMacroSpace(s, true));
    scan.valueName = readMacroName(s, MaxSubstitutionNameChars, true);
    if (active) {
        LookedUpValue value = lookupMacroValue(s, scan.valueName);
        if (!value.found)
            return scanSyntax(s, "Undeclared value in $$scan: %s (line %d, macro %s)", scan.valueName);
        std::string_view text = value.text;
        if (text.size() >= 3 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        if (utf8Length(text) > static_cast<size_t>(MaxScanSubjectChars))
            return scanSyntax(s, "Value too long for $$scan: %s (line %d, macro %s)", scan.valueName);
        scan.subject.assign(text);
    }
    if (skipMacroSpace(s, true) != ',') {
        macroMessage("Missing ',' in $$scan");
        return false;
    }
    pushBack(s, skipMacroSpace(s, true));
    if (!readQuotedArgument(s, MaxScanPatternChars, scan.pattern) || skipMacroSpace(s, true) != ',')
        return scanSyntax(s, "Error reading format in $$scan: %s (line %d, macro %s)", scan.pattern);
    return true;
}

// The names up to ")".
bool readScanNames(MacroStream& s, ScanStatement& scan) {
    for (;;) {
        pushBack(s, skipMacroSpace(s, true));
        std::string name = readMacroName(s, MaxMacroNameChars, true);
        if (name.empty()) {
            macroMessage("Error reading arg list in $$scan (line %d, macro %s)", macroLine(s), currentMacroName(s));
            return false;
        }
        int c = skipMacroSpace(s, true);
        scan.names.push_back(std::move(name));
        if (c == ')')
            return true;
        if (c != ',')
            return scanSyntax(s, "Missing comma after %s in $$scan (line %d, macro %s)", scan.names.back());
    }
}

// Runs the pattern; groups[k] is the text of group k + 1, or nothing when it did not take part.
bool runScanPattern(MacroStream& s, const ScanStatement& scan, std::vector<const std::ssub_match*>& groups,
                    std::smatch& match) {
    std::string extended;
    std::regex pattern;
    try {
        if (!toExtendedPattern(scan.pattern, extended))
            throw std::regex_error(std::regex_constants::error_brack);
        pattern.assign(extended, scanFlags());
        if (pattern.mark_count() > static_cast<unsigned>(MaxScanGroups))
            throw std::regex_error(std::regex_constants::error_complexity);
        // The search tries every start, each in time bounded by the rest of the text and the pattern.
        int64_t n = static_cast<int64_t>(scan.subject.size()) + 1;
        s.workLeft -= n * n * (static_cast<int64_t>(extended.size()) + 1) / 8;
        if (!std::regex_search(scan.subject, match, pattern))
            match = std::smatch();
    } catch (const std::exception&) {
        return scanSyntax(s, "Error in $$scan format: %s (line %d, macro %s)", scan.pattern);
    }
    for (size_t k = 1; k < match.size(); ++k)
        groups.push_back(match[k].matched ? &match[k] : nullptr);
    return true;
}

}  // namespace

bool macroScan(MacroStream& s, bool active) {
    ScanStatement scan;
    if (!readScanHead(s, active, scan))
        return false;
    std::smatch match;
    std::vector<const std::ssub_match*> groups;
    if (active && !runScanPattern(s, scan, groups, match))
        return false;
    if (!readScanNames(s, scan))
        return false;
    if (!active)
        return true;
    // The first name takes the first group that matched, each further name the next group; past the
    // ninth group or an unmatched one the names get the empty text.
    size_t group = 0;
    while (group < groups.size() && !groups[group])
        ++group;
    for (const std::string& name : scan.names) {
        std::string text;
        if (group < groups.size() && groups[group])
            text = groups[group++]->str();
        else
            group = groups.size();
        if (!setMacroDefine(s, name, text))
            return false;
    }
    return true;
}

}  // namespace scrivan::macro
