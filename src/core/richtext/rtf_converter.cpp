// RtfConverter: the readers and writers of the rich-text model behind one object.
#include "richtext/rtf_converter.h"

#include <utility>

#include "richtext/filter_text_reader.h"
#include "richtext/html_writer.h"
#include "richtext/plain_text_writer.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace scrivan {

// Passes each call to the free function of the same name, all working on the one model; the
// scrivan:: prefix is needed because the member's name hides that function. Taking the plain text
// empties the model's text, so HTML and RTF must be written before.
int RtfConverter::readRtf(std::string_view rtf) { return scrivan::readRtf(rtf, model_); }

int RtfConverter::readFilterText(std::string_view text, const PageSetup* pageSetup) {
    return scrivan::readFilterText(text, pageSetup, model_);
}

std::string RtfConverter::takePlainText() {
    std::string text = hasBullets(model_) ? writePlainText(model_) : std::move(model_.text);
    model_.text.clear();
    return text;
}

std::string RtfConverter::writeHtml() const { return scrivan::writeHtml(model_); }

std::string RtfConverter::writeRtf() const { return scrivan::writeRtf(model_); }

}  // namespace scrivan
