// The tags ("pcodes") of the ".prt" print-template file, each with the one payload it carries, and
// the names that the text form of a template file gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace scrivan {

enum TemplateTag : int16_t {
    // top level
    TagMagic = 0,            // int32  0x56239921
    TagVersion = 1,          // int16  format version (3)
    TagGameSystem = 2,       // string(24)
    TagObjectCount = 3,      // int16 n, then n objects of the current page
    TagDefaultFormat = 4,    // -      text-format tags follow
    TagDefaultLineFill = 5,  // -      line-fill tags follow
    TagCustomColors = 6,     // int16 n, then n int32 colours
    // objects
    TagObjectKind = 7,       // int16  first tag of every object
    TagTwips = 8,            // 4 int16 left, top, right, bottom
    TagTextFormat = 9,       // -      text kinds: text-format tags follow
    // text format
    TagFace = 10,            // string(32)
    TagSize = 11,            // int16
    TagStyle = 12,           // int16
    TagPitchFamily = 13,     // int16, low byte
    TagTextColor = 14,       // int32
    TagAlignment = 15,       // int16
    TagFirstIndent = 16,     // int16; negative: the left indent's magnitude
    TagDefTab = 17,          // int16
    TagTabCount = 18,        // int16 n, then n tab entries
    // objects
    TagString = 19,          // string text kinds: the text; references: the reference
    TagLineFill = 20,        // -      line-fill tags follow
    // line fill
    TagFramed = 21,          // -
    TagFilled = 22,          // -
    TagRuled = 23,           // -
    TagPenTwips = 24,        // int16
    TagLineColor = 25,       // int32
    TagFillColor = 26,       // int32
    // structure
    TagEndOfFile = 27,       // -
    TagEndOfObject = 28,     // -
    // tab entries
    TagTabPosition = 29,     // int16
    TagTabKind = 30,         // int16
    // text format
    TagLineSpacing = 31,     // int16
    TagTabEnd = 32,          // -      ends a tab entry
    // metafiles
    TagMetafileBits = 33,    // int32 n, then n bytes
    TagExtentX = 34,         // int16
    TagExtentY = 35,         // int16
    TagMapMode = 36,         // int16
    // text format
    TagColumns = 37,         // int16
    TagColumnSpacing = 38,   // int16
    // round rectangles
    TagCornerWidth = 39,     // int16
    TagCornerHeight = 40,    // int16
    // text format
    TagCharset = 41,         // int16, low byte
    // pages
    TagPageCount = 42,       // int16
    TagPageIndex = 43,       // int16  the page that follows becomes current
    TagPageName = 44,        // string
    // text format
    TagLeftIndent = 45,      // int16
    // line fill
    TagHorizontalCells = 46, // int16, low 8 bits
    TagVerticalCells = 47,   // int16, low 8 bits
    // text format
    TagWrapTabs = 48,        // int16, bit 0
    // top level
    TagLevel = 49,           // int16
    TagDescription = 50,     // string
    TagSheetType = 51,       // string(24)
    TagIncludeFile = 52,     // string
    // text format
    TagRotation = 53,        // int16
    // references
    TagRefKind = 54,         // int16
    TagDefaultFile = 55,     // string
    // top level
    TagAppVersion = 56,      // int16  version of the program that wrote the file (73)
    TagPageKind = 57,        // int16
    TagPageExpression = 58,  // string
    TagPageBackground = 59,  // string
    // text objects
    TagTextId = 60,          // int32
    TagNextTextId = 61,      // int32
    TagTextReserved = 62,    // int32
    TagContinuationTag = 63, // string
    // top level
    TagLastTextId = 64,      // int32
    // text objects
    TagContinuationBox = 65, // int16, bit 0
    // bitmaps
    TagPictureKind = 66,     // int16
    TagPictureWidth = 67,    // int16
    TagPictureHeight = 68,   // int16
    TagPictureDepth = 69,    // int16
    TagPictureBytes = 70,    // int32 n, then n bytes
    // top level
    TagInhibitDetails = 71,  // -
    TagLandscape = 72,       // -
};
constexpr int16_t LastTemplateTag = TagLandscape;

constexpr int32_t TemplateMagic = 0x56239921;
constexpr int16_t TemplateFormatVersion = 3;
constexpr int16_t TemplateAppVersion = 73;

// What follows a tag in the file.
enum class TagPayload {
    None,
    Int16,
    Int32,
    String,
    FourInt16,  // the twips rectangle
    Colors,     // int16 count, then that many int32
    Bytes,      // int32 count, then that many bytes
};

struct TemplateTagInfo {
    int16_t tag;
    std::string_view name;  // in the text form
    TagPayload payload;
};

// The entry of a tag, or null for a number that is no tag.
const TemplateTagInfo* templateTagInfo(int tag);
// The entry of a text-form name (without case), or null.
const TemplateTagInfo* templateTagByName(std::string_view name);

}  // namespace scrivan
