// Growable buffers: the growth rule and its limit, StrBuf, StringBuilder, GlobalTextBuffer, block copies.
#include <gtest/gtest.h>

#include <string>

#include "base/buffers.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Checks how the growable buffers enlarge, where they stop, and that a refused or failed growth
// leaves the existing text alone. Tests inject a fault with failBufferAllocations, which makes an
// upcoming allocation fail, and then look at the result and at the content. The injected fault is
// shared state outside the test object, so the common fixture clears it after each of its tests.
// The suite names are aliases of that one fixture.
struct NoInjectedFaults : ::testing::Test {
    // The destructor also runs when an ASSERT leaves the test early, so an unused fault cannot hit
    // the next test.
    ~NoInjectedFaults() override { failBufferAllocations(0); }
};

using GrowBuffer = NoInjectedFaults;
using StrBufTest = NoInjectedFaults;
using StringBuilderTest = NoInjectedFaults;
using GlobalTextBufferTest = NoInjectedFaults;

TEST_F(GrowBuffer, AllocatesThenReallocatesWithSlackAndRefusesPastTheLimit) {
    std::vector<char> buffer;
    size_t capacity = 10;
    // The buffer is still empty and the passed capacity serves as the starting figure: 10 plus the
    // 20 requested gives 30, without slack.
    ASSERT_TRUE(growBuffer(buffer, capacity, 0, 20));
    EXPECT_EQ(capacity, 30u);
    EXPECT_EQ(buffer.size(), 30u);

    ASSERT_TRUE(growBuffer(buffer, capacity, 5, 20));  // fits: nothing changes
    EXPECT_EQ(capacity, 30u);

    buffer[29] = 'x';
    // 25 used and 20 more need 45 bytes, over the 30 present, so the new capacity is 30 + 20 + 128
    // = 178. Old bytes are kept and new ones are zero.
    ASSERT_TRUE(growBuffer(buffer, capacity, 25, 20));
    EXPECT_EQ(capacity, 30u + 20 + 128);
    EXPECT_EQ(buffer[29], 'x');
    EXPECT_EQ(buffer[30], '\0');

    // The capacity is a separate variable here, so the limit is tested without allocating that
    // much. A refusal must change neither the variable nor the buffer.
    size_t big = MaxGrowCapacity - 100;
    EXPECT_FALSE(growBuffer(buffer, big, big, 200));
    EXPECT_EQ(big, MaxGrowCapacity - 100);
    EXPECT_EQ(buffer.size(), 178u);
}

TEST_F(StrBufTest, FirstCapacityFollowsThePreset) {
    StrBuf* empty = newStrBuf();
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(strBufText(empty), "");
    EXPECT_EQ(empty->capacity, 128u);
    StrBuf* ten = newStrBuf("0123456789");
    ASSERT_NE(ten, nullptr);
    EXPECT_STREQ(strBufText(ten), "0123456789");
    EXPECT_EQ(ten->capacity, 84u);
    freeStrBuf(empty);
    freeStrBuf(ten);
    // Freeing null has to be accepted.
    freeStrBuf(nullptr);
}

TEST_F(StrBufTest, AppendsGrowAndStopAtTheLimitKeepingTheText) {
    StrBuf* buf = newStrBuf();
    std::string expected;
    std::string piece(1000, 'a');
    // The loop ends only because an append is refused at the limit. The expected text grows after
    // success only, so it shows whether the refused piece left traces.
    while (strBufAppend(buf, piece))
        expected += piece;
    EXPECT_EQ(std::string(strBufText(buf)), expected);
    EXPECT_EQ(buf->length, expected.size());
    EXPECT_LE(buf->capacity, MaxGrowCapacity);
    // The refusal must not come early: the text, one more piece and the growth step together no
    // longer fit the capacity reached.
    EXPECT_GT(expected.size() + piece.size() + StrBufGrowth, buf->capacity);
    freeStrBuf(buf);
}

TEST_F(StrBufTest, FailedAllocationKeepsTheContent) {
    StrBuf* buf = newStrBuf("abc");
    // The 200 characters force the buffer to grow, which meets the fault. The fault is then used
    // up, so the short append after it succeeds.
    failBufferAllocations(1);
    EXPECT_FALSE(strBufAppend(buf, std::string(200, 'x')));
    EXPECT_STREQ(strBufText(buf), "abc");
    EXPECT_TRUE(strBufAppend(buf, "def"));
    EXPECT_STREQ(strBufText(buf), "abcdef");
    freeStrBuf(buf);
    failBufferAllocations(1);
    EXPECT_EQ(newStrBuf("abc"), nullptr);
}

