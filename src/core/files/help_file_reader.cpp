// The help-file keyword reader.
#include "files/help_file_reader.h"

#include <fstream>
#include <sstream>

#include "base/text.h"
#include "files/paths.h"

namespace scrivan {
namespace {

// Low byte first: the bytes 34 12 (hex) give 0x1234. The casts to unsigned char keep a byte of
// 0x80 or more from turning negative. No range is checked, so callers make sure that at + 1 lies
// inside the bytes.
uint16_t word16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

uint32_t word32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(word16(bytes, at)) | (static_cast<uint32_t>(word16(bytes, at + 2)) << 16);
}

// Reads exactly size bytes at the offset; false on a failed seek or a short read.
bool readAt(std::istream& file, uint64_t offset, size_t size, std::string& out) {
    // A short read leaves the stream's end and fail flags set, and a later seek would then fail
    // too. Clearing them first makes each read independent of the one before.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file)
        return false;
    out.assign(size, '\0');
    file.read(out.data(), static_cast<std::streamsize>(size));
    return static_cast<size_t>(file.gcount()) == size;
}

// This factory's leaves are HelpDirectoryEntry objects, which is what the static_cast in
// HelpFile::openStream relies on.
class DirectoryFactory final : public HelpEntryFactory {
    std::unique_ptr<HelpBTreeEntry> makeLeafEntry() const override { return std::make_unique<HelpDirectoryEntry>(); }
};

// Its leaves are HelpKeywordEntry objects, as the cast in HelpFile::findKeyword expects.
class KeywordFactory final : public HelpEntryFactory {
    std::unique_ptr<HelpBTreeEntry> makeLeafEntry() const override { return std::make_unique<HelpKeywordEntry>(); }
};

}  // namespace

// Positive when this entry sorts behind the key; HelpBTree::find uses the sign to stop early and
// to choose a child.
int HelpBTreeEntry::compare(std::string_view key) const { return compareNoCaseText(key_, key); }

// Reads the part common to all entries, a key ended by a zero byte, then lets the subclass read
// its fields. The returned position is where the next entry starts.
std::optional<size_t> HelpBTreeEntry::read(std::string_view page, size_t pos) {
    size_t end = page.find('\0', pos);
    if (end == std::string_view::npos)
        return std::nullopt;
    key_ = decodeTextFile(page.substr(pos, end - pos));
    return readFields(page, end + 1);
}

std::optional<size_t> HelpBTreeIndexEntry::readFields(std::string_view page, size_t pos) {
    // pos is at most the page size, because read passes the position just behind a zero byte it
    // found, so the subtraction cannot wrap.
    if (page.size() - pos < 2)
        return std::nullopt;
    child_ = word16(page, pos);
    return pos + 2;
}

std::optional<size_t> HelpDirectoryEntry::readFields(std::string_view page, size_t pos) {
    if (page.size() - pos < 4)
        return std::nullopt;
    offset_ = word32(page, pos);
    return pos + 4;
}

std::optional<size_t> HelpKeywordEntry::readFields(std::string_view page, size_t pos) {
    if (page.size() - pos < 6)
        return std::nullopt;
    // Six bytes: a 16-bit topic count, then a 32-bit offset.
    topics_ = word16(page, pos);
    offset_ = word32(page, pos + 2);
    return pos + 6;
}

std::unique_ptr<HelpBTreeEntry> HelpEntryFactory::makeIndexEntry() const {
    return std::make_unique<HelpBTreeIndexEntry>();
}

std::unique_ptr<HelpBTreePage> HelpBTreePage::read(std::string_view bytes, bool index,
                                                   const HelpEntryFactory& factory) {
    // Both kinds hold the entry count at byte 2. An index page has its first child at byte 4 and
    // entries from byte 6; a leaf's entries start at byte 8.
    size_t header = index ? 6 : 8;
    if (bytes.size() < header)
        return nullptr;
    auto page = std::make_unique<HelpBTreePage>();
    page->index_ = index;
    uint16_t count = word16(bytes, 2);
    if (index)
        page->firstChild_ = word16(bytes, 4);
    // Every entry takes at least its key's end and two bytes: a count beyond that is bad.
    if (count > (bytes.size() - header) / 3)
        return nullptr;
    size_t pos = header;
    // Entries vary in length, so each one's position is known only from the end of the one before.
    // One bad entry rejects the whole page.
    for (uint16_t i = 0; i < count; ++i) {
        std::unique_ptr<HelpBTreeEntry> entry = index ? factory.makeIndexEntry() : factory.makeLeafEntry();
        std::optional<size_t> after = entry->read(bytes, pos);
        if (!after)
            return nullptr;
        pos = *after;
        page->entries_.push_back(std::move(entry));
    }
    return page;
}

