// UTF-8 character counting and cutting.
#include "foundation/text.h"

namespace scrivan {
namespace {

// Splits UTF-8 text into characters for counting and cutting. The public functions advance by
// sequenceLength, which returns at least 1, so their loops end on malformed text too.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the sequence that starts at text[i], bounded by the text and by well-formedness.
size_t sequenceLength(std::string_view text, size_t i) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xE2 shifted by 4 is 0xE, so 3 bytes. A stray
    // continuation byte gets 1.
    size_t want = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    size_t n = 1;
    while (n < want && i + n < text.size() && isContinuation(static_cast<unsigned char>(text[i + n])))
        ++n;
    // A broken sequence yields one byte, and its remaining bytes are then counted singly: E2 82 at
    // the end of a text makes 2 characters.
    return n == want ? n : 1;
}

}  // namespace

size_t utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += sequenceLength(text, i))
        ++count;
    return count;
}

std::string utf8Cut(std::string_view text, size_t maxChars) {
    size_t i = 0;
    for (size_t chars = 0; i < text.size() && chars < maxChars; ++chars)
        i += sequenceLength(text, i);
    return std::string(text.substr(0, i));
}

std::string utf8CutBytes(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        size_t n = sequenceLength(text, i);
        // "a€" takes 1 + 3 bytes; with a limit of 3 the cut falls after "a".
        if (i + n > maxBytes)
            break;
        i += n;
    }
    return std::string(text.substr(0, i));
}

}  // namespace scrivan
