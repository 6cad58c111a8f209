// Arranging the print-template editor's objects: alignment, sizes, duplicates and clipboard lists.
#include "print/template_arrange.h"

#include <algorithm>
#include <map>

#include "print/template_editing.h"

namespace scrivan {
namespace {

constexpr int32_t DuplicateOffset = 16;

// Relies on the numeric order of the object kinds: a kind inserted between the rectangle and the
// rounded rectangle becomes arrangeable without a change here.
bool arrangeable(const TemplateObject& o) { return o.kind >= ObjectRectangle && o.kind <= ObjectRoundRect && o.kind != ObjectNone; }

// Half of a frame's pen lies outside on either side, so the whole pen is added once: 1000 twips
// with a pen of 20 measure 1020. The absolute value allows for corners stored in reverse.
int32_t outerSize(const TemplateObject& o, bool height) {
    int32_t size = std::abs(height ? o.twips[3] - o.twips[1] : o.twips[2] - o.twips[0]);
    return size + (o.lineFill.framed() ? o.lineFill.penTwips : 0);
}

// Call after every change to an object's twips. Clamping comes first so that the device rectangle
// is worked out from the twips that are kept.
void refresh(PrintTemplate& tmpl, TemplateObject& o) {
    clampObjectTwips(o);
    objectToDevice(tmpl, o);
    markModified(tmpl);
}

// Adds the delta to the larger of the two coordinates of the axis (x: 0 and 2, y: 1 and 3).
void growFarEdge(TemplateObject& o, int first, int32_t delta) {
    // An object may be stored with its corners swapped. With x coordinates 500 and 200 the first
    // one grows, so the left edge at 200 stays in place.
    int far = o.twips[first + 2] >= o.twips[first] ? first + 2 : first;
    o.twips[far] += delta;
}

}  // namespace

std::array<int32_t, 4> outerEdges(const TemplateObject& o) {
    // The halving rounds down, so a pen of 15 adds 7 on each side. Lines count their pen without
    // being framed.
    int32_t half = isLineKind(o.kind) || o.lineFill.framed() ? o.lineFill.penTwips / 2 : 0;
    return {std::min(o.twips[0], o.twips[2]) - half, std::min(o.twips[1], o.twips[3]) - half,
            std::max(o.twips[0], o.twips[2]) + half, std::max(o.twips[1], o.twips[3]) + half};
}

ArrangeResult alignObjects(PrintTemplate& tmpl, int command) {
    std::vector<TemplateObject*> chosen = selectedObjects(tmpl);
    // Tested before the command, so a single object gives Unchanged even for an unknown command.
    if (chosen.size() < 2)
        return ArrangeResult::Unchanged;
    if (command < AlignEdgeLeft || command > AlignEdgeBottom)
        return ArrangeResult::UnknownCommand;
    // The index follows the order of outerEdges: left, top, right, bottom.
    int edge = command == AlignEdgeLeft ? 0 : command == AlignEdgeTop ? 1 : command == AlignEdgeRight ? 2 : 3;
    bool least = edge < 2;
    int32_t target = least ? 32767 : -32767;
    for (TemplateObject* o : chosen) {
        // This pass only measures, so one object of an unsuitable kind ends the command before
        // anything has moved.
        if (!arrangeable(*o))
            return ArrangeResult::BadKind;
        int32_t value = outerEdges(*o)[static_cast<size_t>(edge)];
        target = least ? std::min(target, value) : std::max(target, value);
    }
    bool moved = false;
    for (TemplateObject* o : chosen) {
        // With left edges at 100 and 250 the target is 100; the first object has a delta of 0 and
        // is passed over, the second moves by -150.
        int32_t delta = target - outerEdges(*o)[static_cast<size_t>(edge)];
        if (delta == 0)
            continue;
        // Edges 0 and 2 lie on the x axis, 1 and 3 on the y axis. Both coordinates of the axis get
        // the delta, which keeps the object's size.
        int axis = edge % 2;
        o->twips[static_cast<size_t>(axis)] += delta;
        o->twips[static_cast<size_t>(axis + 2)] += delta;
        refresh(tmpl, *o);
        moved = true;
    }
    return moved ? ArrangeResult::Done : ArrangeResult::Unchanged;
}

ArrangeResult sizeObjects(PrintTemplate& tmpl, int command) {
    std::vector<TemplateObject*> chosen = selectedObjects(tmpl);
    if (chosen.empty())
        return ArrangeResult::Unchanged;
    if (command < SmallestHeight || command > LargestWidth)
        return ArrangeResult::UnknownCommand;
    bool height = command == SmallestHeight || command == LargestHeight;
    bool smallest = command == SmallestHeight || command == SmallestWidth;
    // A horizontal line has no height to set and a vertical line no width, so that kind is never
    // resized here.
    int skipped = height ? ObjectHorizontalLine : ObjectVerticalLine;
    int32_t target = smallest ? 32767 : -32767;
    for (TemplateObject* o : chosen)
        if (!smallest || o->kind != skipped)
            target = smallest ? std::min(target, outerSize(*o, height)) : std::max(target, outerSize(*o, height));
    bool changed = false;
    for (TemplateObject* o : chosen) {
        if (o->kind == skipped)
            continue;
        // For the largest height, objects of 300 and 500 give a target of 500, and the first one
        // grows by 200 at its far edge.
        int32_t delta = target - outerSize(*o, height);
        if (delta == 0)
            continue;
        growFarEdge(*o, height ? 1 : 0, delta);
        refresh(tmpl, *o);
        changed = true;
    }
    return changed ? ArrangeResult::Done : ArrangeResult::Unchanged;
}

ObjectPointer copyTemplateObject(const TemplateObject& source) {
    auto copy = std::make_shared<TemplateObject>(source);
    copy->flags &= ~(ObjectSelected | ObjectOwnsRuler);
    return copy;
}

void renumberCopiedTexts(PrintTemplate& tmpl, std::vector<ObjectPointer>& copies) {
    // Maps old text ids to new ones. Ids are all given out before links are changed, because a
    // link may lead to a copy later in the list. With lastTextId 9, copies 3 (linked to 5) and 5
    // become 10 (linked to 11) and 11.
    std::map<int32_t, int32_t> fresh;
    for (ObjectPointer& o : copies)
        if (o->kind == ObjectTextBox || o->kind == ObjectText) {
            int32_t id = ++tmpl.lastTextId;
            // An id of 0 means that the object had none; it gets a new id but can't be the target
            // of a link.
            if (o->textId)
                fresh.emplace(o->textId, id);
            o->textId = id;
        }
    for (ObjectPointer& o : copies)
        if (o->nextTextId) {
            auto found = fresh.find(o->nextTextId);
            o->nextTextId = found == fresh.end() ? 0 : found->second;
        }
}

bool duplicateObjects(PrintTemplate& tmpl) {
    TemplatePage* page = tmpl.currentPage();
    std::vector<TemplateObject*> chosen = selectedObjects(tmpl);
    if (!page || chosen.empty())
        return false;
    ObjectList copies;
    for (TemplateObject* o : chosen)
        copies.push_back(copyTemplateObject(*o));
    // Done for all copies at once, before any is appended, so that links among them survive.
    renumberCopiedTexts(tmpl, copies);
    bool complete = true;
    for (size_t i = 0; i < copies.size(); ++i) {
        // Capacity is asked for one copy at a time. When it runs out, the sources not yet reached
        // stay selected beside the copies already made.
        if (!ensureObjectCapacity(*page, page->objectCount() + 1)) {
            complete = false;
            break;
        }
        setSelected(*chosen[i], false);
        moveObject(tmpl, *copies[i], DuplicateOffset, DuplicateOffset);
        setSelected(*copies[i], true);
        page->objects.push_back(copies[i]);
        markModified(tmpl);
    }
    return complete;
}

ObjectList copySelectedObjects(const PrintTemplate& tmpl) {
    ObjectList list;
    // Text ids stay as in the source; pasteObjectList renumbers its own copies, so one list can be
    // pasted repeatedly.
    for (TemplateObject* o : selectedObjects(tmpl))
        list.push_back(copyTemplateObject(*o));
    return list;
}

bool pasteObjectList(PrintTemplate& tmpl, const ObjectList& list) {
    TemplatePage* page = tmpl.currentPage();
    // Room for the whole list is secured before the selection changes, so unlike duplicating, a
    // paste is all or nothing.
    if (!page || list.empty() || !ensureObjectCapacity(*page, page->objectCount() + static_cast<int>(list.size())))
        return false;
    selectAll(tmpl, false);
    ObjectList copies;
    for (const ObjectPointer& o : list)
        copies.push_back(copyTemplateObject(*o));
    renumberCopiedTexts(tmpl, copies);
    for (ObjectPointer& copy : copies) {
        // The device rectangle copied along is replaced by one worked out for this template.
        objectToDevice(tmpl, *copy);
        setSelected(*copy, true);
        page->objects.push_back(copy);
    }
    markModified(tmpl);
    return true;
}

bool pasteObjectAt(PrintTemplate& tmpl, ObjectPointer object, int32_t widthTwips, int32_t heightTwips,
                   DevicePoint centre) {
    TemplatePage* page = tmpl.currentPage();
    if (!page || !ensureObjectCapacity(*page, page->objectCount() + 1))
        return false;
    // What the file cannot hold is scaled down, in its proportions, and kept within the page's twips.
    int32_t largest = std::max(widthTwips, heightTwips);
    // Both sides shrink by the same ratio: twice MaxTwips wide and MaxTwips high becomes MaxTwips
    // by half of it. The product is formed in 64 bits because it may not fit in 32.
    if (largest > MaxTwips) {
        widthTwips = static_cast<int32_t>(int64_t{widthTwips} * MaxTwips / largest);
        heightTwips = static_cast<int32_t>(int64_t{heightTwips} * MaxTwips / largest);
    }
    // After the scaling the width is at most MaxTwips, so the upper bound of the clamp can't fall
    // below zero.
    int32_t left = std::clamp(deviceToTwips(centre.x, tmpl.resolutionX) - widthTwips / 2, MinTwips, MaxTwips - widthTwips);
    int32_t top = std::clamp(deviceToTwips(centre.y, tmpl.resolutionY) - heightTwips / 2, MinTwips, MaxTwips - heightTwips);
    object->twips = {left, top, left + widthTwips, top + heightTwips};
    objectToDevice(tmpl, *object);
    selectAll(tmpl, false);
    setSelected(*object, true);
    // The pointer is moved from here, so this must stay the last use of `object`.
    page->objects.push_back(std::move(object));
    markModified(tmpl);
    return true;
}

}  // namespace scrivan
