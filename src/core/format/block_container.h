// The block container of stored files: byte sources (file or memory), the block reader with its
// unscrambling, and the matched writing side (scrambling and splitting a payload into blocks).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace scrivan {

// A block: header byte (bits 3-6: filler count), filler, length byte (bits 1-5: payload length), payload.
constexpr int MaxBlockPayload = 31;
constexpr int MaxBlockFiller = 15;
constexpr int MaxBlockBytes = 2 + MaxBlockFiller + MaxBlockPayload;
// Bytes a streamed source reads at a time.
constexpr size_t SourceChunkBytes = 64 * 1024;

// Where the bytes of a stored file come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to size bytes into dest; returns the count, 0 at the end or after a read error.
    virtual size_t read(uint8_t* dest, size_t size) = 0;
    // True after a read error (as opposed to the end of the data).
    virtual bool failed() const { return false; }
    // Goes back to the first byte; false when the source cannot.
    virtual bool rewind() = 0;
    // A source held whole in memory hands out its bytes directly (no copy); others return false.
    virtual bool wholeData(std::span<const uint8_t>& data) const { return false; }
};

// Bytes held in memory (owned).
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    explicit MemoryByteSource(std::string_view bytes)
        : bytes_(reinterpret_cast<const uint8_t*>(bytes.data()),
                 reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()) {}
    size_t read(uint8_t* dest, size_t size) override;
    bool rewind() override;
    bool wholeData(std::span<const uint8_t>& data) const override;

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

// Bytes in memory that the caller keeps alive while the source is read (no copy).
class MemoryViewByteSource final : public ByteSource {
public:
    explicit MemoryViewByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t read(uint8_t* dest, size_t size) override;
    bool rewind() override;
    bool wholeData(std::span<const uint8_t>& data) const override;

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// A file opened for reading.
class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(const std::filesystem::path& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;
    bool isOpen() const { return file_ != nullptr; }
    size_t read(uint8_t* dest, size_t size) override;
    bool failed() const override;
    bool rewind() override;

private:
    std::FILE* file_ = nullptr;
};

// Why the block reader stopped before a clean end.
enum class BlockFault {
    None,
    CutShort,     // the filler, the length byte or the payload ends early
    ZeroLength,   // a length byte that gives 0
    TooLong,      // a payload longer than the reader's buffer
    ReadError,    // the source failed
};

// The reading side of the container: a source and the window of its bytes not yet taken.
struct BlockInput {
    std::unique_ptr<ByteSource> source;
    std::vector<uint8_t> chunk;         // window storage of a streamed source
    const uint8_t* window = nullptr;    // bytes not yet taken: window[position .. end)
    size_t position = 0;
    size_t end = 0;
    int64_t windowOffset = 0;           // file offset of window[0]
    bool sourceEnded = false;           // everything the source has is in the window
    BlockFault fault = BlockFault::None;
    int64_t faultOffset = 0;            // file offset of the block that failed
};

// Hands a source to the input (replacing any earlier one) and starts at its first byte.
void attachBlockSource(BlockInput& file, std::unique_ptr<ByteSource> source);
// Goes back to the first byte of the source; false when it cannot.
bool rewindBlockInput(BlockInput& file);
// File offset of the next block.
inline int64_t blockInputOffset(const BlockInput& file) {
    return file.windowOffset + static_cast<int64_t>(file.position);
}

// Reads one block into buffer and unscrambles it. Returns the payload length (1 to 31), 0 when the
// file ends where a header byte would begin, or -1 for a damaged block (file.fault tells why).
int readBlock(BlockInput& file, uint8_t* buffer, int capacity);

// Reads whole blocks into buffer while one more of any length fits; stops at the end or at a damaged
// block (file.fault tells why; the blocks before it are kept). Returns the payload bytes read.
int readBlocks(BlockInput& file, uint8_t* buffer, int capacity);

// The matched pair applied to each payload of 1 to 31 bytes, in place.
void scrambleBlock(uint8_t* payload, int length);
void unscrambleBlock(uint8_t* payload, int length);

// The container of a payload: blocks of 16 to 31 bytes (the first at least four bytes, the last what
// is left), filler and unused bits from a fixed-seed generator, so the same payload gives the same
// bytes. An empty payload gives no block at all.
std::vector<uint8_t> packBlocks(std::span<const uint8_t> payload);
inline std::vector<uint8_t> packBlocks(std::string_view payload) {
    return packBlocks(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

}  // namespace scrivan
