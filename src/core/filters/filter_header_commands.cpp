// The filter-only formatting commands ("@margins", "@trans", "@gamesystem"...) applied to a Filter;
// the text-property commands go to the richtext stage's parser.
#include "filters/filter_header_commands.h"

#include <initializer_list>
#include <new>
#include <optional>
#include <string>

#include "base/numbers.h"
#include "base/text.h"
#include "filters/filter_errors.h"
#include "richtext/format_commands.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Reads one signed decimal; false (text untouched) when none follows.
bool readInt(std::string_view& text, int32_t& value) {
    size_t end = scanInt(text, value);
    if (end == std::string_view::npos)
        return false;
    // Dropping the number that was read lets a caller go on with what follows it.
    text.remove_prefix(end);
    return true;
}

bool readMeasure(std::string_view& text, int16_t& value) {
    std::optional<std::string_view> rest = parseMeasure(text, value);
    if (!rest)
        return false;
    // The text moves past the measure only on success, which is what lets "@margins" read its four
    // values one after another.
    text = *rest;
    return true;
}

// "@gamesystem" and "@sheettype": compared with the sheet when both are given.
int parseSheetName(FileInfo* sheet, int id, std::string_view args, Filter& filter) {
    std::string value = utf8Cut(args, MaxFilterGameSystemChars);
    if (sheet) {
        std::string_view own = id == CmdGameSystem ? sheet->gameSystemName.view() : sheet->sheetType.view();
        if (!equalsNoCase(value, own)) {
            if (id == CmdGameSystem)
                reportFilterError("This filter uses the %s game system. The character sheet's game system is %s.",
                                  value.c_str(), std::string(own).c_str());
            else
                reportFilterError("This filter is of type %s. The character sheet's type is %s.", value.c_str(),
                                  std::string(own).c_str());
            // The refusal comes before the record is changed, and -1 makes the loader give up the
            // whole filter.
            return -1;
        }
    }
    (id == CmdGameSystem ? filter.gameSystem : filter.sheetType) = value;
    return id;
}

// The first decoded character is the one translated and the rest is its replacement: decoded text
// "xyz" adds code 120 with "yz". A single character gets an empty replacement, so it is dropped
// from the output text it is applied to. An empty argument adds nothing, yet the command still
// counts as accepted.
void parseTrans(std::string_view args, Filter& filter) {
    // Escapes are decoded before the split, so the translated character may itself be written as
    // an escape.
    std::string decoded = decodeFilterEscapes(args);
    if (decoded.empty())
        return;
    Utf8Char character = decodeUtf8(decoded, 0);
    size_t rest = nextCharBoundary(decoded, character.length);
    filter.transList.push_back({character.code, utf8Cut(std::string_view(decoded).substr(rest),
                                                        MaxTransReplacementChars)});
}

// Only a sheet name mismatch makes this return -1. A missing number or measure is passed over
// without a message and the id is still returned, so the loader keeps the line as a header line.
int applyFilterCommand(FileInfo* sheet, int id, std::string_view args, Filter& filter) {
    int32_t number = 0;
    PageSetup& page = filter.pageSetup;
    switch (id) {
    case CmdClipFormat: filter.clipFormat = utf8Cut(args, MaxClipFormatChars); break;
    case CmdDescription: filter.description = std::string(args); break;
    case CmdExtension: filter.extension = utf8Cut(args, MaxExtensionChars); break;
    case CmdGameSystem:
    case CmdSheetType: return parseSheetName(sheet, id, args, filter);
    case CmdLandscape: filter.landscape = 1; break;
    case CmdMargins:
        // The order of the values is left, right, top, bottom. The first one that can't be read
        // ends the loop, so a line with two measures never reaches the bottom margin. The inner
        // break leaves only the loop; the one after it leaves the switch.
        for (int16_t* margin : {&page.marginLeft, &page.marginRight, &page.marginTop, &page.marginBottom})
            if (!readMeasure(args, *margin))
                break;
        break;
    case CmdSamePage:
        // The number goes through a local variable, so a line without one leaves the record's
        // value as it was.
        if (readInt(args, number))
            filter.samePage = number;
        break;
    case CmdSortExp: filter.sortExpression = std::string(args); break;
    case CmdSortOrder:
        if (readInt(args, number))
            filter.sortOrder = number;
        break;
    case CmdTabWidth: readMeasure(args, page.tabWidth); break;
    case CmdTrans: parseTrans(args, filter); break;
    default: break;
    }
    return id;
}

// The messages of refused text commands carry the filter's line, as every filter error does.
void reportWithLine(const std::string& message) { reportFilterError("%s", message.c_str()); }

// Installs that report while a text command is applied.
class LineReportScope {
public:
    // The reporter is global to the text command parser, so the previous one is kept and put back
    // even when an exception leaves the scope.
    LineReportScope() : previous_(setFormatErrorReporter(reportWithLine)) {}
    ~LineReportScope() { setFormatErrorReporter(previous_); }
    LineReportScope(const LineReportScope&) = delete;
    LineReportScope& operator=(const LineReportScope&) = delete;

private:
    FormatErrorReporter previous_;
};

}  // namespace

int parseFormatCommand(FileInfo* sheet, std::string_view line, Filter* filter, TextProperties* properties) {
    std::optional<FormatCommandLine> command = splitFormatCommand(line);
    // Zero tells the loader that this line is no header command, and it then starts the body with
    // it.
    if (!command)
        return 0;
    try {
        // Without a filter the command is recognised but not applied, and its id is still
        // returned.
        if (isFilterOnlyCommand(command->id))
            return filter ? applyFilterCommand(sheet, command->id, command->arguments, *filter) : command->id;
        if (!properties)
            return command->id;
        LineReportScope report;
        return applyTextCommand(command->id, command->arguments, *properties);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported here and then counts as a failed command, so the
        // exception doesn't reach the caller.
        showOutOfMemory();
        return -1;
    }
}

}  // namespace scrivan
