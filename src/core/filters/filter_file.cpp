// The filter reader: lines from the file (through the macro processor when asked), the header
// commands applied to the record, the body kept with CR LF line ends; and the catalogue's header read.
#include "filters/filter_file.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/string_table.h"
#include "base/text.h"
#include "filters/filter_errors.h"
#include "filters/filter_header_commands.h"
#include "macros/macro_processor.h"
#include "richtext/format_commands.h"
#include "sheet/file_header.h"
#include "sheet/sheet_read_support.h"

namespace scrivan {
namespace {

// The characters of a filter text, expanded by the macro processor when asked, cut into lines of at
// most a given number of characters at each line feed.
class FilterLineSource {
public:
    FilterLineSource(std::string_view text, std::string_view path, bool expandMacros)
        : text_(text), expand_(expandMacros), source_{text, 0, &stream_} {
        if (expand_)
            startMacroStream(stream_, readMacroTextSource, &source_, std::string(path));
    }
    ~FilterLineSource() {
        if (expand_)
            freeMacroStream(stream_);
    }
    FilterLineSource(const FilterLineSource&) = delete;
    FilterLineSource& operator=(const FilterLineSource&) = delete;

    // The next line without its line end; ended tells whether a line feed ended it. False at the end.
    bool next(std::string& line, bool& ended, size_t maxChars) {
        line.clear();
        ended = false;
        size_t chars = 0;
        for (int c; (c = readChar()) >= 0;) {
            if (c == '\n') {
                ended = true;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && chars++ == maxChars) {
                pending_ = c;
                return true;
            }
            line.push_back(static_cast<char>(c));
        }
        return !line.empty();
    }

    bool failed() const { return expand_ && stream_.failed; }

private:
    int readChar() {
        if (pending_ >= 0) {
            int c = pending_;
            pending_ = -1;
            return c;
        }
        if (expand_)
            return macroReadChar(stream_);
        return position_ < text_.size() ? static_cast<unsigned char>(text_[position_++]) : -1;
    }

    std::string_view text_;
    bool expand_;
    size_t position_ = 0;
    int pending_ = -1;
    MacroStream stream_;
    MacroTextSource source_;
};

// A macro statement line ("$$define", "$$include"...), which the macro processor takes out of the
// text when it expands it.
bool isMacroStatement(std::string_view line) {
    size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line.substr(first, 2) == "$$";
}

bool holdsMacroText(std::string_view line) {
    return line.find("$(") != std::string_view::npos || line.find("$$") != std::string_view::npos;
}

// The header commands that the writer does not make again from the record's fields.
bool carriedThroughRewrite(int id) {
    switch (id) {
    case CmdBgColor: case CmdHline: case CmdKeepNext: case CmdNeed: case CmdSamePage: case CmdTextColor:
    case CmdVline: case CmdWrapTab:
        return true;
    default:
        return false;
    }
}

enum class Stage { Waiting, Header, Body };

// The steps of one load over the lines of the source.
class FilterLoader {
public:
    FilterLoader(FileInfo* sheet, std::string_view path, Filter& filter, bool expanded)
        : sheet_(sheet), path_(path), filter_(filter), expanded_(expanded) {}

    bool take(const std::string& line, bool ended) {
        setFilterLineNumber(++lineNumber_);
        // Read as stored, a macro statement among the header lines stays in the header, as it does
        // when the macro processor takes it out: the lines after it are header lines still.
        if (!expanded_ && stage_ != Stage::Body && isMacroStatement(line)) {
            ++filter_.headerLines;
            filter_.keptLines.push_back({0, line, true});
            return true;
        }
        if (stage_ == Stage::Waiting && !endsWait(line))
            return false;
        if (stage_ == Stage::Header) {
            // A comment line among the header lines goes into the body, which counts it there.
            if (line.empty() || line[0] != '#')
                ++filter_.headerLines;
            if (!line.empty() && line[0] == '@') {
                size_t translations = filter_.transList.size();
                int id = parseFormatCommand(sheet_, line, &filter_, &filter_.pageSetup.textProperties);
                if (id < 0)
                    return false;
                if (id > 0) {
                    keepForRewrite(id, line, translations);
                    return true;
                }
            }
            if (line.empty() || line[0] != '#')
                stage_ = Stage::Body;
        }
        filter_.body += line;
        if (ended)
            filter_.body += "\r\n";
        return true;
    }

private:
    // Before the first "@" line only comment lines may stand; they go into the body.
    bool endsWait(const std::string& line) {
        size_t first = line.find_first_not_of(" \t");
        char c = first == std::string::npos ? '\0' : line[first];
        if (c == '@') {
            stage_ = Stage::Header;
        } else if (c != '#') {
            showMessageBox("Error", MsgIconWarning, "%s is not a print/copy filter file.", path_.c_str());
            return false;
        }
        return true;
    }

