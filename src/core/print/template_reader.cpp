// The ".prt" reader: tags read one after another, each sub-reader (object, line fill, text format)
// handing the first tag it does not know back to its caller. Counts and sizes are checked against
// the bytes that remain, so a damaged file can neither over-allocate nor leave pages undefined.
#include "print/template_reader.h"

#include <algorithm>
#include <fstream>

#include "base/messages.h"
#include "base/text.h"
#include "files/paths.h"
#include "print/template_tags.h"
#include "sheet/file_header.h"

namespace scrivan {
namespace {

// The fewest bytes that the records a count announces take in the file.
constexpr size_t MinObjectBytes = 6;  // 7 and its kind, then 28
constexpr size_t MinPageBytes = 4;    // 43 and its index
constexpr size_t MinTabBytes = 2;     // 32
constexpr size_t ColorBytes = 4;
constexpr size_t MaxStringBytes = 32767;
// Version 3 is still read and 4 is refused.
constexpr int16_t FirstUnreadableVersion = 4;
constexpr int16_t FirstUnreadableAppVersion = 74;
// The reader accepts one byte less than this, so a stored string may have at most 23 bytes.
constexpr int16_t FixedTextChars = 24;  // game system and sheet type
constexpr int16_t FaceChars = 32;

// A string read from the file as the core keeps text: up to its first NUL, UTF-8 or else taken as
// Windows-1252, and never longer than a stored string can be.
std::string decodeStoredString(std::string_view bytes) {
    // Cutting at the NUL comes first, so that leftover bytes behind it cannot sway the choice of
    // encoding. Without a NUL the whole view stays.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text = isValidUtf8(bytes) ? std::string(bytes) : windows1252ToUtf8(bytes);
    // The conversion from Windows-1252 can turn one byte into up to three, so text that fitted in
    // the file may be too long now. The cut falls on a character boundary to keep the UTF-8 valid.
    text.resize(utf8BoundaryAtOrBefore(text, MaxStringBytes));
    return text;
}

// Little-endian reads from the file's bytes; every read fails cleanly at the end.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // position_ moves only after a check against this value, so it stays within the size and the
    // subtraction cannot wrap.
    size_t remaining() const { return bytes_.size() - position_; }
    bool readInt16(int16_t& value) {
        if (remaining() < 2)
            return false;
        // The low byte comes first: 0x34 0x12 reads as 0x1234, and 0xFF 0xFF as -1.
        value = static_cast<int16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
        position_ += 2;
        return true;
    }
    bool readInt32(int32_t& value) {
        if (remaining() < 4)
            return false;
        uint32_t v = 0;
        // Runs from the highest byte down, so that the first byte in the file ends up lowest.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | bytes_[position_ + static_cast<size_t>(i)];
        value = static_cast<int32_t>(v);
        position_ += 4;
        return true;
    }
    bool readUint32(uint32_t& value) {
        int32_t v = 0;
        if (!readInt32(v))
            return false;
        value = static_cast<uint32_t>(v);
        return true;
    }
    bool readBytes(size_t count, std::string_view& out) {
        if (remaining() < count)
            return false;
        // The view points into the file's bytes without copying; whoever keeps the data has to
        // copy it.
        out = std::string_view(reinterpret_cast<const char*>(bytes_.data() + position_), count);
        position_ += count;
        return true;
    }
    // An int16 length, then that many bytes; at most maxBytes of them.
    bool readString(std::string& text, int16_t maxBytes = 32767) {
        int16_t length = 0;
        std::string_view raw;
        // The sign is tested before the cast to size_t, where -1 would become a huge count. A
        // string over maxBytes fails the read instead of being cut.
        if (!readInt16(length) || length < 0 || length > maxBytes || !readBytes(static_cast<size_t>(length), raw))
            return false;
        text = decodeStoredString(raw);
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// Meant for negative values: -360 gives 360. Negating -32768 gives 32768, which an int16_t cannot
// hold, so it becomes 32767.
int16_t clampedMagnitude(int16_t value) { return value == -32768 ? int16_t{32767} : static_cast<int16_t>(-value); }

// The value of one of the text-format tags that carry an int16.
void setFormatValue(TextProperties& format, int16_t tag, int16_t value) {
    switch (tag) {
    case TagSize: format.size = value; break;
    case TagStyle: format.style = value; break;
    case TagPitchFamily: format.pitchAndFamily = static_cast<uint8_t>(value & 0xFF); break;
    case TagCharset: format.charset = static_cast<uint8_t>(value & 0xFF); break;
    case TagAlignment: format.alignment = value; break;
    case TagFirstIndent:
        // A negative first indent stands for a hanging paragraph: that much left indent.
        if (value < 0) {
            // A first indent of -360 is kept as left indent 360 and first indent 0. The tags apply
            // in file order, so a left indent that comes later replaces this one.
            format.leftIndent = clampedMagnitude(value);
            format.firstIndent = 0;
        } else {
            format.firstIndent = value;
        }
        break;
    case TagLeftIndent: format.leftIndent = value; break;
    case TagLineSpacing: format.lineSpacing = value; break;
    case TagColumns: format.columns = value; break;
    case TagColumnSpacing: format.columnSpacing = value; break;
    case TagDefTab: format.defTab = value; break;
    case TagRotation: format.rotation = value; break;
    default:  // TagWrapTabs
        // Only bit 0 of the value counts; the other flags stay as they are.
        format.flags = (value & 1) ? format.flags | TextWrapTabs : format.flags & ~TextWrapTabs;
        break;
    }
}

enum class ObjectEnd { Next, Truncated };

// Builds one template from one run over the bytes. read() calls readTopLevel until it reports the
// end; that dispatches each tag to a reader which consumes exactly the tag's value. Format and
// fill blocks have no end tag of their own: they stop at the first foreign tag, which is kept in
// pending_ for the next nextTag call. Page and object tags act on the page that the last page
// index made current. An instance serves a single read, since its state is not reset.
class TemplateReader {
public:
    TemplateReader(std::span<const uint8_t> bytes, std::string_view name) : in_(bytes), name_(name) {}

    std::unique_ptr<PrintTemplate> read();

private:
    // A step that failed: its message shown, or none yet (the general read error follows).
    bool fail(const char* message = nullptr) {
        // Only the first message is shown. Returning false lets a caller write "return fail(...)",
        // and read() uses shown_ to decide whether its general message is still needed.
        if (message && !shown_) {
            // The text goes in as an argument, not as the format, because it can hold a file name
            // with a percent sign.
            showMessage("%s", message);
            shown_ = true;
        }
        return false;
    }
    bool readTag(int16_t& tag) {
        if (!in_.readInt16(tag))
            return false;
        // Remembered for the general error message, which names the last tag read.
        lastTag_ = tag;
        return true;
    }
    // The next tag: the one a sub-reader handed back, or a new one.
    bool nextTag(int16_t& tag) {
        // The sub-readers call readTag directly, because while they run pending_ is already
        // engaged as the place for their result. Loops that may follow a sub-reader must come
        // through here, or the tag handed back would be lost.
        if (pending_) {
            tag = *pending_;
            pending_.reset();
            return true;
        }
        return readTag(tag);
    }

    bool readTopLevel(bool& done);
    bool readHeaderTag(int16_t tag);
    bool readPageTag(int16_t tag);
    bool readColors();
    bool readPageCount();
    bool readPageIndex();
    bool readObjectList(bool& done);
    bool readObject(TemplateObject& object, int16_t& stop);
    bool readObjectTag(TemplateObject& object, int16_t tag, bool& known);
    bool readLineFill(LineFill& fill, int16_t& stop);
    bool readTextFormat(TextProperties& format, int16_t& stop);
    bool readTabs(TextProperties& format);
    bool finish();

    // Needs a current page that exists. readPageIndex keeps to this by creating the page before it
    // makes it current.
    TemplatePage& currentPage() { return *tmpl_->pages[static_cast<size_t>(tmpl_->currentPageIndex)]; }

    ByteCursor in_;
    std::string name_;
    std::unique_ptr<PrintTemplate> tmpl_;
    // One entry for each page, resized together with the pages; true once that page's object list
    // has begun.
    std::vector<bool> hasObjectList_;
    // The tag that a sub-reader read but did not know. It is empty once nextTag has taken it.
    std::optional<int16_t> pending_;
    int16_t lastTag_ = 0;
    bool shown_ = false;
    // Set when the end-of-file tag came inside an object list; finish() then accepts that later
    // pages were not defined.
    bool truncated_ = false;
};

std::unique_ptr<PrintTemplate> TemplateReader::read() {
    tmpl_ = std::make_unique<PrintTemplate>();
    ensurePageCapacity(*tmpl_, 5);
    // One page exists from the start, so page and object tags that come before any page index have
    // a page to land on.
    tmpl_->pages.push_back(newTemplatePage(""));
    hasObjectList_.assign(1, false);
    bool done = false;
    while (!done) {
        if (!readTopLevel(done)) {
            // A failed step may already have told the user why; then a second message would only
            // repeat it.
            if (!shown_)
                showMessage("Error reading print template %s (pcode %d)", name_.c_str(), lastTag_);
            return nullptr;
        }
    }
    // tmpl_ is a member, so it is not moved implicitly on return as a local would be.
    return std::move(tmpl_);
}

bool TemplateReader::readTopLevel(bool& done) {
    int16_t tag = 0;
    // Running out of bytes here is an error: a file has to finish with its end tag or with a
    // cut-off object list.
    if (!nextTag(tag))
        return false;
    switch (tag) {
    case TagEndOfFile:
        done = true;
        return finish();
    case TagObjectCount:
        // done comes back true when the list met the end-of-file tag. That tag is consumed by
        // then, so finish() has to run from here.
        if (!readObjectList(done))
            return false;
        return !done || finish();
    case TagDefaultFormat:
        // emplace() engages pending_ with a 0 that readTextFormat overwrites with the tag it
        // stopped at. On failure the 0 stays behind, which does no harm because the whole read
        // ends.
        return readTextFormat(tmpl_->defaultFormat, pending_.emplace());
    case TagDefaultLineFill:
        return readLineFill(tmpl_->defaultLineFill, pending_.emplace());
    case TagCustomColors:
        return readColors();
    case TagPageCount:
        return readPageCount();
    case TagPageIndex:
        return readPageIndex();
    case TagPageName:
    case TagPageKind:
    case TagPageExpression:
    case TagPageBackground:
        return readPageTag(tag);
    case TagMagic:
    case TagVersion:
    case TagGameSystem:
    case TagLevel:
    case TagDescription:
    case TagSheetType:
    case TagIncludeFile:
    case TagAppVersion:
    case TagLastTextId:
    case TagInhibitDetails:
    case TagLandscape:
        return readHeaderTag(tag);
    default:
        // This message needs two arguments and goes past fail(), so shown_ is set by hand.
        showMessage("Unrecognized pcode (%d) in file %s", tag, name_.c_str());
        shown_ = true;
        return false;
    }
}

bool TemplateReader::readHeaderTag(int16_t tag) {
    PrintTemplate& t = *tmpl_;
    int16_t value16 = 0;
    int32_t value32 = 0;
    std::string text;
    switch (tag) {
    case TagMagic:
        if (!in_.readInt32(value32))
            return false;
        // The formatted string is a temporary that lives until the end of the full return
        // statement, long enough for fail() to show it.
        if (value32 != TemplateMagic)
            return fail(formatText("File %s not print template", name_.c_str()).c_str());
        return true;
    case TagVersion:
        if (!in_.readInt16(value16))
            return false;
        // The limit itself is refused, here and for the application version below: 73 passes there
        // and 74 does not.
        if (value16 >= FirstUnreadableVersion)
            return fail(formatText("Bad version (%d) on file %s", value16, name_.c_str()).c_str());
        return true;
    case TagAppVersion:
        if (!in_.readInt16(value16))
            return false;
        if (value16 >= FirstUnreadableAppVersion)
            return fail(formatText("This version of the application (%d) cannot read this print template (%d)",
                                   TemplateAppVersion, value16)
                            .c_str());
        return true;
    case TagGameSystem:
    case TagSheetType:
        if (!in_.readString(text, FixedTextChars - 1))
            return false;
        (tag == TagGameSystem ? t.gameSystem : t.sheetType) = text;
        return true;
    case TagLevel:
        if (!in_.readInt16(value16))
            return false;
        t.level = value16;
        return true;
    case TagDescription:
    case TagIncludeFile:
        if (!in_.readString(text))
            return false;
        (tag == TagDescription ? t.description : t.includeFile) = std::move(text);
        return true;
    case TagLastTextId:
        return in_.readInt32(t.lastTextId);
    case TagInhibitDetails:
        // This tag and the landscape tag carry no value; their presence alone sets the flag.
        t.flags |= TemplateInhibitDetails;
        return true;
    default:  // TagLandscape
        t.flags |= TemplateLandscape;
        return true;
    }
}

bool TemplateReader::readPageTag(int16_t tag) {
    TemplatePage& page = currentPage();
    if (tag == TagPageKind) {
        int16_t kind = 0;
        if (!in_.readInt16(kind))
            return false;
        page.kind = kind;
        return true;
    }
    std::string text;
    if (!in_.readString(text))
        return false;
    // The name is a plain string, while expression and background are optionals: reading either
    // tag sets it, even if the text is empty.
    if (tag == TagPageName)
        page.name = std::move(text);
    else
        (tag == TagPageExpression ? page.expression : page.background) = std::move(text);
    return true;
}

bool TemplateReader::readColors() {
    int16_t count = 0;
    // Three colors need 12 more bytes. Testing this before the loop rejects an impossible count at
    // once.
    if (!in_.readInt16(count) || count < 0 || static_cast<size_t>(count) * ColorBytes > in_.remaining())
        return false;
    for (int i = 0; i < count; ++i) {
        uint32_t color = 0;
        if (!in_.readUint32(color))
            return false;
        // Colors beyond the table are still read, so that the cursor ends at the next tag.
        if (i < CustomColorCount)
            tmpl_->customColors[static_cast<size_t>(i)] = color;
    }
    return true;
}

bool TemplateReader::readPageCount() {
    int16_t count = 0;
    if (!in_.readInt16(count))
        return false;
    // Never fewer pages than are there already, and every page still to come needs its own 43.
    size_t have = tmpl_->pages.size();
    // Testing count against have first keeps the subtraction from wrapping. With one page present,
    // a count of 5 needs 4 * 4 = 16 more bytes.
    if (count < 1 || static_cast<size_t>(count) < have ||
        (static_cast<size_t>(count) - have) * MinPageBytes > in_.remaining())
        return false;
    if (!ensurePageCapacity(*tmpl_, count))
        return false;
    // The added entries are null until a page index defines them; finish() looks for any left
    // over.
    tmpl_->pages.resize(static_cast<size_t>(count));
    hasObjectList_.resize(static_cast<size_t>(count), false);
    return true;
}

bool TemplateReader::readPageIndex() {
    int16_t index = 0;
    // The index must lie below the current page count, so a page count has to come before any
    // index above 0.
    if (!in_.readInt16(index) || index < 0 || index >= tmpl_->pageCount() || !ensurePageCapacity(*tmpl_, index + 1))
        return false;
    auto& page = tmpl_->pages[static_cast<size_t>(index)];
    // Page 0 exists from the start and an index may come twice; the page is then reused with what
    // it holds.
    if (!page)
        page = newTemplatePage("");
    tmpl_->currentPageIndex = index;
    return true;
}

bool TemplateReader::readObjectList(bool& done) {
    int16_t count = 0;
    size_t index = static_cast<size_t>(tmpl_->currentPageIndex);
    // One object list a page; every object announced needs its bytes.
    if (!in_.readInt16(count) || count < 0 || hasObjectList_[index] ||
        static_cast<size_t>(count) * MinObjectBytes > in_.remaining())
        return false;
    // Marked before any object is read, so a second list for the same page fails, even after an
    // empty first one.
    hasObjectList_[index] = true;
    TemplatePage& page = currentPage();
    if (!ensureObjectCapacity(page, count))
        return fail("Can't allocate object list");
    // The loop ends after the announced count or at a premature end of file, whichever comes
    // first.
    for (int i = 0; i < count && !done; ++i) {
        auto object = std::make_shared<TemplateObject>();
        int16_t stop = 0;
        // An object that fails inside ends the whole read, so nothing half read is added to the
        // page.
        if (!readObject(*object, stop))
            return false;
        page.objects.push_back(std::move(object));
        // The end of the file stood where the object's end tag belongs. What was read of the
        // object is kept, the user is told, and the read goes on to finish() instead of failing.
        if (stop == TagEndOfFile) {
            showMessage("Found truncated item list");
            truncated_ = true;
            done = true;
        } else if (stop != TagEndOfObject) {
            return fail("Missing end of object");
        }
    }
    // A name tag that follows the list can still replace this default.
    if (page.name.empty())
        page.name = formatText("Page %d", tmpl_->currentPageIndex + 1);
    return true;
}

// The kind must come first, because readObjectTag uses it to decide which tags the object may
// have. The object then runs up to the first tag that is not an object's; the caller judges
// whether that tag is a proper end.
bool TemplateReader::readObject(TemplateObject& object, int16_t& stop) {
    int16_t tag = 0;
    if (!readTag(tag) || tag != TagObjectKind || !in_.readInt16(object.kind) || object.kind < ObjectRectangle ||
        object.kind > LastStoredObjectKind)
        return false;
    for (;;) {
        // A line fill or text format read in the previous round may have handed back a tag, which
        // nextTag returns before reading on.
        if (!nextTag(tag))
            return false;
        bool known = true;
        if (!readObjectTag(object, tag, known))
            return false;
        if (!known) {
            stop = tag;
            return true;
        }
    }
}

// Reads the value of one object tag. A tag that does not fit the object's kind fails with its own
// message, while a tag unknown here succeeds with known set to false, so that it can end the
// object.
bool TemplateReader::readObjectTag(TemplateObject& object, int16_t tag, bool& known) {
    const int kind = object.kind;
    const bool text = kind == ObjectTextBox || kind == ObjectText;
    // The file stores these values in 16 bits and the fields have 32, so each is read into a short
    // and widened with its sign.
    auto readShort = [this](int32_t& field) {
        int16_t value = 0;
        if (!in_.readInt16(value))
            return false;
        field = value;
        return true;
    };
    std::string_view bytes;
    int32_t count = 0;
    switch (tag) {
    case TagTwips:
        // The && chain reads the four values in file order and stops at the first that is missing.
        return readShort(object.twips[0]) && readShort(object.twips[1]) && readShort(object.twips[2]) &&
               readShort(object.twips[3]);
    case TagLineFill:
        // As at the top level, the tag that ends the block lands in pending_, and readObject takes
        // it up next.
        return readLineFill(object.lineFill, pending_.emplace());
    case TagTextFormat:
        return text ? readTextFormat(object.textFormat, pending_.emplace())
                    : fail("non-text object has text attributes");
    case TagString: {
        // Text kinds keep the string as their text, a picture reference as what it refers to;
        // other kinds may not have one.
        if (!text && kind != ObjectPictureRef)
            return fail("non-text object has string");
        std::string value;
        if (!in_.readString(value))
            return fail("Couldn't read text object string");
        (text ? object.text : object.reference) = std::move(value);
        return true;
    }
    case TagTextId:
    case TagNextTextId:
    case TagTextReserved:
    case TagContinuationTag:
    case TagContinuationBox: {
        if (!text)
            return fail("non-text object has text attributes");
        if (tag == TagContinuationTag) {
            std::string value;
            if (!in_.readString(value))
                return false;
            object.continuationTag = std::move(value);
            return true;
        }
        if (tag == TagContinuationBox) {
            int16_t value = 0;
            if (!in_.readInt16(value))
                return false;
            // Only bit 0 decides; the object's other text flags are kept.
            object.textFlags = (value & 1) ? object.textFlags | TextContinuation : object.textFlags & ~TextContinuation;
            return true;
        }
        // The three tags share one 32-bit layout, so only the target field differs.
        int32_t& field = tag == TagTextId ? object.textId : tag == TagNextTextId ? object.nextTextId : object.textReserved;
        return in_.readInt32(field);
    }
    case TagMapMode:
        return kind == ObjectMetafile ? readShort(object.mapMode) : fail("non-metafile has mode");
    case TagExtentX:
    case TagExtentY:
        if (kind != ObjectMetafile)
            return fail("non-metafile has extent");
        return readShort(tag == TagExtentX ? object.extentX : object.extentY);
    case TagMetafileBits:
        if (kind != ObjectMetafile)
            return fail("non-metafile has metafile bits");
        if (!in_.readInt32(count))
            return false;
        // A negative count is refused before the cast, and readBytes compares the rest with the
        // bytes left, so nothing is allocated for a size that the file cannot fill.
        if (count < 0 || !in_.readBytes(static_cast<size_t>(count), bytes))
            return fail("Error reading metafile bits");
        // Copied, because the view points into the input, which the template may outlive.
        object.metafile.assign(bytes.begin(), bytes.end());
        return true;
    case TagPictureKind:
        return kind == ObjectBitmap ? readShort(object.picture.kind) : fail("non-bitmap has bitmap type");
    case TagPictureWidth:
    case TagPictureHeight:
    case TagPictureDepth:
        if (kind != ObjectBitmap)
            return fail("non-bitmap has bitmap size");
        return readShort(tag == TagPictureWidth    ? object.picture.width
                         : tag == TagPictureHeight ? object.picture.height
                                                   : object.picture.bitsPerPixel);
    case TagPictureBytes:
        if (kind != ObjectBitmap)
            return fail("non-bitmap has bitmap bytes");
        if (!in_.readInt32(count) || count < 0 || !in_.readBytes(static_cast<size_t>(count), bytes))
            return false;
        object.picture.raw.assign(bytes.begin(), bytes.end());
        return true;
    case TagRefKind:
    case TagDefaultFile: {
        if (kind != ObjectPictureRef)
            return fail("non-reference has reference attributes");
        if (tag == TagRefKind)
            return readShort(object.refKind);
        std::string value;
        if (!in_.readString(value))
            return false;
        object.defaultFile = std::move(value);
        return true;
    }
    case TagCornerWidth:
        return kind == ObjectRoundRect ? in_.readInt16(object.cornerWidth) : fail("Non round box has corner width");
    case TagCornerHeight:
        return kind == ObjectRoundRect ? in_.readInt16(object.cornerHeight) : fail("Non round box has corner height");
    default:
        // The value, if the tag has one, is left unread for whoever handles the tag.
        known = false;
        return true;
    }
}

// Adds to the fill it is given: the flag tags only set bits, and fields without a tag keep their
// values. The block must be followed by another tag, since the end of the bytes counts as a
// failure.
bool TemplateReader::readLineFill(LineFill& fill, int16_t& stop) {
    for (;;) {
        int16_t tag = 0;
        int16_t value = 0;
        if (!readTag(tag))
            return false;
        switch (tag) {
        case TagFramed:
            fill.flags |= LineFramed;
            break;
        case TagFilled:
            fill.flags |= LineFilled;
            break;
        case TagRuled:
            fill.flags |= LineRuled;
            break;
        case TagPenTwips:
            if (!in_.readInt16(fill.penTwips))
                return false;
            break;
        case TagLineColor:
        case TagFillColor:
            if (!in_.readUint32(tag == TagLineColor ? fill.lineColor : fill.fillColor))
                return false;
            break;
        case TagHorizontalCells:
        case TagVerticalCells: {
            if (!in_.readInt16(value))
                return false;
            // 0 and 1 both mean no division; only 2 and more are kept (and written).
            int count = value & 0xFF;
            // Only the low byte was taken: 0x0103 gives 3 cells, while 1 becomes 0.
            count = count < 2 ? 0 : count;
            tag == TagHorizontalCells ? fill.setHorizontalCells(count) : fill.setVerticalCells(count);
            break;
        }
        default:
            stop = tag;
            return true;
        }
    }
}

bool TemplateReader::readTextFormat(TextProperties& format, int16_t& stop) {
    // These two are set before the first tag, so a block without the tab tags means a default tab
    // of 720 and no wrapping, whatever the format held before. The other fields keep their values
    // unless a tag changes them.
    format.defTab = 720;
    format.flags &= ~TextWrapTabs;
    for (;;) {
        int16_t tag = 0;
        int16_t value = 0;
        if (!readTag(tag))
            return false;
        switch (tag) {
        case TagFace: {
            std::string face;
            // At most 31 bytes; a longer face name fails the read.
            if (!in_.readString(face, FaceChars - 1))
                return false;
            format.face = face;
            break;
        }
        case TagTextColor:
            if (!in_.readUint32(format.textColor))
                return false;
            break;
        case TagTabCount:
            if (!readTabs(format))
                return false;
            break;
        case TagSize:
        case TagStyle:
        case TagPitchFamily:
        case TagCharset:
        case TagAlignment:
        case TagFirstIndent:
        case TagLeftIndent:
        case TagLineSpacing:
        case TagColumns:
        case TagColumnSpacing:
        case TagDefTab:
        case TagRotation:
        case TagWrapTabs:
            if (!in_.readInt16(value))
                return false;
            // The listed tags share one int16 layout, so the value is read once here and
            // setFormatValue picks the field.
            setFormatValue(format, tag, value);
            break;
        default:
            stop = tag;
            return true;
        }
    }
}

// Each announced tab is a run of position and kind tags closed by its own end tag. The two may
// come in either order or be left out, in which case TabStop's default stands; a repeated one
// overwrites the first.
bool TemplateReader::readTabs(TextProperties& format) {
    int16_t count = 0;
    if (!in_.readInt16(count) || count < 0 || static_cast<size_t>(count) * MinTabBytes > in_.remaining())
        return false;
    // Replaces the tabs already there. The count was checked against two bytes for each end tag,
    // so 100 tabs need at least 200 remaining bytes.
    format.tabs.assign(static_cast<size_t>(count), TabStop{});
    for (TabStop& stop : format.tabs) {
        for (;;) {
            int16_t tag = 0;
            if (!readTag(tag))
                return false;
            if (tag == TagTabEnd)
                break;
            // Unlike the other blocks, a foreign tag is an error here, because only the end tag
            // may close a tab.
            if (tag != TagTabPosition && tag != TagTabKind)
                return fail("Bad pcode found in tab list.");
            if (!in_.readInt16(tag == TagTabPosition ? stop.position : stop.kind))
                return false;
        }
    }
    return true;
}

// At the end of the file: when the object list was cut short, the pages after the last one
// defined are dropped; any other page that no 43 defined fails the read.
bool TemplateReader::finish() {
    auto& pages = tmpl_->pages;
    // If 5 pages were announced and the file broke off in page 2, pages 3 and 4 are dropped. A gap
    // before a defined page is not closed and fails in the loop below.
    while (truncated_ && pages.size() > 1 && !pages.back())
        pages.pop_back();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i])
            return false;
        // Covers pages that had no object list and so did not get their default name there.
        if (pages[i]->name.empty())
            pages[i]->name = formatText("Page %d", static_cast<int>(i) + 1);
        // New text ids must not repeat one of the file's, whatever its stored counter says.
        for (const ObjectPointer& object : pages[i]->objects)
            tmpl_->lastTextId = std::max({tmpl_->lastTextId, object->textId, object->nextTextId});
    }
    // Reading moved the index along with the page tags; the finished template opens on its first
    // page.
    tmpl_->currentPageIndex = 0;
    return true;
}

