// The picture keyword database: queries ranked by hits with synonyms and ignore words, description
// files read and written back byte for byte, and a failed write that keeps everything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/message_style.h"
#include "media/picture_keywords.h"
#include "media/pictures.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// A description file in the form the database writes it.
constexpr const char* LibraryText =
    "[Synonyms]\r\n"
    "# List of words that are treated the same.\r\n"
    "boat: skiff punt\r\n"
    "\r\n"
    "[Ignore]\r\n"
    "# List of words that should just be ignored when they occur in a query.\r\n"
    "and or with the a of\r\n"
    "\r\n"
    "[Files]\r\n"
    "Library/skiff.png: skiff river\r\n"
    "Library/lantern.gif: lantern lantern night\r\n"
    "Library/reeds.bmp: reeds river\r\n"
    "Library/blank.png: \r\n";

// Binary mode keeps "\r\n" as two bytes, which the byte-for-byte comparisons rely on.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test starts with LibraryText written to a file of its own and read into db_. The process id
// in the folder name keeps test programs that run at the same time apart. host_ takes the answers
// a test queues and records the messages shown.
class PictureKeywords : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("scrivan_keywords_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        path_ = (folder_ / "library.pdsc").string();
        // The unnamed stream closes at the end of the statement, so the bytes are on disk before
        // the next lines read them.
        std::ofstream(path_, std::ios::binary) << LibraryText;
        std::string error;
        ASSERT_TRUE(db_.readDescriptionFile(path_, error)) << error;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Returns the found names in query order, so comparing the lists checks the ranking too.
    std::vector<std::string> names(std::string_view query, bool allWords) {
        std::vector<std::string> found;
        for (PictureEntry* entry : db_.query(query, allWords))
            found.push_back(entry->name.substr(entry->name.find('/') + 1));
        return found;
    }

    test::ScriptedHost host_;
    fs::path folder_;
    std::string path_;
    PictureKeywordDb db_;
};

using Names = std::vector<std::string>;