bool HelpBTree::open(std::istream& file, uint32_t offset, std::unique_ptr<HelpEntryFactory> factory) {
    std::string head;
    if (!readAt(file, offset, HelpBTreeHeadBytes, head) || word16(head, 9) != HelpBTreeMagic)
        return false;
    // These offsets count from the start of the block, whose first nine bytes precede the magic
    // number.
    pageSize_ = word16(head, 13);
    root_ = word16(head, 35);
    pageCount_ = word16(head, 39);
    levels_ = word16(head, 41);
    pageZero_ = static_cast<uint64_t>(offset) + HelpBTreeHeadBytes;
    // Set only after the header has been accepted; find takes a missing factory to mean that no
    // tree is open. The cache gets one empty slot per page, and dropping the old one ends the life
    // of pages handed out earlier.
    factory_ = std::move(factory);
    cache_.clear();
    cache_.resize(pageCount_);
    return true;
}

const HelpBTreePage* HelpBTree::page(std::istream& file, int level, uint16_t number) {
    if (number >= pageCount_)
        return nullptr;
    // Levels count down to 1, the leaves; every level above is an index.
    bool index = level > 1;
    std::unique_ptr<HelpBTreePage>& slot = cache_[number];
    // A page is read from the file once and stays owned by the cache, so the returned pointer
    // lasts until the tree is opened anew. For page 3 of 4096 bytes the read starts 12288 bytes
    // behind page zero. A page that failed to parse leaves its slot empty and is tried again next
    // time.
    if (!slot) {
        std::string bytes;
        if (!readAt(file, pageZero_ + static_cast<uint64_t>(number) * pageSize_, pageSize_, bytes))
            return nullptr;
        slot = HelpBTreePage::read(bytes, index, *factory_);
    }
    // A page met again at another level of the tree is a bad link.
    if (!slot || slot->isIndex() != index)
        return nullptr;
    return slot.get();
}

const HelpBTreeEntry* HelpBTree::find(std::istream& file, std::string_view key) {
    if (!factory_)
        return nullptr;
    uint16_t number = root_;
    // Each level is another page: a link back to a page of this walk is a loop, not a deeper tree.
    std::vector<bool> met(pageCount_);
    for (int level = levels_; level >= 1; --level) {
        const HelpBTreePage* current = page(file, level, number);
        if (!current || met[number])
            return nullptr;
        met[number] = true;
        if (!current->isIndex()) {
            // The search relies on the entries being sorted without case: the first one behind the
            // key proves that it is absent.
            for (size_t i = 0; i < current->entryCount(); ++i) {
                int order = current->entry(i).compare(key);
                if (order == 0)
                    return &current->entry(i);
                if (order > 0)
                    return nullptr;
            }
            return nullptr;
        }
        // A child holds the keys from its own entry up to the next; the first child holds those
        // before all entries. With first child 4 and entries "H" to 7 and "P" to 9, "K" leads to
        // page 7 and "A" to page 4.
        number = current->firstChild();
        for (size_t i = 0; i < current->entryCount() && current->entry(i).compare(key) <= 0; ++i)
            number = static_cast<const HelpBTreeIndexEntry&>(current->entry(i)).childPage();
    }
    return nullptr;
}

HelpFile::HelpFile() = default;
HelpFile::~HelpFile() = default;

bool HelpFile::open(const std::string& path) {
    // One object serves one file: the stream is kept even when openStream fails, so a second open
    // or openBytes returns false.
    if (file_)
        return false;
    auto stream = std::make_unique<std::ifstream>(locateFile(path), std::ios::binary);
    if (!*stream)
        return false;
    file_ = std::move(stream);
    return openStream();
}

bool HelpFile::openBytes(std::string bytes) {
    if (file_)
        return false;
    file_ = std::make_unique<std::istringstream>(std::move(bytes), std::ios::binary);
    return openStream();
}

bool HelpFile::openStream() {
    std::string header;
    // The steps depend on each other: the file header gives the directory's offset, and the
    // directory gives the offset of the keyword tree under "|KWBTREE". The found entry belongs to
    // the directory's page cache, so it stays valid while the keyword tree is opened. Only when
    // all of this has worked does usable_ let findKeyword search.
    if (!readAt(*file_, 0, HelpFileHeaderBytes, header) || word32(header, 0) != HelpFileMagic)
        return false;
    if (!directory_.open(*file_, word32(header, 4), std::make_unique<DirectoryFactory>()))
        return false;
    const auto* entry = static_cast<const HelpDirectoryEntry*>(directory_.find(*file_, "|KWBTREE"));
    if (!entry || !keywords_.open(*file_, entry->fileOffset(), std::make_unique<KeywordFactory>()))
        return false;
    usable_ = true;
    return true;
}

int HelpFile::findKeyword(std::string_view keyword) {
    // A file that did not open fully and a keyword that is not there give the same -1.
    if (!usable_)
        return -1;
    const auto* entry = static_cast<const HelpKeywordEntry*>(keywords_.find(*file_, keyword));
    return entry ? entry->topicCount() : -1;
}

}  // namespace scrivan
