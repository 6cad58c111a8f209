// The macro stream: setting up, the character reader that callers use, raw input, lookups and the
// shared message helpers.
#include "macros/macro_processor.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/messages.h"
#include "base/string_table.h"
#include "macros/macro_internal.h"

namespace scrivan {

using namespace macro;

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Names compared without case; ASCII names (all that the statements read) the quick way.
bool sameName(std::string_view a, std::string_view b) {
    if (!isAscii(a) || !isAscii(b))
        return equalsNoCase(a, b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

void clearReadState(MacroStream& s) {
    s.output.clear();
    s.outputPos = 0;
    s.lookaheadCount = 0;
    s.lookaheadPos = 0;
    s.depth = 0;
    s.frames = {};
    s.hasPushed = false;
    s.pushed = 0;
    s.lastCountedLine = false;
    s.pushedCountedLine = false;
    s.dropLineBreaks = false;
    s.failed = false;
    s.workLeft = ExpansionWorkBase;
    s.outputPlace = 0;
    s.outputMacro.clear();
    s.lastFromOutput = false;
}

const MacroStream* messageStream = nullptr;

// The file name part of a path.
std::string_view fileNameOf(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "(name.inc)" on a line of its own while the stream whose statement runs reads an include file.
std::string includeNote() {
    if (!messageStream || !messageStream->include)
        return std::string();
    return "\n\n(" + std::string(fileNameOf(messageStream->include->path)) + ")";
}

// Runs a statement of the main text or an include file, noting where its expansion comes from.
bool runTopStatement(MacroStream& s, bool statement) {
    MessageStreamScope scope(s);
    const int line = macroLine(s);
    const int mainLine = s.include ? s.include->mainLine : s.line;
    const int includePlace = s.include ? s.include->place : 0;
    const std::string includePath = s.include ? s.include->path : std::string();
    static const std::string mainFile = "Main File";
    bool ok = statement ? runMacroStatement(s, nullptr, true) : substituteValue(s, mainFile, true, false);
    if (ok && s.outputPos < s.output.size()) {
        s.outputLine = line;
        s.outputMainLine = mainLine;
        s.outputPlace = s.outputMacro.empty() ? includePlace : rememberMacroPlace(s, includePath, s.outputMacro);
    }
    return ok;
}

}  // namespace

void startMacroStream(MacroStream& stream, MacroSourceFunction source, void* sourceData,
                      std::string currentFile) {
    freeMacroStream(stream);
    stream.source = source;
    stream.sourceData = sourceData;
    stream.line = 1;
    stream.currentFile = std::move(currentFile);
}

void restartMacroSource(MacroStream& stream, MacroSourceFunction source, void* sourceData) {
    closeMacroInclude(stream);
    clearReadState(stream);
    stream.source = source;
    stream.sourceData = sourceData;
    stream.line = 1;
}

void freeMacroStream(MacroStream& stream) {
    stream.macroIndex.clear();
    stream.macros.clear();
    stream.values.clear();
    closeMacroInclude(stream);
    clearReadState(stream);
    stream.output.shrink_to_fit();
}

int macroReadChar(MacroStream& s) {
    for (;;) {
        if (s.lookaheadPos < s.lookaheadCount) {
            int c = static_cast<unsigned char>(s.lookahead[s.lookaheadPos++]);
            if (s.lookaheadPos == s.lookaheadCount)
                s.lookaheadPos = s.lookaheadCount = 0;
            return c;
        }
        if (s.outputPos < s.output.size()) {
            s.lastFromOutput = true;
            return static_cast<unsigned char>(s.output[s.outputPos++]);
        }
        if (s.failed)
            return -1;
        s.lastFromOutput = false;
        int c = macroGetChar(s);
        if (s.dropLineBreaks) {
            if (isLineBreak(c))
                continue;
            s.dropLineBreaks = false;
        }
        if (c != '$')
            return c;
        int next = macroGetChar(s);
        if (next < 0)
            return '$';
        bool ok = true;
        if (next == '$' || next == '(') {
            ok = runTopStatement(s, next == '$');
        } else {
            s.lookahead[0] = static_cast<char>(next);
            s.lookaheadCount = 1;
            s.lookaheadPos = 0;
            return '$';
        }
        if (!ok) {
            s.failed = true;
            s.output.clear();
            s.outputPos = 0;
            return -1;
        }
    }
}

void unreadMacroChar(MacroStream& s, int c) {
    if (s.lookaheadPos > 0) {
        s.lookahead[static_cast<size_t>(--s.lookaheadPos)] = static_cast<char>(c);
        return;
    }
    if (s.lookaheadCount == MacroLookaheadSlots)
        return;
    for (int i = s.lookaheadCount; i > 0; --i)
        s.lookahead[static_cast<size_t>(i)] = s.lookahead[static_cast<size_t>(i - 1)];
    s.lookahead[0] = static_cast<char>(c);
    ++s.lookaheadCount;
}

namespace macro {

int readRawChar(MacroStream& s) {
    if (s.include) {
        MacroInclude& include = *s.include;
        if (include.position < include.text.size()) {
            int c = static_cast<unsigned char>(include.text[include.position++]);
            if (c == '\n')
                ++include.line;
            s.workLeft += ExpansionWorkPerInputChar;
            return c;
        }
        closeMacroInclude(s);
    }
    if (!s.source)
        return -1;
    int linesBefore = s.line;
    int c = s.source(s.sourceData);
    s.lastCountedLine = s.line != linesBefore;
    if (c >= 0)
        s.workLeft += ExpansionWorkPerInputChar;
    return c;
}

LookedUpValue lookupMacroValue(const MacroStream& s, std::string_view name) {
    LookedUpValue result;
    if (const MacroFrame* frame = topFrame(s); frame && frame->macro) {
        int index = macroArgIndex(*frame->macro, name);
        if (index >= 0) {
            result.found = true;
            if (frame->values && static_cast<size_t>(index) < frame->values->size())
                result.text = (*frame->values)[static_cast<size_t>(index)];
            return result;
        }
    }
    if (const MacroValue* value = findMacroDefine(s, name)) {
        result.found = true;
        result.keepAlive = value->text;
        result.text = *value->text;
    }
    return result;
}

const char* currentMacroName(const MacroStream& s) {
    const MacroFrame* frame = topFrame(s);
    return frame && frame->macro ? frame->macro->name.c_str() : "(none)";
}

bool appendExpansion(MacroStream& s, std::string_view text) {
    size_t needed = s.output.size() + text.size();
    if (needed > MaxExpansionBytes) {
        macroOutOfMemory();
        return false;
    }
    if (needed > s.output.capacity())
        s.output.reserve(std::max(needed + ExpansionGrowth, s.output.capacity() * 2));
    s.output.append(text);
    return true;
}

void beginTopOutput(MacroStream& s, const MacroDefinition* macro) {
    s.output.clear();
    s.outputPos = 0;
    s.outputMacro = macro ? macro->name : std::string();
}

int rememberMacroPlace(MacroStream& s, std::string file, std::string macro) {
    int id = ++s.placeCount;
    if (macro.empty()) {
        s.includePlace = MacroPlace{id, std::move(file), std::string()};
        return id;
    }
    s.places[static_cast<size_t>(id) % RememberedMacroPlaces] = MacroPlace{id, std::move(file), std::move(macro)};
    return id;
}

MessageStreamScope::MessageStreamScope(const MacroStream& s) : previous_(messageStream) { messageStream = &s; }
MessageStreamScope::~MessageStreamScope() { messageStream = previous_; }

void macroMessageId(int stringId, ...) {
    char buffer[MaxMessageChars * 4 + 1];
    std::string format = loadString(stringId);
    va_list args;
    va_start(args, stringId);
    std::vsnprintf(buffer, sizeof buffer, format.c_str(), args);
    va_end(args);
    showMessageBox(captionForStyle(MsgIconError), MsgIconError, "%s%s", buffer, includeNote().c_str());
}

void macroMessage(const char* format, ...) {
    char buffer[MaxMessageChars * 4 + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    showMessageBox(captionForStyle(MsgIconError), MsgIconError, "%s%s", buffer, includeNote().c_str());
}

void macroOutOfMemory() { showOutOfMemory(); }

}  // namespace macro

const MacroDefinition* findMacro(const MacroStream& stream, std::string_view name) {
    auto it = stream.macroIndex.find(name);
    return it == stream.macroIndex.end() ? nullptr : it->second;
}

const MacroValue* findMacroDefine(const MacroStream& stream, std::string_view name) {
    auto it = stream.values.find(name);
    return it == stream.values.end() ? nullptr : &it->second;
}

bool setMacroDefine(MacroStream& stream, std::string_view name, std::string_view text) {
    if (text.size() > MaxMacroValueBytes) {
        macroOutOfMemory();
        return false;
    }
    auto shared = std::make_shared<const std::string>(text);
    auto it = stream.values.find(name);
    if (it != stream.values.end()) {
        it->second.text = std::move(shared);
    } else {
        std::string key(name);
        stream.values.emplace(key, MacroValue{key, std::move(shared)});
    }
    return true;
}

int macroArgIndex(const MacroDefinition& macro, std::string_view name) {
    for (int i = 0; i < macro.argCount; ++i)
        if (sameName(macro.argNames[static_cast<size_t>(i)], name))
            return i;
    return -1;
}

MacroPosition macroPosition(const MacroStream& stream) {
    if (stream.include)
        return {stream.include->path, stream.include->line};
    return {stream.currentFile, stream.line};
}

int macroCharPlace(const MacroStream& stream) {
    if (stream.lastFromOutput)
        return stream.outputPlace;
    return stream.include ? stream.include->place : 0;
}

int macroCharLine(const MacroStream& stream) {
    if (stream.lastFromOutput)
        return stream.outputLine;
    return macroLine(stream);
}

int macroCharMainLine(const MacroStream& stream) {
    if (stream.lastFromOutput)
        return stream.outputMainLine;
    return stream.include ? stream.include->mainLine : stream.line;
}

const MacroPlace* findMacroPlace(const MacroStream& stream, int id) {
    if (id <= 0)
        return nullptr;
    if (stream.includePlace.id == id)
        return &stream.includePlace;
    const MacroPlace& slot = stream.places[static_cast<size_t>(id) % RememberedMacroPlaces];
    return slot.id == id ? &slot : nullptr;
}

int readMacroTextSource(void* data) {
    auto* source = static_cast<MacroTextSource*>(data);
    if (source->position >= source->text.size())
        return -1;
    int c = static_cast<unsigned char>(source->text[source->position++]);
    if (source->stream && (c == '\r' || (c == '\n' && !source->lastWasCr)))
        ++source->stream->line;
    source->lastWasCr = c == '\r';
    return c;
}

}  // namespace scrivan
