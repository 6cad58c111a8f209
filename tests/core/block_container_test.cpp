// Block container and character source: payload round trips through every source, the scrambling
// pair, damaged and short files, binary-form detection and line counting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "format/block_container.h"
#include "format/stored_file_reader.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Checks that packed payloads come back unchanged however the bytes are delivered, and that broken
// input ends a read in a defined way. Stored bytes come from packBlocks or are built by hand, a
// reader is opened on them from memory, a file or a trickling source, and its raw characters are
// drained and compared. Damage shows up as a flag on the reader and normally as one message, which
// the scripted host records. Random payloads use fixed seeds, so a failing case can be repeated.
std::string randomBytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A negative result ends the loop both at the normal end and at damage, so callers have to check
// the damaged flag to tell them apart.
std::string readAllRaw(StoredFileReader& reader) {
    std::string out;
    for (int c = readRawChar(reader); c >= 0; c = readRawChar(reader))
        out.push_back(static_cast<char>(c));
    return out;
}

// A source that hands out its bytes a few at a time, and can fail after a given count.
class TrickleSource final : public ByteSource {
public:
    // The default for failAfter is a position that no byte vector reaches, so such a source never
    // fails.
    TrickleSource(std::vector<uint8_t> bytes, size_t step, size_t failAfter = SIZE_MAX)
        : bytes_(std::move(bytes)), step_(step), failAfter_(failAfter) {}
    size_t read(uint8_t* dest, size_t size) override {
        if (failed_)
            return 0;
        // The smallest of the request, the step, the bytes left and the distance to the failure
        // point. Neither difference can wrap, since position_ never passes either limit. With step
        // 100 and failure at 1000, large requests give ten reads of 100 bytes, and the eleventh
        // fails.
        size_t count = std::min({size, step_, bytes_.size() - position_, failAfter_ - position_});
        // A count of zero is a failure only at the failure point; at the end of the bytes it is an
        // ordinary end, and failed() stays false.
        if (count == 0 && position_ == failAfter_) {
            failed_ = true;
            return 0;
        }
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, dest);
        position_ += count;
        return count;
    }
    bool failed() const override { return failed_; }
    // The failure point itself stays in force, so a second pass fails at the same byte again.
    bool rewind() override {
        position_ = 0;
        failed_ = false;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t step_;
    size_t failAfter_;
    size_t position_ = 0;
    bool failed_ = false;
};

TEST(BlockContainer, ScramblingIsUndoneForEveryLengthAndHidesThePayload) {
    std::mt19937 random(7);
    for (int length = 1; length <= MaxBlockPayload; ++length) {
        std::string plain = randomBytes(random, static_cast<size_t>(length));
        std::string zeros(static_cast<size_t>(length), '\0');
        // The zero payload catches a scrambling that merely moves bytes around, which random data
        // would not reveal.
        for (std::string original : {plain, zeros}) {
            std::string data = original;
            scrambleBlock(reinterpret_cast<uint8_t*>(data.data()), length);
            EXPECT_NE(data, original) << length;
            unscrambleBlock(reinterpret_cast<uint8_t*>(data.data()), length);
            EXPECT_EQ(data, original) << length;
        }
    }
}

