// The filter-output reader: text lines of a filter's output become the model's text, its formatting
// lines ("@bold", "@font", "@tabs"...) its character runs, paragraph formats and fonts.
#pragma once

#include <string_view>

#include "richtext/rich_text_model.h"
#include "sheet/page_setup.h"
#include "sheet/text_properties.h"

namespace scrivan {

// Reads filter output into the model. The page setup, when given, gives the starting font, size,
// style, indents and tabs; without one the text starts in 12-point "Courier New". The model's
// "formatted" flag tells whether a formatting line was met. Always 0.
int readFilterText(std::string_view text, const PageSetup* pageSetup, RichTextModel& model);

// The tab stops of text properties as a paragraph's: at most the first 32 with a position of 0 or
// more (a stop counted from the right edge has no form here), kinds mapped to the model's.
void tabsToParagraph(const TextProperties& properties, ParagraphFormat& paragraph);

}  // namespace scrivan
