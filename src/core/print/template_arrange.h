// Arranging the print-template editor's objects: aligning edges and sizes in twips, duplicating,
// and the object lists of the clipboard; copies get fresh text ids with their links remapped.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "print/print_template.h"

namespace scrivan {

enum AlignCommand : int {
    AlignEdgeLeft = 1370,
    AlignEdgeRight = 1371,
    AlignEdgeTop = 1372,
    AlignEdgeBottom = 1373,
    AlignVerticalCenter = 1374,
    AlignHorizontalCenter = 1375,
    SmallestHeight = 1377,
    LargestHeight = 1378,
    SmallestWidth = 1379,
    LargestWidth = 1380,
};

// The object's outer edges in twips (left, top, right, bottom), the pen counted.
std::array<int32_t, 4> outerEdges(const TemplateObject& object);

enum class ArrangeResult { Done, Unchanged, BadKind, UnknownCommand };
// Align 1370-1373 over the selected objects (at least two).
ArrangeResult alignObjects(PrintTemplate& tmpl, int command);
// Same size 1377-1380 over the selected objects.
ArrangeResult sizeObjects(PrintTemplate& tmpl, int command);

// An independent copy of the object, unselected and without the ruler; the text ids as they were.
ObjectPointer copyTemplateObject(const TemplateObject& source);
// Gives the text objects of the copies fresh ids from the template; links between them follow, a
// link to an object outside the copies is dropped.
void renumberCopiedTexts(PrintTemplate& tmpl, std::vector<ObjectPointer>& copies);

// Copies of the selected objects, offset by 16 pixels right and down, appended and selected alone.
// False when nothing was selected or the page is full (the copies made so far stay).
bool duplicateObjects(PrintTemplate& tmpl);

// The private clipboard list: copies of objects in drawing order.
using ObjectList = std::vector<ObjectPointer>;
ObjectList copySelectedObjects(const PrintTemplate& tmpl);
// Pastes copies of the list at their own positions, selected alone. False when the page cannot hold them.
bool pasteObjectList(PrintTemplate& tmpl, const ObjectList& list);
// Appends one prepared object centred on the point (device pixels), selected alone; a size beyond
// what the file holds is scaled down in its proportions and the position kept within it.
bool pasteObjectAt(PrintTemplate& tmpl, ObjectPointer object, int32_t widthTwips, int32_t heightTwips,
                   DevicePoint centre);

}  // namespace scrivan
