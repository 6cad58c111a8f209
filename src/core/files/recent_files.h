// The recent-files list: at most eight full paths, most recent first, kept in the settings
// section "Recent Files" as "File0" to "File7", and the text of each menu entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

class ProgramKey;

class RecentFiles {
public:
    static constexpr int MaxFiles = 8;

    // Puts the path first: an empty path is passed over; one already listed (without case)
    // moves to the front; a new one drops the last entry when the list is full.
    void add(std::string_view path);
    int count() const { return static_cast<int>(paths_.size()); }
    // The path of an entry, or empty past the end.
    const std::string& at(int index) const;
    void clear() { paths_.clear(); }

    // Reads "File0" to "File7", appending each non-empty value (an empty value leaves no gap).
    void load(const ProgramKey* key);
    // Writes "File%d" for each entry and removes the values beyond the count, so that a shorter
    // list does not bring old entries back; then empties the list.
    void save(const ProgramKey* key);

private:
    std::vector<std::string> paths_;
};

// The menu text of an entry before it is fitted to the menu's width: the path without the current
// directory when the path lies in it (the directory followed by a separator), with every "&"
// doubled.
std::string recentFileShownPath(std::string_view path, std::string_view currentDirectory);
// "&%d %s" of the entry number (index + 1) and the fitted text.
std::string recentFileMenuText(int index, std::string_view fittedText);

}  // namespace scrivan
