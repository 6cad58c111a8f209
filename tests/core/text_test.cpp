// The text layer: UTF-8 decoding and boundaries, fraction characters, Windows-1252 fallback, case folding.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/text.h"

namespace scrivan {
namespace {

constexpr size_t npos = std::string_view::npos;

// A malformed sequence decodes to StrayByteBase plus its first byte with length 1, so a scan moves
// on by one byte and meets the rest again: E2 82 gives a stray E2 now and a stray 82 on the next
// call.
TEST(Utf8, DecodesWellFormedAndRejectsMalformedSequences) {
    struct Case { std::string bytes; char32_t code; size_t length; bool valid; } cases[] = {
        {"A", 'A', 1, true},
        {"\xC3\xA9", 0xE9, 2, true},
        {"\xE2\x82\xAC", 0x20AC, 3, true},
        {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"\xC0\x80", StrayByteBase + 0xC0, 1, false},          // overlong
        {"\xE0\x80\xAF", StrayByteBase + 0xE0, 1, false},      // overlong
        {"\xED\xA0\x80", StrayByteBase + 0xED, 1, false},      // surrogate
        {"\xF4\x90\x80\x80", StrayByteBase + 0xF4, 1, false},  // above U+10FFFF
        {"\xE2\x82", StrayByteBase + 0xE2, 1, false},          // cut short
        {"\x80", StrayByteBase + 0x80, 1, false},
    };
    for (const Case& c : cases) {
        Utf8Char ch = decodeUtf8(c.bytes, 0);
        EXPECT_EQ(ch.code, c.code) << c.bytes;
        EXPECT_EQ(ch.length, c.length) << c.bytes;
        EXPECT_EQ(ch.valid, c.valid) << c.bytes;
        // Whole-text validity can be compared with the validity of the first character because
        // each row holds either one complete character or a sequence that is already bad at its
        // first byte.
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
        if (c.valid) {
            EXPECT_EQ(encodeUtf8(c.code), c.bytes);
        }
    }
    // Length 0 occurs here for empty input; the malformed rows above report 1, so a loop that adds
    // the length still advances on bad bytes.
    EXPECT_EQ(decodeUtf8("", 0).length, 0u);
    EXPECT_EQ(encodeUtf8(StrayByteBase + 0xBD), "\xBD");  // a stray byte goes back as itself
    // Codes that UTF-8 cannot carry, a surrogate or one above U+10FFFF, are written as U+FFFD (EF
    // BF BD) instead of as broken bytes.
    EXPECT_EQ(encodeUtf8(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(encodeUtf8(0x110000), "\xEF\xBF\xBD");
}

TEST(Utf8, BoundariesAgreeForwardAndBackward) {
    // Mixed text with stray bytes and a cut-short sequence in the middle.
    std::string text = "a\xC2\xBD\x80\xE2\x82\xAC\xE2\x82z\xF0\x9F\x98\x80";
    std::vector<size_t> forward;
    // The cut-short E2 82 at bytes 7 and 8 counts as two characters, as does the lone 80 at byte
    // 3, which gives 8 characters in 14 bytes.
    for (size_t i = 0; i < text.size(); i = nextCharBoundary(text, i))
        forward.push_back(i);
    std::vector<size_t> backward;
    // Walking back must yield the same starts as walking forward, or the two directions would stop
    // at different places around stray bytes. Each step has to return a smaller offset for this
    // loop to end, and inserting at the front keeps the list ascending.
    for (size_t i = text.size(); i > 0;) {
        i = previousCharBoundary(text, i);
        backward.insert(backward.begin(), i);
    }
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward, (std::vector<size_t>{0, 1, 3, 4, 7, 8, 9, 10}));
    EXPECT_EQ(utf8Length(text), 8u);
    EXPECT_EQ(utf8Offset(text, 2), 3u);
    // A character count beyond the end gives the text size, not npos, so the result can still be
    // used as an offset.
    EXPECT_EQ(utf8Offset(text, 100), text.size());
    // The two cuts count differently. Two characters are "a" and the two-byte ½, three bytes in
    // all; a limit of two bytes would fall inside ½, so the cut moves back to byte 1.
    EXPECT_EQ(utf8Cut(text, 2), "a\xC2\xBD");
    EXPECT_EQ(utf8CutBytes(text, 2), "a");
    EXPECT_EQ(nextCharBoundary(text, text.size()), text.size());
    EXPECT_EQ(previousCharBoundary(text, 0), 0u);
}

TEST(Fractions, AreSingleCharactersWithTheirValues) {
    // Byte offsets used below: ½ at 1, ¼ at 6, ¾ at 8, × at 12 and 4 at 14. The literal is split
    // before "4" because a hex escape takes in every hex digit that follows it.
    std::string text = "2\xC2\xBD x \xC2\xBC\xC2\xBE 3\xC3\x97" "4";
    // The result is the byte length of the fraction at that offset, with 0 for no fraction, so it
    // serves both as a test and as the amount to skip.
    EXPECT_EQ(fractionCharAt(text, 1), 2u);
    EXPECT_EQ(fractionCharAt(text, 0), 0u);
    EXPECT_EQ(fractionCharAt("\xC2", 0), 0u);
    EXPECT_EQ(findFractionChar(text), 1u);
    EXPECT_EQ(findFractionChar(text, 2), 6u);
    // © is C2 A9 and shares its lead byte with the fractions, so the second byte has to be checked
    // as well.
    EXPECT_EQ(findFractionChar("\xC2\xA9 1", 0), npos);
    EXPECT_EQ(multiplicationSignAt(text, 12), 2u);
    EXPECT_EQ(multiplicationSignAt(text, 11), 0u);
    // Exact comparison is fine for these values, since 0.25, 0.5 and 0.75 have exact binary forms.
    // A character that is no fraction gives 0.0.
    EXPECT_EQ(fractionValue(decodeUtf8(text, 6).code), 0.25);
    EXPECT_EQ(fractionValue(HalfChar), 0.5);
    EXPECT_EQ(fractionValue(ThreeQuartersChar), 0.75);
    EXPECT_EQ(fractionValue('5'), 0.0);
    EXPECT_TRUE(isFractionChar(0xBD));
    // BB and BF are the neighbours on either side of the fractions BC to BE, so these two checks
    // pin both ends of the range.
    EXPECT_FALSE(isFractionChar(0xBB));
    EXPECT_FALSE(isFractionChar(0xBF));
    EXPECT_EQ(utf8Length(text), 11u);
}

TEST(TextFile, ValidUtf8IsKeptAndOtherBytesReadAsWindows1252) {
    EXPECT_EQ(decodeTextFile("caf\xC3\xA9 \xC2\xBD"), "caf\xC3\xA9 \xC2\xBD");
    // A leading byte order mark (EF BB BF) is dropped, otherwise it would become part of the first
    // word.
    EXPECT_EQ(decodeTextFile("\xEF\xBB\xBFname"), "name");
    // The lone E9 makes the text invalid UTF-8, so each byte is mapped on its own: 80 becomes €,
    // 93 and 94 become curly quotes, and 81, which has no Windows-1252 character, becomes U+0081.
    EXPECT_EQ(decodeTextFile("caf\xE9 \x80 \xBD \x93q\x94 \x81"),
              "caf\xC3\xA9 \xE2\x82\xAC \xC2\xBD \xE2\x80\x9Cq\xE2\x80\x9D \xC2\x81");
    // One bad byte anywhere makes the whole file Windows-1252, so valid-looking pairs are not mixed in.
    EXPECT_EQ(decodeTextFile("\xC3\xA9\xFF"), "\xC3\x83\xC2\xA9\xC3\xBF");
    EXPECT_EQ(decodeTextFile(""), "");
}

TEST(NoCase, SimpleFoldingCoversLatinGreekAndCyrillic) {
    struct Case { const char* a; const char* b; } equal[] = {
        {"HELLO world", "hello WORLD"},
        {"\xC3\x84pfel \xC3\x9E\xC3\x98", "\xC3\xA4pfel \xC3\xBE\xC3\xB8"},               // Äpfel ÞØ
        {"\xC5\x81\xC3\x93\x44\xC5\xB9", "\xC5\x82\xC3\xB3\x64\xC5\xBA"},                  // ŁÓDŹ łódź
        {"\xC5\xB8", "\xC3\xBF"},                                                          // Ÿ ÿ
        {"\xC5\xBF", "S"},                                                                 // ſ s
        {"\xC2\xB5", "\xCE\x9C"},                                                          // µ Μ
        {"\xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3",                       // ΣΊΣΥΦΟΣ
         "\xCF\x83\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82"},                      // σίσυφος
        {"\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2 \xD0\x81", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91"},
        {"\xE2\x84\xAA", "k"},                                                             // Kelvin sign
    };
    // The three functions must agree: texts that compare equal need the same folded form and the
    // same hash, or a hashed container would file equal keys in different buckets.
    for (const Case& c : equal) {
        EXPECT_TRUE(equalsNoCase(c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(foldCase(c.a), foldCase(c.b)) << c.a;
        EXPECT_EQ(hashNoCase(c.a), hashNoCase(c.b)) << c.a;
    }
    // Simple folding maps one character to one: ß stays apart from "ss", dotless ı from i.
    EXPECT_FALSE(equalsNoCase("Stra\xC3\x9F" "e", "STRASSE"));
    EXPECT_FALSE(equalsNoCase("\xC4\xB1", "i"));
    EXPECT_FALSE(equalsNoCase("abc", "abd"));
    // Both literals are split after FF because B and b are hex digits and would otherwise be read
    // as part of the escape.
    EXPECT_EQ(foldCase("A\xFF" "B\xC3\x89"), "a\xFF" "b\xC3\xA9");  // a stray byte is kept
    // Folding goes to the small letter and leaves a small letter alone, so folding twice changes
    // nothing more.
    EXPECT_EQ(foldCaseCode(0x0100), 0x0101u);
    EXPECT_EQ(foldCaseCode(0x0101), 0x0101u);
    // × (D7) lies among the Latin-1 capitals, whose small letters are 20 hex higher; applying that
    // distance to it would turn it into ÷ (F7).
    EXPECT_EQ(foldCaseCode(0x00D7), 0x00D7u);  // × is no letter
    EXPECT_EQ(foldCaseCode(0x0410), 0x0430u);
    // Cyrillic needs two distances: 0410 moves by 20 hex to 0430, while 0400 moves by 50 hex to
    // 0450.
    EXPECT_EQ(foldCaseCode(0x0400), 0x0450u);
}

TEST(NoCase, OrdersByFoldedCodePoints) {
    struct Case { const char* a; const char* b; int order; } cases[] = {
        {"apple", "Banana", -1}, {"a", "A", 0}, {"ab", "AB", 0}, {"ab", "abc", -1}, {"abc", "AB", 1},
        {"", "", 0}, {"", "a", -1}, {"zebra", "\xC3\x89mile", -1},  // z (7A) before é (E9)
        {"\xC3\x89mile", "\xC3\xA9MILE", 0}, {"_", "a", -1}, {"[", "a", -1},  // '[' and '_' sort below letters
        {"\xD0\x90", "\xCE\xA9", 1},  // Cyrillic after Greek
    };
    for (const Case& c : cases) {
        // The result must be exactly -1, 0 or 1, since it is compared with the order itself and,
        // for swapped arguments, with its negation.
        EXPECT_EQ(compareNoCaseText(c.a, c.b), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(compareNoCaseText(c.b, c.a), -c.order) << c.a << " / " << c.b;
        // For valid UTF-8 the order equals the byte order of the folded texts.
        int folded = foldCase(c.a).compare(foldCase(c.b));
        // string::compare promises only a sign, so it is reduced to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ(folded < 0 ? -1 : folded > 0 ? 1 : 0, c.order) << c.a;
    }
}

TEST(NoCase, ContainersKeyWithoutCase) {
    // The first spelling inserted is the one kept. The five names leave three keys, and dexterity
    // sorts first, ahead of strength and äther.
    std::set<std::string, NoCaseLess> names{"Strength", "STRENGTH", "dexterity", "\xC3\x84ther", "\xC3\xA4THER"};
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(*names.begin(), "dexterity");
    // Finding by string_view without building a string needs a comparer that accepts mixed key
    // types; NoCaseLess has to keep that ability for this line to compile.
    EXPECT_NE(names.find(std::string_view("strength")), names.end());
    std::unordered_set<std::string, NoCaseHash, NoCaseEqual> hashed{"Mana", "MANA", "\xD0\x96", "\xD0\xB6"};
    EXPECT_EQ(hashed.size(), 2u);
    EXPECT_EQ(hashed.count("mAnA"), 1u);
}

TEST(NoCase, FindsAndMatchesPartsOfDifferentByteLength) {
    EXPECT_EQ(findNoCaseText("The Dragon", "dRAGON"), 4u);
    EXPECT_EQ(findNoCaseText("The Dragon", "dragons"), npos);
    EXPECT_EQ(findNoCaseText("abab", "AB", 1), 2u);
    // An empty part matches at the start offset as long as that offset is not past the end: 3 is
    // accepted in a three-byte text, 4 is not.
    EXPECT_EQ(findNoCaseText("abc", ""), 0u);
    EXPECT_EQ(findNoCaseText("abc", "", 3), 3u);
    EXPECT_EQ(findNoCaseText("abc", "", 4), npos);
    // The Kelvin sign is three bytes and folds to one-byte k.
    std::string text = "x\xE2\x84\xAAy";
    EXPECT_EQ(findNoCaseText(text, "KY"), 1u);
    // The result is the number of bytes matched in the text, not the length of the part: k matches
    // the three-byte Kelvin sign, and the Kelvin sign matches a one-byte k. Callers must advance
    // by this value.
    EXPECT_EQ(matchNoCaseAt(text, 1, "k"), 3u);
    EXPECT_EQ(matchNoCaseAt("xk", 1, "\xE2\x84\xAA"), 1u);
    // A text that ends in the middle of the part is no match and gives npos, not the length
    // matched so far.
    EXPECT_EQ(matchNoCaseAt("ab", 1, "bc"), npos);
    EXPECT_TRUE(startsWithNoCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T"));
    EXPECT_FALSE(startsWithNoCase("et", "\xC3\xA9"));
}

TEST(Letters, CoverScriptsButNotSymbols) {
    // The combining accent U+0301 counts as a letter, so a letter followed by a separate accent
    // does not break a word in two.
    for (char32_t c : {U'a', U'Z', U'\u00E9', U'\u00C0', U'\u0153', U'\u03A9', U'\u0416', U'\u4E2D', U'\u0301'})
        EXPECT_TRUE(isLetterCode(c)) << static_cast<uint32_t>(c);
    // Several of these sit inside letter ranges: × and ÷ among the Latin-1 letters, U+037E in the
    // Greek block. The stray byte C3 must not be taken for the letter Ã, whose code is C3.
    for (char32_t c : {U'1', U'_', U'@', U' ', U'\u00BD', U'\u00D7', U'\u00F7', U'\u2014', U'\u20AC', U'\u037E',
                       char32_t(StrayByteBase + 0xC3)})
        EXPECT_FALSE(isLetterCode(c)) << static_cast<uint32_t>(c);
}

}  // namespace
}  // namespace scrivan
