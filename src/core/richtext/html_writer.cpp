// The HTML writer: walks the runs, opening and closing paragraphs at each paragraph end, bulleted
// and numbered paragraphs as list items, and keeping the tags of the character format properly nested.
#include "richtext/html_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/text.h"

namespace scrivan {
namespace {

bool isDefault(const CharFormat& format, const CharFormat& standard) {
    return format.font == standard.font && format.size == DefaultFontSize && format.color == AutomaticColor;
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

// A tag the writer has open: "b", "i", "u", or a font tag with its font and size.
struct OpenTag {
    char kind;  // 'b', 'i', 'u' or 'f'
    int32_t font = 0;
    int32_t size = 0;
    int32_t color = AutomaticColor;
    bool operator==(const OpenTag&) const = default;
};

class HtmlWriter {
public:
    explicit HtmlWriter(const RichTextModel& model)
        : model_(model), cursor_(model), standard_(defaultCharFormat(model)), format_(standard_) {}

    std::string write() {
        openParagraph(0);
        size_t position = 0;
        for (const RunSpan& span : runSpans(model_)) {
            format_ = span.format;
            position = writeText(std::max(position, span.begin), span.end);
        }
        if (open_)
            closeParagraph(static_cast<int32_t>(model_.text.size()));
        closeList();
        return std::move(out_);
    }

private:
    // A bulleted paragraph is a list item (the list indents it); an empty paragraph at the very end
    // of the text is never one, so no lone bullet shows after the last line.
    bool bulleted(const ParagraphFormat& format, int32_t offset) const {
        return format.bullet && static_cast<size_t>(offset) < model_.text.size();
    }

    // A list item goes into its list, which opens inside the item before it when nested deeper; a
    // numbered list that opens again after other paragraphs starts at the number it has come to.
    void openParagraph(int32_t offset) {
        const ParagraphFormat& format = cursor_.formatAt(offset);
        bool listed = bulleted(format, offset);
        ListNumbering::Item item = numbering_.next(listed ? format : ParagraphFormat{});
        if (listed) {
            int32_t level = std::clamp(format.listLevel, 0, MaxListLevel);
            while (!lists_.empty() &&
                   (lists_.back().level > level || (lists_.back().level == level && lists_.back().list != item.list)))
                closeOneList();
            if (!lists_.empty() && lists_.back().list == item.list) {
                out_ += "</li>\r\n";
            } else {
                bool numbered = format.bullet == NumberMark;
                out_ += numbered ? (item.number == 1 ? std::string("<ol>") : "<ol start=\"" + std::to_string(item.number) + "\">")
                                 : std::string("<ul>");
                lists_.push_back({item.list, level, numbered});
            }
            out_ += "<li>";
            item_ = open_ = true;
            return;
        }
        closeList();
        item_ = false;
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

    void closeOneList() {
        out_ += lists_.back().numbered ? "</li>\r\n</ol>" : "</li>\r\n</ul>";
        lists_.pop_back();
    }
    void closeList() {
        while (!lists_.empty())
            closeOneList();
    }

    void closeParagraph(int32_t offset) {
        closeTags(0);
        open_ = false;
        if (item_)
            return;  // the item ends where the next paragraph shows whether a list nests in it
        const ParagraphFormat& format = cursor_.formatAt(offset);
        out_ += "</p>\r\n";
        for (int i = blockquotes(format.leftIndent); i > 0; --i)
            out_ += "</blockquote>";
    }

    // The tags the current format asks for, outermost first.
    std::vector<OpenTag> wantedTags() const {
        std::vector<OpenTag> tags;
        if (format_.bold)
            tags.push_back({'b'});
        if (format_.italic)
            tags.push_back({'i'});
        if (format_.underline)
            tags.push_back({'u'});
        if (!isDefault(format_, standard_))
            tags.push_back({'f', format_.font, format_.size, format_.color});
        return tags;
    }

    void closeTags(size_t keep) {
        while (tags_.size() > keep) {
            switch (tags_.back().kind) {
            case 'f': out_ += "</font>"; break;
            default: out_ += std::string("</") + tags_.back().kind + ">";
            }
            tags_.pop_back();
        }
    }

    void openTag(const OpenTag& tag) {
        tags_.push_back(tag);
        if (tag.kind != 'f') {
            out_ += std::string("<") + tag.kind + ">";
            return;
        }
        out_ += "<font";
        if (int size = htmlFontSize(tag.size); size != 3)
            out_ += " size=\"" + std::to_string(size) + "\"";
        const FontEntry* font = model_.findFont(tag.font);
        if (font && tag.font != standard_.font)
            out_ += " face=\"" + escapedAttribute(font->face) + "\"";
        if (tag.color != AutomaticColor) {
            char color[24];
            std::snprintf(color, sizeof color, " color=\"#%06X\"", static_cast<unsigned>(tag.color & 0xFFFFFF));
            out_ += color;
        }
        out_ += '>';
    }

    // Before text: the open tags become those of the current format. Tags close from the innermost
    // down to the first that differs and the rest open again, so tags always nest.
    void syncTags() {
        std::vector<OpenTag> wanted = wantedTags();
        size_t same = 0;
        while (same < tags_.size() && same < wanted.size() && tags_[same] == wanted[same])
            ++same;
        closeTags(same);
        for (size_t i = same; i < wanted.size(); ++i)
            openTag(wanted[i]);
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
            syncTags();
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
    CharFormat format_;  // the format of the run being written
    std::vector<OpenTag> tags_;
    std::string out_;
    bool open_ = false;
    bool item_ = false;      // the open paragraph is a list item
    struct OpenList {
        int64_t list;
        int32_t level;
        bool numbered;
    };
    std::vector<OpenList> lists_;  // the lists open, the outermost first, each with an item open
    ListNumbering numbering_;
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
