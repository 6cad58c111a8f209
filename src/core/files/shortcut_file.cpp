// Reading shortcut files: characters with one put back and a line count, tokens, sections and entries.
#include "files/shortcut_file.h"

#include <array>
#include <fstream>
#include <sstream>

#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/paths.h"

namespace scrivan {
namespace {

// Turns the text of a shortcut file into sections holding trees of menus, menu items, commands and
// scripts. A reader class splits the text into tokens with one character of look-back and a line
// count; a recursive parser pulls tokens from it and builds the entries, one call per menu level.
// Errors travel as two exception types up to the function that reads the text, which ends the
// reading but keeps the sections and entries stored so far. A fixed table translates command names
// into ids and also serves the lookups at the end.
struct CommandName {
    const char* name;
    // Not unique: "FilePrintPreview" and "FilePrintPreviewThroughTemplate" both have 1057, so an
    // id does not lead back to one name.
    int id;
};

// The commands a "menuitem" entry may name, in their order.
constexpr std::array<CommandName, 65> kCommands = {{
    {"EditFilterCopy", 1085}, {"EditSearch", 1092}, {"EditSearchAgain", 1093}, {"FileAssociatedFiles", 1309},
    {"FileClose", 1048}, {"FileConvert", 1058}, {"FileExit", 1045}, {"FileGenerateCharacter", 1071},
    {"FileLoadDataSheet", 1050}, {"FileNew", 1041}, {"FileOpen", 1042}, {"FilePageSetup", 1055},
    {"FilePrint", 1056}, {"FilePrintAuxiliary", 1079}, {"FilePrintPreview", 1057},
    {"FilePrintPreviewThrough Filter", 1054}, {"FilePrintPreviewThroughTemplate", 1057},
    {"FilePrintThroughFilter", 1047}, {"FilePrintThroughTemplate", 1056}, {"FileSave", 1043},
    {"FileSaveAs", 1044}, {"FileSetCopyPrintFilters", 1053}, {"HelpAboutScrivan", 1291}, {"HelpContents", 1290},
    {"HelpGameSystemContents", 1296}, {"HelpGameSystemInfo", 1293}, {"HelpGameSystemTutorial", 1297},
    {"HelpHelp", 1292}, {"HelpItemInfo", 1294}, {"ToolsAdd1", 1115}, {"ToolsCheckRequirements", 1109},
    {"ToolsDeleteItem", 1112}, {"ToolsEditProperties", 1111}, {"ToolsInsertSublist", 1102},
    {"ToolsListSummary", 1110}, {"ToolsModify", 1103}, {"ToolsMoveDown", 1119}, {"ToolsMoveUp", 1118},
    {"ToolsNotes", 1117}, {"ToolsOpenCloseSublist", 1104}, {"ToolsResetAllFields", 1107},
    {"ToolsResetField", 1106}, {"ToolsSelectFromMasterList", 1105}, {"ToolsSelectItem", 1101},
    {"ToolsShowRequirements", 1108}, {"ToolsSort", 1100}, {"ToolsSubtract1", 1116}, {"UtilitiesDetails", 1311},
    {"UtilitiesDieRoller", 1302}, {"UtilitiesFilterCharacterSheets", 1306},
    {"UtilitiesGameSystemPreferences", 1307}, {"UtilitiesNotes", 1301}, {"UtilitiesNameFinder", 1300},
    {"UtilitiesPictureLibrary", 1315}, {"UtilitiesPreferences", 1303}, {"UtilitiesRecalculate", 1308},
    {"UtilitiesSelectionRules", 1310}, {"UtilitiesShowShortcuts", 1312}, {"UtilitiesShowTipsWindow", 1305},
    {"UtilitiesUpdateCharacterSheets", 1072}, {"WindowArrangeIcons", 1572}, {"WindowCloseAll", 1573},
    {"WindowOpenAll", 1575}, {"WindowOverlapWindows", 1577}, {"WindowPackWindows", 1576},
}};

// The last five are keywords; Section, Braced and Name carry their text in the reader's value.
enum class Token { End, Section, Braced, Colon, Semicolon, Name, Command, EndMenu, Menu, MenuItem, Script };

// A token error: shown plainly, and the file's reading ends there.
struct TokenError {};
// An entry error: shown with the file and line, and the file's reading ends there.
struct EntryError {
    std::string message;
};

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// These characters end a name and are left for the next token. Blanks are not among them, so a
// name may contain spaces.
bool endsName(char c) { return c == '#' || c == '{' || c == ':' || c == ';' || c == '['; }

// Keeps a view of the text and a reference to the path without copying either, so both must
// outlive the reader.
class ShortcutReader {
public:
    ShortcutReader(std::string_view text, const std::string& path) : text_(text), path_(path) {}

