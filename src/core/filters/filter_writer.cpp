// The filter writer: the header's macro statement lines, then the header lines in their fixed order,
// each from the record's fields or, for a line holding macro text, as it stood; then the carried
// lines, the translations and the body.
#include "filters/filter_writer.h"

#include <cstdint>

#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "richtext/format_commands.h"

namespace scrivan {
namespace {

constexpr std::string_view CrLf = "\r\n";

// The generated header lines that a kept line of one command stands in for.
class HeaderText {
public:
    explicit HeaderText(const Filter& filter) : filter_(filter) {}

    // Writes the line made for the command, or instead the kept macro lines of a command that has a
    // line of its own.
    void line(int command, const std::string& made, std::string_view end = CrLf) {
        bool replaced = false;
        for (const KeptHeaderLine& kept : filter_.keptLines)
            if (kept.macroText && kept.command == command && madeFromFields(command)) {
                out_ += kept.text;
                out_ += CrLf;
                replaced = true;
            }
        if (!replaced && !made.empty()) {
            out_ += made;
            out_ += end;
        }
    }
    // The macro statement lines of the header, first, so that what they define comes before any
    // line that uses it.
    void statements() {
        for (const KeptHeaderLine& kept : filter_.keptLines)
            if (kept.command == 0) {
                out_ += kept.text;
                out_ += CrLf;
            }
    }
    // The kept lines that no generated line stands for, in file order.
    void carried() {
        for (const KeptHeaderLine& kept : filter_.keptLines)
            if (kept.command != 0 && (!kept.macroText || !madeFromFields(kept.command))) {
                out_ += kept.text;
                out_ += CrLf;
            }
    }
    void append(std::string_view text) { out_ += text; }
    std::string take() { return std::move(out_); }

    // The commands written as one line of their own.
    static bool madeFromFields(int command) {
        switch (command) {
        case CmdGameSystem: case CmdDescription: case CmdSheetType: case CmdMargins: case CmdTabWidth:
        case CmdColumns: case CmdFace: case CmdLeftIndent: case CmdDefTab: case CmdClipFormat:
        case CmdLandscape: case CmdExtension: case CmdSortExp: case CmdSortOrder: case CmdTabs:
            return true;
        default:
            return false;
        }
    }

private:
    const Filter& filter_;
    std::string out_;
};

std::string tabsLine(const TextProperties& tp) {
    if (tp.tabs.empty())
        return std::string();
    std::string line = "@tabs";
    for (const TabStop& stop : tp.tabs)
        line += formatText(" %d %d", stop.kind, stop.position);
    return line;
}

std::string transLine(const FilterTrans& trans) {
    std::string character = encodeUtf8(trans.character);
    // A blank right after the command word would be read as the blanks before its argument.
    std::string escaped = character == " " ? std::string("\\ ") : encodeFilterEscapes(character);
    return "@trans " + escaped + " " + encodeFilterEscapes(trans.replacement) + "\n";
}

}  // namespace

std::string formatFilterFile(const Filter& filter) {
    const PageSetup& page = filter.pageSetup;
    const TextProperties& tp = page.textProperties;
    HeaderText out(filter);
    out.statements();
    out.line(CmdGameSystem, filter.gameSystem.empty() ? std::string() : "@gamesystem " + filter.gameSystem);
    out.line(CmdDescription, filter.description ? "@description " + *filter.description : std::string());
    out.line(CmdSheetType, filter.sheetType.empty() ? std::string() : "@sheettype " + filter.sheetType);
    out.line(CmdMargins, formatText("@margins %d %d %d %d", page.marginLeft, page.marginRight, page.marginTop,
                                    page.marginBottom));
    out.line(CmdTabWidth, formatText("@tabwidth %d", page.tabWidth));
    out.line(CmdColumns, formatText("@columns %d %d", tp.columns, tp.columnSpacing));
    out.line(CmdFace, "@face " + tp.face.str());
    out.line(CmdFontInfo, formatText("@fontinfo %d %x %x %x", tp.size, static_cast<unsigned>(static_cast<uint16_t>(tp.style)),
                                     static_cast<unsigned>(tp.pitchAndFamily), static_cast<unsigned>(tp.charset)));
    out.line(CmdParInfo, formatText("@parinfo %d %d", tp.firstIndent, tp.alignment));
    out.line(CmdLeftIndent, formatText("@leftindent %d", tp.leftIndent));
    out.line(CmdDefTab, formatText("@deftab %d", tp.defTab));
    out.line(CmdClipFormat, filter.clipFormat.empty() ? std::string() : "@clipformat " + filter.clipFormat);
    out.line(CmdLandscape, filter.landscape ? std::string("@landscape 1") : std::string(), "\n");
    out.line(CmdExtension, filter.extension.empty() ? std::string() : "@extension " + filter.extension);
    out.line(CmdSortExp, filter.sortExpression ? "@sortexp " + *filter.sortExpression : std::string());
    out.line(CmdSortOrder, filter.sortExpression ? formatText("@sortorder %d", filter.sortOrder) : std::string());
    out.line(CmdTabs, tabsLine(tp));
    out.carried();
    for (const FilterTrans& trans : filter.transList)
        out.append(transLine(trans));
    out.append(filter.body);
    return out.take();
}

bool writeFilter(std::string_view path, const Filter& filter) {
    return saveFileWithBackup(path, formatFilterFile(filter));
}

}  // namespace scrivan
