// CharSource: the readers' view of a text, read byte by byte up to its end or its first NUL.
#pragma once

#include <cstddef>
#include <string_view>

namespace scrivan {

class CharSource {
public:
    explicit CharSource(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

    // The next byte (0 to 255), or -1 at the end, where the source stays.
    int get() {
        if (position_ >= text_.size()) {
            atEnd_ = true;
            return -1;
        }
        atEnd_ = false;
        return static_cast<unsigned char>(text_[position_++]);
    }
    // Steps back over the byte just read; after -1 it changes nothing.
    void unget() {
        if (!atEnd_ && position_ > 0)
            --position_;
    }

private:
    std::string_view text_;
    size_t position_ = 0;
    bool atEnd_ = false;
};

}  // namespace scrivan
