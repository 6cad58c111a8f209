// Building the rich-text model: runs, paragraph ends, the font table, and the paragraph lookup.
#include "richtext/rich_text_model.h"

#include <algorithm>
#include <new>

#include "base/text.h"

namespace scrivan {

// Builds the model as text is read and answers lookups on it afterwards. Runs and paragraph
// entries hold just a start offset and are added when the format changes, so each reaches up to
// the next one's start. Spans, cursor and numbering turn these starts back into stretches, formats
// and item numbers; the numbering keeps state and needs the paragraphs in text order.
bool RichTextModel::appendText(std::string_view chars, const CharFormat& format) {
    if (chars.empty())
        return true;
    if (text.size() + chars.size() > MaxRichTextBytes)
        return false;
    try {
        if (runs.empty() || !(runs.back().format == format))
            runs.push_back({static_cast<int32_t>(text.size()), format});
        text.append(chars);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool RichTextModel::appendPlain(std::string_view chars) {
    if (text.size() + chars.size() > MaxRichTextBytes)
        return false;
    try {
        text.append(chars);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void RichTextModel::endParagraph(const ParagraphFormat& format) {
    if (paragraphs.empty() || !(paragraphs.back().format == format))
        paragraphs.push_back({paragraphStart, format});
    // The paragraph's CR LF must already be in the text, or the next paragraph would start on it.
    paragraphStart = static_cast<int32_t>(text.size());
}

const FontEntry* RichTextModel::findFont(int32_t number) const {
    auto found = std::find_if(fonts.begin(), fonts.end(), [&](const FontEntry& f) { return f.number == number; });
    return found == fonts.end() ? nullptr : &*found;
}

int32_t RichTextModel::fontNumberForFace(std::string_view face) {
    int32_t highest = -1;
    for (const FontEntry& font : fonts) {
        if (equalsNoCase(font.face, face))
            return font.number;
        highest = std::max(highest, font.number);
    }
    int32_t number = highest == INT32_MAX ? 0 : highest + 1;
    fonts.push_back({std::string(face), number});
    return number;
}

CharFormat defaultCharFormat(const RichTextModel& model) {
    CharFormat format;
    format.font = model.document.defaultFont;
    format.size = DefaultFontSize;
    return format;
}

std::vector<RunSpan> runSpans(const RichTextModel& model) {
    std::vector<RunSpan> spans;
    size_t length = model.text.size();
    auto clamped = [&](int32_t offset) { return std::min(static_cast<size_t>(std::max(offset, 0)), length); };
    size_t first = model.runs.empty() ? length : clamped(model.runs.front().start);
    if (first > 0)
        spans.push_back({defaultCharFormat(model), 0, first});
    for (size_t i = 0; i < model.runs.size(); ++i) {
        // Starting no earlier than the last span's end keeps spans from overlapping: starts 5 and
        // 3 in a text of 10 give 0-5 in the default format, an empty 5-5, then 5-10.
        size_t begin = std::max(clamped(model.runs[i].start), spans.empty() ? 0 : spans.back().end);
        size_t end = i + 1 < model.runs.size() ? std::max(clamped(model.runs[i + 1].start), begin) : length;
        spans.push_back({model.runs[i].format, begin, end});
    }
    return spans;
}

const ParagraphFormat& ParagraphCursor::formatAt(int32_t offset) {
    const std::vector<ParagraphEntry>& entries = model_.paragraphs;
    if (entries.empty())
        return none_;
    // Going back restarts the search; an offset before the first entry gets that entry's format.
    if (index_ >= entries.size() || entries[index_].start > offset)
        index_ = 0;
    while (index_ + 1 < entries.size() && entries[index_ + 1].start <= offset)
        ++index_;
    return entries[index_].format;
}

ListNumbering::Item ListNumbering::next(const ParagraphFormat& format) {
    ParagraphFormat previous = last_;
    last_ = format;
    int64_t run = 0;
    if (!format.bullet) {
        lastRun_ = 0;
        return {};
    }
    int64_t list = format.list;
    if (list == 0) {
        // Without a number: the list of the paragraph before when it is of the same kind.
        bool continues = lastRun_ != 0 && previous.bullet == format.bullet && previous.listLevel == format.listLevel;
        // Negative keys keep these lists apart from positive list numbers in counts_: the first
        // gets -1, the next -2.
        run = continues ? lastRun_ : -(++runs_);
        list = run;
    }
    lastRun_ = run;
    int64_t& counted = counts_[list];
    // Braced values are evaluated left to right, so the last one sees the raised count: with
    // listStart 5 the first item gives 5 and true, the second 6 and false.
    return {format.listStart + counted++, list, counted == 1};
}

int windows1252Byte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<int>(code);
    // Only 0x80 to 0x9F differ from their code, so these are searched: U+20AC, the euro sign,
    // gives 0x80.
    for (int byte = 0x80; byte < 0xA0; ++byte)
        if (windows1252Code(static_cast<unsigned char>(byte)) == code)
            return byte;
    return -1;
}

}  // namespace scrivan
