// Block container: sources, the block reader, the payload scrambling and the block writer.
#include "format/block_container.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace scrivan {

// ---- sources ----

size_t MemoryByteSource::read(uint8_t* dest, size_t size) {
    // position_ grows only by what was copied and so never passes the size, which keeps this
    // subtraction from wrapping round.
    size_t count = std::min(size, bytes_.size() - position_);
    if (count > 0)
        std::memcpy(dest, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

bool MemoryByteSource::rewind() {
    position_ = 0;
    return true;
}

// Hands out the bytes from the first one on, whatever read has already taken, and does not move
// position_.
bool MemoryByteSource::wholeData(std::span<const uint8_t>& data) const {
    data = std::span<const uint8_t>(bytes_.data(), bytes_.size());
    return true;
}

size_t MemoryViewByteSource::read(uint8_t* dest, size_t size) {
    size_t count = std::min(size, bytes_.size() - position_);
    if (count > 0)
        std::memcpy(dest, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

bool MemoryViewByteSource::rewind() {
    position_ = 0;
    return true;
}

bool MemoryViewByteSource::wholeData(std::span<const uint8_t>& data) const {
    data = bytes_;
    return true;
}

// A failed open only leaves file_ null. Reads then give 0 and failed() stays false, so to the
// block reader the source looks like an empty file; isOpen is what tells them apart.
FileByteSource::FileByteSource(const std::filesystem::path& path) {
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"rb");
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
}

FileByteSource::~FileByteSource() {
    if (file_)
        std::fclose(file_);
}

size_t FileByteSource::read(uint8_t* dest, size_t size) {
    if (!file_)
        return 0;
    return std::fread(dest, 1, size, file_);
}

bool FileByteSource::failed() const { return file_ && std::ferror(file_) != 0; }

bool FileByteSource::rewind() {
    if (!file_)
        return false;
    // fseek does not reset the error mark, and without this failed() would go on reporting an
    // error from before the rewind.
    std::clearerr(file_);
    return std::fseek(file_, 0, SEEK_SET) == 0;
}

// ---- block input ----

namespace {

// Resets the window and clears an earlier fault, but does not move the source: rewindBlockInput
// rewinds it first. A source held in memory becomes the window as a whole, so ensureWindow has
// nothing to read for it.
void startWindow(BlockInput& file) {
    file.position = 0;
    file.end = 0;
    file.windowOffset = 0;
    file.sourceEnded = false;
    file.fault = BlockFault::None;
    file.faultOffset = 0;
    file.window = nullptr;
    std::span<const uint8_t> whole;
    if (file.source && file.source->wholeData(whole)) {
        file.window = whole.data();
        file.end = whole.size();
        file.sourceEnded = true;
    } else if (!file.source) {
        file.sourceEnded = true;
    }
}

// Makes at least `wanted` bytes available in the window unless the source ends first.
void ensureWindow(BlockInput& file, size_t wanted) {
    if (file.end - file.position >= wanted || file.sourceEnded)
        return;
    if (file.chunk.size() < SourceChunkBytes)
        file.chunk.resize(SourceChunkBytes);
    // The bytes not yet taken move to the front of the chunk, with memmove because the ranges can
    // overlap. On the first call window is still null and nothing is left to move.
    size_t left = file.end - file.position;
    if (left > 0)
        std::memmove(file.chunk.data(), file.window + file.position, left);
    // Must come before position is set to 0, so that blockInputOffset stays the same. With
    // position 65500 and end 65536, windowOffset grows by 65500 and 36 bytes stay in the window.
    file.windowOffset += static_cast<int64_t>(file.position);
    file.window = file.chunk.data();
    file.position = 0;
    file.end = left;
    // A read may give less than asked, hence the loop. wanted must not exceed the chunk size, or a
    // full chunk would ask for 0 bytes and be taken for the end.
    while (file.end < wanted) {
        size_t got = file.source->read(file.chunk.data() + file.end, file.chunk.size() - file.end);
        if (got == 0) {
            file.sourceEnded = true;
            break;
        }
        file.end += got;
    }
}

int blockFault(BlockInput& file, BlockFault fault) {
    // A block cut short by a failed read is the read error, not a damaged file.
    file.fault = file.source && file.source->failed() ? BlockFault::ReadError : fault;
    // position has not moved past the failing block, so this is the offset of its header byte.
    file.faultOffset = blockInputOffset(file);
    return -1;
}

}  // namespace

void attachBlockSource(BlockInput& file, std::unique_ptr<ByteSource> source) {
    file.source = std::move(source);
    startWindow(file);
}

bool rewindBlockInput(BlockInput& file) {
    // When the source cannot go back, the window and the fault stay as they were.
    if (!file.source || !file.source->rewind())
        return false;
    startWindow(file);
    return true;
}

namespace {

// Key words of a length, padded to 32 bytes, for the whole-block fast path.
struct WideKey {
    uint8_t bytes[32];
};
const WideKey& wideKey(int length);

// One block when the window holds a whole block of any length beyond the payload start and the
// buffer has 32 bytes free: fixed-size copy and unscrambling. Returns the length, or 0 to take the
// careful path (also for every malformed block, which that path reports).
inline int readBlockFast(BlockInput& file, uint8_t* buffer) {
    // The caller must have 49 bytes in the window: header, up to 15 filler bytes, length byte and
    // the 32 bytes copied whatever the length.
    const uint8_t* block = file.window + file.position;
    size_t filler = (block[0] >> 3) & 0x0F;
    int length = (block[filler + 1] >> 1) & 0x1F;
    if (length == 0)
        return 0;
    uint64_t words[4];
    uint64_t keyWords[4];
    std::memcpy(words, block + filler + 2, sizeof words);
    std::memcpy(keyWords, wideKey(length).bytes, sizeof keyWords);
    for (int i = 0; i < 4; ++i)
        words[i] ^= keyWords[i];
    // Writes 32 bytes even for a shorter payload. With length 20 the last 12 are not payload; the
    // next block overwrites them, and the returned count leaves them out.
    std::memcpy(buffer, words, sizeof words);
    file.position += filler + 2 + static_cast<size_t>(length);
    return length;
}

}  // namespace

int readBlocks(BlockInput& file, uint8_t* buffer, int capacity) {
    constexpr size_t FastWindow = 2 + MaxBlockFiller + 32;
    int filled = 0;
    // 32 rather than 31, because the fast path stores 32 bytes. Up to 31 bytes of the buffer can
    // stay unused, and a capacity below 32 reads nothing and sets no fault.
    while (capacity - filled >= 32) {
        if (file.end - file.position < FastWindow)
            ensureWindow(file, FastWindow);
        int length = 0;
        // Near the end of the data the window holds fewer than 49 bytes, and the last blocks go
        // through readBlock, which checks each bound.
        if (file.end - file.position >= FastWindow && file.fault == BlockFault::None)
            length = readBlockFast(file, buffer + filled);
        if (length == 0)
            length = readBlock(file, buffer + filled, capacity - filled);
        if (length <= 0)
            break;
        filled += length;
    }
    return filled;
}

int readBlock(BlockInput& file, uint8_t* buffer, int capacity) {
    // A fault stays until the input is rewound or gets a new source, so reading cannot resume in
    // the middle of a damaged block.
    if (file.fault != BlockFault::None)
        return -1;
    ensureWindow(file, MaxBlockBytes);
    size_t available = file.end - file.position;
    if (available == 0)
        return file.source && file.source->failed() ? blockFault(file, BlockFault::ReadError) : 0;
    const uint8_t* block = file.window + file.position;
    size_t filler = (block[0] >> 3) & 0x0F;
    // Must precede the reading of the length byte, which lies at filler + 1. A header of 0x18
    // gives filler 3, so at least 5 bytes are needed.
    if (available < filler + 2)
        return blockFault(file, BlockFault::CutShort);
    int length = (block[filler + 1] >> 1) & 0x1F;
    if (length == 0)
        return blockFault(file, BlockFault::ZeroLength);
    if (length > capacity)
        return blockFault(file, BlockFault::TooLong);
    if (available < filler + 2 + static_cast<size_t>(length))
        return blockFault(file, BlockFault::CutShort);
    // Reached only when the whole block is present and fits the buffer. With filler 3 and length
    // 20, position moves on by 25.
    std::memcpy(buffer, block + filler + 2, static_cast<size_t>(length));
    file.position += filler + 2 + static_cast<size_t>(length);
    unscrambleBlock(buffer, length);
    return length;
}

// ---- scrambling ----

namespace {

// Key bytes per payload length and position: a byte-wide generator of full period seeded by the length.
constexpr std::array<std::array<uint8_t, MaxBlockPayload>, MaxBlockPayload + 1> makeScrambleKeys() {
    std::array<std::array<uint8_t, MaxBlockPayload>, MaxBlockPayload + 1> keys{};
    for (int length = 1; length <= MaxBlockPayload; ++length) {
        // The length picks the start of the key, so a block can be unscrambled only with the exact
        // length it was scrambled with. Other constants here would make stored files unreadable.
        unsigned state = (0xA5u ^ static_cast<unsigned>(length * 0x3B)) & 0xFF;
        for (int i = 0; i < MaxBlockPayload; ++i) {
            // For length 1 the state starts at 0xA5 ^ 0x3B = 0x9E, and the first step gives 0x4B,
            // which is also the first key byte because i is 0.
            state = (state * 0x1D + 0x65) & 0xFF;
            keys[static_cast<size_t>(length)][static_cast<size_t>(i)] = static_cast<uint8_t>(state ^ (i * 0x47));
        }
    }
    return keys;
}

constexpr auto scrambleKeys = makeScrambleKeys();

// Key bytes beyond the length stay 0, so the 32-byte XOR of the fast path leaves the bytes after
// the payload unchanged.
constexpr std::array<WideKey, MaxBlockPayload + 1> makeWideKeys() {
    std::array<WideKey, MaxBlockPayload + 1> wide{};
    for (size_t length = 1; length <= MaxBlockPayload; ++length)
        for (size_t i = 0; i < length; ++i)
            wide[length].bytes[i] = scrambleKeys[length][i];
    return wide;
}

constexpr auto wideKeys = makeWideKeys();

const WideKey& wideKey(int length) { return wideKeys[static_cast<size_t>(length)]; }

void applyKeys(uint8_t* payload, int length) {
    // Keeps the table index in range; a payload of another length is left as it is.
    if (length < 1 || length > MaxBlockPayload)
        return;
    const uint8_t* key = scrambleKeys[static_cast<size_t>(length)].data();
    for (int i = 0; i < length; ++i)
        payload[i] ^= key[i];
}

}  // namespace

// XOR with the key of the length is its own inverse; the two names keep the roles of the pair.
void scrambleBlock(uint8_t* payload, int length) { applyKeys(payload, length); }
void unscrambleBlock(uint8_t* payload, int length) { applyKeys(payload, length); }

// ---- writing ----

namespace {

// Fixed-seed generator for block lengths, filler and unused bits (xorshift32).
class FillerGenerator {
public:
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    // Must not be 0, since xorshift would then give 0 for ever. Each packBlocks call starts anew
    // from this seed, which makes its output repeatable.
    uint32_t state_ = 0x6D2B79F5u;
};

constexpr int MinWrittenBlock = 16;  // also keeps the first block at four bytes or more

}  // namespace

std::vector<uint8_t> packBlocks(std::span<const uint8_t> payload) {
    std::vector<uint8_t> out;
    out.reserve(payload.size() + payload.size() / 2 + MaxBlockBytes);
    FillerGenerator generator;
    size_t done = 0;
    while (done < payload.size()) {
        uint32_t r = generator.next();
        // 16 plus 0 to 15 gives 16 to 31, which fits the five length bits. The last block takes
        // what is left: after a block of 25 from 40 bytes, at most 15.
        size_t length = std::min<size_t>(MinWrittenBlock + (r & 0x0F), payload.size() - done);
        uint8_t filler = static_cast<uint8_t>((r >> 4) & 0x0F);
        // 0x87 covers the bits outside the filler count (bits 3 to 6), so the random bits cannot
        // alter it; 0xC1 does the same for the length byte below.
        out.push_back(static_cast<uint8_t>((filler << 3) | ((r >> 8) & 0x87)));
        uint32_t fill = generator.next();
        for (int i = 0; i < filler; ++i) {
            // One generator word serves four filler bytes. Another number of calls to next() would
            // change the bytes of the container, though it would still read back the same.
            if (i % 4 == 0 && i > 0)
                fill = generator.next();
            out.push_back(static_cast<uint8_t>(fill >> (8 * (i % 4))));
        }
        out.push_back(static_cast<uint8_t>((length << 1) | ((r >> 16) & 0xC1)));
        // Kept as an index because the insert can move the vector's storage. Scrambling then works
        // on the copy, and the caller's payload is not touched.
        size_t at = out.size();
        out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(done),
                   payload.begin() + static_cast<std::ptrdiff_t>(done + length));
        scrambleBlock(out.data() + at, static_cast<int>(length));
        done += length;
    }
    return out;
}

}  // namespace scrivan
