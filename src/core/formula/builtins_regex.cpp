// The Eighth Edition regular-expression matcher (a parser into a small instruction program and a
// breadth-first matcher over it, one pass over the text) and the character view of UTF-8 texts it reads.
#include <algorithm>
#include <array>

#include "base/text.h"
#include "formula/builtins.h"

namespace scrivan {

namespace {

// Also fixes the size of the slot array in matchGroups: group n uses slots 2n and 2n + 1, so nine
// groups and the whole match need 20. The parser refuses a tenth group, which keeps the slot
// numbers in range.
constexpr int MaxGroups = 9;

// Char, Any and Class read one character and Match ends an attempt. The others read nothing and
// are followed at once when a thread reaches them.
enum class Op : uint8_t { Char, Any, Class, Bol, Eol, Split, Jump, Save, Match };

// The emitter fills this by position, as in {Op::Save, 0, slot}, so the order of the fields
// matters.
struct Instruction {
    Op op = Op::Match;
    char32_t c = 0;     // Char
    int x = 0;          // Split: preferred branch, Jump: target, Class: class index, Save: slot
    int y = 0;          // Split: other branch
};

// Ranges include both ends and may overlap or stand in any order, since contains tests them one
// after another.
struct CharClass {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;
    bool contains(char32_t c) const {
        bool in = std::any_of(ranges.begin(), ranges.end(),
                              [c](const auto& r) { return c >= r.first && c <= r.second; });
        // Inverts the answer for a negated class: for [^a] and "b", in is false and negated true,
        // so "b" belongs.
        return in != negated;
    }
};

// The parse tree of an expression.
struct Node {
    // Star, Plus, Quest and Group have exactly one child, Concat at least one and Alternate at
    // least two. canBeEmpty and the emitter index children on the strength of this.
    enum Kind { Empty, Char, Any, Class, Bol, Eol, Concat, Alternate, Star, Plus, Quest, Group } kind = Empty;
    char32_t c = 0;
    int classIndex = 0;  // Class: the class; Group: the group's number from 1
    std::vector<Node> children;
};

// Whether the node can match without reading a character. The default covers Empty, Star and
// Quest, and also the anchors, so "^*" is refused by piece just as "(a*)+" is.
bool canBeEmpty(const Node& node) {
    switch (node.kind) {
    case Node::Char:
    case Node::Any:
    case Node::Class:
        return false;
    case Node::Plus:
    case Node::Group:
        return canBeEmpty(node.children[0]);
    case Node::Concat:
        return std::all_of(node.children.begin(), node.children.end(), canBeEmpty);
    case Node::Alternate:
        return std::any_of(node.children.begin(), node.children.end(), canBeEmpty);
    default:
        return true;
    }
}

bool isRepeat(char32_t c) { return c == U'*' || c == U'+' || c == U'?'; }

// Recursive descent over the pattern; recursion happens only for groups, which are at most nine deep.
class Parser {
public:
    Parser(std::u32string_view pattern, std::vector<CharClass>& classes) : p_(pattern), classes_(classes) {}

    bool parse(Node& root) {
        if (!alternation(root)) return false;
        // alternation stops only at the end or at a ")" that no open group claims, so anything
        // left over is a stray bracket.
        if (pos_ < p_.size()) return fail("unmatched ()");
        return true;
    }
    const std::string& error() const { return error_; }

private:
    // Returns false so that callers can report and leave in one statement.
    bool fail(const char* reason) {
        error_ = reason;
        return false;
    }
    bool atEnd() const { return pos_ >= p_.size(); }

    // The level that binds loosest: alternation calls branch, branch calls piece, and piece calls
    // atom, which comes back here for a group. "ab|c*" is thus "ab" or "c*". A single branch is
    // passed up without an Alternate node around it.
    bool alternation(Node& out) {
        Node branchNode;
        if (!branch(branchNode)) return false;
        if (atEnd() || p_[pos_] != U'|') {
            out = std::move(branchNode);
            return true;
        }
        out.kind = Node::Alternate;
        out.children.push_back(std::move(branchNode));
        while (!atEnd() && p_[pos_] == U'|') {
            ++pos_;
            Node next;
            if (!branch(next)) return false;
            out.children.push_back(std::move(next));
        }
        return true;
    }

    bool branch(Node& out) {
        out.kind = Node::Concat;
        while (!atEnd() && p_[pos_] != U'|' && p_[pos_] != U')') {
            Node item;
            if (!piece(item)) return false;
            out.children.push_back(std::move(item));
        }
        // An empty expression, "()" and either side of "a|" are allowed and match the empty text.
        if (out.children.empty()) out.kind = Node::Empty;
        return true;
    }

