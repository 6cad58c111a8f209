// The tag table of the ".prt" file: payload and text-form name of every tag, by number.
#include "print/template_tags.h"

#include <array>

#include "base/text.h"

namespace scrivan {
namespace {

using P = TagPayload;

// Rows are indexed by tag number, so their order must follow the enum's values: entry 8 has to be
// TagTwips. Unpacking reaches a row by index and packing reaches it by name, and both then let the
// payload column decide what follows the tag, so changing a payload here changes the file format
// in both directions. A new name must contain no blank, because packing ends the name at the first
// one, and must differ from the others in more than case.
constexpr std::array<TemplateTagInfo, LastTemplateTag + 1> Tags = {{
    {TagMagic, "magic", P::Int32},
    {TagVersion, "version", P::Int16},
    {TagGameSystem, "gamesystem", P::String},
    {TagObjectCount, "objects", P::Int16},
    {TagDefaultFormat, "defaultformat", P::None},
    {TagDefaultLineFill, "defaultlinefill", P::None},
    {TagCustomColors, "colors", P::Colors},
    {TagObjectKind, "object", P::Int16},
    {TagTwips, "twips", P::FourInt16},
    {TagTextFormat, "format", P::None},
    {TagFace, "face", P::String},
    {TagSize, "size", P::Int16},
    {TagStyle, "style", P::Int16},
    {TagPitchFamily, "pitchfamily", P::Int16},
    {TagTextColor, "textcolor", P::Int32},
    {TagAlignment, "alignment", P::Int16},
    {TagFirstIndent, "firstindent", P::Int16},
    {TagDefTab, "deftab", P::Int16},
    {TagTabCount, "tabs", P::Int16},
    {TagString, "text", P::String},
    {TagLineFill, "linefill", P::None},
    {TagFramed, "framed", P::None},
    {TagFilled, "filled", P::None},
    {TagRuled, "ruled", P::None},
    {TagPenTwips, "pen", P::Int16},
    {TagLineColor, "linecolor", P::Int32},
    {TagFillColor, "fillcolor", P::Int32},
    {TagEndOfFile, "end", P::None},
    {TagEndOfObject, "endobject", P::None},
    {TagTabPosition, "tabposition", P::Int16},
    {TagTabKind, "tabkind", P::Int16},
    {TagLineSpacing, "linespacing", P::Int16},
    {TagTabEnd, "endtab", P::None},
    {TagMetafileBits, "metafile", P::Bytes},
    {TagExtentX, "extentx", P::Int16},
    {TagExtentY, "extenty", P::Int16},
    {TagMapMode, "mapmode", P::Int16},
    {TagColumns, "columns", P::Int16},
    {TagColumnSpacing, "columnspacing", P::Int16},
    {TagCornerWidth, "cornerwidth", P::Int16},
    {TagCornerHeight, "cornerheight", P::Int16},
    {TagCharset, "charset", P::Int16},
    {TagPageCount, "pages", P::Int16},
    {TagPageIndex, "page", P::Int16},
    {TagPageName, "pagename", P::String},
    {TagLeftIndent, "leftindent", P::Int16},
    {TagHorizontalCells, "hcells", P::Int16},
    {TagVerticalCells, "vcells", P::Int16},
    {TagWrapTabs, "wraptabs", P::Int16},
    {TagLevel, "level", P::Int16},
    {TagDescription, "description", P::String},
    {TagSheetType, "sheettype", P::String},
    {TagIncludeFile, "include", P::String},
    {TagRotation, "rotation", P::Int16},
    {TagRefKind, "refkind", P::Int16},
    {TagDefaultFile, "defaultfile", P::String},
    {TagAppVersion, "appversion", P::Int16},
    {TagPageKind, "pagekind", P::Int16},
    {TagPageExpression, "expression", P::String},
    {TagPageBackground, "background", P::String},
    {TagTextId, "textid", P::Int32},
    {TagNextTextId, "nexttextid", P::Int32},
    {TagTextReserved, "reserved", P::Int32},
    {TagContinuationTag, "tag", P::String},
    {TagLastTextId, "lasttextid", P::Int32},
    {TagContinuationBox, "continuation", P::Int16},
    {TagPictureKind, "picturekind", P::Int16},
    {TagPictureWidth, "picturewidth", P::Int16},
    {TagPictureHeight, "pictureheight", P::Int16},
    {TagPictureDepth, "picturedepth", P::Int16},
    {TagPictureBytes, "picture", P::Bytes},
    {TagInhibitDetails, "inhibitdetails", P::None},
    {TagLandscape, "landscape", P::None},
}};

// Compares the tag stored in each row with the row's position. The array's size comes from
// LastTemplateTag, so if the enum grows without a new row here, the last entry is zero-filled; its
// tag 0 then differs from its index and the result is false.
constexpr bool tableIsInOrder() {
    for (size_t i = 0; i < Tags.size(); ++i)
        if (Tags[i].tag != static_cast<int16_t>(i))
            return false;
    return true;
}
// Checked while compiling, so a misplaced row stops the build instead of giving a tag its
// neighbour's payload.
static_assert(tableIsInOrder(), "the tag table is indexed by tag");

}  // namespace

// The number may come straight from a file, so both ends are checked: 72 gives the "landscape"
// row, 73 and -1 give null. The pointer refers to the static table, so callers do not own it.
const TemplateTagInfo* templateTagInfo(int tag) {
    return tag >= 0 && tag <= LastTemplateTag ? &Tags[static_cast<size_t>(tag)] : nullptr;
}

// Searches in tag order and returns the first match, so "TWIPS" and "twips" lead to the same row.
const TemplateTagInfo* templateTagByName(std::string_view name) {
    for (const TemplateTagInfo& info : Tags)
        if (equalsNoCase(info.name, name))
            return &info;
    return nullptr;
}

}  // namespace scrivan