// At most limit + 1 bytes of the start of a file, so that a longer file shows as such.
std::optional<std::vector<uint8_t>> readFileStart(const std::string& path, size_t limit) {
    std::ifstream file(locateFile(path), std::ios::binary | std::ios::ate);
    if (!file)
        return std::nullopt;
    // The file was opened at its end, so this position is its size; a failed query gives -1.
    std::streamoff size = file.tellg();
    file.seekg(0);
    if (size < 0 || !file)
        return std::nullopt;
    std::vector<uint8_t> bytes(std::min(static_cast<size_t>(size), limit + 1));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Keeps only what was really read, in case the file yields less than its size promised.
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

}  // namespace

// The bytes are needed only during the call, since the template holds copies of what it keeps.
// Null means that the read failed and a message was shown.
std::unique_ptr<PrintTemplate> readPrintTemplate(std::span<const uint8_t> bytes, std::string_view name) {
    return TemplateReader(bytes, name).read();
}

std::unique_ptr<PrintTemplate> readPrintTemplateFile(const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = readFileStart(path, MaxTemplateFileBytes);
    if (!bytes) {
        showMessage("Can't open print template %s", path.c_str());
        return nullptr;
    }
    // The extra byte that readFileStart may return shows that the file is over the limit. No tag
    // has been read yet, so the message gives 0.
    if (bytes->size() > MaxTemplateFileBytes) {
        showMessage("Error reading print template %s (pcode %d)", path.c_str(), 0);
        return nullptr;
    }
    return readPrintTemplate(*bytes, path);
}

