// scrivan-tool lines [--source DIR] [--width N] [--alt NAME] SHEET LIST: each line of a list as its
// display format lays it out with every character one unit wide: the header, every shown row with
// its depth, and the total, each text at its place in a line N units wide.
#include <cstdio>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "core_services.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "items/list_format.h"
#include "rules/list_view.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

int usage() {
    std::fprintf(stderr, "usage: scrivan-tool lines [--source DIR] [--width N] [--alt NAME] SHEET LIST\n");
    return ExitUsage;
}

// The placed texts drawn into a line of blanks, each at its x; what lies outside the line is cut.
std::string drawLine(const std::vector<PlacedText>& texts, int width) {
    // One string per column rather than one char, because a character may take several bytes yet
    // fills a single column.
    std::vector<std::string> cells(static_cast<size_t>(width), " ");
    for (const PlacedText& text : texts) {
        int x = text.x;
        // x advances for characters outside the line as well: "abcd" placed at -2 shows "cd" in
        // columns 0 and 1. Where texts overlap, the later one replaces the earlier, blanks
        // included.
        for (size_t pos = 0; pos < text.text.size(); pos = nextCharBoundary(text.text, pos), ++x)
            if (x >= 0 && x < width)
                cells[static_cast<size_t>(x)] = text.text.substr(pos, nextCharBoundary(text.text, pos) - pos);
    }
    std::string line;
    for (const std::string& cell : cells)
        line += cell;
    return line;
}

void printLine(const char* label, const std::vector<PlacedText>& texts, int width) {
    // The bars make blanks at the end of the line visible, and the padded label keeps the lines
    // aligned under each other.
    std::printf("%-10s|%s|\n", label, drawLine(texts, width).c_str());
}

// Lays out one line by a format; item is null for the header and the total, which belong to no
// row.
std::vector<PlacedText> layOut(FileInfo& sheet, ListItem* item, const std::string& format, int width) {
    FixedMetricMeasurer measure;
    return placeListLine(measure, formatListLine(&sheet, sheet.gameSystem, item, format, 0, width, 1));
}

std::vector<PlacedText> totalLine(FileInfo& sheet, ListWindow& list, int width) {
    std::string prompt = list.totalPrompt.str();
    // A prompt with a "%" is taken as a display format of its own and laid out like the header.
    // Any other prompt is plain text, put at the left with the list's total at the right.
    if (prompt.find('%') != std::string::npos)
        return layOut(sheet, nullptr, prompt, width);
    FixedMetricMeasurer measure;
    std::string total = formatNumber(list.total);
    // Both texts are clipped to four units less than the line: up to 76 for a width of 80, and
    // still 4 for the smallest width runLines admits.
    int right = width - 4;
    return {placeClippedText(measure, prompt, 0, right, ColumnLeft),
            placeClippedText(measure, total, 0, right, ColumnRight)};
}

bool chooseAlternate(ListWindow& list, const std::string& name) {
    for (int i = 0; i < list.altFormats.count(); ++i) {
        if (equalsNoCase(list.altFormats.at(i)->name, name)) {
            // The stored number counts from 1, so the first format is 1, not 0. It has to be set
            // before printList asks for the formats.
            list.currentAltFormat = i + 1;
            return true;
        }
    }
    std::fprintf(stderr, "scrivan-tool lines: the list has no alternate format '%s'\n", name.c_str());
    return false;
}

void printList(FileInfo& sheet, ListWindow& list, int width) {
    std::printf("list %s, %d units\n", list.name.str().c_str(), width);
    std::string header = listHeaderFormat(list);
    // A list without a header format gets no header line, whereas the total line is printed for
    // every list.
    if (!header.empty())
        printLine("header", layOut(sheet, nullptr, header, width), width);
    for (ListItem* item : shownItems(list.items)) {
        std::string label = "row " + std::to_string(item->depth);
        // A sublist's label also tells whether it is open: at depth 2 it reads "row 2 -" when open
        // and "row 2 +" when closed, against "row 2" for an ordinary item.
        if (item->isSublist())
            label += (item->flags & ItemOpen) ? " -" : " +";
        printLine(label.c_str(), layOut(sheet, item, itemRowFormat(item, false), width), width);
    }
    printLine("total", totalLine(sheet, list, width), width);
}

int runLines(const std::vector<std::string>& args) {
    std::string sourceDir;
    std::string alternate;
    int width = 80;
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--source" && i + 1 < args.size()) {
            sourceDir = args[++i];
        } else if (args[i] == "--alt" && i + 1 < args.size()) {
            alternate = args[++i];
        } else if (args[i] == "--width" && i + 1 < args.size()) {
            width = std::atoi(args[++i].c_str());
            // atoi gives 0 for text that is no number, which the lower bound turns into a usage
            // error. The bounds also keep the width positive, as drawLine needs for its cells.
            if (width < 8 || width > 1000)
                return usage();
        } else if (args[i].starts_with("--")) {
            // An option known above but given last, without its value, ends here too.
            return usage();
        } else {
            names.push_back(args[i]);
        }
    }
    if (names.size() != 2)
        return usage();
    // The folder and hooks must be in place before loadSheetFile, since the data sheets are loaded
    // while the sheet is read.
    if (!sourceDir.empty()) {
        setSourceDirectory(sourceDir);
        installGameSystemHooks();
    }
    installCoreServices();
    auto sheet = loadSheetFile(names[0]);
    if (!sheet) {
        std::fprintf(stderr, "scrivan-tool lines: '%s' could not be read\n", names[0].c_str());
        freeAllGameSystems();
        return 1;
    }
    ListWindow* list = findList(sheet.get(), names[1]);
    int status = 0;
    if (!list) {
        std::fprintf(stderr, "scrivan-tool lines: the sheet has no list '%s'\n", names[1].c_str());
        // From here on a failure only sets the status, so that the cleanup below runs on every
        // path.
        status = 1;
    } else if (alternate.empty() || chooseAlternate(*list, alternate)) {
        printList(*sheet, *list, width);
    } else {
        status = 1;
    }
    // The sheet is released before the game systems it was loaded with; the order matters because
    // laying out its lines shows that it refers to its game system.
    sheet.reset();
    freeAllGameSystems();
    // Output is buffered, so a write error such as a full disk may show only at the flush; it
    // turns a good status into 1.
    return std::fflush(stdout) == 0 ? status : 1;
}

const ToolVerbRegistrar registrar{
    "lines",
    "lines [--source DIR] [--width N] [--alt NAME] SHEET LIST   a list's header, rows and total as its display "
    "format lays them out, one unit a character",
    runLines};

}  // namespace
}  // namespace scrivan::tool
