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

LineEnd firstLineEnd(std::string_view bytes) {
    size_t lf = bytes.find('\n');
    return lf != std::string_view::npos && lf > 0 && bytes[lf - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

}  // namespace

DecodedTextFile decodeTextFileForm(std::string_view bytes) {
    DecodedTextFile decoded;
    TextFileForm& form = decoded.form;
    std::string text;
    if (isValidUtf8(bytes)) {
        form.byteOrderMark = bytes.starts_with(Bom);
        if (form.byteOrderMark)
            bytes.remove_prefix(Bom.size());
        text = std::string(bytes);
    } else {
        form.encoding = TextEncoding::Windows1252;
        text = windows1252ToUtf8(bytes);
    }
    form.lineEnd = firstLineEnd(bytes);
    decoded.lines = splitLines(text);
    if (form.lineEnd == LineEnd::Lf) {
        decoded.text = std::move(text);
        return decoded;
    }
    decoded.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            decoded.text += text[i];
    return decoded;
}

std::optional<std::string> encodeTextFileForm(std::string_view text, const TextFileForm& form) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 3);
    if (form.byteOrderMark && form.encoding == TextEncoding::Utf8)
        out += Bom;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '\n' && form.lineEnd == LineEnd::CrLf)
            out += '\r';
        if (form.encoding == TextEncoding::Utf8 || static_cast<unsigned char>(text[at]) < 0x80) {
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
    const char* formEnd = form.lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
    std::string joined;
    joined.reserve(text.size() + now.size());
    for (size_t i = 0; i < now.size(); ++i) {
        joined += now[i];
        if (i + 1 == now.size())
            break;
        const std::string* kept = match[i] >= 0 ? &read[static_cast<size_t>(match[i])].end : nullptr;
        joined += kept && !kept->empty() ? kept->c_str() : formEnd;
    }
    TextFileForm asIs = form;
    asIs.lineEnd = LineEnd::Lf;  // the line ends are in place already
    return encodeTextFileForm(joined, asIs);
}

}  // namespace scrivan
