// Token readers and writers of stored files: the text-form character level, round trips of random
// token sequences in both forms, the keyword table, text-form rules, and bad values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "base/text.h"
#include "format/file_token_writer.h"
#include "format/file_tokenizer.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Runs the stored-file readers on payloads held in memory. Each test packs bytes through open, or
// hands a StoredFileWriter to openWritten; both detect the form, after which the token readers are
// called on the shared reader. Form detection has to come first, because the readers branch on the
// form it finds. Shown messages land in host, or in a ScriptedHost local to a test while that one
// is alive, so a test can check both the return code and what was shown.
class Tokens : public ::testing::Test {
protected:
    // Opens a stored file with this payload and detects its form, as the readers do.
    void open(std::string_view payload) {
        openStoredBytes(reader, packBlocks(payload), "test.chr");
        resetReadBuffer(reader);
        // A failed ASSERT leaves only this helper; the calling test goes on with whatever state
        // the reader has.
        ASSERT_EQ(detectBinaryMode(reader, BinaryMark), ReadOk);
    }
    void openWritten(const StoredFileWriter& writer) {
        ASSERT_FALSE(writer.hasError()) << writer.errorString();
        openStoredBytes(reader, writer.finish(), "test.chr");
        ASSERT_EQ(detectBinaryMode(reader, BinaryMark), ReadOk);
        // The form is not passed to the reader but found again from the written bytes, so every
        // openWritten also checks that the writer marks its output correctly.
        ASSERT_EQ(reader.binary, writer.form() == TokenForm::Binary);
    }
    // Every string token until the end, or the code that stopped them.
    std::vector<std::string> strings(int maxChars = 200) {
        // The last entry is the stopping code in angle brackets, so one comparison covers the
        // tokens and the way they ended: <-1> at the end of the data, <-8> after an unterminated
        // string or damage.
        std::vector<std::string> out;
        std::string token;
        int rc;
        while ((rc = readString(reader, token, maxChars)) == ReadOk)
            out.push_back(token);
        out.push_back("<" + std::to_string(rc) + ">");
        return out;
    }

    test::ScriptedHost host;
    StoredFileReader reader;
};

// Leads a payload in the binary form. It is four bytes long, which is why the first value after it
// is reported at offset 4 in the format errors below.
const std::string mark("\x37\x57\x03\x05", 4);

// Low byte first. Negative values keep their two's complement bits: -3 becomes FD FF.
std::string le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// Checks the level below tokens. A bare double quote gives the CharQuote code, while an escaped
// one gives the plain character, so the token readers can tell a delimiter from text. A backslash
// before an unknown letter yields the letter, and one at the very end of the data yields nothing.
TEST_F(Tokens, CharacterLevelMapsLineEndsQuotesAndEscapes) {
    constexpr int E = CharEnd, L = CharLineEnd, Q = CharQuote;
    struct Case { std::string payload; std::vector<int> codes; } cases[] = {
        {"abcd\r\nb", {'a', 'b', 'c', 'd', L, 'b', E}},
        {"abcd\nb", {'a', 'b', 'c', 'd', L, 'b', E}},
        {"abcd\rb", {'a', 'b', 'c', 'd', L, 'b', E}},   // a lone carriage return keeps what follows
        {"\"xy\"", {Q, 'x', 'y', Q, E}},
        {"ab\\\r\nz", {'a', 'b', 'z', E}},             // a backslash joins the lines
        {"ab\\\nz", {'a', 'b', 'z', E}},
        {"\\n\\r\\\"\\\\\\q", {'\n', '\r', '"', '\\', 'q', E}},
        {"abc\\", {'a', 'b', 'c', E}},
    };
    for (const Case& c : cases) {
        open(c.payload);
        std::vector<int> codes;
        int code;
        // CharEnd is stored before the loop tests it, so each expected list ends with E.
        do
            codes.push_back(code = readStringChar(reader));
        while (code != CharEnd);
        EXPECT_EQ(codes, c.codes) << c.payload;
    }
}

