// RtfConverter: one conversion of formatted text from RTF or filter output into plain text, HTML or
// RTF, around one rich-text model. Construct, read once, write, destroy.
#pragma once

#include <string>
#include <string_view>

#include "richtext/rich_text_model.h"
#include "sheet/page_setup.h"

namespace scrivan {

class RtfConverter {
public:
    // 0 or an RtfReadResult; any other result means "no result" to callers.
    int readRtf(std::string_view rtf);
    // Filter output with its formatting lines; always 0.
    int readFilterText(std::string_view text, const PageSetup* pageSetup);

    // The text read (UTF-8, CR LF at paragraph ends, a lone CR at line breaks, TAB for tabs, a bullet
    // and a tab before each bulleted paragraph), taken out of the converter, which holds no text
    // afterwards.
    std::string takePlainText();
    const std::string& plainText() const { return model_.text; }
    std::string writeHtml() const;
    std::string writeRtf() const;

    const RichTextModel& model() const { return model_; }
    // True when the read found formatting.
    bool formatted() const { return model_.formatted; }

private:
    RichTextModel model_;
};

}  // namespace scrivan