    // A line holding macro text stands for itself in a rewrite: a translation read from it would be
    // written twice.
    void keepForRewrite(int id, const std::string& line, size_t translationsBefore) {
        bool macro = holdsMacroText(line);
        if (macro || carriedThroughRewrite(id))
            filter_.keptLines.push_back({id, line, macro});
        if (macro && id == CmdTrans)
            filter_.transList.resize(translationsBefore);
    }

    FileInfo* sheet_;
    std::string path_;
    Filter& filter_;
    bool expanded_;
    Stage stage_ = Stage::Waiting;
    int lineNumber_ = 0;
};

}  // namespace

bool loadFilterText(FileInfo* sheet, std::string_view text, std::string_view path, Filter& filter,
                    bool expandMacros) {
    filter = Filter{};
    int savedLine = filterLineNumber();
    bool loaded = true;
    size_t slash = path.find_last_of("/\\");
    std::string fileName(slash == std::string_view::npos ? path : path.substr(slash + 1));
    FilterErrorPlace place(fileName);
    try {
        FilterLineSource source(text, path, expandMacros);
        FilterLoader loader(sheet, path, filter, expandMacros);
        std::string line;
        bool ended = false;
        while (loaded && source.next(line, ended, MaxFilterLineChars))
            loaded = loader.take(line, ended);
        loaded = loaded && !source.failed();
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        loaded = false;
    }
    setFilterLineNumber(savedLine);
    if (!loaded)
        filter = Filter{};
    else
        filter.fileName = std::move(fileName);
    return loaded;
}

bool loadFilter(FileInfo* sheet, std::string_view path, Filter& filter, bool expandMacros) {
    std::string text;
    if (!readMacroTextFile(std::string(path), text)) {
        filter = Filter{};
        showMessageId(MsgIconError, StrCantOpenFilter, std::string(path).c_str());
        return false;
    }
    return loadFilterText(sheet, text, path, filter, expandMacros);
}

void freeFilter(Filter& filter) {
    filter.body.clear();
    filter.body.shrink_to_fit();
    filter.transList.clear();
    filter.description.reset();
    filter.sortExpression.reset();
    filter.keptLines.clear();
}

bool readFilterHeader(const std::string& path, std::string* gameSystem, size_t size, FileHeader* header) {
    std::string text;
    if (!readMacroTextFile(path, text))
        return false;
    std::optional<std::string> foundSystem;
    std::optional<std::string> description;
    int finds = 0;
    try {
        FilterLineSource source(text, path, true);
        std::string line;
        bool ended = false;
        while (finds < 2 && source.next(line, ended, MaxFilterHeaderLineChars)) {
            size_t blank = line.find_first_of(" \t");
            std::string_view word = std::string_view(line).substr(0, blank);
            std::string_view rest = blank == std::string::npos ? std::string_view() : std::string_view(line).substr(blank);
            rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
            rest = rest.substr(0, rest.find('\r'));
            if (equalsNoCase(word, "@gamesystem")) {
                foundSystem = utf8Cut(rest, MaxFilterGameSystemChars);
                ++finds;
            } else if (equalsNoCase(word, "@description")) {
                description = std::string(rest);
                ++finds;
            }
        }
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return false;
    }
    std::string system = foundSystem.value_or(std::string());
    if (gameSystem)
        *gameSystem = utf8CutBytes(system, size > 0 ? size - 1 : 0);
    if (header) {
        header->description = description.value_or(std::string());
        header->gameSystem = system;
    }
    return foundSystem.has_value() || description.has_value();
}

void installFilterHooks() {
    sheetReadHooks().readFilterHeader = [](const std::string& path, std::string* gameSystem, size_t size,
                                           FileHeader* header) { return readFilterHeader(path, gameSystem, size, header) ? 1 : 0; };
}

}  // namespace scrivan
