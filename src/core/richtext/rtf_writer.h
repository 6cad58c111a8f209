// The RTF writer of the rich-text model: header and font table, paragraph formats, character
// formats and escaped text.
#pragma once

#include <string>

#include "richtext/rich_text_model.h"

namespace scrivan {

// The model as RTF in the Windows-1252 code page; characters the code page lacks are written as
// "\u" with "?" standing in. What the RTF reader reads of this text writes back the same.
std::string writeRtf(const RichTextModel& model);

}  // namespace scrivan
