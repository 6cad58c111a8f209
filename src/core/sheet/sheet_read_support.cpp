// The sheet readers' hooks, located messages and file bounds.
#include "sheet/sheet_read_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>

#include "base/text.h"

namespace scrivan {
namespace {

std::string formatArgs(const char* format, va_list args) {
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // pass that writes.
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size <= 0)
        return std::string();
    // One more character than measured, because vsnprintf also writes a terminating zero; the
    // resize then drops it.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(size));
    return utf8Cut(text, MaxMessageChars);
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The message with its place once: a text form message such as "Error reading list: %s (line %d)"
// carries its line and gets the file only, or nothing when it names the file too.
std::string locatedText(const FileInfo& sheet, const char* format, std::string text) {
    // The format is examined rather than the finished text, in which the line is already a plain
    // number.
    bool lineNamed = std::strstr(format, "line %d") != nullptr && !sheet.reader.binary;
    // The text was cut before this point, so a file name lost in the cut is not found and the
    // location is added after all.
    if (lineNamed && !sheet.reader.name.empty() && text.find(sheet.reader.name) != std::string::npos)
        return text;
    return text + "\n\n" + readLocation(sheet, lineNamed);
}

}  // namespace

SheetReadHooks& sheetReadHooks() {
    // Created at the first call, so a layer can install its hooks at any time, even during static
    // initialisation.
    static SheetReadHooks hooks;
    return hooks;
}

std::string readLocation(const FileInfo& sheet, bool lineNamed) {
    const StoredFileReader& reader = sheet.reader;
    std::string name = reader.name.empty() ? std::string(sheet.name.view()) : reader.name;
    if (reader.binary)
        return formatText("(%s, byte %lld)", name.c_str(), static_cast<long long>(payloadOffset(reader)));
    // Inside an include file or a macro's expansion the place is that file, and the macro is named.
    std::string file, macro;
    // The macro is noted even when no file is given for the place; the name then stays that of the
    // sheet.
    if (reader.macroFeed && reader.macroFeed->describePlace(currentPlace(reader), file, macro) && !file.empty())
        name = fileNameOf(file);
    std::string macroNote = macro.empty() ? std::string() : ", macro " + macro;
    if (lineNamed)
        return formatText("(%s%s)", name.c_str(), macroNote.c_str());
    return formatText("(%s, line %d%s)", name.c_str(), currentLineNumber(reader), macroNote.c_str());
}

void showReadMessage(const FileInfo& sheet, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatArgs(format, args);
    va_end(args);
    // The text goes through "%s" because names read from a file may contain percent signs, which
    // must not be taken as a format.
    showMessageBox("", MsgOk, "%s", locatedText(sheet, format, std::move(text)).c_str());
}

void showReadMessageBox(const FileInfo& sheet, const char* caption, int style, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatArgs(format, args);
    va_end(args);
    showMessageBox(caption, style, "%s", locatedText(sheet, format, std::move(text)).c_str());
}

std::optional<int64_t> storedBytesLeft(const StoredFileReader& reader) {
    // No source means that nothing is left, which differs from the empty result below, where the
    // amount is unknown.
    if (!reader.file.source)
        return 0;
    std::span<const uint8_t> whole;
    if (!reader.file.source->wholeData(whole))
        return std::nullopt;
    // The source's offset lies after the block already buffered, so the buffer's unread part is
    // added back. With 10000 bytes, offset 8192 and a buffer of 8192 read up to 8000, 1808 + 192 =
    // 2000 bytes are left.
    int64_t unread = static_cast<int64_t>(whole.size()) - blockInputOffset(reader.file);
    if (unread < 0)
        unread = 0;
    return unread + (reader.bufferLength - reader.bufferPosition);
}

bool fitsInFile(const StoredFileReader& reader, int64_t count, int64_t minBytesEach) {
    if (count < 0)
        return false;
    std::optional<int64_t> left = storedBytesLeft(reader);
    // Dividing avoids the overflow that count * minBytesEach could cause with a huge count. With
    // 10 bytes left and 4 each, 2 fit and 3 do not. An unknown amount lets any count pass that is
    // not negative.
    return !left || count <= *left / (minBytesEach > 0 ? minBytesEach : 1);
}

}  // namespace scrivan