// A # starts a comment only outside quotes, and a quote within a comment opens nothing. A quote
// inside a word is part of the word. Joined lines keep the blanks on both sides of the break,
// hence the two spaces in "quoted  joined".
TEST_F(Tokens, TextFormWordsQuotesAndComments) {
    struct Case { std::string payload; std::vector<std::string> tokens; } cases[] = {
        {"abcd#comment \"x\r\ndef", {"abcd", "def", "<-1>"}},
        {"  # only a comment\r\n\t x ", {"x", "<-1>"}},
        {"\"a b\" c", {"a b", "c", "<-1>"}},
        {"\"say \\\"hi\\\"\" #", {"say \"hi\"", "<-1>"}},
        {"long\\\r\nword next", {"longword", "next", "<-1>"}},
        {"\"quoted \\\n joined\"", {"quoted  joined", "<-1>"}},
        {"wo\"rd\" x", {"wo\"rd\"", "x", "<-1>"}},
        {"\"\" \"#\"", {"", "#", "<-1>"}},
        {"    ", {"<-1>"}},
    };
    for (const Case& c : cases) {
        open(c.payload);
        EXPECT_EQ(strings(), c.tokens) << c.payload;
    }
    open("word\tnext");
    std::string token;
    readString(reader, token, 10);
    // The character that ended the word is already consumed; lastChar is where it can still be
    // seen.
    EXPECT_EQ(reader.lastChar, '\t');
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Tokens, UnterminatedStringsNameTheLineOfTheBreak) {
    struct Case { std::string payload; std::vector<std::string> tokens; std::string message; } cases[] = {
        {"abcd\r\n\"open\r\nrest\"", {"abcd", "<-8>"}, "Unterminated string on line 2 of test.chr"},
        {"abcd\n\n\"open", {"abcd", "<-8>"}, "Unterminated string on line 3 of test.chr"},
    };
    for (const Case& c : cases) {
        // A fresh host for each case, so the count of one message is not mixed with those of
        // earlier cases.
        test::ScriptedHost local;
        open(c.payload);
        EXPECT_EQ(strings(), c.tokens);
        ASSERT_EQ(local.messages.size(), 1u);
        EXPECT_EQ(local.lastText(), c.message);
    }
}

// The limit counts characters, not bytes: with a limit of 3, three two-byte characters come
// through whole as six bytes. What is cut off must not turn up as the next token, so "ijk" follows
// "abc" rather than "def".
TEST_F(Tokens, RestOfALongTokenIsDroppedInBothForms) {
    open("abcdefgh \"ijklmnop\" \xC2\xBD\xC2\xBD\xC2\xBD next");
    EXPECT_EQ(strings(3), (std::vector<std::string>{"abc", "ijk", "\xC2\xBD\xC2\xBD\xC2\xBD", "nex", "<-1>"}));
    open("abcdefgh \xC2\xBD\xC2\xBD\xC2\xBD\xC2\xBD x");
    EXPECT_EQ(strings(2), (std::vector<std::string>{"ab", "\xC2\xBD\xC2\xBD", "x", "<-1>"}));
    // Here the stored length of 8 decides where the next token starts, although only three
    // characters are kept.
    open(mark + le16(8) + "abcdefgh" + le16(4) + "next");
    EXPECT_EQ(strings(3), (std::vector<std::string>{"abc", "nex", "<-1>"}));
    // Bytes that are no UTF-8 (older files) read as Windows-1252, one character each.
    open("\xBD\xBC\xBE \x80z");
    EXPECT_EQ(strings(), (std::vector<std::string>{"\xC2\xBD\xC2\xBC\xC2\xBE", "\xE2\x82\xACz", "<-1>"}));
}

