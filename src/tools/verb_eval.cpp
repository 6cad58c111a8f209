// scrivan-tool eval: evaluates formulas against a fresh symbol table, one result line per formula.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/expression.h"
#include "engine/symbol_table.h"
#include "engine/values.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

void printResult(const TypedValue& result) {
    TypedValue text;
    switch (result.type) {
    case TypeInteger:
        std::printf("int %d\n", result.i);
        return;
    case TypeFloat:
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

int runEval(const std::vector<std::string>& args) {
    std::vector<std::pair<std::string, std::string>> definitions;
    std::vector<std::string> formulas;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--define" || arg.starts_with("--define=")) {
            std::string definition = arg == "--define" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(9);
            size_t equals = definition.find('=');
            if (equals == std::string::npos || equals == 0) {
                std::fprintf(stderr, "scrivan-tool eval: --define needs NAME=FORMULA\n");
                return ExitUsage;
            }
            definitions.emplace_back(definition.substr(0, equals), definition.substr(equals + 1));
        } else if (arg == "--") {
            formulas.insert(formulas.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (arg.starts_with("--")) {
            std::fprintf(stderr, "scrivan-tool eval: unknown option '%s'\n", arg.c_str());
            return ExitUsage;
        } else {
            formulas.push_back(arg);
        }
    }
    if (formulas.empty()) {
        std::fprintf(stderr, "usage: scrivan-tool eval [--define NAME=FORMULA]... EXPR...\n");
        return ExitUsage;
    }
    SymbolTable table;
    for (const auto& [name, formula] : definitions) {
        if (!defineVariable(&table, name, formula)) {
            std::fprintf(stderr, "scrivan-tool eval: cannot define %s: %s\n", name.c_str(), getExpressionError().c_str());
            return 1;
        }
    }
    for (const std::string& formula : formulas) {
        TypedValue result = integerValue(0);
        if (parseExp(&table, formula, &result) != 0)
            std::printf("error %d %s\n", ExprError, getExpressionError().c_str());
        else
            printResult(result);
    }
    return 0;
}

const ToolVerbRegistrar registrar{"eval", "eval [--define NAME=FORMULA]... EXPR...   evaluate formulas", runEval};

}  // namespace
}  // namespace scrivan::tool
