// The HTML writer: walks the runs, opening and closing paragraphs at each paragraph end and writing
// the tags for each change of character format.
#include "richtext/html_writer.h"

#include <algorithm>
#include <cstdint>

#include "base/text.h"

namespace scrivan {
namespace {

bool isDefault(const CharFormat& format, const CharFormat& standard) {
    return format.font == standard.font && format.size == DefaultFontSize;
}

int blockquotes(int32_t leftIndent) {
    if (leftIndent <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>((int64_t{leftIndent} + 719) / 720, MaxHtmlIndentQuotes));
}

// A face name inside a double-quoted attribute.
std::string escapedAttribute(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

class HtmlWriter {
public:
    explicit HtmlWriter(const RichTextModel& model)
        : model_(model), cursor_(model), standard_(defaultCharFormat(model)) {}

    std::string write() {
        openParagraph(0);
        CharFormat previous = standard_;
        size_t position = 0;
        for (const RunSpan& span : runSpans(model_)) {
            changeFormat(previous, span.format);
            previous = span.format;
            position = writeText(std::max(position, span.begin), span.end);
        }
        changeFormat(previous, standard_);
        if (open_)
            closeParagraph(static_cast<int32_t>(model_.text.size()));
        return std::move(out_);
    }

private:
    void openParagraph(int32_t offset) {
        const ParagraphFormat& format = cursor_.formatAt(offset);
        for (int i = blockquotes(format.leftIndent); i > 0; --i)
            out_ += "<blockquote>";
        switch (format.alignment) {
        case ParagraphRight: out_ += "<p align=\"right\">"; break;
        case ParagraphCentred: out_ += "<p align=\"center\">"; break;
        case ParagraphJustified: out_ += "<p align=\"left\">"; break;
        default: out_ += "<p>";
        }
        open_ = true;
    }

    void closeParagraph(int32_t offset) {
        const ParagraphFormat& format = cursor_.formatAt(offset);
        out_ += "</p>\r\n";
        for (int i = blockquotes(format.leftIndent); i > 0; --i)
            out_ += "</blockquote>";
        open_ = false;
    }

    void toggle(const char* tag, uint8_t before, uint8_t after) {
        if (before == after)
            return;
        out_ += after ? "<" : "</";
        out_ += tag;
        out_ += '>';
    }

    void changeFormat(const CharFormat& previous, const CharFormat& next) {
        toggle("b", previous.bold, next.bold);
        toggle("i", previous.italic, next.italic);
        toggle("u", previous.underline, next.underline);
        if (previous.font == next.font && previous.size == next.size)
            return;
        if (!isDefault(previous, standard_))
            out_ += "</font>";
        if (isDefault(next, standard_))
            return;
        out_ += "<font";
        if (int size = htmlFontSize(next.size); size != 3)
            out_ += " size=\"" + std::to_string(size) + "\"";
        const FontEntry* font = model_.findFont(next.font);
        if (font && next.font != standard_.font)
            out_ += " face=\"" + escapedAttribute(font->face) + "\"";
        out_ += '>';
    }

    // Writes text[from, end) and returns where the text goes on (past a line feed it consumed).
    size_t writeText(size_t from, size_t end) {
        const std::string& text = model_.text;
        size_t i = from;
        while (i < end) {
            char c = text[i];
            if (c == '\0')
                return end;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                closeParagraph(static_cast<int32_t>(i));
                openParagraph(static_cast<int32_t>(i + 2));
                i += 2;
                continue;
            }
            if (size_t entity = writeEntity(text, i)) {
                i += entity;
                continue;
            }
            switch (c) {
            case '\t': out_ += ' '; break;
            case '\r': out_ += "<br>\r\n"; break;
            case '&': out_ += "&amp;"; break;
            case '<': out_ += "&lt;"; break;
            case '>': out_ += "&gt;"; break;
            default: out_ += c;
            }
            ++i;
        }
        return i;
    }

    // The fractions and the multiplication sign by their entities; the bytes taken, or 0.
    size_t writeEntity(const std::string& text, size_t at) {
        if (static_cast<unsigned char>(text[at]) < 0x80)
            return 0;
        Utf8Char ch = decodeUtf8(text, at);
        const char* entity = nullptr;
        switch (ch.valid ? ch.code : 0) {
        case QuarterChar: entity = "&frac14;"; break;
        case HalfChar: entity = "&frac12;"; break;
        case ThreeQuartersChar: entity = "&frac34;"; break;
        case MultiplicationChar: entity = "&times;"; break;
        default: return 0;
        }
        out_ += entity;
        return ch.length;
    }

    const RichTextModel& model_;
    ParagraphCursor cursor_;
    CharFormat standard_;
    std::string out_;
    bool open_ = false;
};

}  // namespace

int htmlFontSize(int32_t halfPoints) {
    if (halfPoints <= 16)
        return 1;
    if (halfPoints <= 20)
        return 2;
    if (halfPoints <= 24)
        return 3;
    if (halfPoints <= 28)
        return 4;
    if (halfPoints <= 36)
        return 5;
    if (halfPoints <= 48)
        return 6;
    return 7;
}

std::string writeHtml(const RichTextModel& model) { return HtmlWriter(model).write(); }

}  // namespace scrivan