// Leading blanks and trailing letters are tolerated even in a quoted number, a word without digits
// reads as 0, and integers out of range are clamped: 70000 becomes 32767 as an int16_t. None of
// these is an error.
TEST_F(Tokens, TextFormNumbers) {
    open("\"  -12abc\" abc 70000 -70000 +7 2147483648 x");
    int16_t a, b, c, d, e;
    int32_t f;
    ASSERT_EQ(readInt16(reader, a), ReadOk);
    ASSERT_EQ(readInt16(reader, b), ReadOk);
    ASSERT_EQ(readInt16(reader, c), ReadOk);
    ASSERT_EQ(readInt16(reader, d), ReadOk);
    ASSERT_EQ(readInt16(reader, e), ReadOk);
    ASSERT_EQ(readInt32(reader, f), ReadOk);
    EXPECT_EQ(std::vector<int>({a, b, c, d, e, f}), std::vector<int>({-12, 0, 32767, -32768, 7, 2147483647}));
    open("1.5e3 -2.5x .25 +3 junk 1e-60 1e60");
    std::vector<float> values;
    float value;
    // "junk" gives 0 and ReadOk, so only the end of the data ends this loop. Of the two zeros
    // expected, the first is "junk" and the second is 1e-60, too small for a float; 1e60 is too
    // large and becomes infinity.
    while (readFloat(reader, value) == ReadOk)
        values.push_back(value);
    EXPECT_EQ(values, std::vector<float>({1500.0f, -2.5f, 0.25f, 3.0f, 0.0f, 0.0f, INFINITY}));
}

// Binary files store the keyword codes themselves, so the numbers pinned here are part of the file
// format and must not shift when a name is added.
TEST_F(Tokens, KeywordTable) {
    std::span<const KeywordEntry> table = storedKeywords();
    ASSERT_EQ(table.size(), 183u);
    for (const KeywordEntry& entry : table) {
        std::string upper = entry.name;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(lookupStoredKeyword(entry.name), entry.code) << entry.name;
        EXPECT_EQ(lookupStoredKeyword(upper), entry.code) << upper;
    }
    EXPECT_EQ(lookupStoredKeyword("CHARNAME"), KwCharName);
    EXPECT_EQ(KwCharName, 6);
    // Two names may share a code. Both read as 14, but keywordName gives back just one of them,
    // "item".
    EXPECT_EQ(lookupStoredKeyword("univar"), 14);
    EXPECT_EQ(lookupStoredKeyword("item"), 14);
    EXPECT_EQ(lookupStoredKeyword("size"), 185);
    // Near misses: a name must match over its full length, so a longer word, a shorter one, and
    // one with a zero byte at its end all fail.
    for (std::string_view word : {std::string_view(""), std::string_view("zzz"), std::string_view("a"),
                                  std::string_view("ende"), std::string_view("siz"), std::string_view("cat\0", 4)})
        EXPECT_EQ(lookupStoredKeyword(word), NotAKeyword) << word;
    EXPECT_STREQ(keywordName(14), "item");
    EXPECT_STREQ(keywordName(KwColumnSpacing), "columnSpacing");
    for (int unused : {0, 85, 86, 89, 186, -1})
        EXPECT_EQ(keywordName(unused), nullptr) << unused;

    open("CharName \"end\" Sword");
    std::string word;
    EXPECT_EQ(readKeyword(reader, word, 31), KwCharName);
    // Quoting does not protect a word here: in the text form "end" in quotes is still the keyword.
    EXPECT_EQ(readKeyword(reader, word, 31), KwEnd);
    EXPECT_EQ(readKeyword(reader, word, 31), NotAKeyword);
    EXPECT_EQ(word, "Sword");
    EXPECT_EQ(readKeyword(reader, word, 31), ReadEnd);
}

// In a keyword position the top bit of the 16-bit value decides: set, the rest is a keyword code;
// clear, the value is the length of a string that follows. A plain word therefore returns 0, where
// the text form returns NotAKeyword.
TEST_F(Tokens, BinaryKeywordPositions) {
    open(mark + le16(0x8000 | KwList) + le16(5) + "Sword" + le16(0x8000 | KwEnd));
    // Filled beforehand to show that reading a keyword empties the word.
    std::string word = "old";
    EXPECT_EQ(readKeyword(reader, word, 31), KwList);
    EXPECT_EQ(word, "");
    EXPECT_EQ(readKeyword(reader, word, 31), 0);
    EXPECT_EQ(word, "Sword");
    EXPECT_EQ(readKeyword(reader, word, 31), KwEnd);
    EXPECT_EQ(readKeyword(reader, word, 31), ReadEnd);
    open(mark);
    EXPECT_EQ(readString(reader, word, 127), ReadEnd);  // a mark alone: the header is missing
}