    bool piece(Node& out) {
        Node operand;
        if (!atom(operand)) return false;
        if (atEnd() || !isRepeat(p_[pos_])) {
            out = std::move(operand);
            return true;
        }
        char32_t op = p_[pos_++];
        // The loop of * or + would otherwise come round without reading a character. "?" does not
        // loop, so its operand may be empty.
        if (op != U'?' && canBeEmpty(operand)) return fail("*+ operand could be empty");
        // Repeats cannot be stacked, so "a**" and "a+?" are errors; "(a+)?" is accepted because
        // the group is an operand of its own.
        if (!atEnd() && isRepeat(p_[pos_])) return fail("nested *?+");
        out.kind = op == U'*' ? Node::Star : op == U'+' ? Node::Plus : Node::Quest;
        out.children.push_back(std::move(operand));
        return true;
    }

    bool atom(Node& out) {
        // branch calls piece only when a character is left that is neither "|" nor ")", so this
        // read stays inside the pattern.
        char32_t c = p_[pos_++];
        switch (c) {
        case U'^':
            out.kind = Node::Bol;
            return true;
        case U'$':
            out.kind = Node::Eol;
            return true;
        case U'.':
            out.kind = Node::Any;
            return true;
        case U'[':
            return bracket(out);
        case U'(': {
            // Counts the groups of the whole expression, not their depth. Numbers follow the
            // opening brackets: in "((a)b)" the outer group is 1 and the inner 2. The number is
            // stored before the contents are parsed, because inner groups move the counter on.
            if (++groups_ > MaxGroups) return fail("too many ()");
            out.kind = Node::Group;
            out.classIndex = groups_;
            out.children.emplace_back();
            if (!alternation(out.children.back())) return false;
            if (atEnd() || p_[pos_] != U')') return fail("unmatched ()");
            ++pos_;
            return true;
        }
        case U'*':
        case U'+':
        case U'?':
            return fail("?+* follows nothing");
        case U'\\':
            if (atEnd()) return fail("trailing \\");
            // The character after a backslash stands for itself whatever it is: "\*" is a star and
            // "\d" the letter d.
            c = p_[pos_++];
            break;
        default:
            break;
        }
        out.kind = Node::Char;
        out.c = c;
        return true;
    }

    // "[" already read. "^" first negates; a "]" or "-" first is literal; "a-z" is a range from the
    // character before the "-"; a "-" last is literal; a backslash is an ordinary character here.
    bool bracket(Node& out) {
        CharClass cls;
        if (!atEnd() && p_[pos_] == U'^') {
            cls.negated = true;
            ++pos_;
        }
        // The last character taken, from which a following "-" starts its range. The
        // first-character case below takes a leading "-", so a "-" in the loop has a character
        // before it.
        char32_t last = 0;
        if (!atEnd() && (p_[pos_] == U']' || p_[pos_] == U'-')) {
            last = p_[pos_++];
            cls.ranges.emplace_back(last, last);
        }
        while (!atEnd() && p_[pos_] != U']') {
            char32_t c = p_[pos_++];
            if (c == U'-' && !atEnd() && p_[pos_] != U']') {
                char32_t high = p_[pos_++];
                // The same as last > high, so "z-a" is an error while "a-a" passes.
                if (last + 1 > high + 1) return fail("invalid [] range");
                // The lower end was already added as a single character, so the range starts one
                // above it: "a-c" is stored as a to a and b to c. For "a-a" nothing is left to
                // add.
                if (last + 1 <= high) cls.ranges.emplace_back(last + 1, high);
                // The upper end can start another range: "a-c-e" goes on with d to e.
                last = high;
                continue;
            }
            cls.ranges.emplace_back(c, c);
            last = c;
        }
        if (atEnd()) return fail("unmatched []");
        ++pos_;
        out.kind = Node::Class;
        // The index is the class's place in the list the program keeps, so it is taken before the
        // class is appended.
        out.classIndex = static_cast<int>(classes_.size());
        classes_.push_back(std::move(cls));
        return true;
    }

    std::u32string_view p_;
    std::vector<CharClass>& classes_;
    size_t pos_ = 0;
    int groups_ = 0;
    std::string error_;
};

// Emits the program of a tree; false when it grows beyond MaxRegexInstructions.
class Emitter {
public:
    explicit Emitter(std::vector<Instruction>& code) : code_(code) {}