TEST(BlockContainer, AnyPayloadReadsBackFromMemoryFileAndTrickledSources) {
    test::ScriptedHost host;
    std::mt19937 random(11);
    // The sizes sit on and next to likely block and buffer edges. For example, 31 is the most that
    // the five length bits of a block can hold, and 32 needs a second block.
    std::vector<size_t> sizes = {0, 1, 2, 3, 4, 5, 16, 31, 32, 47, 48, 480, 481, 511, 512, 513, 4096, 200000};
    for (int i = 0; i < 40; ++i)
        sizes.push_back(random() % 3000);
    // The random part of the name keeps test runs at the same time from writing to one file.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("scrivan_block_container_test_" + std::to_string(std::random_device()()) + ".bin");
    for (size_t size : sizes) {
        std::string payload = randomBytes(random, size);
        std::vector<uint8_t> stored = packBlocks(payload);

        StoredFileReader fromMemory;
        openStoredBytes(fromMemory, stored, "memory.chr");
        EXPECT_EQ(readAllRaw(fromMemory), payload) << size;
        EXPECT_FALSE(fromMemory.damaged);

        StoredFileReader trickled;
        // The step runs from 1 to 7 bytes, for example 2 for size 4096, so blocks arrive split
        // over several reads.
        openStoredSource(trickled, std::make_unique<TrickleSource>(stored, 1 + size % 7), "trickle.chr");
        EXPECT_EQ(readAllRaw(trickled), payload) << size;

        {
            // The inner scope closes the stream, so all bytes are in the file before it is opened
            // for reading.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
        }
        StoredFileReader fromFile;
        ASSERT_TRUE(openStoredFile(fromFile, path));
        EXPECT_EQ(fromFile.name, path.filename().string());
        EXPECT_EQ(readAllRaw(fromFile), payload) << size;
        // The reader has reached the end here, so rewinding must also reset its end state to give
        // the payload a second time.
        ASSERT_TRUE(rewindStoredFile(fromFile));
        EXPECT_EQ(readAllRaw(fromFile), payload) << size;
    }
    std::filesystem::remove(path);
    EXPECT_TRUE(host.messages.empty());
}

TEST(BlockContainer, WriterIsDeterministicAndItsBlocksAreWellFormed) {
    std::mt19937 random(3);
    std::string payload = randomBytes(random, 5000);
    std::vector<uint8_t> stored = packBlocks(payload);
    EXPECT_EQ(stored, packBlocks(payload));
    // An empty payload has no blocks at all, not one block of length 0, which would count as
    // damage.
    EXPECT_TRUE(packBlocks(std::string_view()).empty());

    BlockInput input;
    attachBlockSource(input, std::make_unique<MemoryByteSource>(stored));
    uint8_t buffer[MaxBlockPayload];
    std::string joined;
    int blocks = 0;
    // Both the end and a fault stop this loop, as 0 and as a negative length; the fault check
    // after it tells them apart. The counter goes up after the next read, so it is 0 only while
    // the first block is handled.
    for (int length = readBlock(input, buffer, MaxBlockPayload); length > 0;
         length = readBlock(input, buffer, MaxBlockPayload), ++blocks) {
        // The writer keeps at least four bytes together at the start, enough for the four-byte
        // binary mark to lie in one block.
        if (blocks == 0) {
            EXPECT_GE(length, 4);
        }
        joined.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(length));
    }
    EXPECT_EQ(input.fault, BlockFault::None);
    EXPECT_EQ(joined, payload);
    // No block may exceed the maximum, which sets a lower bound on their number: with 31 bytes
    // each, 161 blocks hold only 4991 bytes, so 162 are needed.
    EXPECT_GT(blocks, 5000 / MaxBlockPayload);
}

// A block built by hand: filler count and length in their bits, every unused bit set.
std::vector<uint8_t> handBlock(std::string payload, int filler) {
    std::vector<uint8_t> block;
    // The filler count takes bits 3 to 6, so it must be 0 to 15; 0x87 sets the other bits. Filler
    // 15 gives 0xFF and filler 0 gives 0x87.
    block.push_back(static_cast<uint8_t>(0x87 | (filler << 3)));
    for (int i = 0; i < filler; ++i)
        block.push_back(static_cast<uint8_t>(0xF0 + i));
    // The length takes bits 1 to 5, so the payload may have at most 31 bytes; more would run into
    // the bits set by 0xC1. "hello" gives 0x0A for its length and 0xCB for the byte.
    block.push_back(static_cast<uint8_t>(0xC1 | (payload.size() << 1)));
    // Only the payload is scrambled. The string was passed by value, so the caller's text is
    // unchanged.
    scrambleBlock(reinterpret_cast<uint8_t*>(payload.data()), static_cast<int>(payload.size()));
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}

TEST(BlockContainer, UnusedBitsAndFillerAreIgnored) {
    // The two blocks use the largest and the smallest filler count.
    std::vector<uint8_t> stored = handBlock("hello", 15);
    std::vector<uint8_t> second = handBlock(" world", 0);
    stored.insert(stored.end(), second.begin(), second.end());
    StoredFileReader reader;
    openStoredBytes(reader, stored, "hand.chr");
    EXPECT_EQ(readAllRaw(reader), "hello world");
}