// Bad values in the binary form are format errors, shown once, and never allocate what they claim.
TEST_F(Tokens, ImpossibleLengthsAndCountsAreFormatErrors) {
    std::string word;
    // A 16-bit length with its top bit set counts as negative. Rich text has a 32-bit length, low
    // half first: 0 and 0x8000 make a negative number, while 0xFFFF and 0x7FFF make 2147483647,
    // which is legal in itself but far beyond the bytes present. A null message means the read
    // fails without showing anything, as it does when the data is merely too short.
    struct Case { std::string payload; int (*read)(StoredFileReader&); int rc; const char* message; } cases[] = {
        {mark + le16(0xFFFF) + "abc", [](StoredFileReader& r) { std::string s; return readString(r, s, 9); },
         ReadShownError, "Format error in test.chr: negative string length at offset 4."},
        {mark + le16(0x8000), [](StoredFileReader& r) { std::string s; return readStringAlloc(r, s) ? 0 : 1; }, 1,
         "Format error in test.chr: negative string length at offset 4."},
        {mark + le16(-3) + le16(1), [](StoredFileReader& r) { return readInt16Array(r); }, ReadShownError,
         "Format error in test.chr: negative count at offset 4."},
        {mark + le16(0) + le16(0x8000) + "xy",
         [](StoredFileReader& r) { return readRichTextBlock(r) ? 0 : 1; }, 1,
         "Format error in test.chr: negative text length at offset 4."},
        {mark + le16(0xFFFF) + le16(0x7FFF) + "only a few bytes",
         [](StoredFileReader& r) { return readRichTextBlock(r) ? 0 : 1; }, 1, nullptr},
        {mark + le16(0x7FFF) + "short", [](StoredFileReader& r) { return readTextBlock(r) ? 0 : 1; }, 1, nullptr},
        {mark + "abc", [](StoredFileReader& r) { std::string s; return readBytes(r, s, -1); }, ReadShownError,
         "Format error in test.chr: negative byte count at offset 4."},
        {"x \"abc!", [](StoredFileReader& r) { std::string s; return readBytes(r, s, 3); }, ReadShownError,
         "Format error in test.chr: raw bytes not closed by a double quote on line 1."},
    };
    for (const Case& c : cases) {
        test::ScriptedHost local;
        open(c.payload);
        EXPECT_EQ(c.read(reader), c.rc) << c.payload;
        if (c.message) {
            ASSERT_EQ(local.messages.size(), 1u) << c.payload;
            EXPECT_EQ(local.lastText(), c.message);
            EXPECT_EQ(local.messages[0].caption, "Read Error");
        } else {
            EXPECT_TRUE(local.messages.empty()) << c.payload;
        }
    }
}

TEST_F(Tokens, DamageEndsTokensAsAShownErrorNotAsTheEnd) {
    std::vector<uint8_t> stored = packBlocks(std::string("first second third"));
    // "third" touches the end of the good block with no delimiter after it, so it cannot be taken
    // as complete once the next block turns out to be bad.
    stored.insert(stored.end(), {0x00, 0x00});  // a block of length 0
    openStoredBytes(reader, stored, "test.chr");
    ASSERT_EQ(detectBinaryMode(reader, BinaryMark), ReadOk);
    EXPECT_EQ(strings(), (std::vector<std::string>{"first", "second", "<-8>"}));  // "third" may go on
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.lastText().find("damaged"), std::string::npos);

    StoredFileWriter writer(TokenForm::Binary);
    writer.writeString(std::string(100, 's'));
    for (int i = 0; i < 20; ++i)
        writer.writeInt32(123456);
    std::vector<uint8_t> binary = writer.finish();
    binary.pop_back();  // the last block loses a byte
    openStoredBytes(reader, binary, "test.chr");
    ASSERT_EQ(detectBinaryMode(reader, BinaryMark), ReadOk);
    std::string text;
    EXPECT_EQ(readString(reader, text, 200), ReadOk);
    int32_t value = 0;
    int read = 0;
    int rc;
    while ((rc = readInt32(reader, value)) == ReadOk)
        ++read;
    EXPECT_EQ(rc, ReadShownError);
    // Values in front of the damage are still delivered. The exact number is left open, since it
    // depends on how far the cut block can be unpacked.
    EXPECT_GE(read, 10);
}

