// The keyword database: words, synonyms and ignore words, picture entries and their keywords, and
// the ranked query.
#include "media/picture_keywords.h"

#include <algorithm>

#include "base/text.h"
#include "files/path_parts.h"

namespace scrivan {
namespace {

// A synonym chain longer than this (or a cycle) leaves a word standing for itself.
constexpr int MaxSynonymLinks = 21;

// Cuts after the last slash, backslash or colon, so "C:a.pdsc" gives "a.pdsc"; a path ending in a
// separator gives an empty name.
std::string fileNamePart(std::string_view path) {
    size_t at = path.find_last_of("/\\:");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

struct Hits {
    int entry;
    int hits;
};

}  // namespace

// The words are views into the text, which must outlive them. Runs of blanks and tabs give no
// empty words.
std::vector<std::string_view> splitPictureWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string_view::npos)
            end = text.size();
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// Follows at most 21 links. If the word reached still has a link, the chain is too long or runs in
// a circle, and this word is returned instead, so callers get a usable files list either way.
PictureWord& PictureWord::resolveSynonym(PictureKeywordDb& db) {
    PictureWord* word = this;
    for (int step = 0; step < MaxSynonymLinks && word->link >= 0; ++step)
        word = &db.word(word->link);
    return word->link < 0 ? *word : *this;
}

// Only a true flag travels up to the database. Clearing one file says nothing about the others, so
// the database's own mark must be cleared separately.
void DescriptionFile::setChanged(bool flag) {
    changed = flag;
    if (flag && db)
        db->setChanged(true);
}

// Keeps two sides in step: the entry's words and the files lists of the words they resolve to. It
// marks nothing as changed; that is left to the caller.
void PictureEntry::setKeywords(PictureKeywordDb& db, std::string_view text) {
    for (int old : words) {
        std::vector<int>& files = db.word(old).resolveSynonym(db).files;
        // Erases one occurrence per old keyword, matching the one push made for it. For "sea sea"
        // the list holds the entry twice and two rounds remove both.
        if (auto found = std::find(files.begin(), files.end(), index); found != files.end())
            files.erase(found);
    }
    words.clear();
    for (std::string_view keyword : splitPictureWords(text)) {
        int i = db.addWord(keyword);
        // The entry keeps the word as given, for keywordsText, while the lookup list belongs to
        // the word it stands for. That way a query for either finds the entry.
        words.push_back(i);
        db.word(i).resolveSynonym(db).files.push_back(index);
    }
}

// Gives synonyms under their own text, not the resolved word's, and in the folded case that
// addWord stored.
std::string PictureEntry::keywordsText(const PictureKeywordDb& db) const {
    std::string text;
    for (int i : words) {
        if (!text.empty())
            text.push_back(' ');
        text += db.word(i).text;
    }
    return text;
}

void PictureEntry::setChanged(bool flag) {
    changed = flag;
    if (flag && owner)
        owner->setChanged(true);
}

PictureKeywordDb::PictureKeywordDb() {
    for (const char* word : {"and", "or", "with", "the", "a"})
        addIgnoreWord(word);
}

// Files are held by pointer, so the returned reference and the entries' owner pointers survive
// later additions, until clear().
DescriptionFile& PictureKeywordDb::addDescriptionFile(const std::string& path) {
    files_.push_back(std::make_unique<DescriptionFile>(DescriptionFile{path, false, this}));
    return *files_.back();
}

// Only the stored path is cut to its last part; a name passed with a folder would not match.
DescriptionFile* PictureKeywordDb::findDescriptionFile(std::string_view fileName) {
    for (auto& file : files_)
        if (equalsNoCase(fileNamePart(file->path), fileName))
            return file.get();
    return nullptr;
}

int PictureKeywordDb::addWord(std::string_view text) {
    std::string key = foldCase(text);
    if (auto found = wordMap_.find(key); found != wordMap_.end())
        return found->second;
    int index = static_cast<int>(words_.size());
    // A word's index is its position in words_, which links, entries and wordMap_ all rely on. The
    // key is copied here before it is moved into the map below.
    words_.push_back(std::make_unique<PictureWord>(PictureWord{key, index, {}, -1}));
    wordMap_.emplace(std::move(key), index);
    return index;
}

bool PictureKeywordDb::findWord(std::string_view text, int& index) const {
    auto found = wordMap_.find(foldCase(text));
    if (found == wordMap_.end())
        return false;
    index = found->second;
    return true;
}

// The first target recorded for a synonym stays. A word that already exists keeps its link, so
// entries already filed under it remain findable; only a newly made word is linked.
int PictureKeywordDb::addSynonym(std::string_view synonym, int wordIndex) {
    std::string key = foldCase(synonym);
    if (synonymMap_.emplace(key, wordIndex).second)
        synonymOrder_.push_back(key);
    int known = 0;
    if (findWord(key, known))
        return known;
    int index = addWord(key);
    words_[static_cast<size_t>(index)]->link = wordIndex;
    return index;
}

void PictureKeywordDb::addIgnoreWord(std::string_view text) {
    std::string key = foldCase(text);
    if (ignoreMap_.insert(key).second)
        ignoreOrder_.push_back(std::move(key));
}

bool PictureKeywordDb::isIgnored(std::string_view text) const { return ignoreMap_.count(foldCase(text)) != 0; }

int PictureKeywordDb::addPicture(std::string_view name, std::string_view keywords, DescriptionFile* owner) {
    int index = static_cast<int>(entries_.size());
    entries_.push_back(std::make_unique<PictureEntry>(PictureEntry{std::string(name), {}, index, owner, false}));
    // Runs after the entry is in the list because setKeywords files it by index, and query uses
    // that index as a position in entries_.
    entries_.back()->setKeywords(*this, keywords);
    return index;
}

PictureEntry* PictureKeywordDb::findPicture(std::string_view name) {
    auto slashed = [](std::string_view text) {
        std::string same(text);
        std::replace(same.begin(), same.end(), '\\', '/');
        return same;
    };
    std::string wanted = slashed(name);
    for (auto& entry : entries_)
        if (equalsNoCase(slashed(entry->name), wanted))
            return entry.get();
    return nullptr;
}

// For example, entry 3 has "sea sea boat" and entry 5 has "boat". The query "sea boat" gives entry
// 3 three hits and entry 5 one; with allWords, "sea" yields entry 3 with two hits and "boat"
// merely keeps it. A query of ignore words alone finds nothing, unlike an empty one.
std::vector<PictureEntry*> PictureKeywordDb::query(std::string_view text, bool allWords) {
    std::vector<PictureEntry*> results;
    std::vector<std::string_view> queryWords = splitPictureWords(text);
    if (queryWords.empty()) {
        for (auto& entry : entries_)
            if (entry->words.empty())
                results.push_back(entry.get());
        return results;
    }
    std::vector<Hits> pairs;  // sorted by entry index
    // Tells "no word counted yet" from "the words so far found nothing". Testing pairs for
    // emptiness instead would let a later word add entries that the first one lacks.
    bool counted = false;
    for (std::string_view queryWord : queryWords) {
        if (isIgnored(queryWord))
            continue;
        int index = 0;
        if (!findWord(queryWord, index)) {
            if (allWords) {
                pairs.clear();
                break;
            }
            continue;
        }
        const std::vector<int>& files = word(index).resolveSynonym(*this).files;
        if (allWords && counted) {
            std::erase_if(pairs, [&](const Hits& pair) {
                return std::find(files.begin(), files.end(), pair.entry) == files.end();
            });
        } else {
            for (int entry : files) {
                // A files list need not be in entry order, since setKeywords appends at the end;
                // the binary search keeps pairs sorted and merges repeats into one hit count.
                auto at = std::lower_bound(pairs.begin(), pairs.end(), entry,
                                           [](const Hits& pair, int value) { return pair.entry < value; });
                if (at != pairs.end() && at->entry == entry)
                    ++at->hits;
                else
                    pairs.insert(at, Hits{entry, 1});
            }
        }
        counted = true;
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Hits& a, const Hits& b) {
        return a.hits != b.hits ? a.hits > b.hits : a.entry < b.entry;
    });
    for (const Hits& pair : pairs)
        results.push_back(entries_[static_cast<size_t>(pair.entry)].get());
    return results;
}

std::vector<std::string> PictureKeywordDb::keywordTexts() const {
    std::vector<std::string> texts;
    texts.reserve(words_.size());
    for (const auto& word : words_)
        texts.push_back(word->text);
    return texts;
}

std::vector<std::string> PictureKeywordDb::descriptionFileRows() const {
    std::vector<std::string> rows;
    for (const auto& file : files_)
        rows.push_back(fileNamePart(file->path) + (file->changed ? "*" : ""));
    return rows;
}

// The maps must go together with words_, as their values are indexes into it. Pointers and
// references got earlier to entries, words or files are invalid afterwards.
void PictureKeywordDb::clear() {
    entries_.clear();
    words_.clear();
    files_.clear();
    wordMap_.clear();
    synonymMap_.clear();
    synonymOrder_.clear();
}

}  // namespace scrivan
