// The plain-text writer of the rich-text model: the text with each list paragraph's mark.
#pragma once

#include <string>

#include "richtext/rich_text_model.h"

namespace scrivan {

// The mark a bulleted paragraph starts with in plain text: a bullet and a tab.
inline constexpr const char* PlainTextBullet = "\xE2\x80\xA2\t";

// The model's text (CR LF at paragraph ends, a lone CR at line breaks, TAB for tabs) with
// PlainTextBullet before the text of every bulleted paragraph and "1.", "2."... and a tab before
// the numbered ones, counted in each row of numbered paragraphs.
std::string writePlainText(const RichTextModel& model);

// True when some paragraph of the model is bulleted or numbered.
bool hasBullets(const RichTextModel& model);

}  // namespace scrivan