// Reads header tags in whatever order they come and stops at the first other tag, without needing
// the rest of the file. Returns 1 only if at least one header tag came before that tag; a bad
// value, or bytes that end before such a tag, gives 0. Both outputs are optional and are written
// only on success.
int readTemplateHeader(std::span<const uint8_t> bytes, std::string* gameSystem, size_t size, FileHeader* header) {
    ByteCursor in(bytes);
    bool known = false;
    std::string system;
    std::string description;
    int16_t level = 0;
    for (;;) {
        int16_t tag = 0;
        int16_t value16 = 0;
        int32_t value32 = 0;
        if (!in.readInt16(tag))
            return 0;
        if (tag == TagMagic) {
            if (!in.readInt32(value32) || value32 != TemplateMagic)
                return 0;
        } else if (tag == TagVersion) {
            if (!in.readInt16(value16) || value16 > TemplateFormatVersion)
                return 0;
        } else if (tag == TagGameSystem) {
            if (!in.readString(system, FixedTextChars - 1))
                return 0;
        } else if (tag == TagLevel) {
            if (!in.readInt16(level))
                return 0;
        } else if (tag == TagDescription) {
            if (!in.readString(description))
                return 0;
        } else {
            break;
        }
        known = true;
    }
    if (!known)
        return 0;
    // size counts one place more than the text may fill: 8 keeps at most 7 bytes, cut at a
    // character boundary, and 0 or 1 gives an empty string. The header below gets the uncut name.
    if (gameSystem)
        *gameSystem = system.substr(0, utf8BoundaryAtOrBefore(system, size > 0 ? size - 1 : 0));
    if (header) {
        header->description = description;
        header->gameSystem = system;
        header->level = level;
    }
    return 1;
}

int readTemplateHeaderFile(const std::string& path, std::string* gameSystem, size_t size, FileHeader* header) {
    // The header tags come first: magic, version, description (at most 32767 bytes), game system, level.
    constexpr size_t HeaderBytes = 33000;
    // Those five tags at their longest take 6 + 4 + 32771 + 27 + 4 = 32812 bytes, and the tag that
    // ends the header 2 more, which fits. A longer file is no error here, unlike in
    // readPrintTemplateFile.
    std::optional<std::vector<uint8_t>> bytes = readFileStart(path, HeaderBytes);
    return bytes ? readTemplateHeader(*bytes, gameSystem, size, header) : 0;
}

}  // namespace scrivan
