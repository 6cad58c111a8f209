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

// Hands out expanded text one character at a time. macroReadChar serves handed-back characters
// first, then the expansion text in output, and only then takes raw input; on "$$" or "$(" it runs
// the statement, which may refill output, and goes round again. Raw input comes from the include
// text while one is open, then from the source. Messages find the running statement's stream
// through one shared pointer, set for the length of a top-level statement, and work out file,
// macro and line from its frames.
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
    // Byte lengths may be compared only after the ASCII test: in UTF-8 a letter and its other case
    // can differ in length.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// Resets reading only: macros, values, source and include file are left to the callers. The place
// counter keeps running, so an old id is not given to a new place.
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

// Not owned; while it is null, messages carry no place note. MessageStreamScope puts the former
// value back, so scopes can nest.
const MacroStream* messageStream = nullptr;

// The file name part of a path.
std::string_view fileNameOf(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "(name.inc)" on a line of its own while the stream whose statement runs reads an include file
// (or the main file's name when the stream names it).
std::string includeNote() {
    if (!messageStream)
        return std::string();
    if (messageStream->include)
        return "\n\n(" + std::string(fileNameOf(messageStream->include->path)) + ")";
    if (messageStream->namesMainFile && !messageStream->currentFile.empty())
        return "\n\n(" + std::string(fileNameOf(messageStream->currentFile)) + ")";
    return std::string();
}

// The innermost frame that reads a macro's body (a value's text expanded inside it stands where
// its substitution does), or null at the top level.
const MacroFrame* bodyFrame(const MacroStream& s, int* index = nullptr) {
    // With frames body A, body B and a value's text on top, this gives B and index 1. When null is
    // returned, *index stays untouched.
    for (int i = s.depth - 1; i >= 0; --i) {
        const MacroFrame& frame = s.frames[static_cast<size_t>(i)];
        if (frame.isBody && frame.macro) {
            if (index)
                *index = i;
            return &frame;
        }
    }
    return nullptr;
}

// The line of a body's character at the offset: the body's first line, the line ends before it
// and those of the descriptions cut before it.
int bodyLine(const MacroDefinition& macro, size_t offset) {
    const std::string& body = macro.body;
    size_t end = std::min(offset, body.size());
    int line = macro.line;
    for (size_t i = 0; i < end; ++i)
        if (body[i] == '\n' || (body[i] == '\r' && (i + 1 >= body.size() || body[i + 1] != '\n')))
            ++line;
    // The test is strict: a description cut at offset 3 shifts the lines from offset 4 on, not
    // offset 3 itself.
    for (const auto& [at, lines] : macro.cutLines)
        if (at < end)
            line += lines;
    return line;
}

// Where a message from inside a body stands when the macro comes from an include file (or from the
// main file of a stream that names it): that file, the macro and the call being expanded. Outside
// a body the include file being read, if any.
std::string placeNote() {
    if (!messageStream)
        return std::string();
    const MacroStream& s = *messageStream;
    const MacroFrame* frame = bodyFrame(s);
    if (!frame)
        return includeNote();
    const MacroDefinition& macro = *frame->macro;
    std::string_view file = fileNameOf(macro.file.empty() ? s.currentFile : macro.file);
    if (macro.file.empty() && (!s.namesMainFile || file.empty()))
        return std::string();  // the main file's own line
    std::string_view callFile = fileNameOf(s.statementFile.empty() ? s.currentFile : s.statementFile);
    std::string call = "called on line " + std::to_string(s.statementLine);
    if (!callFile.empty() && callFile != file)
        call += " of " + std::string(callFile);
    return "\n\n(" + std::string(file) + ", macro " + macro.name + ", " + call + ")";
}

// Runs a statement of the main text or an include file, noting where its expansion comes from.
bool runTopStatement(MacroStream& s, bool statement) {
    MessageStreamScope scope(s);
    // Lines and place are copied before the statement runs, because reading on can move the line
    // or close the include file.
    const int line = streamLine(s);
    s.statementLine = line;
    s.statementFile = s.include ? s.include->path : std::string();
    const int mainLine = s.include ? s.include->mainLine : s.line;
    const int includePlace = s.include ? s.include->place : 0;
    const std::string includePath = s.include ? s.include->path : std::string();
    static const std::string mainFile = "Main File";
    bool ok = statement ? runMacroStatement(s, nullptr, true) : substituteValue(s, mainFile, true, false);
    // A statement that leaves no text to read takes no place id, so it pushes no remembered place
    // out.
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
    // An include file left open would be read to its end before the new source got its turn.
    closeMacroInclude(stream);
    clearReadState(stream);
    stream.source = source;
    stream.sourceData = sourceData;
    stream.line = 1;
}

void freeMacroStream(MacroStream& stream) {
    // The index holds bare pointers to definitions that macros owns, so it is emptied first.
    stream.macroIndex.clear();
    stream.macros.clear();
    stream.values.clear();
    closeMacroInclude(stream);
    clearReadState(stream);
    stream.output.shrink_to_fit();
}

int macroReadChar(MacroStream& s) {
    for (;;) {
        // This path leaves lastFromOutput alone, so a character handed back keeps the place and
        // line it had when first read.
        if (s.lookaheadPos < s.lookaheadCount) {
            // Without the unsigned cast, bytes from 128 up could turn negative and be taken for
            // the end.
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
            // For "$5" the '$' is returned now and the '5' waits for the next call. The lookahead
            // is empty here, as the loop has just checked.
            s.lookahead[0] = static_cast<char>(next);
            s.lookaheadCount = 1;
            s.lookaheadPos = 0;
            return '$';
        }
        if (!ok) {
            // Text made before the failure is discarded, and later calls stop at the failed test
            // above without reading on.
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
    // Nothing has been taken from the lookahead yet, so what waits moves up one slot: with '5'
    // waiting, handing back '$' gives "$5". The end (-1) must not be handed back, as it would
    // return as 255.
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
            // Reading 1000 characters adds 256,000 to the base allowance of 4,000,000.
            s.workLeft += ExpansionWorkPerInputChar;
            return c;
        }
        closeMacroInclude(s);
    }
    if (!s.source)
        return -1;
    // The source counts line ends itself, so a changed line number is the only sign that this
    // character was one.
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
            // An argument hides a named value of the same name even when the call passed no value
            // for it; it then counts as found, with empty text.
            if (frame->values && static_cast<size_t>(index) < frame->values->size())
                result.text = (*frame->values)[static_cast<size_t>(index)];
            return result;
        }
    }
    if (const MacroValue* value = findMacroDefine(s, name)) {
        result.found = true;
        // Shares ownership of the text, so the view stays valid if setMacroDefine replaces the
        // value meanwhile.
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
    // Short outputs grow by the fixed margin, long ones by doubling: capacity 100 and 120 bytes
    // needed reserve 376, capacity 1000 and 1100 needed reserve 2000.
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
    // Expansions share four slots in turn: id 6 goes to slot 2 and overwrites id 2. An include
    // file has its own slot above, so expansions cannot push it out.
    s.places[static_cast<size_t>(id) % RememberedMacroPlaces] = MacroPlace{id, std::move(file), std::move(macro)};
    return id;
}

