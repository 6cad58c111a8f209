// Skins: pictures named relative to the source directory (or by a "$" expression), loaded once
// and shared by every dialog and button that names them, counted and freed with the last user.
#pragma once

#include <QPixmap>
#include <string>
#include <string_view>

namespace scrivan {

struct FileInfo;

struct Skin {
    std::string name;  // relative to the source directory, with "\"
    int references = 0;
    QPixmap picture;
};

// The skin of that name (a leading "$" evaluates the rest in the sheet), one more reference to it;
// null when the name is in error or its file cannot be read.
Skin* getSkin(FileInfo* sheet, std::string_view name);
// One reference less; the last one frees the skin.
void releaseSkin(Skin* skin);
// The number of skins held (for tests), and freeing every one (at the program's end).
int skinCount();
void freeAllSkins();

}  // namespace scrivan