    bool emit(const Node& node) {
        if (code_.size() > MaxRegexInstructions) return false;
        switch (node.kind) {
        case Node::Empty:
            return true;
        case Node::Char:
            return add({Op::Char, node.c});
        case Node::Any:
            return add({Op::Any});
        case Node::Class:
            return add({Op::Class, 0, node.classIndex});
        case Node::Bol:
            return add({Op::Bol});
        case Node::Eol:
            return add({Op::Eol});
        case Node::Concat:
            for (const Node& child : node.children)
                if (!emit(child)) return false;
            return true;
        case Node::Alternate:
            return alternate(node.children);
        case Node::Star:
            return star(node.children[0]);
        case Node::Plus:
            return plus(node.children[0]);
        case Node::Quest:
            return quest(node.children[0]);
        case Node::Group:
            // The two Save instructions enclose the contents, and && keeps them in that order.
            // Group 1 uses slot 2 for its opening and slot 3 for its closing bracket.
            return add({Op::Save, 0, 2 * node.classIndex}) && emit(node.children[0]) &&
                   add({Op::Save, 0, 2 * node.classIndex + 1});
        }
        return false;
    }

private:
    // Appends first and tests afterwards, so on false the code is one instruction too long;
    // callers give up at once.
    bool add(Instruction instruction) {
        code_.push_back(instruction);
        return code_.size() <= MaxRegexInstructions;
    }
    int here() const { return static_cast<int>(code_.size()); }

    // Each branch but the last: split (this branch first, else the next), the branch, a jump to the end.
    bool alternate(const std::vector<Node>& branches) {
        // Collects the jumps, whose common target is known only after the last branch. "a|b"
        // becomes 0 Split to 1 or 3, 1 Char a, 2 Jump to 4, 3 Char b, with 4 the next instruction.
        std::vector<int> jumps;
        for (size_t i = 0; i + 1 < branches.size(); ++i) {
            int split = here();
            if (!add({Op::Split})) return false;
            code_[split].x = here();
            if (!emit(branches[i])) return false;
            jumps.push_back(here());
            if (!add({Op::Jump})) return false;
            code_[split].y = here();
        }
        if (!emit(branches.back())) return false;
        for (int jump : jumps) code_[jump].x = here();
        return true;
    }
    bool star(const Node& operand) {
        // Kept as an index, since the vector may move its elements while the operand is emitted.
        // "a*" becomes 0 Split to 1 or 3, 1 Char a, 2 Jump to 0; the operand is the preferred
        // branch, so the repeat takes as much as it can.
        int split = here();
        if (!add({Op::Split})) return false;
        code_[split].x = here();
        if (!emit(operand)) return false;
        if (!add({Op::Jump, 0, split})) return false;
        code_[split].y = here();
        return true;
    }
    bool plus(const Node& operand) {
        int start = here();
        if (!emit(operand)) return false;
        // here() is still the index of this Split, so adding 1 gives the instruction after it.
        // "a+" becomes 0 Char a, 1 Split to 0 or 2.
        return add({Op::Split, 0, start, here() + 1});
    }
    // "a?" becomes 0 Split to 1 or 2, 1 Char a. Taking the operand is preferred to skipping it.
    bool quest(const Node& operand) {
        int split = here();
        if (!add({Op::Split})) return false;
        code_[split].x = here();
        if (!emit(operand)) return false;
        code_[split].y = here();
        return true;
    }

    std::vector<Instruction>& code_;
};

// One thread list of the matcher: the program counters in priority order, each with its match start.
struct ThreadList {
    std::vector<std::pair<int, size_t>> threads;
    std::vector<uint32_t> mark;  // generation that last added a pc
};

}  // namespace

// A compiled expression. search is const yet writes to the mutable members, so two searches on the
// same object must not overlap. matchGroups has work space of its own.
struct EighthEditionRegex::Program {
    std::vector<Instruction> code;
    std::vector<CharClass> classes;
    // The matcher's work space, kept between searches (a text with many matches searches often).
    mutable ThreadList lists[2];
    mutable std::vector<int> stack;
    mutable uint32_t generation = 0;

    // A stamp no pc of either list carries yet.
    uint32_t nextGeneration() const {
        // Marks start at 0, which means not added yet, so 0 is no usable stamp. When the counter
        // wraps round, old marks could equal new stamps and are cleared.
        if (++generation == 0) {
            for (ThreadList& list : lists) std::fill(list.mark.begin(), list.mark.end(), 0);
            generation = 1;
        }
        return generation;
    }

