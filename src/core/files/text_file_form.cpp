// Reading and writing plain-text files in the form they came in.
#include "files/text_file_form.h"

#include <algorithm>

#include "base/text.h"

namespace scrivan {
namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// The Windows-1252 byte of a character, or -1 (the five unassigned bytes keep their C1 codes).
int windows1252ByteOf(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<int>(code);
    for (int byte = 0x80; byte < 0xA0; ++byte)
        if (windows1252Code(static_cast<unsigned char>(byte)) == code)
            return byte;
    return -1;
}

// A comparison of lines that differ in more places than this matches none of the lines between
// the first and the last difference (its work grows with the square of the differences).
constexpr int MaxLineDifferences = 1000;

std::vector<TextFileLine> splitLines(std::string_view text) {
    std::vector<TextFileLine> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        lines.push_back({std::string(text.substr(start, i - start)), std::string(text.substr(i, length))});
        i += length - 1;
        start = i + 1;
    }
    lines.push_back({std::string(text.substr(start)), std::string()});
    return lines;
}

// For each line of b, the index of the line of a it is matched with (-1: none): a longest common
// sequence of equal lines (Myers' comparison) between the common start and the common end.
std::vector<long> matchLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    std::vector<long> match(b.size(), -1);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        match[head] = static_cast<long>(head);
        ++head;
    }
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        match[b.size() - 1 - tail] = static_cast<long>(a.size() - 1 - tail);
        ++tail;
    }
    long n = static_cast<long>(a.size() - head - tail), m = static_cast<long>(b.size() - head - tail);
    if (n == 0 || m == 0)
        return match;
    auto same = [&](long x, long y) { return a[head + static_cast<size_t>(x)] == b[head + static_cast<size_t>(y)]; };
    long limit = std::min<long>(n + m, MaxLineDifferences);
    std::vector<long> v(static_cast<size_t>(2 * limit + 3), 0);
    auto at = [&](long k) -> long& { return v[static_cast<size_t>(k + limit + 1)]; };
    std::vector<std::vector<long>> trace;  // the furthest x of each diagonal -d..d after step d
    bool reached = false;
    for (long d = 0; d <= limit && !reached; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = k == -d || (k != d && at(k - 1) < at(k + 1)) ? at(k + 1) : at(k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && same(x, y))
                ++x, ++y;
            at(k) = x;
            if (x >= n && y >= m)
                reached = true;
        }
        trace.emplace_back(v.begin() + (limit + 1 - d), v.begin() + (limit + 2 + d));
    }
    if (!reached)
        return match;
    long x = n, y = m;
    for (long d = static_cast<long>(trace.size()) - 1; d >= 0; --d) {
        long k = x - y;
        long previousX = 0, previousY = 0;
        if (d > 0) {
            const std::vector<long>& before = trace[static_cast<size_t>(d - 1)];
            auto old = [&](long kk) { return before[static_cast<size_t>(kk + d - 1)]; };
            long previousK = k == -d || (k != d && old(k - 1) < old(k + 1)) ? k + 1 : k - 1;
            previousX = old(previousK);
            previousY = previousX - previousK;
        }
        while (x > previousX && y > previousY) {
            --x, --y;
            match[head + static_cast<size_t>(y)] = static_cast<long>(head + static_cast<size_t>(x));
        }
        x = previousX;
        y = previousY;
    }
    return match;
}

LineEnd firstLineEnd(std::string_view text) {
    size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos || text[end] == '\n')
        return LineEnd::Lf;
    return end + 1 < text.size() && text[end + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

const char* lineEndText(LineEnd end) {
    switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Cr: return "\r";
    default: return "\n";
    }
}

bool isUtf16(TextEncoding encoding) { return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be; }

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string text;
    text.reserve(bytes.size() / 2 * 3 / 2);
    auto unitAt = [&](size_t at) {
        auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        char32_t unit = unitAt(at);
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
            char32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        appendUtf8(text, unit >= 0xD800 && unit <= 0xDFFF ? ReplacementChar : unit);
    }
    if (at < bytes.size())
        appendUtf8(text, ReplacementChar);
    return text;
}

