// Growable text buffers: the shared growth rule, StrBuf, StringBuilder, GlobalTextBuffer and copies of
// movable memory blocks.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"

namespace scrivan {

// growBuffer refuses any capacity above this; a StrBuf never holds more.
constexpr size_t MaxGrowCapacity = 65000;
// Extra bytes that growBuffer adds when it reallocates.
constexpr size_t GrowBufferSlack = 128;
// Spare bytes a StrBuf and a StringBuilder ask for on every growth.
constexpr size_t StrBufGrowth = 64;
// GlobalTextBuffer: bytes at creation and at each growth.
constexpr size_t GlobalTextInitialBytes = 512;
constexpr size_t GlobalTextGrowthBytes = 256;
// copyGlobalMemory refuses blocks of this size or more.
constexpr size_t MaxCopiedBlockBytes = 65536;

// Fault injection for tests: the next `count` allocations made by these buffers fail as if memory
// had run out. 0 switches it off.
void failBufferAllocations(int count);
// True when an injected failure is due (and consumes it). For the buffers' own allocation steps.
bool bufferAllocationFails();

// The growth rule that StrBuf and the expression compiler share. A buffer that does not exist yet
// (empty) is allocated zeroed with capacity + needed bytes; a buffer whose capacity is below
// length + needed is reallocated to capacity + needed + 128 (the new bytes zeroed); otherwise
// nothing changes. A capacity above MaxGrowCapacity, or no memory, gives false and leaves buffer
// and capacity unchanged.
bool growBuffer(std::vector<char>& buffer, size_t& capacity, size_t length, size_t needed);

// A text grown piece by piece on the heap (the expression compiler, the macro processor).
struct StrBuf {
    std::vector<char> buffer;  // always ends in a zero byte once allocated
    size_t capacity = 0;       // the capacity the growth rule works with
    size_t length = 0;         // bytes in use
    size_t growth = StrBufGrowth;
};

// A new buffer for no text: capacity preset to 64, so the first allocation holds 128 bytes.
StrBuf* newStrBuf();
// A new buffer holding the text: capacity preset to its length, then length + 64 more.
// Null when the text cannot be held.
StrBuf* newStrBuf(std::string_view text);
// Appends the text; false (content unchanged) when the buffer cannot grow.
bool strBufAppend(StrBuf* buf, std::string_view text);
// The zero-ended text; "" for a buffer without memory.
const char* strBufText(const StrBuf* buf);
void freeStrBuf(StrBuf* buf);

// What StringBuilder throws when it cannot grow; the cause is 2.
class IOException : public std::exception {
public:
    explicit IOException(int cause) : cause_(cause) {}
    int cause() const { return cause_; }
    const char* what() const noexcept override { return "buffer could not grow"; }

private:
    int cause_;
};

// Character-by-character building of a string (the RTF reader, the shortcut-file reader). While
// open, the string holds an unterminated buffer of `capacity` bytes of which `length` are in use;
// release() closes it at the length.
class StringBuilder {
public:
    StringBuilder() = default;
    // Opens the buffer with the text and 64 spare bytes.
    explicit StringBuilder(std::string_view text);

    void append(std::string_view text);
    void appendChar(char c);
    // Closes the string at the length; it then holds exactly what was appended.
    void release();
    // Empties the string, gives up any open buffer and sets the length to 0.
    void clear();

    // The built string; complete once released.
    const std::string& str() const { return text_; }
    size_t length() const { return length_; }
    size_t capacity() const { return open_ ? text_.size() : 0; }
    bool isOpen() const { return open_; }

private:
    void reopen(size_t bytes);

    std::string text_;
    size_t length_ = 0;
    bool open_ = false;
};

// Text that printing composes block by block: zero-filled memory with one byte always left free,
// so the content stays zero-ended.
struct GlobalTextBuffer {
    std::vector<char> memory;  // its size is the capacity
    size_t length = 0;
};

// 512 zeroed bytes; on failure string 33 is shown and the result is null.
GlobalTextBuffer* newGlobalTextBuffer();
void freeGlobalTextBuffer(GlobalTextBuffer* buffer);
// Appends the printf-formatted text, growing by 256 bytes while it does not fit; false (content
// unchanged) when a growth fails.
bool printfGlobalText(GlobalTextBuffer* buffer, const char* format, ...) SCRIVAN_PRINTF(2, 3);
// Length 0 and the whole capacity zero-filled.
void clearGlobalTextBuffer(GlobalTextBuffer* buffer);
// 256 more zeroed bytes; failure shows string 33 and gives false.
bool growGlobalTextBuffer(GlobalTextBuffer* buffer);
// The zero-ended content.
inline const char* globalText(const GlobalTextBuffer* buffer) { return buffer->memory.data(); }

// A block of movable memory as the clipboard, rich-text streams and printing hand it on.
using GlobalMemory = std::vector<char>;

// A zero-initialised copy of the block; none for a block of 65,536 bytes or more, or when memory
// runs out.
std::optional<GlobalMemory> copyGlobalMemory(const GlobalMemory& block);

}  // namespace scrivan
