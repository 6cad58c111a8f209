// The list of character-sheet files that multiple filtering runs over: files added one by one, from
// ".clist" character lists and with the sheets' associated files, and the game system they share.
#pragma once

#include <string>
#include <vector>

namespace scrivan {

// The paths a ".clist" file names (one a line, blanks around it dropped, relative names against
// the list's folder), existing files only. False when the list cannot be read ("Cannot Open File");
// missing files are reported once ("Files Not Found").
bool readCharacterList(const std::string& path, std::vector<std::string>& paths);

class SheetFileList {
public:
    int count() const { return static_cast<int>(paths_.size()); }
    // The full path of an entry, or null outside the list.
    const std::string* pathAt(int index) const;
    void removeAt(int index);
    void clear();

    // Adds a sheet, or every sheet a ".clist" file names; with associated files, each added sheet's
    // associated files too. A path already listed is not added again. Returns how many were added.
    int add(const std::string& path, bool includeAssociated);
    // Runs the Open dialog for character sheets (several at a time, starting in the source
    // directory's "Examples" folder, in its game system's folder when there is one) and adds the
    // chosen files. True when files were chosen.
    bool selectFiles(const std::string& title, int helpContext, bool includeAssociated,
                     const std::string& gameSystem);

    // The game system that every listed sheet names; empty when they differ or none is listed.
    const std::string& commonGameSystem() const { return commonGameSystem_; }
    void setCommonGameSystem(std::string gameSystem) { commonGameSystem_ = std::move(gameSystem); }

private:
    bool addOne(const std::string& path);
    void addAssociated(const std::string& sheetPath, int& added);
    void updateCommonGameSystem();

    std::vector<std::string> paths_;
    std::vector<std::string> gameSystems_;
    std::string commonGameSystem_;
};

}  // namespace scrivan
