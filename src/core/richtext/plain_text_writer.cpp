// The plain-text writer: the text as read, with the marks of list paragraphs put back.
#include "richtext/plain_text_writer.h"

#include <algorithm>
#include <string>

namespace scrivan {

// Puts back the list marks that the model keeps apart from its text. A model without marked
// paragraphs gives its text unchanged. Otherwise one forward pass cuts the text after each CR LF,
// and the format at the paragraph's start decides the tabs and mark written before it.
bool hasBullets(const RichTextModel& model) {
    return std::any_of(model.paragraphs.begin(), model.paragraphs.end(),
                       [](const ParagraphEntry& p) { return p.format.bullet != 0; });
}

std::string writePlainText(const RichTextModel& model) {
    if (!hasBullets(model))
        return model.text;
    const std::string& text = model.text;
    ParagraphCursor cursor(model);
    std::string out;
    out.reserve(text.size() + 64);
    size_t start = 0;
    ListNumbering numbering;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end + 2;
        const ParagraphFormat& format = cursor.formatAt(static_cast<int32_t>(start));
        // Unmarked paragraphs are counted through as well: they end a list that has no number, so
        // the next such list starts afresh.
        ListNumbering::Item item = numbering.next(format);
        if (format.bullet)  // a nested list's items a tab further in
            out.append(static_cast<size_t>(std::clamp(format.listLevel, 0, MaxListLevel)), '\t');
        if (format.bullet == NumberMark)
            out += std::to_string(item.number) + ".\t";
        else if (format.bullet)
            out += PlainTextBullet;
        out.append(text, start, end - start);
        start = end;
    }
    return out;
}

}  // namespace scrivan
