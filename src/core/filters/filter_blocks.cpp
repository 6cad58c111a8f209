// The block commands of filter bodies: @if with @elseif and @else, @foreach over a list's items,
// @options over the current item's options, and @while.
#include <string>
#include <vector>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "filters/filter_commands.h"
#include "filters/filter_errors.h"
#include "filters/filter_run.h"
#include "filters/filter_run_internal.h"
#include "formula/symbol_table.h"
#include "gamesystem/game_systems.h"
#include "items/item_variables.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// True when the line begins, after blanks, with the word (without case over the word's length).
bool beginsWith(std::string_view line, std::string_view word) {
    size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && startsWithNoCase(line.substr(first), word);
}

// How a block reports its missing end line.
struct BlockEnd {
    const char* missing;
    bool plainMessage = false;      // a plain message box instead of the filter error report
    bool reportTooLong = false;     // reported after a line that was too long as well
};

// Reads lines until one that `isEnd` accepts, processing the others; the position after the end
// line is kept in the run. False (after the message) at the end of the text or a failed line.
template <typename IsEnd>
bool runBodyUntil(FilterRun& run, IsEnd isEnd, const BlockEnd& end) {
    std::string line;
    for (;;) {
        LineRead read = readNextLine(run, line);
        if (read != LineRead::Line) {
            if (read == LineRead::End || end.reportTooLong) {
                if (end.plainMessage)
                    showMessage("%s", end.missing);
                else
                    reportFilterError("%s", end.missing);
            }
            return false;
        }
        if (isEnd(line))
            return true;
        if (!processLine(run, line))
            return false;
    }
}

// Skips lines up to the end line of a block, blocks of the same kind nested inside it skipped whole.
template <typename IsStart, typename IsEnd>
bool skipBlock(FilterRun& run, IsStart isStart, IsEnd isEnd) {
    std::string line;
    int depth = 1;
    while (readNextLine(run, line) == LineRead::Line) {
        if (isStart(line))
            ++depth;
        else if (isEnd(line) && --depth == 0)
            return true;
    }
    return false;
}

bool isIfLine(std::string_view line) { return commandWord(line, MaxBlockWordChars) == "if"; }
bool isIfEnd(std::string_view line) {
    std::string word = commandWord(line, MaxBlockWordChars);
    return word == "end" || word == "endif";
}

// The argument of an "@elseif" line: after the word and one more character.
std::string_view elseifCondition(std::string_view line) {
    size_t at = line.find('@');
    size_t after = at + 1 + std::string_view("elseif").size();
    return after < line.size() ? line.substr(after + 1) : std::string_view();
}

// Lets the item variables follow the running "@foreach" commands: the outermost opens the bracket
// and closes it, however the command ends.
class ItemVariablesScope {
public:
    explicit ItemVariablesScope(FilterRun& run) : run_(run) {
        if (run_.foreachDepth++ == 0)
            beginItemVariables(run_.sheet, run_.table);
    }
    ~ItemVariablesScope() {
        if (--run_.foreachDepth == 0)
            endItemVariables();
    }
    ItemVariablesScope(const ItemVariablesScope&) = delete;
    ItemVariablesScope& operator=(const ItemVariablesScope&) = delete;

private:
    FilterRun& run_;
};

// One "@foreach" in progress: its body, separator, counter and total.
struct ForeachPass {
    size_t bodyStart = 0;
    int bodyLine = 0;
    std::string separator;
    int counter = 0;
    int total = 0;
    size_t after = 0;
    int afterLine = 0;
};

bool isEndfor(std::string_view line) { return beginsWith(line, "@endfor"); }

bool runItems(FilterRun& run, ForeachPass& pass, ListItem* chain, int depth) {
    if (depth > MaxForeachDepth) {
        reportFilterError("Sublists are nested too deeply for @foreach");
        return false;
    }
    for (ListItem* item = chain; item; item = item->next) {
        run.currentItem = item;
        setCurrentItem(item, nullptr);
        if (run.table)
            run.table->currentItem = run.table->contextItem = item;
        setRunPosition(run, pass.bodyStart, pass.bodyLine);
        uint64_t before = run.emitted;
        if (!runBodyUntil(run, isEndfor, BlockEnd{"Never found @endfor"}))
            return false;
        pass.after = run.position;
        pass.afterLine = run.lineNumber;
        if (pass.counter < pass.total - 1 && run.emitted != before)
            emitTranslated(run, pass.separator);
        ++pass.counter;
        if (item->isSublist() && !runItems(run, pass, item->children, depth + 1))
            return false;
    }
    return true;
}

