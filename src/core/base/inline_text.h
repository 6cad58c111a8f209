// InlineText<N>: a text held inside a record in N bytes, always zero-ended, so the record's limits
// stay exact. Assignment keeps at most N-1 bytes and never splits a UTF-8 character; a text limited
// in characters (InlineText<N, MaxChars>) keeps at most MaxChars characters as well.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace scrivan {

// The longest prefix of the text of at most maxBytes bytes that ends on a character boundary.
constexpr size_t utf8BoundaryAtOrBefore(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text.size();
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// The length of the longest prefix of the text of at most maxChars characters: a character is a
// byte that is no UTF-8 continuation byte with the continuation bytes after it (at most three).
constexpr size_t utf8CharsPrefix(std::string_view text, size_t maxChars) {
    size_t at = 0;
    for (size_t chars = 0; at < text.size() && chars < maxChars; ++chars) {
        ++at;
        for (int more = 0; more < 3 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; ++more)
            ++at;
    }
    return at;
}

template <size_t N, size_t MaxCharsOf = N - 1>
class InlineText {
    static_assert(N >= 2, "an inline text holds at least one byte and its end");

public:
    // Bytes the text can hold besides its zero end, and the characters it keeps.
    static constexpr size_t MaxBytes = N - 1;
    static constexpr size_t MaxChars = MaxCharsOf;

    InlineText() = default;
    InlineText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely
    InlineText(const char* text) { assign(text ? std::string_view(text) : std::string_view()); }
    InlineText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    InlineText& operator=(const char* text) { return *this = (text ? std::string_view(text) : std::string_view()); }

    // Keeps the text up to its first zero byte, cut to MaxBytes at a character boundary.
    void assign(std::string_view text) {
        text = text.substr(0, text.find('\0'));
        if constexpr (MaxChars < MaxBytes)
            text = text.substr(0, utf8CharsPrefix(text, MaxChars));
        size_ = utf8BoundaryAtOrBefore(text, MaxBytes);
        std::memcpy(bytes_.data(), text.data(), size_);
        bytes_[size_] = '\0';
    }
    void clear() {
        bytes_[0] = '\0';
        size_ = 0;
    }

    const char* c_str() const { return bytes_.data(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return std::string_view(bytes_.data(), size_); }
    operator std::string_view() const { return view(); }  // NOLINT
    std::string str() const { return std::string(view()); }

    friend bool operator==(const InlineText& a, const InlineText& b) { return a.view() == b.view(); }
    friend bool operator==(const InlineText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const InlineText& a, const char* b) { return a.view() == std::string_view(b); }

private:
    std::array<char, N> bytes_{};
    size_t size_ = 0;
};

}  // namespace scrivan