    // Follows jumps, splits and anchors from pc (preferred branch first) and adds the threads that
    // wait for a character, and Match, in priority order.
    void addThread(ThreadList& list, uint32_t generation, int pc, size_t start, size_t pos, size_t length,
                   std::vector<int>& stack) const {
        stack.clear();
        stack.push_back(pc);
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            // The first thread to reach an instruction keeps it. Later ones have lower priority
            // and would go on in the same way, so dropping them loses nothing and bounds the list
            // by the size of the program.
            if (list.mark[at] == generation) continue;
            list.mark[at] = generation;
            const Instruction& in = code[at];
            switch (in.op) {
            case Op::Jump:
                stack.push_back(in.x);
                break;
            case Op::Save:
                // search reports only the whole match, so the bracket is passed without noting its
                // place.
                stack.push_back(at + 1);
                break;
            case Op::Split:
                // The preferred branch is pushed last so that it is popped, and followed to its
                // end, first.
                stack.push_back(in.y);
                stack.push_back(in.x);
                break;
            case Op::Bol:
                // pos counts from the start of the whole text, not from where the search began, so
                // "^" does not match again when a later search starts further on.
                if (pos == 0) stack.push_back(at + 1);
                break;
            case Op::Eol:
                if (pos == length) stack.push_back(at + 1);
                break;
            default:
                list.threads.emplace_back(at, start);
                break;
            }
        }
    }

    bool accepts(const Instruction& in, char32_t c) const {
        switch (in.op) {
        case Op::Char:
            return in.c == c;
        case Op::Any:
            // Any character will do, a line break included.
            return true;
        case Op::Class:
            return classes[in.x].contains(c);
        default:
            return false;
        }
    }
};

// These members are defined here, after the body of Program, because destroying the program needs
// its complete type.
EighthEditionRegex::EighthEditionRegex() = default;
EighthEditionRegex::~EighthEditionRegex() = default;
EighthEditionRegex::EighthEditionRegex(EighthEditionRegex&&) noexcept = default;
EighthEditionRegex& EighthEditionRegex::operator=(EighthEditionRegex&&) noexcept = default;

bool EighthEditionRegex::compile(std::u32string_view expression, std::string* error) {
    // The old program goes first, so after a failed compile search and matchGroups find nothing
    // instead of using the earlier expression.
    program_.reset();
    auto program = std::make_unique<Program>();
    Parser parser(expression, program->classes);
    Node root;
    if (!parser.parse(root)) {
        if (error) *error = parser.error();
        return false;
    }
    Emitter emitter(program->code);
    // The >= leaves room for the Match added below, so the finished program has at most
    // MaxRegexInstructions instructions.
    if (!emitter.emit(root) || program->code.size() >= MaxRegexInstructions) {
        if (error) *error = "regular expression too big";
        return false;
    }
    // Branches that lead past the last emitted instruction point here, such as the exit of the
    // Split in "a*".
    program->code.push_back({Op::Match});
    program_ = std::move(program);
    return true;
}

std::optional<PatternMatch> EighthEditionRegex::search(std::u32string_view text, size_t from) const {
    if (!program_ || from > text.size()) return std::nullopt;
    const Program& prog = *program_;
    ThreadList& current = prog.lists[0];
    ThreadList& next = prog.lists[1];
    for (ThreadList* list : {&current, &next}) {
        list->threads.clear();
        // Takes effect only on the first search with this program. Marks from earlier searches can
        // stay, because a fresh stamp is drawn next.
        list->mark.resize(prog.code.size(), 0);
    }
    std::vector<int>& stack = prog.stack;
    uint32_t generation = prog.nextGeneration();
    std::optional<PatternMatch> found;

    for (size_t pos = from;; ++pos) {
        // A new attempt starts here with the lowest priority, until some attempt has matched.
        if (!found) prog.addThread(current, generation, 0, pos, pos, text.size(), stack);
        if (current.threads.empty()) break;
        // The new stamp is for next. After the swap that list is current with the same stamp, so
        // an attempt begun at the next character skips instructions that earlier attempts hold.
        generation = prog.nextGeneration();
        // The 0 past the end is only a filler: the size test below keeps it from being compared,
        // so a zero character in the text is not confused with the end.
        char32_t c = pos < text.size() ? text[pos] : 0;
        for (auto [pc, start] : current.threads) {
            const Instruction& in = prog.code[pc];
            if (in.op == Op::Match) {
                // May be set again later. Threads ahead of this one have already moved to next,
                // and a match of theirs is preferred: "a+" on "aa" first gives 0 to 1, then 0 to
                // 2. Threads behind it are dropped, so "a|ab" on "xab" gives 1 to 2, not the
                // longer match.
                found = PatternMatch{start, pos};
                break;  // the threads after this one have lower priority
            }
            if (pos < text.size() && prog.accepts(in, c))
                prog.addThread(next, generation, pc + 1, start, pos + 1, text.size(), stack);
        }
        std::swap(current, next);
        next.threads.clear();
        // The round at the end of the text is still needed, since a thread that read the last
        // character meets its Match only there.
        if (pos >= text.size()) break;
    }
    return found;
}

