// The HTML writer of the rich-text model: paragraphs, indents as blockquotes, bold, italic, underline
// and font tags.
#pragma once

#include <string>

#include "richtext/rich_text_model.h"

namespace scrivan {

// A paragraph indented further than this many half inches gets no more blockquotes.
constexpr int MaxHtmlIndentQuotes = 50;

// The model as HTML (UTF-8). Text in the document's default font at 12 points carries no font tag.
std::string writeHtml(const RichTextModel& model);

// The HTML size (1 to 7) of a size in half-points.
int htmlFontSize(int32_t halfPoints);

}  // namespace scrivan
