// The print-template editor's object model: the tool state shared by editor windows, selection,
// snapping, hit testing of frames, fills and thin lines, object geometry from two points, moving,
// creating and deleting objects and their drawing order. All points are device pixels in page space.
#pragma once

#include <optional>
#include <vector>

#include "print/print_template.h"

namespace scrivan {

// The tool commands (menu Tools) and the kinds they make; 0 is the selection tool.
enum EditorTool : int {
    ToolCursor = 1120,
    ToolRectangle = 1121,
    ToolRoundRect = 1122,
    ToolEllipse = 1123,
    ToolLine = 1124,
    ToolHorizontalLine = 1125,
    ToolVerticalLine = 1126,
    ToolText = 1127,
    ToolTextBox = 1128,
    ToolPicture = 1129,
    ToolBitmapFile = 1130,
};
// The kind a tool command makes (0 for Cursor and for ids outside the tools).
int toolKind(int command);

constexpr int EditorGrid = 4;
constexpr int HandleSize = 5;

// The editor state every template window shares.
struct EditorTools {
    int command = ToolCursor;
    int kind = 0;
    int previousCommand = ToolCursor;
    int previousKind = 0;
    bool snapToGrid = false;
    bool showRulers = false;
    int grid = EditorGrid;
};
EditorTools& editorTools();

// Selection on the current page.
int selectedCount(const PrintTemplate& tmpl);
// The first selected object in drawing order (and its index), or null.
TemplateObject* firstSelectedObject(const PrintTemplate& tmpl, int* index = nullptr);
std::vector<TemplateObject*> selectedObjects(const PrintTemplate& tmpl);
// True when the state changed.
bool setSelected(TemplateObject& object, bool on);
void selectAll(PrintTemplate& tmpl, bool on);
// Selects every object whose bounds lie entirely inside the rectangle of the two corners.
void selectInRect(PrintTemplate& tmpl, DevicePoint a, DevicePoint b);
// Tab / Shift+Tab with exactly one object selected: the next or previous in drawing order, wrapping.
// With none selected the first (last) object, with several the first (last) of them, becomes the
// only one selected, so the keys reach every object. False on an empty page.
bool selectNextObject(PrintTemplate& tmpl, bool backwards);

// Both coordinates rounded toward zero to multiples of the grid, when snapping is on.
DevicePoint snapToGrid(DevicePoint p, const EditorTools& tools = editorTools());

// The rectangle of two corners, each pair ordered; made square (the shorter side grown to the
// longer, in the direction it was drawn) when asked.
DeviceRect makeRect(DevicePoint a, DevicePoint b, bool square);

// Half the pen in pixels, toward zero.
inline int32_t halfPen(const TemplateObject& object) { return object.lineFill.penPixels / 2; }
// True when the page point lies in the visible shape of the object (its frame when unfilled).
bool pointInObjectShape(const PrintTemplate& tmpl, const TemplateObject& object, DevicePoint p);

// The handle points of an object as hit testing sees them: line ends, or the four corners
// (left, top), (right, top), (right, bottom), (left, bottom).
std::vector<DevicePoint> handlePoints(const TemplateObject& object);
// The five-pixel squares drawn as the selection handles.
std::vector<DeviceRect> handleRects(const TemplateObject& object);

struct HitResult {
    TemplateObject* object = nullptr;
    int index = -1;
    bool onHandle = false;
    DevicePoint handle;
    DevicePoint anchor;
};
// Handles of the selected objects first (last drawn first), then the objects' shapes.
std::optional<HitResult> hitTestObject(const PrintTemplate& tmpl, DevicePoint p);

// The metafile's picture size in twips (results within 1..32767), or nothing for an unknown mode.
std::optional<DevicePoint> metafileSizeTwips(const PrintTemplate& tmpl, const TemplateObject& object);

// Sets the device rectangle from two points (lines keep their direction; horizontal and vertical
// lines keep one coordinate), then the twips and the bounds.
void setObjectGeometry(const PrintTemplate& tmpl, TemplateObject& object, DevicePoint a, DevicePoint b, bool square);
// Moves every selected object by the offset (square: along the longer axis only).
void moveSelected(PrintTemplate& tmpl, int32_t dx, int32_t dy, bool square);
// Moves the object's device geometry and derives twips and bounds.
void moveObject(const PrintTemplate& tmpl, TemplateObject& object, int32_t dx, int32_t dy);

// A new object of the kind on the current page from two points, selected alone, with the
// template's default line fill (text kinds: a copy of the default format; round rectangles: the
// new corners). Null when the page is full.
TemplateObject* createObject(PrintTemplate& tmpl, int kind, DevicePoint a, DevicePoint b, bool square);

// Takes the object out of the current page; freed unless kept. Null when it is not there.
ObjectPointer removeObject(PrintTemplate& tmpl, int index);
// Deletes every selected object; true when any was.
bool deleteSelected(PrintTemplate& tmpl);
// The selected objects to the end (front) or the start (back) of the drawing order, keeping the
// relative order of both groups. True when anything was selected.
bool bringToFront(PrintTemplate& tmpl);
bool sendToBack(PrintTemplate& tmpl);

inline void markModified(PrintTemplate& tmpl) { tmpl.flags |= TemplateModified; }
inline bool isModified(const PrintTemplate& tmpl) { return tmpl.flags & TemplateModified; }

}  // namespace scrivan