TEST(BlockContainer, DamagedFilesAreReportedAfterTheGoodBytes) {
    std::string payload(100, 'x');
    std::vector<uint8_t> good = packBlocks(payload);
    // Each tail breaks off at a different step of reading a block. 0x00 0x00 means no filler and
    // length 0; 0x78 announces 15 filler bytes but one follows; a lone 0x00 has no length byte
    // after it; 31 << 1 announces 31 payload bytes but two follow.
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;   // appended to the good blocks
        const char* message;
    } cases[] = {
        {"zero length", {0x00, 0x00, 'a'}, "a block has length 0 at byte"},
        {"filler cut", {0x78, 0x01}, "a block is cut short at byte"},
        {"no length byte", {0x00}, "a block is cut short at byte"},
        {"payload cut", {0x00, 31 << 1, 'a', 'b'}, "a block is cut short at byte"},
    };
    for (const Case& c : cases) {
        test::ScriptedHost host;
        std::vector<uint8_t> stored = good;
        stored.insert(stored.end(), c.tail.begin(), c.tail.end());
        StoredFileReader reader;
        openStoredBytes(reader, stored, "bad.chr");
        EXPECT_EQ(readAllRaw(reader), payload) << c.what;
        EXPECT_TRUE(reader.damaged) << c.what;
        EXPECT_EQ(endOfCharacters(reader), ReadShownError);
        ASSERT_EQ(host.messages.size(), 1u) << c.what;
        // The reported position is where the damaged block starts, which is the size of the good
        // blocks, not the byte where reading stopped.
        EXPECT_EQ(host.messages[0].text, "The file bad.chr is damaged: " + std::string(c.message) + " " +
                                             std::to_string(good.size()) + ".")
            << c.what;
        EXPECT_EQ(readRawChar(reader), -1);
        EXPECT_EQ(host.messages.size(), 1u);  // shown once
    }
}

TEST(BlockContainer, EveryTruncationEndsCleanlyOrAsDamage) {
    test::ScriptedHost host;
    std::mt19937 random(5);
    std::string payload = randomBytes(random, 300);
    std::vector<uint8_t> stored = packBlocks(payload);
    int clean = 0;
    for (size_t cut = 0; cut <= stored.size(); ++cut) {
        StoredFileReader reader;
        openStoredBytes(reader, std::vector<uint8_t>(stored.begin(), stored.begin() + static_cast<long>(cut)), "t");
        std::string got = readAllRaw(reader);
        // Whatever the cut, the characters delivered must be a prefix of the payload; a block that
        // is cut must not add wrong bytes.
        EXPECT_EQ(got, payload.substr(0, got.size())) << cut;
        clean += reader.damaged ? 0 : 1;
        if (cut == stored.size()) {
            EXPECT_FALSE(reader.damaged);
            EXPECT_EQ(got, payload);
        }
    }
    // The empty file and the full file both end cleanly, so at least two cuts count.
    EXPECT_GT(clean, 1);
    EXPECT_LT(clean, static_cast<int>(stored.size()) / 4);  // only cuts between blocks end cleanly
}

TEST(BlockContainer, TooLongAndUnreadableBlocks) {
    BlockInput input;
    attachBlockSource(input, std::make_unique<MemoryByteSource>(handBlock(std::string(20, 'a'), 1)));
    uint8_t buffer[8];
    // A block of 20 bytes does not fit the 8-byte buffer and must be refused as a whole, not
    // shortened.
    EXPECT_EQ(readBlock(input, buffer, 8), -1);
    EXPECT_EQ(input.fault, BlockFault::TooLong);

    test::ScriptedHost host;
    std::vector<uint8_t> stored = packBlocks(std::string(2000, 'y'));
    StoredFileReader reader;
    openStoredSource(reader, std::make_unique<TrickleSource>(stored, 100, 1000), "eio.chr");
    std::string got = readAllRaw(reader);
    // The source fails after 1000 stored bytes, and some of those are filler counts and lengths,
    // so fewer payload characters can come out.
    EXPECT_LT(got.size(), 1000u);
    EXPECT_TRUE(reader.damaged);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.lastText().find("eio.chr is damaged: the file could not be read"), std::string::npos);
}