// Each text-form reader has its own bound: readStringAlloc keeps 4999 characters and readTextBlock
// 32000, both dropping the rest, while readRichTextBlock returns all 33000.
TEST_F(Tokens, TextReadersAndTheirBounds) {
    std::string longWord(6000, 'w');
    std::string longNotes(33000, 'n');
    open(longWord + " a b " + longNotes + " \"" + longNotes + "\" comment \"x\" comment y end");
    std::string field = "old";
    ASSERT_EQ(readStringAlloc(reader, field), 1);
    EXPECT_EQ(field, std::string(4999, 'w'));
    field.clear();
    // The separator goes in only when the field already has content: "" becomes "a", then "a;b".
    ASSERT_EQ(appendStringField(reader, field, ";"), 1);
    ASSERT_EQ(appendStringField(reader, field, ";"), 1);
    EXPECT_EQ(field, "a;b");
    std::optional<std::string> notes = readTextBlock(reader);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->size(), 32000u);
    std::optional<std::string> details = readRichTextBlock(reader);
    ASSERT_TRUE(details);
    EXPECT_EQ(*details, longNotes);
    std::string word;
    int keyword = readKeyword(reader, word, 31);
    // Takes the keyword just read and moves past each comment with its text, leaving the first
    // other keyword in the same variables.
    EXPECT_EQ(skipComments(reader, keyword, word, 31), 1);
    EXPECT_EQ(keyword, KwEnd);
    EXPECT_EQ(readStringAlloc(reader, field), 0);
    EXPECT_EQ(field, "a;b");  // kept when the read fails
    // Takes no reader, so the buffer is not the reader's own; the open and read below must work
    // after it is released.
    freeReadBuffer();

    open(mark + le16(6000) + longWord);
    ASSERT_EQ(readStringAlloc(reader, field), 1);
    EXPECT_EQ(field, longWord);  // the binary form keeps any length
}

TEST_F(Tokens, BlanksLinesAndRawBytes) {
    open("  # note\r\n\t x rest of line\r\nnext \"raw\"\r\"\n\"after");
    EXPECT_EQ(skipBlanks(reader), 'x');
    EXPECT_EQ(skipLine(reader), ReadOk);
    EXPECT_EQ(currentLineNumber(reader), 3);
    std::string word;
    ASSERT_EQ(readString(reader, word, 20), ReadOk);
    std::string raw;
    // The seven bytes are r, a, w, a quote, a carriage return, a quote and a line feed. Only the
    // count ends raw data, so quotes inside it need no escape; the closing quote after the seventh
    // byte is consumed as well, and "after" can follow directly.
    ASSERT_EQ(readBytes(reader, raw, 7), ReadOk);
    EXPECT_EQ(raw, "raw\"\r\"\n");
    EXPECT_EQ(currentLineNumber(reader), 3);  // raw data holds no lines
    ASSERT_EQ(readString(reader, word, 20), ReadOk);
    EXPECT_EQ(word, "after");
    EXPECT_EQ(skipLine(reader), ReadEnd);
    EXPECT_TRUE(host.messages.empty());

    open(mark + "  x");
    skipBlanks(reader);
    EXPECT_EQ(host.lastText(), "Skipping in binary file!");
}

