// The shared skin pictures.
#include "gui/windows/skins.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/text.h"
#include "files/paths.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Held by pointer so that a Skin keeps its address while the vector grows; callers keep the Skin*
// they were given.
std::vector<std::unique_ptr<Skin>>& skins() {
    static std::vector<std::unique_ptr<Skin>> all;
    return all;
}

// The name a skin is known by: "/" made "\"; a "$" expression's text.
bool skinName(FileInfo* sheet, std::string_view given, std::string& name) {
    if (given.starts_with('$')) {
        // Without a sheet the expression is evaluated with no symbol table. An expression in error
        // gives no name, and so no skin.
        TypedValue result;
        if (parseExp(sheet ? sheet->symbolTable : nullptr, given.substr(1), &result) != 0)
            return false;
        name = utf8Cut(valueToText(result), 260);
    } else {
        name = std::string(given);
    }
    // Makes both spellings one skin: "art/a.png" finds the picture loaded as "art\a.png".
    std::replace(name.begin(), name.end(), '/', '\\');
    return !name.empty();
}

}  // namespace

Skin* getSkin(FileInfo* sheet, std::string_view given) {
    std::string name;
    if (!skinName(sheet, given, name))
        return nullptr;
    // Letter case does not tell skins apart.
    for (const std::unique_ptr<Skin>& skin : skins())
        if (equalsNoCase(skin->name, name)) {
            ++skin->references;
            return skin.get();
        }
    QPixmap picture;
    // A picture that cannot be loaded leaves no entry, so the next request tries the file again.
    std::optional<std::string> path = dataFilePath(name, {sourceDirectory()}, true);
    if (!path || !picture.load(QString::fromStdString(*path)))
        return nullptr;
    auto skin = std::make_unique<Skin>();
    skin->name = name;
    skin->references = 1;
    skin->picture = picture;
    skins().push_back(std::move(skin));
    return skins().back().get();
}

// Each successful getSkin() needs one release. A skin fetched twice stays after the first release
// (2 to 1) and is freed by the second.
void releaseSkin(Skin* skin) {
    if (!skin || --skin->references > 0)
        return;
    auto& all = skins();
    all.erase(std::remove_if(all.begin(), all.end(), [skin](const std::unique_ptr<Skin>& s) { return s.get() == skin; }),
              all.end());
}

int skinCount() { return static_cast<int>(skins().size()); }

// Frees the skins whatever their counts; no Skin* may be used or released afterwards.
void freeAllSkins() { skins().clear(); }

}  // namespace scrivan
