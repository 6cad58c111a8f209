// Picture description files (".pdsc"): reading their Files, Synonyms and Ignore sections into the
// keyword database, and writing a changed file back through a temporary file and the
// replace-with-backup save.
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"
#include "files/section_reader.h"
#include "files/temporary_files.h"
#include "media/picture_keywords.h"

namespace scrivan {
namespace {

// The ignore words are written in lines ended once their running length passes this.
constexpr size_t IgnoreLineChars = 60;

std::string textOfLine(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : windows1252ToUtf8(bytes);
}

// Bytes the reader would take otherwise are written as "%" and two hex digits, and only these
// are read back so: "%" itself, the comment sign, the line ends and the blanks the reader trims
// from a line's end; in a key also the separator, a leading section bracket and blanks at its ends.
constexpr std::string_view WordCodes = "%#\r\n\v\f";
constexpr std::string_view KeyCodes = "%#\r\n\v\f: \t[";

bool isEdgeBlank(char c) { return c == ' ' || c == '\t'; }

std::string escaped(std::string_view text, bool key) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool code = WordCodes.find(c) != std::string_view::npos ||
                    (key && (c == ':' || (c == '[' && i == 0) ||
                             (isEdgeBlank(c) && (i == 0 || i + 1 == text.size()))));
        if (code)
            out += formatText("%%%02X", static_cast<unsigned char>(c));
        else
            out.push_back(c);
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The text with the codes the writer makes turned back into their bytes; any other "%" stays.
std::string unescaped(std::string_view text, bool key) {
    std::string_view codes = key ? KeyCodes : WordCodes;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            char byte = static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            if (codes.find(byte) != std::string_view::npos) {
                out.push_back(byte);
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The words of a value, each read back, joined by single blanks.
std::string unescapedWords(std::string_view value) {
    std::string words;
    for (std::string_view word : splitPictureWords(value))
        words += (words.empty() ? "" : " ") + unescaped(word, false);
    return words;
}

std::string escapedWords(std::string_view words) {
    std::string out;
    for (std::string_view word : splitPictureWords(words))
        out += (out.empty() ? "" : " ") + escaped(word, false);
    return out;
}

// A line of ignore words. Only the text after a line's first ":" holds its words, and a line
// beginning "[" names a section: a line that would read back otherwise gets an empty key first.
std::string ignoreLine(const std::string& words) {
    bool plain = words.front() != '[' && words.find(':') == std::string::npos;
    return (plain ? words : ": " + words) + "\r\n";
}

}  // namespace

void PictureKeywordDb::addSynonymLine(std::string_view key, std::string_view value) {
    int index = 0;
    if (!findWord(key, index))
        index = addWord(key);
    for (std::string_view synonym : splitPictureWords(value))
        addSynonym(synonym, index);
}

bool PictureKeywordDb::readDescriptionFile(const std::string& path, std::string& error) {
    SectionReader reader(':');
    if (!reader.open(fromFsPath(locateFile(path))))
        return false;
    DescriptionFile& file = addDescriptionFile(path);
    std::string section, key, value;
    while (reader.nextEntry(section, key, value)) {
        key = textOfLine(key);
        value = textOfLine(value);
        if (equalsNoCase(section, "Files")) {
            addPicture(unescaped(key, true), unescapedWords(value), &file);
        } else if (equalsNoCase(section, "Synonyms")) {
            addSynonymLine(unescaped(key, true), unescapedWords(value));
        } else if (equalsNoCase(section, "Ignore")) {
            for (std::string_view word : splitPictureWords(value))
                addIgnoreWord(unescaped(word, false));
        } else {
            error = formatText("Unrecognized section [%s] found in keyword description file: %s",
                               textOfLine(section).c_str(), path.c_str());
            return false;
        }
    }
    return true;
}

std::string PictureKeywordDb::descriptionFileText(const DescriptionFile& file) const {
    std::string text = "[Synonyms]\r\n# List of words that are treated the same.\r\n";
    // Every synonym entered, under the word it stands for, also where the synonym's own word was
    // known first (its link then stays its own); in the order entered, so that a file read back
    // writes the same.
    std::vector<int> targets;
    std::unordered_map<int, std::string> lines;
    for (const std::string& synonym : synonymOrder_) {
        int target = synonymMap_.at(synonym);
        auto [line, added] = lines.try_emplace(target);
        if (added)
            targets.push_back(target);
        line->second += (line->second.empty() ? "" : " ") + escaped(synonym, false);
    }
    for (int target : targets)
        text += escaped(words_[static_cast<size_t>(target)]->text, true) + ": " + lines[target] + "\r\n";
    text += "\r\n[Ignore]\r\n# List of words that should just be ignored when they occur in a query.\r\n";
    std::string line;
    for (const std::string& word : ignoreOrder_) {
        line += (line.empty() ? "" : " ") + escaped(word, false);
        if (line.size() + 1 > IgnoreLineChars) {
            text += ignoreLine(line);
            line.clear();
        }
    }
    if (!line.empty())
        text += ignoreLine(line);
    text += "\r\n[Files]\r\n";
    for (const auto& entry : entries_)
        if (entry->owner == &file)
            text += escaped(entry->name, true) + ": " + escapedWords(entry->keywordsText(*this)) + "\r\n";
    return text;
}

bool PictureKeywordDb::writeDescriptionFile(DescriptionFile& file) {
    std::filesystem::path target = locateFile(file.path);
    std::unique_ptr<TemporaryFile> temporary = TemporaryFile::createBeside(target);
    if (!temporary) {
        showMessageBox("Error", MsgIconWarning, "Unable to create temporary file for picture description file: %s",
                       file.path.c_str());
        return false;
    }
    if (!temporary->write(descriptionFileText(file))) {
        showMessageBox("Error", MsgIconWarning, "Unable to write temporary file: %s",
                       fromFsPath(temporary->path()).c_str());
        return false;
    }
    if (!replaceFileKeepBackup(fromFsPath(temporary->path()), fromFsPath(target)))
        return false;
    temporary->placed();
    for (const auto& entry : entries_)
        if (entry->owner == &file)
            entry->changed = false;
    file.changed = false;
    return true;
}

bool PictureKeywordDb::saveChanged() {
    for (const auto& file : files_) {
        if (!file->changed)
            continue;
        if (!writeDescriptionFile(*file)) {
            showMessageBox("Write Error", MsgOk, "An error occurred writing the description file %s",
                           file->path.c_str());
            return false;
        }
    }
    changed_ = false;
    return true;
}

bool PictureKeywordDb::saveIfChanged() {
    if (!changed_)
        return true;
    int answer = showMessageBox("Descriptions Changed", MsgYesNoCancel | MsgIconQuestion,
                                "One or more picture descriptions have changed.\r\n\r\n"
                                "Do you wish to save the changed descriptions?");
    if (answer == ResultCancel)
        return false;
    if (answer == ResultYes)
        return saveChanged();
    return true;
}

}  // namespace scrivan
