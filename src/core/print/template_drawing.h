// Drawing template objects on a canvas, in the editor (no sheet: placeholders where printing
// shows sheet data) and on printed pages (with the sheet): boxes, lines, cells, rules, texts and
// filled text boxes, metafiles, bitmaps and picture references; background pages; and the pages
// of a prepared copy.
#pragma once

#include <optional>
#include <string>

#include "print/canvas.h"
#include "print/print_template.h"
#include "print/template_filter.h"

namespace scrivan {

struct FileInfo;

// Draws the object with its device rectangles. Background mode is on in the editor and for the
// objects of background pages. The filter serves text boxes and picture references drawn with a
// sheet; without one they draw as in the editor.
void drawObject(PrintTemplate& tmpl, Canvas& canvas, FileInfo* sheet, TemplateObject& object, bool backgroundMode,
                TemplateFilter* filter);

// The objects of the page's background pages, farthest first, in background mode; with a clip
// only those whose bounds meet it. Nothing after "No such page: %s".
void drawBackgroundPages(PrintTemplate& tmpl, const TemplatePage& page, Canvas& canvas, FileInfo* sheet,
                         const std::optional<DeviceRect>& clip, TemplateFilter* filter);

// A picture reference against the sheet: true when it counts as drawn.
bool resolvePictureReference(FileInfo* sheet, Canvas& canvas, TemplateObject& object, TemplateFilter* filter);
// The picture file of that name (in the source directory, else as given) drawn fitted and
// centred; true when one was drawn. The object keeps the picture for later draws of the same name.
bool drawPictureFile(Canvas& canvas, TemplateObject& object, const std::string& name);

// The current page of a prepared copy: its background pages, then its objects.
void renderTemplatePage(PrintTemplate& prepared, Canvas& canvas, FileInfo* sheet, TemplateFilter* filter);
// Every page of a prepared copy, each between beginPage and endPage.
void renderPreparedPages(PrintTemplate& prepared, Canvas& canvas, FileInfo* sheet, TemplateFilter* filter);

}  // namespace scrivan
