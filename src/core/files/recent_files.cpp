// The recent-files list and its menu texts.
#include "files/recent_files.h"

#include <algorithm>

#include "base/registry_settings.h"
#include "base/text.h"

namespace scrivan {
namespace {

// Keeps a list of paths in memory, newest first, and moves it to and from numbered values in the
// settings. Loading replaces the list, adding reorders it, and saving writes it out and empties
// it. The two functions at the end turn a path into menu text: the first shortens it and doubles
// each "&", the second puts the number in front.
std::string valueName(int n) { return "File" + std::to_string(n); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void RecentFiles::add(std::string_view path) {
    if (path.empty())
        return;
    auto same = std::find_if(paths_.begin(), paths_.end(), [&](const std::string& p) { return equalsNoCase(p, path); });
    if (same != paths_.end()) {
        // Brings the found entry to the front and shifts those before it down: A, B, C with C
        // added becomes C, A, B. The spelling already stored is kept.
        std::rotate(paths_.begin(), same, same + 1);
        return;
    }
    if (count() >= MaxFiles)
        paths_.pop_back();
    paths_.insert(paths_.begin(), std::string(path));
}

// An index out of range gives a shared empty string, so the returned reference stays valid after
// the call.
const std::string& RecentFiles::at(int index) const {
    static const std::string none;
    return index >= 0 && index < count() ? paths_[static_cast<size_t>(index)] : none;
}

void RecentFiles::load(const ProgramKey* key) {
    paths_.clear();
    for (int n = 0; n < MaxFiles; ++n) {
        std::string path = readRegistryString(key, setting::RecentFilesSection, valueName(n), "", 260);
        if (!path.empty())
            paths_.push_back(path);
    }
}

// Save once per load: the list is empty afterwards, and a second call with a key would remove all
// the stored values.
void RecentFiles::save(const ProgramKey* key) {
    for (int n = 0; n < count(); ++n)
        writeRegistryString(key, setting::RecentFilesSection, valueName(n), paths_[static_cast<size_t>(n)]);
    if (key)
        for (int n = count(); n < MaxFiles; ++n)
            key->store().remove(std::string(setting::RecentFilesSection), valueName(n));
    paths_.clear();
}

std::string recentFileShownPath(std::string_view path, std::string_view currentDirectory) {
    std::string_view shown = path;
    if (!currentDirectory.empty() && startsWithNoCase(path, currentDirectory)) {
        size_t cut = currentDirectory.size();
        if (isSeparator(currentDirectory.back()))
            shown = path.substr(cut);
        else if (cut < path.size() && isSeparator(path[cut]))
            shown = path.substr(cut + 1);
    }
    std::string text;
    for (char c : shown) {
        text += c;
        if (c == '&')
            text += '&';
    }
    return text;
}

std::string recentFileMenuText(int index, std::string_view fittedText) {
    return "&" + std::to_string(index + 1) + " " + std::string(fittedText);
}

}  // namespace scrivan