    Token next() {
        // The kind and value describe the latest token only; a caller that needs an earlier value
        // copies it before calling next again.
        kind_ = readToken();
        value_ = std::string(trimSpaces(value_));
        return kind_;
    }
    Token kind() const { return kind_; }
    const std::string& value() const { return value_; }
    // `line_` counts the line breaks passed so far, so the first line is 1. After an error it
    // gives the place reached, which may lie beyond the faulty entry.
    int line() const { return line_ + 1; }
    const std::string& path() const { return path_; }

private:
    int get() {
        // The position stays put at the end, which is why callers put a character back only when
        // they got one.
        if (pos_ >= text_.size())
            return -1;
        char c = text_[pos_++];
        if (c == '\n')
            ++line_;
        return static_cast<unsigned char>(c);
    }
    void putBack() {
        --pos_;
        // Undoes the count made by get; otherwise a line break read twice would count as two
        // lines.
        if (text_[pos_] == '\n')
            --line_;
    }

    // Shows the message before throwing, so the handler has nothing left to report.
    [[noreturn]] void fail(const char* message) {
        showMessage("%s", message);
        throw TokenError{};
    }

    Token readToken() {
        value_.clear();
        int c = get();
        // Blanks and "#" comments can alternate any number of times before a token. A comment
        // stops at its line break, which the next round skips as a blank.
        while (true) {
            while (c >= 0 && isSeparator(static_cast<char>(c)))
                c = get();
            if (c != '#')
                break;
            while (c >= 0 && c != '\n')
                c = get();
        }
        if (c < 0)
            return Token::End;
        if (c == ':')
            return Token::Colon;
        if (c == ';')
            return Token::Semicolon;
        // A section header must close on its own line, while a braced text may run over several
        // lines.
        if (c == '[')
            return readUntil(']', true, "Missing ] in section declaration", Token::Section);
        if (c == '{')
            return readUntil('}', false, "Missing } in command list declaration", Token::Braced);
        return readWord(static_cast<char>(c));
    }

    Token readUntil(char close, bool lineEnds, const char* error, Token kind) {
        for (int c = get(); c != close; c = get()) {
            if (c < 0 || (lineEnds && c == '\n'))
                fail(error);
            value_ += static_cast<char>(c);
        }
        return kind;
    }

    Token readWord(char first) {
        value_ += first;
        int c = get();
        while (c >= 0 && !isSeparator(static_cast<char>(c)) && !endsName(static_cast<char>(c))) {
            value_ += static_cast<char>(c);
            c = get();
        }
        // The first word alone decides. In "menu Open File;" the word "menu" is a keyword and ends
        // there, while "Open" is not, so reading goes on to the semicolon and gives the name "Open
        // File".
        if (std::optional<Token> keyword = keywordOf(value_)) {
            // The character after the word belongs to the next token, and it may be the colon or
            // semicolon the parser expects.
            if (c >= 0)
                putBack();
            return *keyword;
        }
        while (c >= 0 && !endsName(static_cast<char>(c))) {
            value_ += static_cast<char>(c);
            c = get();
        }
        if (c >= 0)
            putBack();
        return Token::Name;
    }

    static std::optional<Token> keywordOf(std::string_view word) {
        if (equalsNoCase(word, "command")) return Token::Command;
        if (equalsNoCase(word, "endmenu")) return Token::EndMenu;
        if (equalsNoCase(word, "menu")) return Token::Menu;
        if (equalsNoCase(word, "menuitem")) return Token::MenuItem;
        if (equalsNoCase(word, "script")) return Token::Script;
        return std::nullopt;
    }