TEST(BlockContainer, QuietReaderMarksDamageWithoutAMessage) {
    test::ScriptedHost host;
    std::vector<uint8_t> stored = packBlocks(std::string("abcdef"));
    // A single zero byte starts a block that has no length byte, so the damage lies after the good
    // text.
    stored.push_back(0);
    StoredFileReader reader;
    openStoredBytes(reader, stored, "probe.chr");
    // This must be set before the first character is read, because damage is found and reported
    // during reading.
    reader.reportDamage = false;
    EXPECT_EQ(readAllRaw(reader), "abcdef");
    EXPECT_TRUE(reader.damaged);
    EXPECT_TRUE(host.messages.empty());
}

TEST(StoredFileReader, BinaryDetection) {
    test::ScriptedHost host;
    // Fewer than four bytes cannot hold the mark, not even when they are its first three.
    for (std::string shortPayload : {"", "a", "ab", "\x37\x57\x03"}) {
        StoredFileReader reader;
        openStoredBytes(reader, packBlocks(shortPayload), "short.chr");
        EXPECT_EQ(detectBinaryMode(reader, BinaryMark), ReadEnd) << shortPayload.size();
        EXPECT_FALSE(reader.binary);
    }
    StoredFileReader markOnly;
    openStoredBytes(markOnly, packBlocks(std::string("\x37\x57\x03\x05", 4)), "mark.chr");
    EXPECT_EQ(detectBinaryMode(markOnly, BinaryMark), ReadOk);
    EXPECT_TRUE(markOnly.binary);
    // Detection consumes the mark, so a payload with nothing else is at its end.
    EXPECT_EQ(readRawChar(markOnly), -1);

    // A text payload is read again from its first byte, lines not counted twice; also when the first
    // block written by another program holds fewer than four bytes.
    std::vector<uint8_t> smallFirst = handBlock("\r\n", 0);
    std::vector<uint8_t> rest = packBlocks(std::string("ab\r\ncd"));
    smallFirst.insert(smallFirst.end(), rest.begin(), rest.end());
    // Both variants hold the same payload, but in the second the first block has only two bytes,
    // so the test for the mark has to go on into the next block.
    for (const std::vector<uint8_t>& stored : {packBlocks(std::string("\r\nab\r\ncd")), smallFirst}) {
        StoredFileReader text;
        openStoredBytes(text, stored, "text.chr");
        resetReadBuffer(text);
        EXPECT_EQ(detectBinaryMode(text, BinaryMark), ReadOk);
        EXPECT_FALSE(text.binary);
        // Detection has already passed the first line end, so the count must go back to 0 along
        // with the position; otherwise the final count would be 3.
        EXPECT_EQ(text.lineCount, 0);
        EXPECT_EQ(readAllRaw(text), "\r\nab\r\ncd");
        EXPECT_EQ(text.lineCount, 2);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST(StoredFileReader, LineEndsOfEveryKindCountOnce) {
    struct Case { std::string unit; int linesPerUnit; } cases[] = {
        {"a\r\n", 1}, {"b\n", 1}, {"c\r", 1}, {"\n\n", 2}, {"\r\r\n", 2}, {"xyz", 0},
    };
    for (const Case& c : cases) {
        std::string payload;
        // The repetition spreads the units over many blocks, so that a CR and its LF can land in
        // different blocks and must still count as one line end. In "\r\r\n" the first CR stands
        // alone and the rest is a pair, which makes two.
        for (int i = 0; i < 3000; ++i)
            payload += c.unit;
        StoredFileReader reader;
        openStoredBytes(reader, packBlocks(payload), "lines.chr");
        readAllRaw(reader);
        EXPECT_EQ(reader.lineCount, 3000 * c.linesPerUnit) << c.unit;
        EXPECT_EQ(currentLineNumber(reader), 3000 * c.linesPerUnit + 1);
    }
}

}  // namespace
}  // namespace scrivan
