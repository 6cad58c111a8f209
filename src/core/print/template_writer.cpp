// The ".prt" writer: the tags in the order the reader expects them, every value checked against
// its stored field so that nothing is cut on the way; and Save / Save As through the file dialog
// and the replace-with-backup save.
#include "print/template_writer.h"

#include <limits>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/limits.h"
#include "base/messages.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/files.h"
#include "files/path_parts.h"
#include "print/template_tags.h"

namespace scrivan {
namespace {

// Little-endian tags and payloads; a value that does not fit its field marks the write failed,
// and the first one is described with the part of the template it belongs to.
class TagWriter {
public:
    // Grows even after a failure, when it may hold cut values, so it must not be used until failed
    // has been checked at the end.
    std::vector<uint8_t> bytes;
    bool failed = false;
    std::string where;    // the part of the template being written
    std::string problem;  // the first value that did not fit

    // Records the problem without stopping the write: callers carry on and test failed later. Only
    // the first call sets problem, prefixed with the part named in where at that moment, so where
    // must be set before the values it covers.
    void fail(const std::string& what) {
        if (!failed)
            problem = where.empty() ? what : where + ": " + what;
        failed = true;
    }

    void tag(int16_t tag) { put16(tag); }
    void tag16(int16_t tag, int64_t value) {
        put16(tag);
        put16(checked16(value));
    }
    void tag32(int16_t tag, int64_t value) {
        put16(tag);
        put32(value);
    }
    // Stores the tag, a 16-bit byte count and the bytes, with no terminating zero. The count goes
    // through put16 without checked16, so the size test here is what catches a text that is too
    // long.
    void tagString(int16_t tag, std::string_view text) {
        if (text.size() > MaxTemplateTextBytes)
            fail("a text of " + std::to_string(text.size()) + " bytes (at most " +
                 std::to_string(MaxTemplateTextBytes) + ")");
        put16(tag);
        put16(static_cast<int16_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    // An absent text leaves no trace in the file, while a present but empty one is written as its
    // tag and a length of 0, which keeps the two cases apart.
    void tagOptional(int16_t tag, const std::optional<std::string>& text) {
        if (text)
            tagString(tag, *text);
    }
    // The length takes 32 bits here, unlike the 16 bits of tagString, so picture data is not held
    // to the text limit.
    void tagBytes(int16_t tag, const std::vector<uint8_t>& data) {
        put16(tag);
        put32(static_cast<int64_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }

    // Must run before put16, which drops the high bits silently. 40000 marks the write failed and
    // comes back as -25536; the result still goes into the buffer, which is then discarded.
    int16_t checked16(int64_t value) {
        if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
            fail(std::to_string(value) + " (the file holds -32768 to 32767)");
        return static_cast<int16_t>(value);
    }
    // Low byte first: 0x1234 becomes 34 12, and -2 becomes FE FF. No range check is made here, so
    // values that may be too large pass through checked16 first.
    void put16(int64_t value) {
        auto v = static_cast<uint16_t>(value);
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void put32(int64_t value) {
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            fail(std::to_string(value) + " (beyond 32 bits)");
        auto v = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
    }
};

// Filled, framed and ruled are tags without a payload: their presence is the value. No end tag
// closes the block, and the caller writes the tag that opens it, for an object or for the
// template's defaults.
void writeLineFill(TagWriter& out, const LineFill& fill) {
    if (fill.filled())
        out.tag(TagFilled);
    if (fill.framed())
        out.tag(TagFramed);
    if (fill.ruled())
        out.tag(TagRuled);
    out.tag16(TagPenTwips, fill.penTwips);
    // Going through int32_t keeps all 32 bits of a colour and passes the range check of put32:
    // 0xFF000000 turns into -16777216 and is stored as 00 00 00 FF. Passed unsigned, it would
    // count as beyond 32 bits.
    out.tag32(TagFillColor, static_cast<int32_t>(fill.fillColor));
    out.tag32(TagLineColor, static_cast<int32_t>(fill.lineColor));
    // A count below 2 divides nothing and is left out, so a missing tag stands for an undivided
    // box.
    if (fill.horizontalCells() >= 2)
        out.tag16(TagHorizontalCells, fill.horizontalCells());
    if (fill.verticalCells() >= 2)
        out.tag16(TagVerticalCells, fill.verticalCells());
}

void writeTextFormat(TagWriter& out, const TextProperties& format) {
    out.tag16(TagStyle, format.style);
    out.tagString(TagFace, format.face.view());
    out.tag16(TagSize, format.size);
    out.tag16(TagPitchFamily, format.pitchAndFamily);
    out.tag16(TagCharset, format.charset);
    out.tag16(TagWrapTabs, (format.flags & TextWrapTabs) ? 1 : 0);
    out.tag32(TagTextColor, static_cast<int32_t>(format.textColor));
    out.tag16(TagFirstIndent, format.firstIndent);
    out.tag16(TagLeftIndent, format.leftIndent);
    out.tag16(TagDefTab, format.defTab);
    out.tag16(TagRotation, format.rotation);
    out.tag16(TagColumns, format.columns);
    out.tag16(TagColumnSpacing, format.columnSpacing);
    out.tag16(TagLineSpacing, format.lineSpacing);
    out.tag16(TagAlignment, format.alignment);
    // Without tab stops the block ends here, with no count of 0 written.
    if (format.tabs.empty())
        return;
    // The count comes before the stops, and each stop is a position, a kind and its own end tag.
    out.tag16(TagTabCount, static_cast<int64_t>(format.tabs.size()));
    for (const TabStop& stop : format.tabs) {
        out.tag16(TagTabPosition, stop.position);
        out.tag16(TagTabKind, stop.kind);
        out.tag(TagTabEnd);
    }
}

void writeObject(TagWriter& out, const TemplateObject& object) {
    out.tag16(TagObjectKind, object.kind);
    out.tag(TagTwips);
    // One tag covers the whole run of values, with no count or tags between them, so their number
    // and order are part of the format. Each is checked separately because put16 alone would cut
    // it.
    for (int32_t value : object.twips)
        out.put16(out.checked16(value));
    out.tag(TagLineFill);
    writeLineFill(out, object.lineFill);
    switch (object.kind) {
    case ObjectTextBox:
    case ObjectText:
        out.tagOptional(TagString, object.text);
        out.tag(TagTextFormat);
        writeTextFormat(out, object.textFormat);
        // The ids and the reserved value are written when nonzero; a missing tag therefore means
        // 0.
        if (object.textId)
            out.tag32(TagTextId, object.textId);
        if (object.textReserved)
            out.tag32(TagTextReserved, object.textReserved);
        if (object.nextTextId)
            out.tag32(TagNextTextId, object.nextTextId);
        out.tagOptional(TagContinuationTag, object.continuationTag);
        if (object.textFlags & TextContinuation)
            out.tag16(TagContinuationBox, 1);
        break;
    case ObjectMetafile:
        out.tag16(TagMapMode, object.mapMode);
        out.tag16(TagExtentX, object.extentX);
        out.tag16(TagExtentY, object.extentY);
        out.tagBytes(TagMetafileBits, object.metafile);
        break;
    case ObjectBitmap:
        out.tag16(TagPictureKind, object.picture.kind);
        out.tag16(TagPictureWidth, object.picture.width);
        out.tag16(TagPictureHeight, object.picture.height);
        out.tag16(TagPictureDepth, object.picture.bitsPerPixel);
        out.tagBytes(TagPictureBytes, object.picture.raw);
        break;
    case ObjectPictureRef:
        // The reference goes under the same tag as the text of a text box, so the object kind
        // written first decides how that string is to be understood.
        out.tagOptional(TagString, object.reference);
        out.tag16(TagRefKind, object.refKind);
        out.tagOptional(TagDefaultFile, object.defaultFile);
        break;
    case ObjectRoundRect:
        out.tag16(TagCornerWidth, object.cornerWidth);
        out.tag16(TagCornerHeight, object.cornerHeight);
        break;
    // Other kinds have no data of their own: the kind, the twips and the line fill say everything.
    default:
        break;
    }
    out.tag(TagEndOfObject);
}

void writeHeader(TagWriter& out, const PrintTemplate& tmpl) {
    // The part name is still empty here, so a value that fails before the level is described
    // without one.
    out.tag32(TagMagic, TemplateMagic);
    out.tag16(TagVersion, TemplateFormatVersion);
    out.tagOptional(TagDescription, tmpl.description);
    out.tagString(TagGameSystem, tmpl.gameSystem.view());
    out.where = "the level";
    out.tag16(TagLevel, tmpl.level);
    // This name stays in force for the rest of the header, until the page loop sets its own.
    out.where = "the template's settings";
    out.tagString(TagSheetType, tmpl.sheetType.view());
    out.tag16(TagAppVersion, TemplateAppVersion);
    out.tag(TagDefaultLineFill);
    writeLineFill(out, tmpl.defaultLineFill);
    out.tag(TagDefaultFormat);
    writeTextFormat(out, tmpl.defaultFormat);
    out.tagOptional(TagIncludeFile, tmpl.includeFile);
    if (tmpl.flags & TemplateInhibitDetails)
        out.tag(TagInhibitDetails);
    if (tmpl.flags & TemplateLandscape)
        out.tag(TagLandscape);
    out.tag16(TagCustomColors, CustomColorCount);
    // The colours follow the count as bare 32-bit values without tags, so the count must match the
    // number of entries in customColors.
    for (uint32_t color : tmpl.customColors)
        out.put32(static_cast<int32_t>(color));
    out.tag32(TagLastTextId, tmpl.lastTextId);
    out.tag16(TagPageCount, tmpl.pageCount());
}

}  // namespace

// Builds the whole file in memory and judges it at the end, so a caller never receives part of a
// template.
std::optional<std::vector<uint8_t>> writePrintTemplate(const PrintTemplate& tmpl) {
    TagWriter out;
    writeHeader(out, tmpl);
    // A failure is noticed between pages: the page that caused it is still written to its end,
    // which does no harm since the bytes are dropped and the first problem is kept.
    for (size_t i = 0; i < tmpl.pages.size() && !out.failed; ++i) {
        const TemplatePage* page = tmpl.pages[i].get();
        if (!page) {
            // Set directly instead of through fail, so problem stays empty and the short message
            // without a reason is shown.
            out.failed = true;
            break;
        }
        out.where = "page \"" + page->name + "\"";
        out.tag16(TagPageIndex, static_cast<int64_t>(i));
        out.tag16(TagPageKind, page->kind);
        out.tagString(TagPageName, page->name);
        out.tagOptional(TagPageBackground, page->background);
        out.tagOptional(TagPageExpression, page->expression);
        out.tag16(TagObjectCount, page->objectCount());
        for (size_t n = 0; n < page->objects.size(); ++n) {
            // Objects are numbered from 1 in the message, so index 0 is reported as "object 1".
            out.where = "object " + std::to_string(n + 1) + " on page \"" + page->name + "\"";
            writeObject(out, *page->objects[n]);
        }
    }
    out.tag(TagEndOfFile);
    // A template without pages is refused too, although nothing failed to fit; it gets the short
    // message.
    if (out.failed || tmpl.pages.empty()) {
        if (out.problem.empty())
            showMessage("Error writing print template %s", tmpl.title.c_str());
        else
            showMessage("Error writing print template %s\n\n%s does not fit the file.", tmpl.title.c_str(),
                        out.problem.c_str());
        return std::nullopt;
    }
    // The move is needed because bytes is a member: returning it plainly would copy the whole
    // buffer.
    return std::move(out.bytes);
}

namespace {

// The file to save as: the path, or the Save dialog's choice ("prt" added to a name without an
// extension). Nothing when cancelled or the dialog failed (with its message).
std::optional<std::string> chooseTemplatePath(const PrintTemplate& tmpl, bool askForName) {
    // The dialog is skipped only when no name was asked for, the template is not untitled and it
    // has a path.
    if (!askForName && !(tmpl.flags & TemplateUntitled) && !tmpl.path.empty())
        return tmpl.path;
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Save Print Template";
    request.fileName = tmpl.path;
    request.filters = {{"Print Template", "*.prt"}};
    request.confirmOverwrite = true;
    request.defaultExtension = "prt";
    FileChoice choice;
    int error = 0;
    if (!runSaveDialog(request, choice, error) || choice.paths.empty()) {
        // With error still 0 the function returns without a message, as after a cancel.
        if (error)
            showMessage("Can't get save file name (error %ld)", static_cast<long>(error));
        return std::nullopt;
    }
    std::string path = choice.paths.front();
    std::optional<std::string> name = splitFileName(path, path.size() + 1);
    // A dot anywhere in the name counts as an extension: "sheet" becomes "sheet.prt", while
    // "sheet.old" and "sheet." stay as typed.
    if (name && name->find('.') == std::string::npos)
        path += ".prt";
    // The program opens no path longer than this: it writes none either.
    if (utf8Length(path) > MaxPathChars) {
        // The length is measured after ".prt" was added, so the four extra characters count as
        // well.
        showMessage("Names too long");
        return std::nullopt;
    }
    return path;
}

}  // namespace

// The order matters: the name is chosen first, then the bytes are built completely, and only then
// is the file touched. A cancel or a value that does not fit thus leaves the file on disk alone.
bool savePrintTemplate(PrintTemplate& tmpl, bool askForName) {
    std::optional<std::string> target = chooseTemplatePath(tmpl, askForName);
    if (!target)
        return false;
    std::optional<std::vector<uint8_t>> bytes = writePrintTemplate(tmpl);
    if (!bytes)
        return false;
    host().setWaitCursor(true);
    // A temporary file that cannot be made is reported with the template's title.
    std::string title = tmpl.title.empty() ? splitFileName(*target, target->size() + 1).value_or(*target) : tmpl.title;
    // The view points into bytes and the callback refers to title; both are locals that outlive
    // this call.
    bool saved = saveFileWithBackup(*target, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                    [&title] { showMessageId(MsgIconWarning, StrCantCreateSheet, title.c_str()); });
    host().setWaitCursor(false);
    if (!saved)
        return false;
    // The template is changed only from here on, after the save succeeded, so a failed save keeps
    // its old path, title and modified flag.
    tmpl.path = *target;
    tmpl.title = splitFileName(*target, target->size() + 1).value_or(*target);
    tmpl.flags &= ~(TemplateModified | TemplateUntitled);
    return true;
}

}  // namespace scrivan
