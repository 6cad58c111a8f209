// The picture keyword database: the words of every description file (".pdsc") of a picture
// library, their synonyms and the ignore words, the picture entries with their keywords, ranked
// keyword queries, and writing changed description files back.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace scrivan {

class PictureKeywordDb;

// One word of the database, lower case. files holds an entry index per occurrence of the word (or
// of a synonym standing for it) in a description; link is the word it stands for, -1 for itself.
struct PictureWord {
    std::string text;
    int index = 0;
    std::vector<int> files;
    int link = -1;

    // The word its links end at; the word itself when there is no end within 21 links.
    PictureWord& resolveSynonym(PictureKeywordDb& db);
};

// A description file of the library.
struct DescriptionFile {
    std::string path;
    bool changed = false;
    PictureKeywordDb* db = nullptr;

    // Setting it marks the database changed too.
    void setChanged(bool flag);
};

// A picture of the library: its file relative to the library folder and its keywords as written
// (word indexes in order, one per occurrence).
struct PictureEntry {
    std::string name;
    std::vector<int> words;
    int index = 0;
    DescriptionFile* owner = nullptr;
    bool changed = false;

    // Replaces the keywords by the words of the text (split at blanks and tabs); the entry is
    // then found under the word each keyword stands for.
    void setKeywords(PictureKeywordDb& db, std::string_view text);
    // The keywords joined by single blanks.
    std::string keywordsText(const PictureKeywordDb& db) const;
    // Setting it marks the owner changed.
    void setChanged(bool flag);
};

// What a description file's header comment lines say (kept in the code so the writer and the
// tests agree).
inline constexpr std::string_view EmptyDescriptionFileText = "# Empty picture description file";

class PictureKeywordDb {
public:
    // An empty database with the ignore words "and", "or", "with", "the" and "a".
    PictureKeywordDb();
    PictureKeywordDb(const PictureKeywordDb&) = delete;
    PictureKeywordDb& operator=(const PictureKeywordDb&) = delete;

    // Reads a description file into the database. False when the file cannot be opened (the error
    // text is left as it was) or at a section other than Files, Synonyms and Ignore (the error
    // text says which); entries read before stay.
    bool readDescriptionFile(const std::string& path, std::string& error);
    DescriptionFile& addDescriptionFile(const std::string& path);
    // The first file whose path's file-name part equals the name without case.
    DescriptionFile* findDescriptionFile(std::string_view fileName);

    int addWord(std::string_view text);
    bool findWord(std::string_view text, int& index) const;
    // Enters the synonym for the word unless it is entered already; the synonym's word index.
    int addSynonym(std::string_view synonym, int wordIndex);
    void addIgnoreWord(std::string_view text);
    bool isIgnored(std::string_view text) const;

    int addPicture(std::string_view name, std::string_view keywords, DescriptionFile* owner);
    // The first entry whose name equals the name without case ("\" and "/" alike).
    PictureEntry* findPicture(std::string_view name);

    // The entries the query finds, best first: an empty query lists the entries without keywords;
    // otherwise each entry is ranked by its hits (with allWords, only entries that every counted
    // word finds, ranked by the first word's hits). Ignore words and, without allWords, unknown
    // words are passed over.
    std::vector<PictureEntry*> query(std::string_view text, bool allWords);

    // Every word's text (synonyms included), in word order.
    std::vector<std::string> keywordTexts() const;
    // Each description file's file-name part, "*" appended when it is changed.
    std::vector<std::string> descriptionFileRows() const;

    // Asks whether to save changed descriptions: false for Cancel or a failed save (the caller
    // stays open), true for No (the changes are dropped with the database) or after saving.
    bool saveIfChanged();
    // Writes every changed file; at the first failure reports it and stops (false).
    bool saveChanged();
    // Writes one file through a temporary file beside it and the replace-with-backup save; false
    // after its message, with the old file, the database and its changed marks as they were.
    bool writeDescriptionFile(DescriptionFile& file);
    // The bytes writeDescriptionFile writes for the file.
    std::string descriptionFileText(const DescriptionFile& file) const;

    // Forgets every word, entry and file; the ignore words and the changed flag stay.
    void clear();

    bool changed() const { return changed_; }
    void setChanged(bool flag) { changed_ = flag; }
    size_t wordCount() const { return words_.size(); }
    PictureWord& word(int index) { return *words_[static_cast<size_t>(index)]; }
    const PictureWord& word(int index) const { return *words_[static_cast<size_t>(index)]; }
    const std::vector<std::unique_ptr<PictureEntry>>& entries() const { return entries_; }
    const std::vector<std::unique_ptr<DescriptionFile>>& files() const { return files_; }

private:
    void addSynonymLine(std::string_view key, std::string_view value);
    void removeEntryFrom(int wordIndex, int entryIndex);

    std::vector<std::unique_ptr<DescriptionFile>> files_;
    std::vector<std::unique_ptr<PictureWord>> words_;
    std::unordered_map<std::string, int> wordMap_;
    std::unordered_map<std::string, int> synonymMap_;
    std::vector<std::string> synonymOrder_;  // the synonyms in the order entered, for writing
    std::unordered_set<std::string> ignoreMap_;
    std::vector<std::string> ignoreOrder_;  // the ignore words in the order entered, for writing
    std::vector<std::unique_ptr<PictureEntry>> entries_;
    bool changed_ = false;
};

// The words of a text separated by blanks and tabs, in order.
std::vector<std::string_view> splitPictureWords(std::string_view text);

}  // namespace scrivan