// A repeated keyword counts each time: "lantern lantern night" gives lantern.gif two hits for
// "river lantern" and three for "river night lantern", against one for each river picture.
// Pictures with equal hits keep the order of the file, so skiff.png comes before reeds.bmp. Ignore
// words are dropped before the all-words rule applies, which is why "the river" still finds both.
TEST_F(PictureKeywords, QueriesRankByHitsThroughSynonymsAndIgnoreWords) {
    struct Case {
        const char* query;
        bool allWords;
        Names found;
    } cases[] = {
        {"boat", false, {"skiff.png"}},   // a synonym's pictures are found under the word it stands for
        {"skiff", false, {"skiff.png"}},
        {"PUNT", false, {"skiff.png"}},
        {"river", false, {"skiff.png", "reeds.bmp"}},
        {"lantern", false, {"lantern.gif"}},
        {"river lantern", false, {"lantern.gif", "skiff.png", "reeds.bmp"}},  // two hits rank first
        {"river night lantern", false, {"lantern.gif", "skiff.png", "reeds.bmp"}},
        {"river reeds", true, {"reeds.bmp"}},
        {"river lantern", true, {}},
        {"river nowhere", true, {}},        // an unknown word empties an all-words query
        {"river nowhere", false, {"skiff.png", "reeds.bmp"}},
        {"the and of", false, {}},          // only ignore words: nothing is counted
        {"the river", true, {"skiff.png", "reeds.bmp"}},
        {"", false, {"blank.png"}},         // an empty query lists the pictures without keywords
        {" \t ", true, {"blank.png"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.query, c.allWords), c.found) << c.query << (c.allWords ? " (and)" : " (or)");
}

TEST_F(PictureKeywords, DescriptionsShowTheWordsAsWritten) {
    PictureEntry* skiff = db_.findPicture("LIBRARY/SKIFF.PNG");
    ASSERT_NE(skiff, nullptr);
    // The text shows "skiff", the word as written, although queries treat it as "boat".
    EXPECT_EQ(skiff->keywordsText(db_), "skiff river");
    // The new list replaces the old one, in lower case and with single blanks between the words.
    skiff->setKeywords(db_, "Punt  Marsh");
    EXPECT_EQ(skiff->keywordsText(db_), "punt marsh");
    // The picture must also disappear from the words it no longer has.
    EXPECT_EQ(names("river", false), Names{"reeds.bmp"});
    // "punt" is a synonym of "boat" just as "skiff" was, so this query still finds the picture.
    EXPECT_EQ(names("boat", false), Names{"skiff.png"});
    EXPECT_EQ(names("marsh", false), Names{"skiff.png"});
}

TEST_F(PictureKeywords, SynonymChainsAndCyclesResolveToTheWordItself) {
    PictureKeywordDb db;
    int first = db.addWord("w0");
    // Each word links to the one before it, so w5 is five links away from w0. Passing i - 1 as the
    // target relies on words being numbered from 0 in the order they are added.
    for (int i = 1; i <= 23; ++i)
        db.addSynonym("w" + std::to_string(i), i - 1);
    EXPECT_EQ(db.word(22).resolveSynonym(db).index, 22);  // 22 links: too long
    // 21 links are the longest chain that is still followed to its end. Beyond that a word stands
    // for itself, so resolving always comes to a stop.
    EXPECT_EQ(db.word(21).resolveSynonym(db).index, first);
    int a = db.addWord("a1");
    int b = db.addSynonym("b1", a);
    // Setting the link directly closes the loop a1 to b1 to a1. A loop has no last word, so a word
    // in it resolves to itself.
    db.word(a).link = b;
    EXPECT_EQ(db.word(a).resolveSynonym(db).index, a);
    EXPECT_EQ(db.addSynonym("a1", b), a);  // a known word keeps its link
    EXPECT_EQ(db.word(a).link, b);
}

TEST_F(PictureKeywords, WritesBackTheSameBytesAndOnlyWhatChanged) {
    // Writing an unchanged file must reproduce its comments, blank lines and order, and the blank
    // after the colon of a picture without keywords.
    ASSERT_TRUE(db_.writeDescriptionFile(*db_.files().front()));
    EXPECT_EQ(readAll(path_), LibraryText);

    PictureEntry* reeds = db_.findPicture("Library/reeds.bmp");
    reeds->setKeywords(db_, "Reeds Heron");
    // Once the entry is marked, the database reports a change and the row of its file ends in "*".
    reeds->setChanged(true);
    EXPECT_TRUE(db_.changed());
    EXPECT_EQ(db_.descriptionFileRows(), std::vector<std::string>{"library.pdsc*"});
    // saveIfChanged asks before it writes, so the answer has to be queued before the call.
    host_.queueAnswer(ResultYes);
    ASSERT_TRUE(db_.saveIfChanged());
    std::string expected = LibraryText;
    // "reeds river" is 11 characters long. Only this piece may differ, so the rest of the expected
    // text stays LibraryText.
    expected.replace(expected.find("reeds river"), 11, "reeds heron");
    EXPECT_EQ(readAll(path_), expected);
    EXPECT_FALSE(db_.changed());
    EXPECT_FALSE(db_.files().front()->changed);

    // A fresh database knows only what the file holds, so this proves that the change reached the
    // disk and not just memory.
    PictureKeywordDb again;
    std::string error;
    ASSERT_TRUE(again.readDescriptionFile(path_, error));
    EXPECT_EQ(again.findPicture("library/reeds.bmp")->keywordsText(again), "reeds heron");
    EXPECT_EQ(again.descriptionFileText(*again.files().front()), expected);
}

TEST_F(PictureKeywords, LongIgnoreListsWrapAfterSixtyCharacters) {
    for (const char* word : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"})
        db_.addIgnoreWord(word);
    std::string text = db_.descriptionFileText(*db_.files().front());
    // The line has 59 characters up to "foxtrot", so it still takes "golf" and ends at 64. The
    // limit is tested between words, so a line may run past sixty but no word is split.
    EXPECT_NE(text.find("and or with the a of alpha bravo charlie delta echo foxtrot golf\r\nhotel india\r\n"),
              std::string::npos)
        << text;
}

TEST_F(PictureKeywords, IgnoreWordsThatLookLikeSectionsOrKeysReadBack) {
    fs::path odd = folder_ / "odd.pdsc";
    // The ":" at the start of the ignore line lets the reader take "[files]" and "x:y" as words,
    // not as a section and a key.
    std::ofstream(odd, std::ios::binary) << "[Ignore]\r\n: [files] x:y\r\n[Files]\r\nheron.png: [files] x:y heron\r\n";
    PictureKeywordDb db;
    std::string error;
    ASSERT_TRUE(db.readDescriptionFile(odd.string(), error)) << error;
    ASSERT_TRUE(db.isIgnored("[files]") && db.isIgnored("x:y"));
    std::string text = db.descriptionFileText(*db.files().front());
    // A new database already holds "and or with the a", so these come before the two words read.
    // The writer puts ":" in front because a plain line with such words would be misread.
    EXPECT_NE(text.find("\r\n: and or with the a [files] x:y\r\n"), std::string::npos) << text;
    std::ofstream(odd, std::ios::binary) << text;
    PictureKeywordDb again;
    ASSERT_TRUE(again.readDescriptionFile(odd.string(), error)) << error;
    EXPECT_TRUE(again.isIgnored("[files]") && again.isIgnored("x:y"));
    // Ignore words are left out of queries, not out of a picture's keywords, so the text still
    // shows both.
    EXPECT_EQ(again.findPicture("heron.png")->keywordsText(again), "[files] x:y heron");
    EXPECT_EQ(again.query("[files] heron", true).size(), 1u);
}

TEST_F(PictureKeywords, AFailedRenameKeepsTheChangesAndTheOldFile) {
    PictureEntry* skiff = db_.findPicture("Library/skiff.png");
    skiff->setKeywords(db_, "skiff");
    skiff->setChanged(true);
    // Points the description file at a name that the next line turns into a folder.
    db_.files().front()->path = (folder_ / "taken").string();
    fs::create_directory(folder_ / "taken");  // a folder where the file should go: the rename fails
    host_.queueAnswer(ResultYes);
    EXPECT_FALSE(db_.saveIfChanged());
    // The database, the file and the entry all keep their marks after the failure, so a later save
    // still knows what to write.
    EXPECT_TRUE(db_.changed());
    EXPECT_TRUE(db_.files().front()->changed);
    EXPECT_TRUE(skiff->changed);
    ASSERT_FALSE(host_.messages.empty());
    EXPECT_EQ(host_.messages.back().caption, "Write Error");
    EXPECT_NE(host_.messages.back().text.find("An error occurred writing the description file"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder_ / "taken"));
    // Only the folder and .pdsc files may remain, so a temporary file left behind by the failed
    // write would be caught by its extension.
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".pdsc") << entry.path();
}

TEST_F(PictureKeywords, CancelKeepsTheDialogOpenAndNoDropsTheChanges) {
    // The mark alone brings up the question, although no keyword differs.
    db_.findPicture("Library/blank.png")->setChanged(true);
    host_.queueAnswer(ResultCancel);
    // Cancel returns false, which tells the caller to stay. No returns true without writing, so
    // the caller may go on.
    EXPECT_FALSE(db_.saveIfChanged());
    EXPECT_EQ(host_.messages.back().caption, "Descriptions Changed");
    // The second call asks again only because Cancel left the change marks in place.
    host_.queueAnswer(ResultNo);
    EXPECT_TRUE(db_.saveIfChanged());
    EXPECT_EQ(readAll(path_), LibraryText);
}

TEST_F(PictureKeywords, OtherSectionsStopTheReadingKeepingWhatCameBefore) {
    fs::path bad = folder_ / "bad.pdsc";
    // Line ends of a single "\n" are read as well as "\r\n".
    std::ofstream(bad, std::ios::binary) << "[Files]\nx.png: heron\n[Pictures]\ny.png: crane\n";
    PictureKeywordDb db;
    std::string error;
    EXPECT_FALSE(db.readDescriptionFile(bad.string(), error));
    EXPECT_EQ(error, "Unrecognized section [Pictures] found in keyword description file: " + bad.string());
    // Reading stops at the unknown section without undoing anything, so a caller that gets false
    // may still hold some of the file's pictures.
    EXPECT_NE(db.findPicture("x.png"), nullptr);
    EXPECT_EQ(db.findPicture("y.png"), nullptr);

    // Text before the first section counts as being in a section with an empty name, hence the
    // "[]" in the message.
    std::ofstream(bad, std::ios::binary) << "z.png: before any section\n";
    error.clear();
    EXPECT_FALSE(db.readDescriptionFile(bad.string(), error));
    EXPECT_EQ(error, "Unrecognized section [] found in keyword description file: " + bad.string());

    // A file that cannot be opened also returns false but leaves the error text alone, so a caller
    // has to clear it beforehand to tell the two failures apart.
    error = "kept";
    EXPECT_FALSE(db.readDescriptionFile((folder_ / "missing.pdsc").string(), error));
    EXPECT_EQ(error, "kept");
}

TEST_F(PictureKeywords, ClearForgetsAllButTheIgnoreWords) {
    db_.setChanged(true);
    db_.clear();
    // Words and pictures go, while the ignore words and the change mark stay. "of" is not among a
    // new database's ignore words, so its survival shows that those read from a file are kept too.
    EXPECT_EQ(db_.wordCount(), 0u);
    EXPECT_TRUE(db_.entries().empty());
    EXPECT_TRUE(db_.isIgnored("OF"));
    EXPECT_TRUE(db_.changed());
}

TEST_F(PictureKeywords, NamesAndWordsTheReaderWouldMisreadAreWrittenSoTheyReadBack) {
    struct Case {
        const char* name;
        const char* keywords;
    };
    const Case cases[] = {
        {"[old]/a.png", ""},                // a folder that sorts first and looks like a section
        {"dragon#2.jpg", "red c# music"},   // the comment sign in a name and in a word
        {"x:y.png", "blue a:b"},            // the separator in a name
        {" edge\t.png", "50%"},             // blanks the reader trims, and the escape sign itself
        {"100%23.png", "%3a %zz"},          // text that looks like an escape stays as it was
        {"later.png", "kept"},
    };
    PictureKeywordDb db;
    DescriptionFile& file = db.addDescriptionFile((folder_ / "odd.pdsc").string());
    for (const Case& c : cases)
        db.addPicture(c.name, c.keywords, &file);
    // Puts the comment sign and the separator into the two sides of a synonym line, so the escapes
    // are tested there as well.
    db.addSynonym("c#", db.addWord("sharp:key"));
    ASSERT_TRUE(db.writeDescriptionFile(file));

    PictureKeywordDb again;
    std::string error;
    ASSERT_TRUE(again.readDescriptionFile(file.path, error)) << error;
    ASSERT_EQ(again.entries().size(), std::size(cases));
    // Entries are compared by position, so reading must also keep the order in which the pictures
    // were added.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(again.entries()[i]->name, cases[i].name);
        EXPECT_EQ(again.entries()[i]->keywordsText(again), cases[i].keywords) << cases[i].name;
    }
    // Only dragon#2.jpg has the keyword "c#", so this works only if both words of the synonym came
    // back whole.
    EXPECT_EQ(again.query("sharp:key", false).front()->name, "dragon#2.jpg");  // through the synonym
    // Writing what was read must give the same text. If escapes were escaped again, "%" signs
    // would pile up with each save.
    EXPECT_EQ(again.descriptionFileText(*again.files().front()), db.descriptionFileText(file));
    // A file of an older writer with a "%" of its own reads as it stands.
    std::ofstream(file.path, std::ios::binary) << "[Files]\r\n100%.png: 5%\r\n";
    PictureKeywordDb old;
    ASSERT_TRUE(old.readDescriptionFile(file.path, error)) << error;
    EXPECT_EQ(old.entries().front()->name, "100%.png");
    EXPECT_EQ(old.entries().front()->keywordsText(old), "5%");
}