// Only the address is kept, so the stream must outlive the scope.
MessageStreamScope::MessageStreamScope(const MacroStream& s) : previous_(messageStream) { messageStream = &s; }
MessageStreamScope::~MessageStreamScope() { messageStream = previous_; }

int macroLine(const MacroStream& s) {
    int index = 0;
    const MacroFrame* frame = bodyFrame(s, &index);
    if (!frame)
        return streamLine(s);
    // A character handed back was read from the frame already; it still stands to be read.
    bool handedBack = index == s.depth - 1 ? s.hasPushed && s.pushed > 0
                                           : s.frames[static_cast<size_t>(index) + 1].savedHasPushed &&
                                                 s.frames[static_cast<size_t>(index) + 1].savedPushed > 0;
    size_t read = static_cast<size_t>(frame->position - frame->start);
    if (handedBack && read > 0)
        --read;
    return bodyLine(*frame->macro, read);
}

namespace {

// The error box of a macro message: the text, then the note of where it stands.
void showMacroMessage(const std::string& note, const char* format, va_list args) {
    char buffer[MaxMessageChars * 4 + 1];
    // A text too long for the buffer is cut here; the note is added afterwards, so the cut cannot
    // take it.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    showMessageBox(captionForStyle(MsgIconError), MsgIconError, "%s%s", buffer, note.c_str());
}

}  // namespace

// The arguments must match the loaded string's placeholders in type and order.
void macroMessageId(int stringId, ...) {
    std::string format = loadString(stringId);
    va_list args;
    va_start(args, stringId);
    showMacroMessage(placeNote(), format.c_str(), args);
    va_end(args);
}

void macroMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    showMacroMessage(placeNote(), format, args);
    va_end(args);
}

// Uses includeNote, so the message names no macro or call even while a body is being read.
void macroCallMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    showMacroMessage(includeNote(), format, args);
    va_end(args);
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
    // The copy comes before the replacement, so text may be a view of the very value being
    // replaced.
    auto shared = std::make_shared<const std::string>(text);
    auto it = stream.values.find(name);
    if (it != stream.values.end()) {
        it->second.text = std::move(shared);
    } else {
        // A later definition in another case changes only the text; the name keeps its first
        // spelling.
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

// The file is a view of a string in the stream or macro, so use it before either changes.
MacroPosition macroPosition(const MacroStream& stream) {
    if (const MacroFrame* frame = bodyFrame(stream))
        return {frame->macro->file.empty() ? std::string_view(stream.currentFile) : std::string_view(frame->macro->file),
                macroLine(stream)};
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
    return streamLine(stream);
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
    // The slot may hold a newer place by now: once id 6 is made, asking for id 2 gives null.
    return slot.id == id ? &slot : nullptr;
}

int readMacroTextSource(void* data) {
    auto* source = static_cast<MacroTextSource*>(data);
    if (source->position >= source->text.size())
        return -1;
    int c = static_cast<unsigned char>(source->text[source->position++]);
    // A CR counts at once and an LF right after it does not, so "\r\n" moves the line by one.
    if (source->stream && (c == '\r' || (c == '\n' && !source->lastWasCr)))
        ++source->stream->line;
    source->lastWasCr = c == '\r';
    return c;
}

}  // namespace scrivan
