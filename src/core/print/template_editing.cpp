// The print-template editor's object model: selection, snapping, hit testing, geometry, moving,
// creating, deleting and ordering objects.
#include "print/template_editing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/numbers.h"
#include "base/record_notice.h"

namespace scrivan {
namespace {

// Edits the objects of the template's current page, whose list order is the drawing order, so
// later objects lie on top. Points arrive as device pixels; hitTestObject finds the object or
// handle under one, and creating or moving an object sets its device rectangle, from which twips
// and bounds are derived. Selection is a flag on the object itself, which the move, delete and
// ordering commands read to find their targets. Without a current page these commands do nothing
// and queries come back empty. Nothing here calls markModified; that is up to the caller.
TemplatePage* page(const PrintTemplate& tmpl) { return tmpl.currentPage(); }

bool selected(const TemplateObject& object) { return object.flags & ObjectSelected; }

DeviceRect ordered(const DeviceRect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// Half-open containment, as rectangles and regions count their pixels.
bool inRect(const DeviceRect& r, DevicePoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool inEllipse(const DeviceRect& r, DevicePoint p) {
    if (!inRect(r, p))
        return false;
    double rx = r.width() / 2.0, ry = r.height() / 2.0;
    if (rx <= 0 || ry <= 0)
        return false;
    double dx = (p.x + 0.5 - (r.left + rx)) / rx, dy = (p.y + 0.5 - (r.top + ry)) / ry;
    return dx * dx + dy * dy <= 1.0;
}

bool inRoundRect(const DeviceRect& r, int32_t cw, int32_t ch, DevicePoint p) {
    if (!inRect(r, p))
        return false;
    // Corners no larger than the sides keep opposite corner ellipses from overlapping; a corner of
    // one pixel or less leaves a plain rectangle.
    cw = std::min(cw, r.width());
    ch = std::min(ch, r.height());
    if (cw <= 1 || ch <= 1)
        return true;
    // Picks the box of the corner ellipse that could cut the point off. With left 0, right 100 and
    // cw 20, x below 10 gives the box at 0, x from 90 gives the one at 80, and x between them
    // needs no curve test.
    int32_t cx = p.x < r.left + cw / 2 ? r.left : p.x >= r.right - cw / 2 ? r.right - cw : -1;
    int32_t cy = p.y < r.top + ch / 2 ? r.top : p.y >= r.bottom - ch / 2 ? r.bottom - ch : -1;
    if (cx < 0 || cy < 0)
        return true;
    return inEllipse({cx, cy, cx + cw, cy + ch}, p);
}

// Even-odd test: each edge crossed by a ray to the right of the pixel centre flips the result, so
// either winding of the corners works.
bool inPolygon(const DevicePoint (&points)[4], DevicePoint p) {
    double x = p.x + 0.5, y = p.y + 0.5;
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        double xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
        // The first half also guards the division: it holds just when the two ends differ in y.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// The outer rectangle: R grown by h on the left and top and by h + 1 on the right and bottom.
DeviceRect outerRect(const TemplateObject& object) {
    DeviceRect r = ordered(object.device);
    int32_t h = halfPen(object);
    return {r.left - h, r.top - h, r.right + h + 1, r.bottom + h + 1};
}

// The hole of an unfilled frame. With penPixels 3 and device edges 10 and 20 the outer rectangle
// spans 9 to 22 and this one 12 to 18, so the frame is hit at 9 to 11 and 18 to 21. In a small
// object the edges cross, no point is inside, and the whole outer shape counts as frame.
DeviceRect innerRect(const TemplateObject& object) {
    DeviceRect r = ordered(object.device);
    int32_t s = halfPen(object) + 1;
    return {r.left + s, r.top + s, r.right - s, r.bottom - s};
}

// Builds a thin quadrilateral around the line from its normal, the line's angle plus a quarter
// turn. It reads the device rectangle unordered, because ordering the corners would flip the slope
// of a line drawn from bottom left to top right.
bool inDiagonalLine(const TemplateObject& object, DevicePoint p) {
    const DeviceRect& d = object.device;
    double a = std::atan2(double(d.top - d.bottom), double(d.left - d.right)) + 1.5707963;
    double h = halfPen(object);
    double c = std::cos(a), s = std::sin(a);
    // The extra pixel away from zero keeps the quadrilateral from collapsing when the pen half is
    // 0: a line from (0, 0) to (100, 100) then gets dx 1 and dy -1.
    auto dx = static_cast<int32_t>(c * h + (c >= 0 ? 1 : -1));
    auto dy = static_cast<int32_t>(s * h + (s >= 0 ? 1 : -1));
    DevicePoint poly[4] = {{d.left + dx, d.top + dy}, {d.right + dx, d.bottom + dy}, {d.right - dx, d.bottom - dy},
                           {d.left - dx, d.top - dy}};
    return inPolygon(poly, p);
}

// Both ends are inclusive, unlike inRect, so a line with top equal to bottom and a one-pixel pen
// can still be hit.
bool inStraightLine(const TemplateObject& object, DevicePoint p) {
    DeviceRect r = ordered(object.device);
    int32_t h = halfPen(object);
    return p.x >= r.left - h && p.x <= r.right + h && p.y >= r.top - h && p.y <= r.bottom + h;
}

bool validKind(int kind) { return kind >= ObjectRectangle && kind <= ObjectRoundRect && kind != ObjectNone; }

}  // namespace

// The table is indexed by the distance from ToolCursor, so its order must follow the EditorTool
// values: ToolLine, 1124, reads entry 4, ObjectLine.
int toolKind(int command) {
    static constexpr int kinds[] = {0,
                                    ObjectRectangle,
                                    ObjectRoundRect,
                                    ObjectEllipse,
                                    ObjectLine,
                                    ObjectHorizontalLine,
                                    ObjectVerticalLine,
                                    ObjectText,
                                    ObjectTextBox,
                                    ObjectPictureRef,
                                    ObjectBitmap};
    return command >= ToolCursor && command <= ToolBitmapFile ? kinds[command - ToolCursor] : 0;
}

// One instance, made on first use. Changes through this reference reach all callers, including
// snapToGrid through its default argument.
EditorTools& editorTools() {
    static EditorTools tools;
    return tools;
}

int selectedCount(const PrintTemplate& tmpl) {
    const TemplatePage* p = page(tmpl);
    return p ? static_cast<int>(std::count_if(p->objects.begin(), p->objects.end(),
                                              [](const ObjectPointer& o) { return selected(*o); }))
             : 0;
}

TemplateObject* firstSelectedObject(const PrintTemplate& tmpl, int* index) {
    if (const TemplatePage* p = page(tmpl))
        for (int i = 0; i < p->objectCount(); ++i)
            if (selected(*p->objects[i])) {
                if (index)
                    *index = i;
                return p->objects[i].get();
            }
    if (index)
        *index = -1;
    return nullptr;
}

// The pointers are borrowed from the page; they must not be used after an object has been deleted
// from it.
std::vector<TemplateObject*> selectedObjects(const PrintTemplate& tmpl) {
    std::vector<TemplateObject*> found;
    if (const TemplatePage* p = page(tmpl))
        for (const ObjectPointer& o : p->objects)
            if (selected(*o))
                found.push_back(o.get());
    return found;
}

bool setSelected(TemplateObject& object, bool on) {
    if (selected(object) == on)
        return false;
    object.flags = on ? object.flags | ObjectSelected : object.flags & ~ObjectSelected;
    return true;
}

void selectAll(PrintTemplate& tmpl, bool on) {
    if (TemplatePage* p = page(tmpl))
        for (ObjectPointer& o : p->objects)
            setSelected(*o, on);
}

// The corners may come in any order. Edges that touch count as inside, and objects already
// selected stay selected.
void selectInRect(PrintTemplate& tmpl, DevicePoint a, DevicePoint b) {
    DeviceRect r = makeRect(a, b, false);
    if (TemplatePage* p = page(tmpl))
        for (ObjectPointer& o : p->objects)
            if (o->bounds.left >= r.left && o->bounds.top >= r.top && o->bounds.right <= r.right &&
                o->bounds.bottom <= r.bottom)
                setSelected(*o, true);
}

bool selectNextObject(PrintTemplate& tmpl, bool backwards) {
    TemplatePage* p = page(tmpl);
    if (!p || p->objectCount() == 0)
        return false;
    int count = p->objectCount();
    // This local count hides the selected() helper, which is why the loop tests the flag directly.
    int first = -1, last = -1, selected = 0;
    for (int i = 0; i < count; ++i)
        if (p->objects[size_t(i)]->flags & ObjectSelected) {
            if (first < 0)
                first = i;
            last = i;
            ++selected;
        }
    int next = 0;
    if (selected == 0)
        next = backwards ? count - 1 : 0;
    else if (selected == 1)
        next = (first + (backwards ? count - 1 : 1)) % count;
    else
        next = backwards ? last : first;
    for (const ObjectPointer& object : p->objects)
        setSelected(*object, false);
    setSelected(*p->objects[size_t(next)], true);
    return true;
}

DevicePoint snapToGrid(DevicePoint p, const EditorTools& tools) {
    if (!tools.snapToGrid || tools.grid <= 0)
        return p;
    // With a grid of 4, 7 becomes 4 and -7 becomes -4. The check above also keeps a zero grid from
    // dividing.
    return {p.x / tools.grid * tools.grid, p.y / tools.grid * tools.grid};
}

DeviceRect makeRect(DevicePoint a, DevicePoint b, bool square) {
    DeviceRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (square) {
        int32_t side = std::min(r.width(), r.height());
        r.right = r.left + side;
        r.bottom = r.top + side;
    }
    return r;
}

bool pointInObjectShape(const PrintTemplate& tmpl, const TemplateObject& object, DevicePoint p) {
    const DeviceRect& d = object.device;
    bool filled = object.lineFill.filled();
    switch (object.kind) {
    case ObjectRectangle:
        return inRect(outerRect(object), p) && (filled || !inRect(innerRect(object), p));
    case ObjectEllipse: {
        DeviceRect outer = outerRect(object);
        --outer.left;
        --outer.top;
        return inEllipse(outer, p) && (filled || !inEllipse(innerRect(object), p));
    }
    case ObjectRoundRect: {
        int32_t cw = twipsToDevice(object.cornerWidth, tmpl.resolutionX);
        int32_t ch = twipsToDevice(object.cornerHeight, tmpl.resolutionX);
        return inRoundRect(outerRect(object), cw, ch, p) && (filled || !inRoundRect(innerRect(object), cw, ch, p));
    }
    case ObjectLine:
        // A line with equal x or equal y at both ends takes the simpler straight test, as the
        // fixed horizontal and vertical kinds do.
        if (d.left != d.right && d.top != d.bottom)
            return inDiagonalLine(object, p);
        return inStraightLine(object, p);
    case ObjectHorizontalLine:
    case ObjectVerticalLine:
        return inStraightLine(object, p);
    default:
        return validKind(object.kind) && inRect(outerRect(object), p);
    }
}

// The order matters to hitTestObject, which finds the opposite handle half the list further on.
std::vector<DevicePoint> handlePoints(const TemplateObject& object) {
    const DeviceRect& d = object.device;
    if (isLineKind(object.kind))
        return {{d.left, d.top}, {d.right, d.bottom}};
    return {{d.left, d.top}, {d.right, d.top}, {d.right, d.bottom}, {d.left, d.bottom}};
}

std::vector<DeviceRect> handleRects(const TemplateObject& object) {
    const DeviceRect& d = object.device;
    std::vector<DevicePoint> corners = isLineKind(object.kind)
                                           ? std::vector<DevicePoint>{{d.left, d.top}, {d.right, d.bottom}}
                                           : std::vector<DevicePoint>{{d.left, d.top},
                                                                      {d.right - 1, d.top},
                                                                      {d.right - 1, d.bottom - 1},
                                                                      {d.left, d.bottom - 1}};
    std::vector<DeviceRect> rects;
    // The rectangles are half-open, so -2 and +3 give five pixels centred on the corner: a centre
    // at 19 covers 17 to 21.
    for (DevicePoint c : corners)
        rects.push_back({c.x - 2, c.y - 2, c.x + 3, c.y + 3});
    return rects;
}

// Two passes from the top object down. Handles of selected objects come first, so a selected
// object can be resized even where another one covers its handle. Bounds reject distant points in
// both passes and must therefore be up to date.
std::optional<HitResult> hitTestObject(const PrintTemplate& tmpl, DevicePoint p) {
    const TemplatePage* pg = page(tmpl);
    if (!pg)
        return std::nullopt;
    for (int i = pg->objectCount() - 1; i >= 0; --i) {
        TemplateObject& o = *pg->objects[i];
        if (!selected(o) || !validKind(o.kind) || !inRect(o.bounds, p))
            continue;
        std::vector<DevicePoint> points = handlePoints(o);
        for (size_t k = 0; k < points.size(); ++k) {
            DevicePoint h = points[k];
            // The anchor is the handle that stays put while this one is dragged: with four
            // corners, handle 1 (right, top) pairs with 3 (left, bottom); with two line ends, each
            // pairs with the other.
            if (std::abs(p.x - h.x) <= 2 && std::abs(p.y - h.y) <= 2)
                return HitResult{&o, i, true, h, points[(k + points.size() / 2) % points.size()]};
        }
    }
    for (int i = pg->objectCount() - 1; i >= 0; --i) {
        TemplateObject& o = *pg->objects[i];
        if (!validKind(o.kind) || !inRect(o.bounds, p))
            continue;
        bool hit = false;
        switch (o.kind) {
        case ObjectEllipse:
        case ObjectLine:
        case ObjectHorizontalLine:
        case ObjectVerticalLine: hit = pointInObjectShape(tmpl, o, p); break;
        case ObjectRectangle:
        case ObjectRoundRect:
            // An unfilled frame is hit on its outline alone, so a point in its hole goes on to the
            // objects beneath.
            if (!o.lineFill.filled()) {
                hit = pointInObjectShape(tmpl, o, p);
                break;
            }
            [[fallthrough]];
        default: {
            DeviceRect r = ordered(o.device);
            hit = p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
        }
        }
        if (hit)
            return HitResult{&o, i, false, {}, {}};
    }
    return std::nullopt;
}

// Each known mapMode scales the extents to twips, 1440 to the inch; an extent of 2540 in mode 3
// gives 1440. The 64-bit arithmetic leaves room for the products before they are divided.
std::optional<DevicePoint> metafileSizeTwips(const PrintTemplate& tmpl, const TemplateObject& object) {
    int64_t x = object.extentX, y = object.extentY, w = 0, h = 0;
    auto scaled = [](int64_t v, int64_t num, int64_t den) { return den ? v * num / den : 0; };
    switch (object.mapMode) {
    case 1: w = scaled(x, 1440, tmpl.resolutionX); h = scaled(y, 1440, tmpl.resolutionY); break;
    case 2: w = x * 1440 / 254; h = y * 1440 / 254; break;
    case 6: w = x; h = y; break;
    case 4: w = x * 1440 / 100; h = y * 1440 / 100; break;
    case 5: w = x * 1440 / 1000; h = y * 1440 / 1000; break;
    case 7:
    case 8:
        // With extents -200 and -100 the height is set to 2880 and the width becomes 5760.
        if (x <= 0) {
            // A negative extent gives only the proportions; none at all, a two-inch square.
            w = x < 0 && y != 0 ? x * 2880 / y : 2880;
            h = 2880;
            break;
        }
        [[fallthrough]];
    case 3: w = x * 1440 / 2540; h = y * 1440 / 2540; break;
    default: return std::nullopt;
    }
    // The lower limit of 1 covers zero and negative results, and gives setObjectGeometry a width
    // it can divide by.
    auto clampTwips = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 1, MaxTwips)); };
    return DevicePoint{clampTwips(w), clampTwips(h)};
}

void setObjectGeometry(const PrintTemplate& tmpl, TemplateObject& object, DevicePoint a, DevicePoint b, bool square) {
    switch (object.kind) {
    case ObjectNone: return;
    case ObjectLine: object.device = {a.x, a.y, b.x, b.y}; break;
    case ObjectHorizontalLine: object.device = {a.x, a.y, b.x, a.y}; break;
    case ObjectVerticalLine: object.device = {a.x, a.y, a.x, b.y}; break;
    case ObjectMetafile:
        object.device = makeRect(a, b, false);
        // Keeps the drawn width and derives the height from the picture's proportions: top 100,
        // width 200 and a natural size of 2880 by 1440 put the bottom at 200.
        if (square)
            if (std::optional<DevicePoint> natural = metafileSizeTwips(tmpl, object); natural && natural->x > 0)
                object.device.bottom = roundedInt(double(object.device.top) +
                                                  std::round(double(object.device.width()) * natural->y / natural->x));
        break;
    default: object.device = makeRect(a, b, square);
    }
    // Twips and bounds follow from the device rectangle, so both must be renewed after it is set;
    // stale bounds would make hit tests and selectInRect miss the object.
    objectToTwips(tmpl, object);
    object.bounds = objectBounds(object);
}

// Shifts both corners alike, so size and line direction stay as they were.
void moveObject(const PrintTemplate& tmpl, TemplateObject& object, int32_t dx, int32_t dy) {
    object.device = {object.device.left + dx, object.device.top + dy, object.device.right + dx,
                     object.device.bottom + dy};
    objectToTwips(tmpl, object);
    object.bounds = objectBounds(object);
}

void moveSelected(PrintTemplate& tmpl, int32_t dx, int32_t dy, bool square) {
    if (square)
        (std::abs(dx) >= std::abs(dy) ? dy : dx) = 0;
    for (TemplateObject* object : selectedObjects(tmpl))
        moveObject(tmpl, *object, dx, dy);
}

TemplateObject* createObject(PrintTemplate& tmpl, int kind, DevicePoint a, DevicePoint b, bool square) {
    TemplatePage* p = page(tmpl);
    // Checked before anything changes, so a refused creation leaves the old selection alone.
    if (!p || !validKind(kind) || !ensureObjectCapacity(*p, p->objectCount() + 1))
        return nullptr;
    ObjectPointer object = newTemplateObject(tmpl, kind);
    object->lineFill = tmpl.defaultLineFill;
    if (isTextKind(kind))
        object->textFormat = tmpl.defaultFormat;
    selectAll(tmpl, false);
    setSelected(*object, true);
    setObjectGeometry(tmpl, *object, a, b, square);
    // Appending puts the new object on top. The page shares ownership, so the returned pointer
    // lives on after the local one is gone.
    p->objects.push_back(object);
    return object.get();
}

ObjectPointer removeObject(PrintTemplate& tmpl, int index) {
    TemplatePage* p = page(tmpl);
    if (!p || index < 0 || index >= p->objectCount())
        return nullptr;
    // This copy keeps the object alive through the erase and hands it to the caller.
    ObjectPointer object = p->objects[static_cast<size_t>(index)];
    setSelected(*object, false);
    // Announced while the object still exists and is still in the page's list.
    announceRecordGoing(RecordKind::TemplateObject, object.get());
    p->objects.erase(p->objects.begin() + index);
    return object;
}

bool deleteSelected(PrintTemplate& tmpl) {
    TemplatePage* p = page(tmpl);
    if (!p || selectedCount(tmpl) == 0)
        return false;
    std::erase_if(p->objects, [](const ObjectPointer& o) { return selected(*o); });
    return true;
}

bool bringToFront(PrintTemplate& tmpl) {
    TemplatePage* p = page(tmpl);
    if (!p || selectedCount(tmpl) == 0)
        return false;
    // Moves the unselected objects to the front of the list: A b C d with b and d selected becomes
    // A C b d.
    std::stable_partition(p->objects.begin(), p->objects.end(), [](const ObjectPointer& o) { return !selected(*o); });
    return true;
}

bool sendToBack(PrintTemplate& tmpl) {
    TemplatePage* p = page(tmpl);
    if (!p || selectedCount(tmpl) == 0)
        return false;
    // The reverse split: A b C d with b and d selected becomes b d A C, so the selected ones are
    // drawn first.
    std::stable_partition(p->objects.begin(), p->objects.end(), [](const ObjectPointer& o) { return selected(*o); });
    return true;
}

}  // namespace scrivan