// Texts that are not valid UTF-8 were stored by older programs in Windows-1252: in both forms they
// read as UTF-8 (words, quoted strings, keyword-position words, notes), valid UTF-8 stays as it is,
// a cut counts the decoded characters, and raw bytes and details keep their bytes.
TEST_F(Tokens, StoredTextsThatAreNotUtf8ReadAsWindows1252) {
    // The cut comes after decoding: the quoted token keeps three characters, "\xC2\xBD a", which
    // take four bytes.
    open("Caf\xE9 \"\xBD and \xD7\" \"caf\xC3\xA9\" \xE9\xE9\xE9\xE9");
    EXPECT_EQ(strings(3), (std::vector<std::string>{"Caf", "\xC2\xBD a", "caf", "\xC3\xA9\xC3\xA9\xC3\xA9",
                                                    "<" + std::to_string(ReadEnd) + ">"}));

    StoredFileWriter writer(TokenForm::Binary);
    // The literal is split because a hex escape takes in every hex digit after it, and the e would
    // be one.
    writer.writeString("Ren\xE9" "e");
    writer.writeString("Ren\xC3\xA9" "e");
    writer.writeNotesText("\x93quoted\x94");
    // writeBytes stores no count of its own, so the count goes in front as a number and is handed
    // to readBytes.
    writer.writeInt32(2);
    writer.writeBytes("\xE9\xFF");
    writer.writeRichText("{\\rtf1 caf\xE9}");
    openWritten(writer);
    std::string text;
    ASSERT_EQ(readString(reader, text, NoCharLimit), ReadOk);
    EXPECT_EQ(text, "Ren\xC3\xA9" "e");
    ASSERT_EQ(readString(reader, text, NoCharLimit), ReadOk);
    EXPECT_EQ(text, "Ren\xC3\xA9" "e");
    EXPECT_EQ(readTextBlock(reader), "\xE2\x80\x9Cquoted\xE2\x80\x9D");
    int32_t count = 0;
    ASSERT_EQ(readInt32(reader, count), ReadOk);
    std::string raw;
    ASSERT_EQ(readBytes(reader, raw, count), ReadOk);
    EXPECT_EQ(raw, "\xE9\xFF");
    EXPECT_EQ(readRichTextBlock(reader), "{\\rtf1 caf\xE9}");
}

// A feed standing for the macro processor: its characters replace the block reader's.
class StringFeed final : public TextCharFeed {
public:
    explicit StringFeed(std::string text) : text_(std::move(text)) {}
    // The cast keeps byte 0xFF at 255, distinct from the -1 that marks the end.
    int readChar() override { return position_ < text_.size() ? static_cast<unsigned char>(text_[position_++]) : -1; }
    int peekChar() override { return position_ < text_.size() ? static_cast<unsigned char>(text_[position_]) : -1; }
    int lineNumber() const override { return line; }
    void countLineEnd() override { ++line; }
    // Starts far from any line number of the test payloads, so a message shows which counter it
    // used.
    int line = 40;

private:
    std::string text_;
    size_t position_ = 0;
};

TEST_F(Tokens, MacroFeedReplacesTheBlockReaderAndCountsItsLines) {
    open("abc\r\ndef\r\n");
    StringFeed feed("expanded \"open\r\n");
    reader.macroFeed = &feed;
    EXPECT_EQ(strings(), (std::vector<std::string>{"expanded", "<-8>"}));
    // The message names the line before the current one, 40 - 1 = 39. Line ends inside the feed's
    // own text do not advance its count, which is still 40 here.
    EXPECT_EQ(host.lastText(), "Unterminated string on line 39 of test.chr");
    // readRawChar goes past the feed to the blocks: a, b, c, then the carriage return that raises
    // the feed's line to 41 and leaves reader.lineCount alone.
    readRawChar(reader);
    readRawChar(reader);
    readRawChar(reader);
    readRawChar(reader);
    EXPECT_EQ(feed.line, 41);  // the carriage return read from the blocks counts in the feed
    EXPECT_EQ(reader.lineCount, 1);
}

// ---- round trips of random token sequences ----

enum class Kind { Int16, Int32, Float, String, Keyword, WordInKeywordPosition, Bytes, Notes, RichText };

struct Token {
    Kind kind;
    int32_t number = 0;   // Int16, Int32, Keyword
    float real = 0.0f;    // Float
    std::string text;     // the texts
};

// Mixes pieces that matter to the text form (quotes, escapes, line ends, comment signs) with
// arbitrary bytes, including zeros and invalid UTF-8. The last piece is never cut, so the result
// can exceed maxLength by up to two bytes.
std::string randomText(std::mt19937& random, size_t maxLength) {
    static const std::string pieces[] = {"\"", "\\", "\r", "\n", "\r\n", "#", " ", "\t", "a", "Z", "9",
                                         "\xC2\xBD", "end", "\\n", "\\\r\n", "\x01", "\x7F", "\xFF", "-"};
    std::string text;
    size_t length = random() % (maxLength + 1);
    while (text.size() < length) {
        if (random() % 4 == 0)
            text.push_back(static_cast<char>(random() & 0xFF));
        else
            text += pieces[random() % std::size(pieces)];
    }
    return text;
}