// The items a "@foreach" names: a master list with "*", else a list of the sheet (none in
// blank-sheet mode). False after the message when the list is missing.
bool foreachChain(FilterRun& run, const std::string& name, ListItem*& chain) {
    chain = nullptr;
    if (name.starts_with('*')) {
        MasterList* master = findSheetMasterList(run.sheet, std::string_view(name).substr(1));
        if (!master) {
            reportFilterError("Can't find data list %s", name.c_str());
            return false;
        }
        chain = master->items;
        return true;
    }
    if (blankSheet())
        return true;
    ListWindow* list = run.sheet ? findList(run.sheet, name) : nullptr;
    if (!list) {
        reportFilterError("Can't find list window %s", name.c_str());
        return false;
    }
    chain = list->items;
    return true;
}

// The printable options of the item and, while options are inherited, of its ancestors.
std::vector<ItemOption*> printableOptions(const FilterRun& run, ListItem* item) {
    std::vector<ItemOption*> options;
    for (ListItem* owner = item; owner;) {
        for (ItemOption* option = owner->options; option; option = option->next)
            if (!(option->flags & OptionNoPrint) && !option->value.starts_with("?+0"))
                options.push_back(option);
        owner = run.printInheritedOptions && owner->parent && (owner->parent->flags & ItemInheritOpts)
                    ? owner->parent
                    : nullptr;
    }
    return options;
}

bool isEndOptions(std::string_view line) { return beginsWith(line, "@endoptions"); }
bool isWhileLine(std::string_view line) { return commandWord(line, MaxBlockWordChars) == "while"; }
bool isEndwhile(std::string_view line) { return commandWord(line, MaxBlockWordChars) == "endwhile"; }

// Skips a "@while" body that never ran: nested @if blocks whole, nested @while blocks matched.
bool skipWhileBody(FilterRun& run) {
    std::string line;
    int depth = 1;
    while (readNextLine(run, line) == LineRead::Line) {
        if (isIfLine(line)) {
            if (!skipBlock(run, isIfLine, isIfEnd))
                break;
        } else if (isWhileLine(line)) {
            ++depth;
        } else if (isEndwhile(line) && --depth == 0) {
            return true;
        }
    }
    reportFilterError("Missing endwhile");
    return false;
}

}  // namespace

bool runIf(FilterRun& run, std::string_view argument) {
    std::string condition(cutAtLineEnd(argument));
    bool taken = false;
    if (!evaluateCondition(run, condition, taken)) {
        reportFilterError("Bad if conditional in filter: %s", condition.c_str());
        return false;
    }
    bool active = taken;
    std::string line;
    while (readNextLine(run, line) == LineRead::Line) {
        std::string word = commandWord(line, MaxBlockWordChars);
        if (word == "end" || word == "endif")
            return true;
        if (word == "elseif" || word == "else") {
            if (active) {
                active = false;
            } else if (!taken) {
                bool chosen = true;
                if (word == "elseif" && !evaluateCondition(run, elseifCondition(line), chosen)) {
                    reportFilterError("Bad if conditional in elseif");
                    return false;
                }
                active = taken = chosen;
            }
            continue;
        }
        if (active) {
            if (!processLine(run, line))
                return false;
        } else if (word == "if" && !skipBlock(run, isIfLine, isIfEnd)) {
            reportFilterError("Never found @endif");
            return false;
        }
    }
    return true;
}

