// Growable text buffers: growth rule, StrBuf, StringBuilder, GlobalTextBuffer, copies of memory blocks.
#include "base/buffers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <new>
#include <stdexcept>

namespace scrivan {
namespace {

// Grows text in memory for several kinds of buffer, each with its own growth step and its own way
// of reporting failure: false or null, a thrown IOException, or a message to the user. Growth
// comes before the new text is copied in, so a failed append leaves the earlier content in place.
// The allocation steps first ask bufferAllocationFails, which counts this shared number down, so a
// test can make the next few fail.
int injectedFailures = 0;

// Resizes a byte vector, the new bytes zeroed; false when memory runs out (vector unchanged).
bool resizeZeroed(std::vector<char>& bytes, size_t size) {
    if (bufferAllocationFails())
        return false;
    try {
        // A vector's resize either succeeds or leaves the bytes as they were, so callers need no
        // undo after false.
        bytes.resize(size, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// The printf text of a format, or none when it cannot be formatted.
std::optional<std::string> formatArgs(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up its argument list, so it runs on a copy and leaves args for the
    // pass that writes.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0)
        return std::nullopt;
    // One byte more than the text, because vsnprintf also writes a closing zero; the later resize
    // drops it again.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

}  // namespace

void failBufferAllocations(int count) { injectedFailures = count > 0 ? count : 0; }

bool bufferAllocationFails() {
    if (injectedFailures <= 0)
        return false;
    --injectedFailures;
    return true;
}

bool growBuffer(std::vector<char>& buffer, size_t& capacity, size_t length, size_t needed) {
    size_t newCapacity;
    if (buffer.empty())
        newCapacity = capacity + needed;
    else if (capacity < length + needed)
        newCapacity = capacity + needed + GrowBufferSlack;
    else
        return true;
    if (newCapacity > MaxGrowCapacity || !resizeZeroed(buffer, newCapacity))
        return false;
    // Set only after the resize has succeeded, so that capacity never claims bytes the vector
    // lacks.
    capacity = newCapacity;
    return true;
}

// ---- StrBuf

namespace {

StrBuf* makeStrBuf(size_t presetCapacity, std::string_view text) {
    if (bufferAllocationFails())
        return nullptr;
    StrBuf* buf = new (std::nothrow) StrBuf;
    if (!buf)
        return nullptr;
    buf->capacity = presetCapacity;
    // The first append does the allocating, as the buffer is still empty: "abc" presets capacity 3
    // and asks for 3 + 64, giving 70 bytes.
    if (!strBufAppend(buf, text)) {
        delete buf;
        return nullptr;
    }
    return buf;
}

}  // namespace

StrBuf* newStrBuf() { return makeStrBuf(StrBufGrowth, {}); }

StrBuf* newStrBuf(std::string_view text) { return makeStrBuf(text.size(), text); }

bool strBufAppend(StrBuf* buf, std::string_view text) {
    if (!buf)
        return false;
    // Reaching the capacity exactly already counts as full, which keeps a byte for the closing
    // zero. With capacity 128, length 100 and 30 new bytes, growBuffer is asked for 94 and makes
    // 128 + 94 + 128 = 350.
    if (buf->buffer.empty() || buf->length + text.size() >= buf->capacity) {
        if (!growBuffer(buf->buffer, buf->capacity, buf->length, text.size() + buf->growth))
            return false;
    }
    if (!text.empty())
        std::memcpy(buf->buffer.data() + buf->length, text.data(), text.size());
    buf->length += text.size();
    buf->buffer[buf->length] = '\0';
    return true;
}

const char* strBufText(const StrBuf* buf) {
    return buf && !buf->buffer.empty() ? buf->buffer.data() : "";
}

void freeStrBuf(StrBuf* buf) { delete buf; }

// ---- StringBuilder

StringBuilder::StringBuilder(std::string_view text) {
    text_.assign(text);
    length_ = text.size();
    reopen(length_ + StrBufGrowth);
}

void StringBuilder::reopen(size_t bytes) {
    if (bufferAllocationFails())
        throw IOException(2);
    try {
        // Cutting back to the length first makes everything after it zero once the string is
        // widened again.
        text_.resize(length_);
        text_.resize(bytes, '\0');
    } catch (const std::bad_alloc&) {
        throw IOException(2);
    } catch (const std::length_error&) {
        throw IOException(2);
    }
    open_ = true;
}

void StringBuilder::append(std::string_view text) {
    if (!open_ || length_ + text.size() >= text_.size())
        reopen(length_ + text.size() + StrBufGrowth);
    // Replaces as many characters as it writes, so the string keeps its size and the spare bytes
    // stay behind the text.
    text_.replace(length_, text.size(), text);
    length_ += text.size();
}

void StringBuilder::appendChar(char c) {
    if (!open_ || length_ + 1 >= text_.size())
        reopen(length_ + StrBufGrowth + 1);
    text_[length_++] = c;
}

void StringBuilder::release() {
    if (!open_)
        return;
    // Cuts off the spare zero bytes, which str() would otherwise show; a later append opens the
    // buffer again.
    text_.resize(length_);
    open_ = false;
}

void StringBuilder::clear() {
    // Swapping with a temporary gives up the storage too, which a plain clear need not do.
    std::string().swap(text_);
    length_ = 0;
    open_ = false;
}

// ---- GlobalTextBuffer

GlobalTextBuffer* newGlobalTextBuffer() {
    GlobalTextBuffer* buffer = new (std::nothrow) GlobalTextBuffer;
    if (!buffer || !resizeZeroed(buffer->memory, GlobalTextInitialBytes)) {
        delete buffer;
        showOutOfMemory();
        return nullptr;
    }
    return buffer;
}

void freeGlobalTextBuffer(GlobalTextBuffer* buffer) { delete buffer; }

bool growGlobalTextBuffer(GlobalTextBuffer* buffer) {
    if (!resizeZeroed(buffer->memory, buffer->memory.size() + GlobalTextGrowthBytes)) {
        showOutOfMemory();
        return false;
    }
    return true;
}

bool printfGlobalText(GlobalTextBuffer* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Formatted into a string of its own before the memory can move, so an argument may point into
    // this buffer.
    std::optional<std::string> text = formatArgs(format, args);
    va_end(args);
    if (!text)
        return false;
    size_t capacityBefore = buffer->memory.size();
    // The 1 is the byte kept free. With 512 bytes, 500 in use and 300 to add, only 11 are free;
    // two growths to 1024 leave 523.
    while (buffer->memory.size() - buffer->length - 1 < text->size()) {
        if (!growGlobalTextBuffer(buffer)) {
            // Gives back the growths that did succeed, so a failure leaves the capacity as it was
            // too.
            buffer->memory.resize(capacityBefore);
            return false;
        }
    }
    std::memcpy(buffer->memory.data() + buffer->length, text->data(), text->size());
    buffer->length += text->size();
    return true;
}

void clearGlobalTextBuffer(GlobalTextBuffer* buffer) {
    // printfGlobalText writes no closing zero and relies on the bytes after the length being zero,
    // so resetting the length alone would let old text show through.
    std::fill(buffer->memory.begin(), buffer->memory.end(), '\0');
    buffer->length = 0;
}

// ---- movable memory

std::optional<GlobalMemory> copyGlobalMemory(const GlobalMemory& block) {
    if (block.size() >= MaxCopiedBlockBytes)
        return std::nullopt;
    GlobalMemory copy;
    if (!resizeZeroed(copy, block.size()))
        return std::nullopt;
    std::copy(block.begin(), block.end(), copy.begin());
    return copy;
}

}  // namespace scrivan