TEST_F(PictureKeywords, SynonymsWhoseWordWasKnownFirstStayInRewrittenFiles) {
    // The first file makes "auto" a word in its own right before the second one names it as a
    // synonym of "car". In the second file "motor" is both a synonym and the word that "engine"
    // stands for.
    fs::path first = folder_ / "b1.pdsc", second = folder_ / "b2.pdsc";
    std::ofstream(first, std::ios::binary) << "[Files]\r\ncar.jpg: auto\r\n";
    std::ofstream(second, std::ios::binary) << "[Synonyms]\r\ncar: auto motor\r\nmotor: engine\r\n[Files]\r\nvan.jpg: van\r\n";
    PictureKeywordDb db;
    std::string error;
    ASSERT_TRUE(db.readDescriptionFile(first.string(), error)) << error;
    ASSERT_TRUE(db.readDescriptionFile(second.string(), error)) << error;
    PictureEntry* van = db.findPicture("van.jpg");
    van->setKeywords(db, "van motor");
    // Marks the second file as the one to rewrite. The rewritten text must list "auto" under "car"
    // as it was read, even though "auto" was already known.
    van->setChanged(true);
    ASSERT_TRUE(db.saveChanged());
    std::string text = readAll(second);
    EXPECT_NE(text.find("\r\ncar: auto motor\r\nmotor: engine\r\n"), std::string::npos) << text;
}