bool runForeach(FilterRun& run, std::string_view argument) {
    std::string_view text = cutAtLineEnd(argument);
    size_t close = text.rfind(')');
    if (close == std::string_view::npos) {
        reportFilterError("List missing ')'");
        return false;
    }
    std::string_view inside = text.substr(0, close);
    size_t comma = inside.find(',');
    ForeachPass pass;
    if (comma != std::string_view::npos) {
        pass.separator = utf8Cut(inside.substr(comma + 1), MaxForeachSeparatorChars);
        if (pass.separator.empty()) {
            reportFilterError("No delimiter found");
            return false;
        }
    }
    std::string name(trimBlanks(inside.substr(0, comma)));
    ListItem* chain = nullptr;
    if (!foreachChain(run, name, chain))
        return false;

    ItemVariablesScope variables(run);
    ListItem* previousItem = run.currentItem;
    ListItem* previousCurrent = run.table ? run.table->currentItem : nullptr;
    ListItem* previousContext = run.table ? run.table->contextItem : nullptr;
    pass.bodyStart = run.position;
    pass.bodyLine = run.lineNumber;
    pass.total = countItems(chain, nullptr, nullptr, 0, 0);
    bool succeeded = true;
    if (!chain) {
        auto isForeach = [](std::string_view line) { return commandWord(line, MaxBlockWordChars) == "foreach"; };
        succeeded = skipBlock(run, isForeach, isEndfor);
        if (!succeeded)
            reportFilterError("Never found @endfor");
    } else if ((succeeded = runItems(run, pass, chain, 0))) {
        setRunPosition(run, pass.after, pass.afterLine);
    }
    run.currentItem = previousItem;
    setCurrentItem(previousItem, nullptr);
    if (run.table) {
        run.table->currentItem = previousCurrent;
        run.table->contextItem = previousContext;
    }
    return succeeded;
}

bool runOptions(FilterRun& run, std::string_view argument) {
    if (run.optionsRunning) {
        reportFilterError("Cannot nest @options");
        return false;
    }
    if (!run.currentItem) {
        reportFilterError("Cannot use @options outside @foreach");
        return false;
    }
    std::string_view text = cutAtLineEnd(argument);
    std::string separator;
    if (!text.empty()) {
        size_t close = text.find(')');
        if (close == std::string_view::npos) {
            reportFilterError("@options missing ')'");
            return false;
        }
        separator = utf8Cut(text.substr(0, close), MaxOptionsSeparatorChars);
    }
    ListItem* item = run.currentItem;
    std::vector<ItemOption*> options = blankSheet() ? std::vector<ItemOption*>() : printableOptions(run, item);
    if (options.empty()) {
        if (skipBlock(run, [](std::string_view) { return false; }, isEndOptions))
            return true;
        showMessage("@endoptions not found in filter.");
        return false;
    }
    size_t bodyStart = run.position;
    int bodyLine = run.lineNumber;
    run.optionsRunning = true;
    bool succeeded = true;
    for (size_t i = 0; i < options.size() && succeeded; ++i) {
        run.currentOption = run.fieldState.option = options[i];
        setCurrentItem(item, options[i]);
        setRunPosition(run, bodyStart, bodyLine);
        uint64_t before = run.emitted;
        succeeded = runBodyUntil(run, isEndOptions, BlockEnd{"@endoptions not found in filter.", true});
        if (succeeded && i + 1 < options.size() && run.emitted != before)
            emitTranslated(run, separator);
    }
    run.optionsRunning = false;
    run.currentOption = run.fieldState.option = nullptr;
    setCurrentItem(item, nullptr);
    return succeeded;
}

bool runWhile(FilterRun& run, std::string_view argument) {
    std::string condition = utf8Cut(cutAtLineEnd(argument), MaxWhileConditionChars);
    size_t bodyStart = run.position;
    int bodyLine = run.lineNumber;
    bool ran = false;
    size_t after = 0;
    int afterLine = 0;
    for (;;) {
        if (filterCancelRequested()) {
            showMessageBox("Filter Canceled", MsgIconWarning, "Filter canceled by user.");
            return false;
        }
        bool holds = false;
        if (!evaluateCondition(run, condition, holds)) {
            reportFilterError("Bad while conditional in filter");
            return false;
        }
        if (!holds)
            break;
        setRunPosition(run, bodyStart, bodyLine);
        if (!runBodyUntil(run, isEndwhile, BlockEnd{"Missing endwhile", false, true}))
            return false;
        ran = true;
        after = run.position;
        afterLine = run.lineNumber;
    }
    if (!ran)
        return skipWhileBody(run);
    setRunPosition(run, after, afterLine);
    return true;
}

}  // namespace scrivan