std::vector<Token> randomTokens(std::mt19937& random, int count) {
    std::vector<Token> tokens;
    for (int i = 0; i < count; ++i) {
        // The 9 must equal the number of Kind values; a kind added without raising it would never
        // be drawn.
        Kind kind = static_cast<Kind>(random() % 9);
        switch (kind) {
        case Kind::Int16: tokens.push_back({kind, static_cast<int16_t>(random()), 0.0f, ""}); break;
        case Kind::Int32: tokens.push_back({kind, static_cast<int32_t>(random()), 0.0f, ""}); break;
        case Kind::Float: {
            // Any bit pattern may come up, including infinities, negative zero and denormals. Only
            // NaNs are replaced.
            float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
            tokens.push_back({kind, 0, std::isnan(value) ? 0.5f : value, ""});
            break;
        }
        case Kind::Keyword: {
            std::span<const KeywordEntry> table = storedKeywords();
            // Codes are drawn from the table because the range has gaps, such as 85, which the
            // writer refuses.
            tokens.push_back({kind, table[random() % table.size()].code, 0.0f, ""});
            break;
        }
        case Kind::WordInKeywordPosition: {
            std::string word = randomText(random, 20);
            if (lookupStoredKeyword(word) != NotAKeyword)
                word += "x";  // the text form cannot tell a keyword's name from a word
            tokens.push_back({kind, 0, 0.0f, word});
            break;
        }
        default: tokens.push_back({kind, 0, 0.0f, randomText(random, random() % 8 == 0 ? 3000 : 40)});
        }
    }
    return tokens;
}

// Must stay in step with expectToken: whatever is written for a kind has to be read there by the
// matching calls, in the same order.
void writeToken(StoredFileWriter& writer, const Token& token, std::mt19937& random) {
    switch (token.kind) {
    case Kind::Int16: writer.writeInt16(static_cast<int16_t>(token.number)); break;
    case Kind::Int32: writer.writeInt32(token.number); break;
    case Kind::Float: writer.writeFloat(token.real); break;
    case Kind::Keyword: writer.writeKeyword(token.number); break;
    case Kind::String:
    case Kind::WordInKeywordPosition: writer.writeString(token.text); break;
    case Kind::Bytes: {
        const std::string& bytes = token.text;
        writer.writeInt32(static_cast<int32_t>(bytes.size()));
        writer.writeBytes(bytes);
        break;
    }
    case Kind::Notes: writer.writeNotesText(token.text); break;
    case Kind::RichText: writer.writeRichText(token.text); break;
    }
    // Line ends fall at random because they must not affect the tokens read back.
    if (random() % 3 == 0)
        writer.endLine();
}

// A written text as it reads back: texts that are not UTF-8 read as Windows-1252.
std::string asRead(std::string text) {
    // Only texts are compared through this. Raw bytes and rich text are compared as written, since
    // the readers leave those bytes alone.
    decodeStoredText(text);
    return text;
}

void expectToken(StoredFileReader& reader, const Token& token, size_t index) {
    SCOPED_TRACE("token " + std::to_string(index));
    std::string text;
    switch (token.kind) {
    case Kind::Int16: {
        int16_t value = 0;
        ASSERT_EQ(readInt16(reader, value), ReadOk);
        EXPECT_EQ(value, token.number);
        break;
    }
    case Kind::Int32: {
        int32_t value = 0;
        ASSERT_EQ(readInt32(reader, value), ReadOk);
        EXPECT_EQ(value, token.number);
        break;
    }
    case Kind::Float: {
        float value = 0;
        ASSERT_EQ(readFloat(reader, value), ReadOk);
        // Compares bits, so that -0.0 read back as 0.0 would fail.
        EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(token.real));
        break;
    }
    case Kind::Keyword:
        EXPECT_EQ(readKeyword(reader, text, 31), token.number);
        break;
    case Kind::WordInKeywordPosition:
        EXPECT_EQ(readKeyword(reader, text, NoCharLimit), reader.binary ? 0 : NotAKeyword);
        EXPECT_EQ(text, asRead(token.text));
        break;
    case Kind::String:
        ASSERT_EQ(readString(reader, text, NoCharLimit), ReadOk);
        EXPECT_EQ(text, asRead(token.text));
        break;
    case Kind::Bytes: {
        int32_t count = 0;
        ASSERT_EQ(readInt32(reader, count), ReadOk);
        ASSERT_EQ(readBytes(reader, text, count), ReadOk);
        EXPECT_EQ(text, token.text);
        break;
    }
    case Kind::Notes: {
        std::optional<std::string> notes = readTextBlock(reader);
        ASSERT_TRUE(notes);
        EXPECT_EQ(*notes, asRead(token.text));
        break;
    }
    case Kind::RichText: {
        std::optional<std::string> details = readRichTextBlock(reader);
        ASSERT_TRUE(details);
        EXPECT_EQ(*details, token.text);
        break;
    }
    }
}

