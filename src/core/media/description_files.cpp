// Picture description files (".pdsc"): reading their Files, Synonyms and Ignore sections into the
// keyword database, and writing a changed file back through a temporary file and the
// replace-with-backup save.
#include <filesystem>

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
            addPicture(key, value, &file);
        } else if (equalsNoCase(section, "Synonyms")) {
            addSynonymLine(key, value);
        } else if (equalsNoCase(section, "Ignore")) {
            for (std::string_view word : splitPictureWords(value))
                addIgnoreWord(word);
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
    for (const auto& target : words_) {
        std::string line;
        for (const auto& synonym : words_)
            if (synonym->link == target->index)
                line += (line.empty() ? "" : " ") + synonym->text;
        if (!line.empty())
            text += target->text + ": " + line + "\r\n";
    }
    text += "\r\n[Ignore]\r\n# List of words that should just be ignored when they occur in a query.\r\n";
    std::string line;
    for (const std::string& word : ignoreOrder_) {
        line += (line.empty() ? "" : " ") + word;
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
            text += entry->name + ": " + entry->keywordsText(*this) + "\r\n";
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
