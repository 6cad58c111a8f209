// Defining and calling subroutines, binding their arguments, and the current chain.
#include "script/subroutines.h"

#include <new>
#include <vector>

#include "base/text.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "script/interpreter.h"
#include "script/run_state.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/substitution.h"
#include "script/tokenizer.h"

namespace scrivan {
namespace {

ScriptSubroutine* currentChain = nullptr;
// The innermost call's subroutine, the depth of calls and the resolver that stood before the first.
ScriptSubroutine* currentSubroutine = nullptr;
int callDepth = 0;
SymbolResolver outerResolver = nullptr;

const char* readSubroutineToken(const char* p, std::string& token, int& code) {
    return readToken(p, token, SubroutineNameBytes, code);
}

// Reads "(" name, name ... ")" into the subroutine's parameters; the position after ")".
const char* readParameters(const char* p, ScriptSubroutine& subroutine) {
    ScriptParameter** tail = &subroutine.parameters;
    std::string token;
    int code = 0;
    for (int number = 1;; ++number) {
        p = readSubroutineToken(p, token, code);
        if (!p)
            return nullptr;
        if (number == 1 && code == ScCloseParen)
            return p;
        if (code != ScWord) {
            scriptError(scriptmsg::IllegalParameter, number);
            return nullptr;
        }
        *tail = new ScriptParameter;
        (*tail)->name = token;
        tail = &(*tail)->next;
        ++subroutine.parameterCount;
        p = readSubroutineToken(p, token, code);
        if (!p)
            return nullptr;
        if (code == ScCloseParen)
            return p;
        if (code != ScComma) {
            scriptError(scriptmsg::CommaAfterParameter, number);
            return nullptr;
        }
    }
}

// Tokens up to the first "}"; the position after it.
const char* readBody(const char* p) {
    std::string token;
    for (;;) {
        int code = 0;
        p = readToken(p, token, RunBufferBytes, code);
        if (!p)
            return nullptr;
        if (code == ScCloseBrace)
            return p;
        if (code == ScEndOfText) {
            scriptError(scriptmsg::MissingSubroutineEnd);
            return nullptr;
        }
    }
}

// The call's bookkeeping that every way out undoes: depth and resolver, line and file.
class CallFrame {
public:
    explicit CallFrame(SymbolTable* table) : table_(table), saved_(runState().position) {
        if (callDepth++ == 0 && table_)
            outerResolver = setSymbolResolver(table_, getParameterValue);
    }
    ~CallFrame() {
        ScriptRunState& run = runState();
        run.position.line = saved_.line;
        run.position.fileName = saved_.fileName;
        if (--callDepth <= 0) {
            callDepth = 0;
            if (table_)
                setSymbolResolver(table_, outerResolver);
            outerResolver = nullptr;
        }
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

private:
    SymbolTable* table_;
    ScriptPosition saved_;
};

// While it lives the subroutine is active; afterwards its parameters are empty again and the
// previous subroutine is the current one.
class ActiveCall {
public:
    explicit ActiveCall(ScriptSubroutine* subroutine) : subroutine_(subroutine), previous_(currentSubroutine) {
        subroutine_->active = 1;
    }
    ~ActiveCall() {
        for (ScriptParameter* parameter = subroutine_->parameters; parameter; parameter = parameter->next)
            if (parameter->value.type == TypeString && parameter->value.s)
                freeValue(parameter->value);
            else
                parameter->value = integerValue(0);
        subroutine_->active = 0;
        currentSubroutine = previous_;
    }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;
    void enter() { currentSubroutine = subroutine_; }

private:
    ScriptSubroutine* subroutine_;
    ScriptSubroutine* previous_;
};

// One argument's text: tokens up to "," or ")" at depth 0; the terminator's code goes to code.
const char* collectArgument(const char* p, std::string& text, int& code) {
    ScriptRunState& run = runState();
    const char* start = nullptr;
    int depth = 0;
    std::string token;
    for (;;) {
        p = readToken(p, token, RunBufferBytes, code);
        if (!p)
            return nullptr;
        if (code == ScSemicolon || code == ScEndOfText) {
            scriptError(scriptmsg::MissingCallParen);
            return nullptr;
        }
        if (!start)
            start = run.tokenStart.resume;
        if (depth == 0 && (code == ScComma || code == ScCloseParen))
            break;
        if (code == ScOpenParen)
            ++depth;
        else if (code == ScCloseParen)
            --depth;
    }
    text.assign(start, run.tokenStart.resume);
    while (!text.empty() && isScriptBlank(text.back()))
        text.pop_back();
    return p;
}

const char* bindArguments(ScriptContext& context, const char* p, ScriptSubroutine& subroutine) {
    ScriptRunState& run = runState();
    const ScriptPosition saved = run.position;
    std::string token;
    int code = 0;
    const char* after = readToken(p, token, RunBufferBytes, code);
    if (!after)
        return nullptr;
    int count = 0;
    if (code == ScCloseParen) {
        p = after;
    } else {
        run.position = saved;
        ScriptParameter* parameter = subroutine.parameters;
        do {
            std::string text;
            p = collectArgument(p, text, code);
            if (!p)
                return nullptr;
            ++count;
            if (!parameter) {
                scriptError(scriptmsg::TooManyParameters, subroutine.name.c_str());
                return nullptr;
            }
            if (text.size() >= RunBufferBytes - 1) {
                scriptError(scriptmsg::ArgumentTooLong, count);
                return nullptr;
            }
            TypedValue value = integerValue(0);
            if (!substituteExpression(context, text, RunBufferBytes))
                return nullptr;
            if (!evaluateScriptText(context, text, value)) {
                scriptError(scriptmsg::ArgumentExpressionError, text.c_str());
                return nullptr;
            }
            parameter->value = value;
            parameter = parameter->next;
        } while (code == ScComma);
    }
    if (count != subroutine.parameterCount) {
        scriptError(scriptmsg::WrongParameterCount, subroutine.name.c_str());
        return nullptr;
    }
    return p;
}

// Runs the body up to its "}". True when it ended there or by return.
bool runBody(ScriptContext& context, ScriptSubroutine& subroutine, TypedValue* result) {
    ScriptRunState& run = runState();
    run.position.line = subroutine.line;
    run.position.fileName = internScriptName(subroutine.sourceFile);
    std::string work;
    const char* p = subroutine.body.c_str();
    for (;;) {
        int code = 0;
        p = readToken(p, work, RunBufferBytes, code);
        if (p && (code == ScCloseBrace || code == ScEndOfText))
            break;
        if (p)
            p = executeStatement(context, p, work, code);
        if (p)
            continue;
        if (!run.returning)
            return false;
        if (result) {
            *result = run.returnValue;
            run.returnValue = integerValue(0);
        } else {
            freeValue(run.returnValue);
        }
        run.returning = false;
        run.errorReported = false;
        return true;
    }
    if (result)
        *result = integerValue(0);
    return true;
}

}  // namespace

const char* defineSubroutine(ScriptContext&, const char* p) {
    std::string name;
    int code = 0;
    p = readSubroutineToken(p, name, code);
    if (!p)
        return nullptr;
    if (code != ScWord) {
        scriptError(scriptmsg::SubroutineNameExpected);
        return nullptr;
    }
    if (findSubroutine(name)) {
        scriptError(scriptmsg::SubroutineRedefined, name.c_str());
        return nullptr;
    }
    auto* subroutine = new ScriptSubroutine;
    subroutine->name = name;
    std::string token;
    p = readSubroutineToken(p, token, code);
    if (p && code == ScOpenParen) {
        p = readParameters(p, *subroutine);
        if (p)
            p = readSubroutineToken(p, token, code);
    }
    if (p && code != ScOpenBrace) {
        scriptError(scriptmsg::BraceExpected);
        p = nullptr;
    }
    const char* bodyStart = p;
    subroutine->line = runState().position.line;
    if (p)
        p = readBody(p);
    if (!p) {
        freeSubroutine(subroutine);
        return nullptr;
    }
    subroutine->body.assign(bodyStart, p);
    subroutine->sourceFile = positionFileName(runState().position);
    subroutine->next = currentChain;
    currentChain = subroutine;
    return p;
}

const char* callSubroutine(ScriptContext& context, const char* p, TypedValue* result) {
    CallFrame frame(context.table);
    if (pollCancel())
        return nullptr;
    std::string name;
    int code = 0;
    p = readSubroutineToken(p, name, code);
    if (!p)
        return nullptr;
    if (code != ScWord) {
        scriptError(scriptmsg::SubroutineNameExpected);
        return nullptr;
    }
    ScriptSubroutine* subroutine = findSubroutine(name);
    if (!subroutine) {
        scriptError(scriptmsg::SubroutineUndefined, name.c_str());
        return nullptr;
    }
    if (subroutine->active) {
        scriptError(scriptmsg::RecursiveCall, name.c_str());
        return nullptr;
    }
    if (callDepth > MaxCallNesting) {
        scriptError(scriptmsg::CallsTooDeep, name.c_str());
        return nullptr;
    }
    ActiveCall call(subroutine);
    std::string token;
    p = readToken(p, token, RunBufferBytes, code);
    if (!p)
        return nullptr;
    if (code != ScOpenParen) {
        scriptError(scriptmsg::MissingParameters, subroutine->name.c_str());
        return nullptr;
    }
    p = bindArguments(context, p, *subroutine);
    if (!p)
        return nullptr;
    call.enter();
    return runBody(context, *subroutine, result) ? p : nullptr;
}

ScriptSubroutine* findSubroutine(std::string_view name) {
    for (ScriptSubroutine* subroutine = currentChain; subroutine; subroutine = subroutine->next)
        if (equalsNoCase(subroutine->name, name))
            return subroutine;
    return nullptr;
}

ScriptParameter* findParameter(std::string_view name) {
    if (!currentSubroutine)
        return nullptr;
    for (ScriptParameter* parameter = currentSubroutine->parameters; parameter; parameter = parameter->next)
        if (equalsNoCase(parameter->name, name))
            return parameter;
    return nullptr;
}

int getParameterValue(const char* name, TypedValue* value) {
    if (ScriptParameter* parameter = findParameter(name)) {
        *value = parameter->value;
        return 1;
    }
    return outerResolver ? outerResolver(name, value) : 0;
}

bool parametersVisible() { return callDepth > 0; }

ScriptSubroutine* getSubroutines() { return currentChain; }

ScriptSubroutine* swapSubroutines(ScriptSubroutine* chain) {
    ScriptSubroutine* previous = currentChain;
    currentChain = chain;
    return previous;
}

void freeSubroutines(ScriptSubroutine* chain) {
    if (!chain || chain == currentChain) {
        chain = currentChain;
        currentChain = nullptr;
    }
    while (chain) {
        ScriptSubroutine* next = chain->next;
        freeSubroutine(chain);
        chain = next;
    }
}

void freeSubroutine(ScriptSubroutine* subroutine) {
    if (!subroutine)
        return;
    freeParameters(subroutine->parameters);
    delete subroutine;
}

ScriptSubroutine* copySubroutines(const ScriptSubroutine* chain) {
    ScriptSubroutine* copy = nullptr;
    ScriptSubroutine** end = &copy;
    for (; chain; chain = chain->next) {
        auto* subroutine = new (std::nothrow) ScriptSubroutine;
        if (!subroutine) {
            freeSubroutines(copy);
            return nullptr;
        }
        subroutine->name = chain->name;
        subroutine->body = chain->body;
        subroutine->sourceFile = chain->sourceFile;
        subroutine->line = chain->line;
        subroutine->parameterCount = chain->parameterCount;
        *end = subroutine;
        end = &subroutine->next;
        ScriptParameter** parameterEnd = &subroutine->parameters;
        for (const ScriptParameter* parameter = chain->parameters; parameter; parameter = parameter->next) {
            auto* held = new (std::nothrow) ScriptParameter;
            if (!held) {
                freeSubroutines(copy);
                return nullptr;
            }
            held->name = parameter->name;
            *parameterEnd = held;
            parameterEnd = &held->next;
        }
    }
    return copy;
}

void freeParameters(ScriptParameter* parameters) {
    while (parameters) {
        ScriptParameter* next = parameters->next;
        if (parameters->value.type == TypeString && parameters->value.s)
            freeValue(parameters->value);
        delete parameters;
        parameters = next;
    }
}

}  // namespace scrivan