TEST_F(Tokens, RandomTokenSequencesReadBackInBothForms) {
    // The fixed seed gives the same sequences on every run, so a failing round and token index can
    // be reproduced.
    std::mt19937 random(2024);
    for (int round = 0; round < 60; ++round) {
        std::vector<Token> tokens = randomTokens(random, 1 + static_cast<int>(random() % 80));
        for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
            SCOPED_TRACE(std::string(form == TokenForm::Text ? "text" : "binary") + " round " +
                         std::to_string(round));
            StoredFileWriter writer(form);
            writer.writeString("Character Sheet file v. 1");
            writer.endLine();
            for (const Token& token : tokens)
                writeToken(writer, token, random);
            openWritten(writer);
            std::string header;
            ASSERT_EQ(readString(reader, header, 127), ReadOk);
            EXPECT_EQ(header, "Character Sheet file v. 1");
            // Stops at the first fatal failure: once a token could not be read, the later ones
            // would be compared with the wrong data.
            for (size_t i = 0; i < tokens.size() && !HasFatalFailure(); ++i)
                expectToken(reader, tokens[i], i);
            std::string rest;
            // Nothing may be left over, which catches a reader that consumes less than the writer
            // produced.
            EXPECT_EQ(readString(reader, rest, 10), ReadEnd);
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

// A string's 16-bit length shares its top bit with the keyword flag, which bounds the length. The
// longest string allowed must survive, and one byte more must be refused by the writer, which
// records an error instead of storing a wrong length.
TEST_F(Tokens, BinaryStringLengthLimits) {
    std::string longest(MaxBinaryStringBytes, 'L');
    StoredFileWriter writer(TokenForm::Binary);
    writer.writeString("");
    writer.writeString(longest);
    writer.writeNotesText(longest);
    openWritten(writer);
    std::string text = "x";
    ASSERT_EQ(readString(reader, text, NoCharLimit), ReadOk);
    EXPECT_EQ(text, "");
    ASSERT_EQ(readString(reader, text, NoCharLimit), ReadOk);
    EXPECT_EQ(text, longest);
    EXPECT_EQ(readTextBlock(reader), longest);

    StoredFileWriter tooLong(TokenForm::Binary);
    tooLong.writeString(longest + "!");
    EXPECT_TRUE(tooLong.hasError());
    EXPECT_NE(tooLong.errorString().find("32768 bytes"), std::string::npos);
    StoredFileWriter badKeyword(TokenForm::Text);
    // Code 85 has no name, so the text form has nothing to write for it.
    badKeyword.writeKeyword(85);
    EXPECT_TRUE(badKeyword.hasError());
}

// Words get quotes only where needed, here for the blank in "My Items" and for the empty string.
// Lines end in CR LF, and one indent level is two spaces at the start of a line.
TEST_F(Tokens, TextFormLayoutIsReadable) {
    StoredFileWriter writer(TokenForm::Text);
    writer.writeKeyword(KwList);
    writer.writeString("My Items");
    writer.endLine();
    writer.setIndent(1);
    writer.writeKeyword(KwCost);
    writer.writeFloat(1.5f);
    writer.writeString("");
    writer.endLine();
    EXPECT_EQ(writer.payload(), "list \"My Items\"\r\n  cost 1.5 \"\"\r\n");
    // Finishing leaves the writer unchanged, so it can be repeated with the same bytes.
    EXPECT_EQ(writer.finish(), writer.finish());
}

}  // namespace
}  // namespace scrivan
