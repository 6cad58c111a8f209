// The keyword index of a binary help file, read directly: the file header, the internal directory
// (a B-tree of internal files) and the keyword B-tree "|KWBTREE", pages read on demand and cached.
// Every entry is bounded by its page; a bad count, a key without its end, a short page or a page
// outside its tree is a format error, which makes open or a lookup fail without a message.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

constexpr uint32_t HelpFileMagic = 0x00035F3F;
constexpr uint16_t HelpBTreeMagic = 0x293B;
constexpr size_t HelpFileHeaderBytes = 16;
constexpr size_t HelpBTreeHeadBytes = 47;

// One entry of a page: a key, then what the tree and page kind put after it.
class HelpBTreeEntry {
public:
    virtual ~HelpBTreeEntry() = default;
    // Negative, 0 or positive as this entry's key sorts before, equal to or after the key (without case).
    int compare(std::string_view key) const;
    // Reads the entry at pos of the page bytes; the position after it, or none when it does not fit.
    std::optional<size_t> read(std::string_view page, size_t pos);
    const std::string& key() const { return key_; }

protected:
    // The fields after the key; none when they do not fit.
    virtual std::optional<size_t> readFields(std::string_view page, size_t pos) = 0;

private:
    std::string key_;
};

// An index entry: the page of the keys from this one up to the next entry's.
class HelpBTreeIndexEntry final : public HelpBTreeEntry {
public:
    uint16_t childPage() const { return child_; }

private:
    std::optional<size_t> readFields(std::string_view page, size_t pos) override;
    uint16_t child_ = 0;
};

// A leaf entry of the internal directory: where the internal file of that name starts.
class HelpDirectoryEntry final : public HelpBTreeEntry {
public:
    uint32_t fileOffset() const { return offset_; }

private:
    std::optional<size_t> readFields(std::string_view page, size_t pos) override;
    uint32_t offset_ = 0;
};

// A leaf entry of the keyword tree: the keyword's topic count and its offset in the keyword data.
class HelpKeywordEntry final : public HelpBTreeEntry {
public:
    int topicCount() const { return topics_; }
    uint32_t dataOffset() const { return offset_; }

private:
    std::optional<size_t> readFields(std::string_view page, size_t pos) override;
    uint16_t topics_ = 0;
    uint32_t offset_ = 0;
};

// Makes the entries of one tree.
class HelpEntryFactory {
public:
    virtual ~HelpEntryFactory() = default;
    virtual std::unique_ptr<HelpBTreeEntry> makeIndexEntry() const;
    virtual std::unique_ptr<HelpBTreeEntry> makeLeafEntry() const = 0;
};

class HelpBTreePage {
public:
    bool isIndex() const { return index_; }
    size_t entryCount() const { return entries_.size(); }
    const HelpBTreeEntry& entry(size_t i) const { return *entries_[i]; }
    uint16_t firstChild() const { return firstChild_; }
    // Reads a page of the given kind from its bytes; none on a format error.
    static std::unique_ptr<HelpBTreePage> read(std::string_view bytes, bool index, const HelpEntryFactory& factory);

private:
    bool index_ = false;
    uint16_t firstChild_ = 0;
    std::vector<std::unique_ptr<HelpBTreeEntry>> entries_;
};

class HelpBTree {
public:
    // Reads the head at the offset; false on a read or format error.
    bool open(std::istream& file, uint32_t offset, std::unique_ptr<HelpEntryFactory> factory);
    // The leaf entry of the key, or null (also on a read or format error).
    const HelpBTreeEntry* find(std::istream& file, std::string_view key);

private:
    const HelpBTreePage* page(std::istream& file, int level, uint16_t number);

    uint16_t pageSize_ = 0;
    uint16_t root_ = 0;
    uint16_t pageCount_ = 0;
    uint16_t levels_ = 0;
    uint64_t pageZero_ = 0;
    std::unique_ptr<HelpEntryFactory> factory_;
    std::vector<std::unique_ptr<HelpBTreePage>> cache_;
};

class HelpFile {
public:
    HelpFile();
    ~HelpFile();
    // True when the file is a help file with a keyword index. A reader already open answers false.
    bool open(const std::string& path);
    // The same over bytes in memory.
    bool openBytes(std::string bytes);
    // The number of topics of the keyword, or -1 when the index has no such keyword.
    int findKeyword(std::string_view keyword);

private:
    bool openStream();

    std::unique_ptr<std::istream> file_;
    HelpBTree directory_;
    HelpBTree keywords_;
    bool usable_ = false;
};

}  // namespace scrivan