TEST_F(StringBuilderTest, BuildsCharacterByCharacterAcrossReopenings) {
    StringBuilder builder;
    EXPECT_FALSE(builder.isOpen());
    std::string expected;
    // 300 characters are more than the spare bytes of one opening, so the builder has to enlarge
    // its buffer on the way.
    for (int i = 0; i < 300; ++i) {
        char c = static_cast<char>('a' + i % 26);
        builder.appendChar(c);
        expected += c;
    }
    builder.append("-tail");
    expected += "-tail";
    EXPECT_TRUE(builder.isOpen());
    // Releasing closes the buffer for writing, but the text stays readable through str().
    builder.release();
    EXPECT_FALSE(builder.isOpen());
    EXPECT_EQ(builder.str(), expected);
    builder.clear();
    EXPECT_EQ(builder.str(), "");
    EXPECT_EQ(builder.length(), 0u);
}

TEST_F(StringBuilderTest, OpensWithTheTextAndSpareBytes) {
    StringBuilder builder("abc");
    EXPECT_EQ(builder.capacity(), 3u + 64);
    builder.appendChar('d');
    builder.release();
    EXPECT_EQ(builder.str(), "abcd");
}

TEST_F(StringBuilderTest, FailedReopeningThrowsCauseTwo) {
    StringBuilder builder;
    builder.append("kept");
    // After the release the next append has to reopen the buffer, and that allocation is the one
    // that fails.
    builder.release();
    failBufferAllocations(1);
    try {
        builder.appendChar('x');
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_EQ(e.cause(), 2);
    }
    EXPECT_EQ(builder.str(), "kept");
}

TEST_F(GlobalTextBufferTest, GrowsBy256UntilTheTextFitsAndStaysZeroEnded) {
    test::ScriptedHost host;
    GlobalTextBuffer* buffer = newGlobalTextBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->memory.size(), 512u);
    std::string text(700, 'q');
    ASSERT_TRUE(printfGlobalText(buffer, "%s", text.c_str()));
    // 700 characters and the ending zero need 701 bytes, so one step from 512 to 768 is enough.
    // The 14 characters of the next print still fit.
    EXPECT_EQ(buffer->memory.size(), 768u);
    EXPECT_EQ(std::string(globalText(buffer)), text);
    ASSERT_TRUE(printfGlobalText(buffer, "Title: %s\r\n", "Runes"));
    EXPECT_EQ(std::string(globalText(buffer)), text + "Title: Runes\r\n");
    clearGlobalTextBuffer(buffer);
    EXPECT_EQ(buffer->length, 0u);
    EXPECT_STREQ(globalText(buffer), "");
    EXPECT_TRUE(host.messages.empty());
    freeGlobalTextBuffer(buffer);
}

TEST_F(GlobalTextBufferTest, ExactFitLeavesOneByteFree) {
    GlobalTextBuffer* buffer = newGlobalTextBuffer();
    // 511 characters and the ending zero fill the 512 bytes exactly. One more character needs 513
    // and forces a step of 256.
    ASSERT_TRUE(printfGlobalText(buffer, "%s", std::string(511, 'x').c_str()));
    EXPECT_EQ(buffer->memory.size(), 512u);
    ASSERT_TRUE(printfGlobalText(buffer, "y"));
    EXPECT_EQ(buffer->memory.size(), 768u);
    EXPECT_EQ(std::string(globalText(buffer)).size(), 512u);
    freeGlobalTextBuffer(buffer);
}

TEST_F(GlobalTextBufferTest, OutOfMemoryShowsString33) {
    test::ScriptedHost host;
    failBufferAllocations(1);
    EXPECT_EQ(newGlobalTextBuffer(), nullptr);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Insufficient memory.");

    GlobalTextBuffer* buffer = newGlobalTextBuffer();
    ASSERT_TRUE(printfGlobalText(buffer, "Datasheet: %s\r\n", "core.dat"));
    failBufferAllocations(1);
    // 600 characters cannot fit the first 512 bytes, so growth is needed and fails. That adds a
    // second message, and the text printed before stays whole.
    EXPECT_FALSE(printfGlobalText(buffer, "%s", std::string(600, 'z').c_str()));
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_STREQ(globalText(buffer), "Datasheet: core.dat\r\n");
    freeGlobalTextBuffer(buffer);
}

TEST(GlobalMemoryCopy, CopiesBelowTheLimitOnly) {
    // The zero in the middle shows that the copy goes by size and does not stop like a string
    // copy.
    GlobalMemory block{'a', 'b', '\0', 'c'};
    std::optional<GlobalMemory> copy = copyGlobalMemory(block);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, block);
    // The limit itself is already refused; one byte less is the largest block that is copied.
    EXPECT_TRUE(copyGlobalMemory(GlobalMemory(MaxCopiedBlockBytes - 1)).has_value());
    EXPECT_FALSE(copyGlobalMemory(GlobalMemory(MaxCopiedBlockBytes)).has_value());
}

}  // namespace
}  // namespace scrivan