// Any database written reads back to the same pictures, keywords, synonyms and ignore words.
TEST(PictureDescriptionFiles, AnyWrittenFileReadsBackTheSame) {
    test::ScriptedHost host;
    fs::path path = fs::temp_directory_path() / ("scrivan_pdsc_round_" + std::to_string(::getpid()) + ".pdsc");
    // The pieces mix the signs the file format gives a meaning to, texts that look like escapes,
    // blanks, line breaks and multi-byte characters, so that random texts run into the reader's
    // special cases often.
    const std::vector<std::string> pieces = {"a", "B", "z", "0", "#", ":", "[", "]", "%", "%23", "%3A", " ", "\t",
                                             "\r", "\n", "\v", "\f", "/", "\\", "\xC3\xA9", "\xE2\x82\xAC", ".png"};
    // The fixed seed makes each run of the same build draw the same databases, so a failing round
    // can be repeated.
    std::mt19937 random(20261216);
    // Joins one to `most` pieces. Without blanks, " " and "\t" are left out, which may leave
    // nothing, and then "w" stands in so that the text is never empty. The line-break pieces can
    // occur either way.
    auto text = [&](size_t most, bool blanks) {
        std::string made;
        for (size_t n = random() % most + 1; n > 0; --n) {
            const std::string& piece = pieces[random() % pieces.size()];
            if (blanks || (piece != " " && piece != "\t"))
                made += piece;
        }
        return made.empty() ? std::string("w") : made;
    };
    // Draws from zero to `most` words. Zero gives an empty text, so pictures without keywords are
    // covered too.
    auto words = [&](size_t most) {
        std::string made;
        for (size_t n = random() % (most + 1); n > 0; --n)
            made += (made.empty() ? "" : " ") + text(4, false);
        return made;
    };
    for (int round = 0; round < 200; ++round) {
        PictureKeywordDb db;
        DescriptionFile& file = db.addDescriptionFile(path.string());
        for (size_t n = random() % 6; n > 0; --n)
            db.addPicture(text(6, true), words(4), &file);
        for (size_t n = random() % 4; n > 0; --n)
            db.addSynonym(text(4, false), db.addWord(text(4, false)));
        for (size_t n = random() % 3; n > 0; --n)
            db.addIgnoreWord(text(4, false));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << db.descriptionFileText(file);

        PictureKeywordDb again;
        std::string error;
        ASSERT_TRUE(again.readDescriptionFile(path.string(), error)) << error;
        ASSERT_EQ(again.entries().size(), db.entries().size()) << round;
        for (size_t i = 0; i < db.entries().size(); ++i) {
            // Compares with what the first database holds, not with the random input, since adding
            // a picture may change the text, for example to lower case.
            EXPECT_EQ(again.entries()[i]->name, db.entries()[i]->name) << round;
            EXPECT_EQ(again.entries()[i]->keywordsText(again), db.entries()[i]->keywordsText(db)) << round;
        }
        // Also covers synonyms and ignore words, which the loop over the entries does not look at.
        ASSERT_EQ(again.descriptionFileText(*again.files().front()), db.descriptionFileText(file)) << round;
    }
    // A failed ASSERT leaves the test before this line, so the file of the failing round stays on
    // disk for a look.
    fs::remove(path);
}