std::string utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2 + 2);
    auto unit = [&](uint32_t value) {
        char high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    unit(0xFEFF);
    for (size_t at = 0; at < text.size();) {
        Utf8Char ch = decodeUtf8(text, at);
        char32_t code = ch.valid ? ch.code : ReplacementChar;
        at += ch.valid ? ch.length : 1;
        if (code > 0xFFFF) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return out;
}

}  // namespace

DecodedTextFile decodeTextFileForm(std::string_view bytes) {
    DecodedTextFile decoded;
    TextFileForm& form = decoded.form;
    std::string text;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        bool bigEndian = bytes[0] == '\xFE';
        form.encoding = bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
        form.byteOrderMark = true;
        text = utf16ToUtf8(bytes.substr(2), bigEndian);
    } else if (isValidUtf8(bytes)) {
        form.byteOrderMark = bytes.starts_with(Bom);
        if (form.byteOrderMark)
            bytes.remove_prefix(Bom.size());
        text = std::string(bytes);
    } else {
        form.encoding = TextEncoding::Windows1252;
        text = windows1252ToUtf8(bytes);
    }
    form.lineEnd = firstLineEnd(text);
    decoded.lines = splitLines(text);
    if (form.lineEnd == LineEnd::Lf) {
        decoded.text = std::move(text);
        return decoded;
    }
    decoded.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (pair)
            continue;
        decoded.text += text[i] == '\r' && form.lineEnd == LineEnd::Cr ? '\n' : text[i];
    }
    return decoded;
}

std::optional<std::string> encodeTextFileForm(std::string_view text, const TextFileForm& form) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 3);
    if (form.byteOrderMark && form.encoding == TextEncoding::Utf8)
        out += Bom;
    bool byteForByte = form.encoding != TextEncoding::Windows1252;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '\n') {
            out += lineEndText(form.lineEnd);
            ++at;
            continue;
        }
        if (byteForByte || static_cast<unsigned char>(text[at]) < 0x80) {
            out += text[at++];
            continue;
        }
        Utf8Char ch = decodeUtf8(text, at);
        int byte = ch.valid ? windows1252ByteOf(ch.code) : static_cast<unsigned char>(text[at]);
        if (byte < 0)
            return std::nullopt;
        out += static_cast<char>(byte);
        at += ch.length;
    }
    if (isUtf16(form.encoding))
        return utf8ToUtf16(out, form.encoding == TextEncoding::Utf16Be);
    return out;
}

std::optional<std::string> encodeTextFileKeepingLineEnds(std::string_view text, const TextFileForm& form,
                                                         const std::vector<TextFileLine>& read) {
    std::vector<std::string_view> now;
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        now.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    std::vector<std::string_view> before;
    before.reserve(read.size());
    for (const TextFileLine& line : read)
        before.push_back(line.text);
    std::vector<long> match = matchLines(before, now);
    const char* formEnd = lineEndText(form.lineEnd);
    std::string joined;
    joined.reserve(text.size() + now.size());
    // For each new line, the old line of the first matched line after it (past the last old line
    // when there is none).
    std::vector<long> nextMatched(now.size(), static_cast<long>(read.size()));
    for (size_t i = now.size(); i-- > 1;)
        nextMatched[i - 1] = match[i] >= 0 ? match[i] : nextMatched[i];
    long lastMatched = -1;  // the old line of the last new line matched
    size_t runStart = 0;    // the first new line after it
    for (size_t i = 0; i < now.size(); ++i) {
        joined += now[i];
        if (match[i] >= 0) {
            lastMatched = match[i];
            runStart = i + 1;
        }
        if (i + 1 == now.size())
            break;
        const std::string* kept = nullptr;
        if (match[i] >= 0) {
            kept = &read[static_cast<size_t>(match[i])].end;
        } else {
            // A changed line: the old line at its place among those the run of new lines stands for,
            // which end before the next matched one.
            size_t old = static_cast<size_t>(lastMatched + 1) + (i - runStart);
            if (static_cast<long>(old) < nextMatched[i] && old < read.size())
                kept = &read[old].end;
        }
        joined += kept && !kept->empty() ? kept->c_str() : formEnd;
    }
    TextFileForm asIs = form;
    asIs.lineEnd = LineEnd::Lf;  // the line ends are in place already
    return encodeTextFileForm(joined, asIs);
}

}  // namespace scrivan