    std::string_view text_;
    const std::string& path_;
    size_t pos_ = 0;
    int line_ = 0;
    Token kind_ = Token::End;
    std::string value_;
};

using EntryList = std::vector<std::unique_ptr<Shortcut>>;

// Consumes the next token even when it is of the wrong kind; the value of a right one can then be
// read from the reader.
void expect(ShortcutReader& reader, Token kind, const char* message) {
    if (reader.next() != kind)
        throw EntryError{message};
}

// A "menuitem" entry, or null (after its message) when its command is unknown.
std::unique_ptr<Shortcut> menuItem(ShortcutReader& reader) {
    expect(reader, Token::Braced, "Command list missing after command");
    std::string text = reader.value();
    std::string command = text;
    std::string argument;
    size_t colon = text.find(':');
    // "FileOpen: a.txt" gives the command "FileOpen" and the argument "a.txt". Without a colon, or
    // with one in first place, the whole text is the command.
    if (colon != std::string::npos && colon != 0) {
        command = std::string(trimSpaces(std::string_view(text).substr(0, colon)));
        argument = std::string(trimSpaces(std::string_view(text).substr(colon + 1)));
    }
    std::optional<int> id = shortcutCommandId(command);
    if (!id) {
        showMessageBox("", MsgOk, "Unable to find command %s in shortcut file %s", text.c_str(), reader.path().c_str());
        // Null skips just this entry; the parser goes on with the next one, unlike after a thrown
        // error.
        return nullptr;
    }
    auto item = std::make_unique<ShortcutMenuItem>();
    item->commandId = *id;
    item->argument = argument;
    return item;
}

// Accepts two forms after the name: ": file;" and ": file {text}". The brace ends the file name,
// and the blank before it is trimmed away.
std::unique_ptr<Shortcut> scriptEntry(ShortcutReader& reader) {
    expect(reader, Token::Colon, "Missing colon after script command name");
    auto script = std::make_unique<ShortcutScript>();
    reader.next();
    script->file = reader.value();
    Token after = reader.next();
    if (after == Token::Braced)
        script->entryText = reader.value();
    else if (after != Token::Semicolon)
        throw EntryError{"Missing semicolon or command after script command."};
    return script;
}

// Reads the entries of one level into the list; returns the token that ended it (a section
// header, the end, or "endmenu").
Token parseShortcutEntries(ShortcutReader& reader, int depth, EntryList& entries) {
    while (true) {
        Token first = reader.next();
        if (first == Token::Section || first == Token::End || first == Token::EndMenu)
            return first;
        // Copied now because reading the name below overwrites the reader's value; the message for
        // an unknown type needs it.
        std::string firstText = reader.value();
        // The second token is taken as the name for each kind of entry, before the kind is
        // examined.
        reader.next();
        std::string name = reader.value();
        std::unique_ptr<Shortcut> entry;
        switch (first) {
        case Token::Menu: {
            expect(reader, Token::Semicolon, "Semicolon expected after menu name");
            // The entries of a section have depth 0, so the deepest menu allowed has depth
            // MaxShortcutMenuDepth - 1.
            if (depth + 1 > MaxShortcutMenuDepth)
                throw EntryError{"Menus nested more than " + std::to_string(MaxShortcutMenuDepth) + " deep"};
            // Stored before its children are read, so that an error inside it keeps what was read.
            auto menu = std::make_unique<ShortcutMenu>();
            menu->name = name;
            menu->depth = depth;
            // The reference stays good when the list grows, because the list holds pointers and
            // the menu itself does not move.
            ShortcutMenu& stored = *menu;
            entries.push_back(std::move(menu));
            Token ended = parseShortcutEntries(reader, depth + 1, stored.children);
            // A section header or the end of the text closes all open menus: each level hands the
            // token up until readText receives it.
            if (ended != Token::EndMenu)
                return ended;
            continue;
        }
        case Token::MenuItem: entry = menuItem(reader); break;
        case Token::Command: {
            expect(reader, Token::Braced, "Command list missing after command");
            auto command = std::make_unique<ShortcutCommand>();
            command->script = reader.value();
            entry = std::move(command);
            break;
        }
        case Token::Script: entry = scriptEntry(reader); break;
        default: throw EntryError{"Unknown shortcut type: " + firstText};
        }
        if (!entry)
            continue;
        // Name and depth are set here for the three kinds without children; a menu sets its own
        // above, before its children are read.
        entry->name = name;
        entry->depth = depth;
        entries.push_back(std::move(entry));
    }
}

}  // namespace

bool ShortcutFile::readSection(const std::string& path) {
    std::ifstream in(locateFile(path), std::ios::binary);
    if (!in) {
        showMessage("Unable to open shorcut file %s", path.c_str());
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The decoded text is a temporary that lives until readText returns, which is as long as the
    // reader's view needs it.
    return readText(decodeTextFile(bytes.str()), path);
}

bool ShortcutFile::readText(std::string_view text, const std::string& path) {
    ShortcutReader reader(text, path);
    try {
        Token token = reader.next();
        while (token != Token::End) {
            // Reached by text before the first header, and also by an "endmenu" with no menu open,
            // since the top level returns that token too.
            if (token != Token::Section) {
                showMessage("Section not found");
                return false;
            }
            auto section = std::make_unique<ShortcutSection>();
            section->name = reader.value();
            // Taken before the pointer is moved into the map; the section itself stays where it
            // is.
            ShortcutSection& stored = *section;
            // Names are folded, so they match without case. A later section of the same name
            // replaces the earlier one whole, without merging entries.
            sections_[foldCase(section->name)] = std::move(section);
            try {
                // Fills the section already in the map, so entries read before an error remain
                // available.
                token = parseShortcutEntries(reader, 0, stored.entries);
            } catch (const EntryError& error) {
                showMessageBox("Shortcut File Error", MsgIconError, "%s\r\n\r\nFile: %s, line: %d",
                               error.message.c_str(), path.c_str(), reader.line());
                // Still true: the user has seen the message, and what was read before the error
                // can be used.
                return true;
            }
        }
    } catch (const TokenError&) {
        return true;
    }
    return true;
}

// The file keeps ownership, and the pointer ends when a later read replaces the section of that
// name.
const ShortcutSection* ShortcutFile::findSection(std::string_view name) const {
    auto it = sections_.find(foldCase(name));
    return it == sections_.end() ? nullptr : it->second.get();
}

// Compares without case and returns the first match in table order, or nothing for an unknown
// name.
std::optional<int> shortcutCommandId(std::string_view name) {
    for (const CommandName& command : kCommands)
        if (equalsNoCase(command.name, name))
            return command.id;
    return std::nullopt;
}

// The views point at string literals, so they stay valid for the whole run.
std::vector<std::string_view> shortcutCommandNames() {
    std::vector<std::string_view> names;
    for (const CommandName& command : kCommands)
        names.push_back(command.name);
    return names;
}

}  // namespace scrivan
