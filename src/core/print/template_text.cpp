// Packing and unpacking the text form of ".prt" files: the tag table decides each payload.
#include "print/template_text.h"

#include <charconv>
#include <limits>

#include "base/messages.h"
#include "base/text_utils.h"
#include "print/template_tags.h"

namespace scrivan {
namespace {

// These marks delimit a multi-line string. When packing, the opening mark must be all that follows
// the tag name, and the closing mark must stand alone on its line after any leading blanks.
constexpr std::string_view BlockStart = "<<";
constexpr std::string_view BlockEnd = ">>";
// The largest length that the int16 count before a string can hold. A length of 32768 would be
// read back as -32768, which unpacking rejects.
constexpr size_t MaxStringBytes = 32767;

// ---- unpacking

class TagCursor {
public:
    explicit TagCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool atEnd() const { return at_ >= bytes_.size(); }
    // Hands out a view into the input, not a copy, so the input must outlive it. When too few
    // bytes remain, neither the position nor the output changes.
    bool take(size_t count, std::span<const uint8_t>& out) {
        // Subtracting cannot wrap because at_ never passes the size, whereas at_ + count might
        // overflow for a huge count.
        if (bytes_.size() - at_ < count)
            return false;
        out = bytes_.subspan(at_, count);
        at_ += count;
        return true;
    }
    bool int16(int32_t& value) {
        std::span<const uint8_t> b;
        if (!take(2, b))
            return false;
        // The low byte comes first, and the cast restores the sign: FE FF becomes 0xFFFE and then
        // -2.
        value = static_cast<int16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool int32(int64_t& value) {
        std::span<const uint8_t> b;
        if (!take(4, b))
            return false;
        // The top byte is widened to unsigned before the shift, because shifting it as an int
        // could reach the sign bit.
        value = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// In a block, blanks at the ends of a line are escaped too, since reading drops the indentation.
std::string escaped(std::string_view text, bool inBlock) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Taken as unsigned so that bytes from 0x80 up do not count as negative and pass for
        // control characters; they are copied unchanged.
        auto byte = static_cast<unsigned char>(c);
        // Escaping the outermost blank is enough: two leading blanks become \x20 and a plain
        // blank, and skipping indentation stops at the backslash.
        if (inBlock && c == ' ' && (i == 0 || i + 1 == text.size()))
            out += "\\x20";
        else if (c == '\\' || (c == '"' && !inBlock))
            out += std::string("\\") + c;
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (byte < 0x20 || byte == 0x7F)
            out += formatText("\\x%02x", byte);
        else
            out += c;
    }
    return out;
}

// A text of several CR LF lines as a block, other texts quoted.
std::string stringPayload(std::string_view text, const std::string& indent) {
    bool block = text.find("\r\n") != std::string_view::npos;
    std::vector<std::string_view> lines;
    // Splits at each CR LF and keeps empty pieces, so "a\r\n" gives the lines "a" and "", which
    // packing joins back to the same text. Without a CR LF the loop does not run and the text is
    // quoted.
    for (size_t start = 0; block;) {
        size_t end = text.find("\r\n", start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A text line that looks like the closing mark would end the block early when packed, so
        // such a text falls back to the quoted form.
        if (trimSpaces(line) == BlockEnd)
            block = false;
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 2;
    }
    if (!block)
        return "\"" + escaped(text, false) + "\"";
    std::string out(BlockStart);
    for (std::string_view line : lines)
        out += "\n" + indent + "  " + escaped(line, true);
    return out + "\n" + indent + std::string(BlockEnd);
}

std::string hexOf(std::span<const uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += Digits[b >> 4];
        out += Digits[b & 15];
    }
    return out;
}

// ---- packing

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return text.substr(at);
}

// Cuts the next word off the front of the caller's view, so repeated calls walk along the line. At
// the end of the line the word is empty, which callers have to handle.
std::string_view takeWord(std::string_view& text) {
    text = skipBlanks(text);
    size_t end = 0;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    std::string_view word = text.substr(0, end);
    text = text.substr(end);
    return word;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The escapes of strings; false for a broken one.
bool unescape(std::string_view text, std::string& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps from the backslash to the character it escapes; a backslash at the very end has
        // none and is an error.
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // Exactly two digits belong to the escape, so \x01a is byte 1 followed by the letter
            // a. A missing digit counts as -1 and fails like a wrong one.
            int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// A quoted string at the start of the text; the text after it.
std::optional<std::string> takeQuoted(std::string_view& text) {
    text = skipBlanks(text);
    if (text.empty() || text[0] != '"')
        return std::nullopt;
    // Looks for the closing quote, stepping over a backslash together with the character after it,
    // so an escaped quote does not end the string. If that step passes the end of the text, the
    // string counts as unclosed.
    size_t end = 1;
    while (end < text.size() && text[end] != '"')
        end += text[end] == '\\' ? 2 : 1;
    if (end >= text.size())
        return std::nullopt;
    std::string value;
    if (!unescape(text.substr(1, end - 1), value))
        return std::nullopt;
    text = text.substr(end + 1);
    return value;
}

// A decimal or "0x" number within [low, high]; hexadecimal may give the bit pattern up to highBits.
std::optional<int64_t> parseNumber(std::string_view word, int64_t low, int64_t high, int64_t highBits) {
    // The sign is removed first so that "-0x10" is recognised as hexadecimal and gives -16.
    bool negative = !word.empty() && word[0] == '-';
    std::string_view digits = negative ? word.substr(1) : word;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    uint64_t magnitude = 0;
    auto [end, result] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // The whole word must be digits, so "12a" and a lone "-" fail. The magnitude must also fit
    // int64, or the conversion below would change its value.
    if (digits.empty() || result != std::errc() || end != digits.data() + digits.size() ||
        magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    // Unsigned hexadecimal is held to highBits instead of high. For an int16, 0xFFFF is accepted
    // and stored as FF FF, which reads back as -1, while decimal 65535 is refused.
    if (value >= low && value <= (base == 16 && !negative ? highBits : high))
        return value;
    return std::nullopt;
}

// Packs one text in a single pass. The methods share the read position, the line number and the
// output, and a string block pulls further lines through nextLine itself, so the position and line
// number stay right for the line after it.
class TextPacker {
public:
    TextPacker(std::string_view text, const TemplateFileLoader& loader) : text_(text), loader_(loader) {}

    std::optional<std::vector<uint8_t>> pack(std::string& error);

private:
    // Removes the line end, including a CR before the LF, so texts with either line ending pack
    // alike. A final LF does not produce an extra empty line.
    bool nextLine(std::string_view& line) {
        if (at_ >= text_.size())
            return false;
        size_t end = text_.find('\n', at_);
        line = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++lineNumber_;
        return true;
    }
    // Returns false so that a caller can record the message and give up in one statement. The
    // number is that of the line read last, so an error inside a block points into the block.
    bool fail(std::string message) {
        error_ = formatText("line %d: ", lineNumber_) + message;
        return false;
    }
    // Writes the low 16 bits, low byte first, so -2 becomes FE FF. Range checks are the caller's
    // task.
    void put16(int64_t v) {
        out_.push_back(static_cast<uint8_t>(v & 0xFF));
        out_.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void put32(int64_t v) {
        put16(v & 0xFFFF);
        put16((v >> 16) & 0xFFFF);
    }
    bool packLine(std::string_view line);
    bool packNumbers(std::string_view rest, bool wide, size_t count);
    bool packString(std::string_view rest);
    bool packBytes(std::string_view rest);

    std::string_view text_;
    const TemplateFileLoader& loader_;
    size_t at_ = 0;
    int lineNumber_ = 0;
    std::vector<uint8_t> out_;
    std::string error_;
};

// Stops at the first line that fails and drops the bytes gathered so far. Empty lines and comments
// are skipped here only between tags; inside a block they are part of the string.
std::optional<std::vector<uint8_t>> TextPacker::pack(std::string& error) {
    std::string_view line;
    while (nextLine(line)) {
        std::string_view content = skipBlanks(line);
        if (content.empty() || content[0] == '#')
            continue;
        if (!packLine(content)) {
            error = error_;
            return std::nullopt;
        }
    }
    // Moves the buffer out of the member, so a packer serves for one call.
    return std::move(out_);
}

bool TextPacker::packLine(std::string_view line) {
    std::string_view name = takeWord(line);
    const TemplateTagInfo* info = templateTagByName(name);
    if (!info)
        return fail("no tag is called " + std::string(name));
    // The tag goes out before its payload has been checked, which does no harm because a failure
    // discards the whole output.
    put16(info->tag);
    switch (info->payload) {
    case TagPayload::None:
        return skipBlanks(line).empty() || fail("nothing may follow " + std::string(name));
    case TagPayload::Int16:
        return packNumbers(line, false, 1);
    case TagPayload::Int32:
        return packNumbers(line, true, 1);
    case TagPayload::FourInt16:
        return packNumbers(line, false, 4);
    case TagPayload::Colors: {
        // The count precedes the colours but is known only after them, so two zero bytes hold its
        // place. An index is kept because a pointer would dangle when the vector grows; three
        // colours later put 03 00 there.
        size_t countAt = out_.size();
        put16(0);
        size_t count = 0;
        for (std::string_view rest = line; !skipBlanks(rest).empty(); ++count) {
            std::optional<int64_t> value = parseNumber(takeWord(rest), 0, 0x7FFFFFFF, 0xFFFFFFFF);
            if (!value)
                return fail("a colour is a number from 0 to 0xffffffff");
            put32(*value);
        }
        // The count is read back as a signed int16, so a larger one would turn negative.
        if (count > 32767)
            return fail("too many colours");
        out_[countAt] = static_cast<uint8_t>(count & 0xFF);
        out_[countAt + 1] = static_cast<uint8_t>(count >> 8);
        return true;
    }
    case TagPayload::String:
        return packString(line);
    case TagPayload::Bytes:
        return packBytes(line);
    }
    return false;
}

// Takes exactly count numbers and then requires the end of the line. For example, "twips 0 0 100
// 50" writes four int16 values, the last two as 64 00 and 32 00.
bool TextPacker::packNumbers(std::string_view rest, bool wide, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::string_view word = takeWord(rest);
        std::optional<int64_t> value =
            wide ? parseNumber(word, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0xFFFFFFFF)
                 : parseNumber(word, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), 0xFFFF);
        if (!value)
            return fail(formatText("expected %d %s number%s", static_cast<int>(count), wide ? "32-bit" : "16-bit",
                                   count > 1 ? "s" : ""));
        wide ? put32(*value) : put16(*value);
    }
    return skipBlanks(rest).empty() || fail("too many numbers");
}

bool TextPacker::packString(std::string_view rest) {
    std::string value;
    if (skipBlanks(rest) == BlockStart) {
        std::string_view line;
        // Tracks the first line separately because the value may still be empty after it: an empty
        // line followed by "b" must give CR LF and then b.
        bool first = true;
        for (;;) {
            if (!nextLine(line))
                return fail("the block has no line \">>\"");
            // Compared before unescaping, so the closing mark is recognised by its plain
            // characters.
            if (skipBlanks(line) == BlockEnd)
                break;
            if (!first)
                value += "\r\n";
            first = false;
            if (!unescape(skipBlanks(line), value))
                return fail("a broken escape");
        }
    } else {
        std::optional<std::string> quoted = takeQuoted(rest);
        if (!quoted || !skipBlanks(rest).empty())
            return fail("expected a quoted string or \"<<\"");
        value = std::move(*quoted);
    }
    if (value.size() > MaxStringBytes)
        return fail("a string holds at most 32767 bytes");
    put16(static_cast<int64_t>(value.size()));
    out_.insert(out_.end(), value.begin(), value.end());
    return true;
}

bool TextPacker::packBytes(std::string_view rest) {
    std::vector<uint8_t> bytes;
    std::string_view word = takeWord(rest);
    // The word cannot be mistaken for hexadecimal, since "i" and "l" are not digits of it.
    if (word == "file") {
        std::optional<std::string> name = takeQuoted(rest);
        if (!name)
            return fail("expected the file's name in quotes");
        // An empty loader is treated like one that cannot read the file, so a caller without file
        // access gets an error and not an exception.
        std::optional<std::vector<uint8_t>> loaded = loader_ ? loader_(*name) : std::nullopt;
        if (!loaded)
            return fail("cannot read " + *name);
        bytes = std::move(*loaded);
    } else {
        // An empty word passes and gives a count of zero, which matches the unpacked form of an
        // empty payload.
        if (word.size() % 2)
            return fail("hexadecimal bytes come in pairs of digits");
        for (size_t i = 0; i < word.size(); i += 2) {
            int high = hexDigit(word[i]);
            int low = hexDigit(word[i + 1]);
            if (high < 0 || low < 0)
                return fail("expected hexadecimal bytes or file \"name\"");
            bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        }
    }
    if (!skipBlanks(rest).empty())
        return fail("nothing may follow the bytes");
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return fail("too many bytes");
    put32(static_cast<int64_t>(bytes.size()));
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace

// Reads a tag, looks up its payload and writes one entry, until the bytes run out; the end tag is
// written like any other and does not stop the loop. An unknown tag ends the work because the
// length of its payload is unknown, so the next tag cannot be found. Empty input gives empty text.
std::optional<std::string> templateBytesToText(std::span<const uint8_t> bytes, std::string& error) {
    TagCursor in(bytes);
    std::string text;
    // These two flags affect only the indentation, which packing ignores, and not how payloads are
    // read.
    bool inObject = false;
    bool inPage = false;
    while (!in.atEnd()) {
        int32_t tag = 0;
        if (!in.int16(tag)) {
            error = "the file ends inside a tag";
            return std::nullopt;
        }
        const TemplateTagInfo* info = templateTagInfo(tag);
        if (!info) {
            error = formatText("%d is no tag", tag);
            return std::nullopt;
        }
        if (tag == TagPageIndex) {
            inPage = true;
            text += "\n";
        } else if (tag == TagObjectKind) {
            inObject = true;
        }
        std::string indent;
        if (tag == TagObjectKind || tag == TagEndOfObject)
            indent = "  ";
        else if (inObject)
            indent = "    ";
        else if (inPage && tag != TagPageIndex && tag != TagEndOfFile)
            indent = "  ";
        std::string line = indent + std::string(info->name);
        int32_t v16 = 0;
        int64_t v32 = 0;
        std::span<const uint8_t> raw;
        bool read = true;
        switch (info->payload) {
        case TagPayload::None:
            break;
        case TagPayload::Int16:
            read = in.int16(v16);
            line += formatText(" %d", v16);
            break;
        case TagPayload::Int32:
            read = in.int32(v32);
            // Printed as a bit pattern, so a colour whose top bit is set appears as 0xff000000 and
            // not as a negative number; packing accepts that form for an int32.
            line += tag == TagMagic || tag == TagTextColor || tag == TagLineColor || tag == TagFillColor
                        ? formatText(" 0x%08x", static_cast<uint32_t>(v32))
                        : formatText(" %lld", static_cast<long long>(v32));
            break;
        case TagPayload::FourInt16:
            for (int i = 0; i < 4 && read; ++i) {
                read = in.int16(v16);
                line += formatText(" %d", v16);
            }
            break;
        case TagPayload::Colors:
            // A negative count is treated as a broken payload, as it is for strings and bytes
            // below.
            read = in.int16(v16) && v16 >= 0;
            for (int32_t i = 0; read && i < v16; ++i) {
                read = in.int32(v32);
                line += formatText(" 0x%06x", static_cast<uint32_t>(v32));
            }
            break;
        case TagPayload::String:
            read = in.int16(v16) && v16 >= 0 && in.take(static_cast<size_t>(v16), raw);
            if (read)
                line += " " + stringPayload(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), indent);
            break;
        case TagPayload::Bytes:
            read = in.int32(v32) && v32 >= 0 && in.take(static_cast<size_t>(v32), raw);
            if (read)
                line += " " + hexOf(raw);
            break;
        }
        // A failed read may have added a stale number to the line, so this check must come before
        // the line joins the text.
        if (!read) {
            error = "the file ends inside the payload of " + std::string(info->name);
            return std::nullopt;
        }
        if (tag == TagEndOfObject)
            inObject = false;
        text += line + "\n";
    }
    return text;
}

std::optional<std::vector<uint8_t>> templateTextToBytes(std::string_view text, const TemplateFileLoader& loader,
                                                        std::string& error) {
    return TextPacker(text, loader).pack(error);
}

}  // namespace scrivan
