// scrivan-tool eval: evaluates formulas against a fresh symbol table, or against a read sheet with
// the "@" variables of one of its items, one result line per formula. With --source DIR the sheet's
// data sheets are read from that folder, as the program reads them, so their definitions count.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core_services.h"
#include "files/paths.h"
#include "formula/expression.h"
#include "gamesystem/data_sheet_loading.h"
#include "formula/values.h"
#include "items/item_variables.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

// Prints one result as its type word followed by the value, so that the integer 3 gives "int 3". A
// type other than integer, float or string is reported as an internal error.
void printResult(const TypedValue& result) {
    TypedValue text;
    switch (result.type) {
    case TypeInteger:
        std::printf("int %d\n", result.i);
        return;
    case TypeFloat:
        // The float is turned into text by the formula code's own conversion, on a copy because
        // the result is const; the converted copy is freed after printing.
        text = result;
        if (forceString(text)) {
            std::printf("float %s\n", text.s);
            freeValue(text);
        }
        return;
    case TypeString:
        std::printf("text %s\n", result.s);
        return;
    default:
        std::printf("error %d %s\n", ErrInternal, expressionErrorText(ErrInternal).c_str());
    }
}

// The item named "LIST/NAME" on the sheet (the list by a leading part of its name, the item anywhere
// in it), or null after a message on stderr.
ListItem* findNamedItem(FileInfo& sheet, const std::string& path) {
    // Only the first slash separates, so "Gear/Rope/Long" looks in list "Gear" for the item
    // "Rope/Long".
    size_t slash = path.find('/');
    if (slash == std::string::npos) {
        std::fprintf(stderr, "scrivan-tool eval: --item needs LIST/NAME\n");
        return nullptr;
    }
    ListWindow* list = findList(&sheet, path.substr(0, slash));
    // A list that isn't found leaves the item null too, so both failures end in the same message
    // below.
    ListItem* item = list ? findItem(list->items, path.substr(slash + 1), true) : nullptr;
    if (!item)
        std::fprintf(stderr, "scrivan-tool eval: no item '%s' on the sheet\n", path.c_str());
    return item;
}

// Lets a unique_ptr release a table made by newSheetSymbolTable through its matching free
// function.
struct TableDeleter {
    void operator()(SymbolTable* table) const { freeSheetSymbolTable(table); }
};

int runEval(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> definitions;
    std::vector<std::string> formulas;
    std::string sheetPath;
    std::string itemPath;
    std::string sourceDir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The value must follow as the next argument; a trailing "--sheet" or "--item" fails this
        // test and is reported further down as an unknown option.
        if ((arg == "--sheet" || arg == "--item") && i + 1 < args.size()) {
            (arg == "--sheet" ? sheetPath : itemPath) = args[++i];
        } else if (arg == "--source" && i + 1 < args.size()) {
            sourceDir = args[++i];
        } else if (arg == "--define" || arg.starts_with("--define=")) {
            // Both spellings end up as NAME=FORMULA: "--define=A=B+1" loses its first nine
            // characters and leaves "A=B+1". A trailing "--define" yields an empty text, which the
            // check below refuses.
            std::string definition = arg == "--define" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(9);
            // The name ends at the first "=", so the formula may hold further ones.
            size_t equals = definition.find('=');
            if (equals == std::string::npos || equals == 0) {
                std::fprintf(stderr, "scrivan-tool eval: --define needs NAME=FORMULA\n");
                return ExitUsage;
            }
            definitions.emplace_back(definition.substr(0, equals), definition.substr(equals + 1));
        } else if (arg == "--") {
            // Everything after "--" is a formula, even one that starts with two dashes such as
            // "--5". A single dash, as in "-5", needs no such help.
            formulas.insert(formulas.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (arg.starts_with("--")) {
            std::fprintf(stderr, "scrivan-tool eval: unknown option '%s'\n", arg.c_str());
            return ExitUsage;
        } else {
            formulas.push_back(arg);
        }
    }
    // An item or a source folder means nothing without a sheet. This check is also what lets the
    // item lookup below dereference the sheet.
    if (formulas.empty() || ((!itemPath.empty() || !sourceDir.empty()) && sheetPath.empty())) {
        std::fprintf(stderr, "usage: scrivan-tool eval [--source DIR] [--sheet FILE [--item LIST/NAME]] "
                             "[--define NAME=FORMULA]... EXPR...\n");
        return ExitUsage;
    }
    // No deleter is needed while the pointer is null; the assignment from loadSheetFile brings one
    // along.
    std::unique_ptr<FileInfo, void (*)(FileInfo*)> sheet(nullptr, nullptr);
    std::unique_ptr<SymbolTable, TableDeleter> ownTable;
    SymbolTable* table = nullptr;
    if (!sheetPath.empty()) {
        if (!sourceDir.empty()) {
            setSourceDirectory(sourceDir);
            installGameSystemHooks();  // the sheet's data sheets are loaded from there as it is read
        }
        installCoreServices();  // levels, costs and totals as the sheet computes them
        sheet = loadSheetFile(sheetPath);
        if (!sheet) {
            std::fprintf(stderr, "scrivan-tool eval: '%s' could not be read\n", sheetPath.c_str());
            return 1;
        }
        // The table is borrowed from the sheet here and must not be freed separately; without a
        // sheet, ownTable owns it. The code below uses table in both cases.
        table = sheet->symbolTable;
    } else {
        ownTable.reset(newSheetSymbolTable(nullptr));
        table = ownTable.get();
    }
    ListItem* item = itemPath.empty() ? nullptr : findNamedItem(*sheet, itemPath);
    if (!itemPath.empty() && !item)
        return 1;
    // All definitions enter the table in command line order before the first formula is evaluated,
    // and one that fails ends the run with status 1 and no result lines.
    for (const auto& [name, formula] : definitions) {
        if (!defineSheetVariable(table, name, formula)) {
            std::fprintf(stderr, "scrivan-tool eval: cannot define %s: %s\n", name.c_str(), getExpressionError().c_str());
            return 1;
        }
    }
    // Opens the scope in which the "@" variables are looked up, closed by endItemVariables after
    // the loop. Without --sheet the sheet passed is null, without --item the current item is. No
    // return may be added in between that skips the closing call.
    beginItemVariables(sheet.get(), table);
    setCurrentItem(item, nullptr);
    for (const std::string& formula : formulas) {
        TypedValue result = integerValue(0);
        int failed = item ? evaluateForItem(table, item, item, formula, &result) : parseExp(table, formula, &result);
        // A failed formula gets its own error line and the loop goes on, so output lines stay in
        // step with the formulas. The exit status remains 0; a caller has to look for "error" in
        // the output.
        if (failed != 0)
            std::printf("error %d %s\n", ExprError, getExpressionError().c_str());
        else
            printResult(result);
    }
    endItemVariables();
    return 0;
}

const ToolVerbRegistrar registrar{
    "eval", "eval [--source DIR] [--sheet FILE [--item LIST/NAME]] [--define NAME=FORMULA]... EXPR...   evaluate formulas", runEval};

}  // namespace
}  // namespace scrivan::tool