TEST(SamplePictureLibrary, FindsItsPicturesBySynonymAndEachLoads) {
    test::ScriptedHost host;
    fs::path folder = fs::path(SCRIVAN_SAMPLE_DIR) / "Pictures";
    PictureKeywordDb db;
    std::string error;
    ASSERT_TRUE(db.readDescriptionFile((folder / "library.pdsc").string(), error)) << error;
    // Gives an empty text when nothing is found, so a missing picture shows up as a failed
    // comparison rather than as a front() on an empty list.
    auto first = [&](const char* query) {
        std::vector<PictureEntry*> found = db.query(query, false);
        return found.empty() ? std::string() : found.front()->name;
    };
    EXPECT_EQ(first("boat"), "Library/skiff.bmp");
    EXPECT_EQ(first("bird"), "Library/heron.png");
    EXPECT_EQ(first("lamp night"), "Library/lantern.gif");
    EXPECT_EQ(db.query("marsh night", true).front()->name, "Library/marsh_moon.jpg");
    // Counts the loaded pictures by kind. The kind is the index, so its values have to stay below
    // 5.
    int kinds[5] = {};
    for (const auto& entry : db.entries()) {
        Picture picture;
        // The names in the description file are relative to the folder that holds it.
        ASSERT_TRUE(loadPictureFile((folder / entry->name).string(), picture)) << entry->name;
        ++kinds[picture.kind];
    }
    // Every kind from PictureBmp to PicturePng has to occur in the samples, which relies on the
    // kinds being consecutive numbers.
    for (int kind = PictureBmp; kind <= PicturePng; ++kind)
        EXPECT_GE(kinds[kind], 1) << kind;
}

}  // namespace
}  // namespace scrivan