// The groups of the match that starts at start: the same breadth-first matcher, each thread carrying
// the places its group brackets were passed, so that the thread of the highest priority that
// matches gives the groups the backtracking matcher of the syntax would give.
std::optional<RegexGroups> EighthEditionRegex::matchGroups(std::u32string_view text, size_t start) const {
    // There is a single attempt, at start itself. The result is empty when nothing matches there,
    // even if a match begins further on.
    if (!program_ || start > text.size()) return std::nullopt;
    const Program& prog = *program_;
    using Slots = std::array<size_t, 2 * (MaxGroups + 1)>;
    struct Thread {
        int pc;
        Slots slots;
    };
    std::vector<Thread> current, next;
    // One set of marks serves both lists, because only one list is filled at a time and the stamp
    // changes before each filling.
    std::vector<uint32_t> mark(prog.code.size(), 0);
    uint32_t generation = 0;
    std::vector<Thread> stack;
    auto follow = [&](std::vector<Thread>& list, Thread thread, size_t pos) {
        stack.clear();
        stack.push_back(std::move(thread));
        while (!stack.empty()) {
            // A copy, because pop_back destroys the element and the slots are still needed below.
            Thread t = stack.back();
            stack.pop_back();
            if (mark[t.pc] == generation) continue;
            mark[t.pc] = generation;
            const Instruction& in = prog.code[t.pc];
            switch (in.op) {
            case Op::Jump: stack.push_back({in.x, t.slots}); break;
            case Op::Save:
                // A group inside a repeat overwrites its earlier places, so the last round counts:
                // "(a)*" on "aa" gives group 1 from 1 to 2. Each thread has its own slots, so
                // branches do not disturb each other.
                t.slots[in.x] = pos;
                stack.push_back({t.pc + 1, t.slots});
                break;
            case Op::Split:
                stack.push_back({in.y, t.slots});
                stack.push_back({in.x, t.slots});
                break;
            case Op::Bol: if (pos == 0) stack.push_back({t.pc + 1, t.slots}); break;
            case Op::Eol: if (pos == text.size()) stack.push_back({t.pc + 1, t.slots}); break;
            default: list.push_back(t); break;
            }
        }
    };
    Slots none;
    // Groups the match does not pass through keep NoGroup at both ends, such as group 2 of
    // "(a)|(b)" on "a".
    none.fill(NoGroup);
    none[0] = start;
    ++generation;
    follow(current, {0, none}, start);
    std::optional<RegexGroups> found;
    for (size_t pos = start; !current.empty(); ++pos) {
        ++generation;
        for (const Thread& t : current) {
            const Instruction& in = prog.code[t.pc];
            if (in.op == Op::Match) {
                RegexGroups groups;
                for (int g = 0; g <= MaxGroups; ++g)
                    groups.spans[g] = {t.slots[2 * g], t.slots[2 * g + 1]};
                // No Save writes slots 0 and 1, as groups count from 1, so the span of the whole
                // match is set from start and pos.
                groups.spans[0] = {start, pos};
                found = groups;
                break;
            }
            if (pos < text.size() && prog.accepts(in, text[pos])) follow(next, {t.pc + 1, t.slots}, pos + 1);
        }
        std::swap(current, next);
        next.clear();
        if (pos >= text.size()) break;
    }
    return found;
}

namespace builtins {

// Pairs each character with the byte where it starts. The byte count is an upper limit for the
// number of characters, which is why both vectors reserve by it.
CharText toCharText(std::string_view text) {
    CharText out;
    out.chars.reserve(text.size());
    out.offsets.reserve(text.size() + 1);
    for (size_t pos = 0; pos < text.size();) {
        Utf8Char c = decodeUtf8(text, pos);
        out.chars.push_back(c.code);
        out.offsets.push_back(pos);
        // A decoded length of 0 still moves on one byte, otherwise the loop would not end.
        pos += c.length ? c.length : 1;
    }
    // The extra entry lets the position after the last character be turned into a byte offset too.
    out.offsets.push_back(text.size());
    return out;
}

std::u32string toChars(std::string_view text) { return toCharText(text).chars; }

}  // namespace builtins
}  // namespace scrivan
