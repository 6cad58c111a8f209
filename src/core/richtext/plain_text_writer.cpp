// The plain-text writer: the text as read, with the marks of list paragraphs put back.
#include "richtext/plain_text_writer.h"

#include <algorithm>
#include <string>

namespace scrivan {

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
    int number = 0;  // of the numbered paragraph in a row of them
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end + 2;
        int32_t mark = cursor.formatAt(static_cast<int32_t>(start)).bullet;
        number = mark == NumberMark ? number + 1 : 0;
        if (mark == NumberMark)
            out += std::to_string(number) + ".\t";
        else if (mark)
            out += PlainTextBullet;
        out.append(text, start, end - start);
        start = end;
    }
    return out;
}

}  // namespace scrivan
