// The program's held-copy clipboard over QClipboard.
#include "gui/platform/qt_clipboard_system.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "gui/platform/filter_clipboard.h"

namespace scrivan {
namespace {

QtClipboardSystem* registered = nullptr;
ClipboardSystem* before = nullptr;
// The first frame creates the system and the last one removes it; frames between them only change
// this count.
int frames = 0;  // frames that registered the formats and have not gone yet

}  // namespace

QString programFormatMimeType(ClipFormat format) { return clipboardFormatMimeType(clipboardFormatName(format)); }

QtClipboardSystem::QtClipboardSystem(QObject* parent) : QObject(parent) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &QtClipboardSystem::clipboardChanged);
}

bool QtClipboardSystem::open() { return QGuiApplication::clipboard() != nullptr; }

// Starts a fresh set of formats and drops any that were never closed. The desktop's clipboard
// keeps its contents until close().
void QtClipboardSystem::empty() { pending_ = std::make_unique<QMimeData>(); }

void QtClipboardSystem::announce(ClipFormat format) {
    // The empty data only marks the type as present, so isAvailable can find it.
    if (pending_ && format != ClipFormat::None)
        pending_->setData(programFormatMimeType(format), QByteArray());
}

void QtClipboardSystem::close() {
    // Moving the set out leaves pending_ null, so a second close() without an empty() does
    // nothing.
    std::unique_ptr<QMimeData> data = std::move(pending_);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!data || !clipboard)
        return;
    // Nothing was announced, so this is a plain clearing of the clipboard. It returns before the
    // companion runs, which keeps companion data from being placed without a program format.
    if (data->formats().isEmpty()) {
        placed_ = nullptr;
        clipboard->clear();
        return;
    }
    if (companion_)
        companion_(*data);
    // Recorded before the hand-over because setMimeData can signal dataChanged before it returns,
    // and clipboardChanged must then recognise the data as its own. The clipboard owns the data
    // from there on; the QPointer turns null when it is deleted.
    placed_ = data.get();
    clipboard->setMimeData(data.release());
}

bool QtClipboardSystem::isAvailable(ClipFormat format) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return format != ClipFormat::None && data && data->hasFormat(programFormatMimeType(format));
}

bool QtClipboardSystem::holdsPlacedData() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return placed_ && clipboard && (clipboard->mimeData() == placed_.data() || clipboard->ownsClipboard());
}

// Another owner (another program, or another part of this one putting plain data) took the
// clipboard: the held copy is no longer offered and goes.
void QtClipboardSystem::clipboardChanged() {
    if (holdsPlacedData())
        return;
    placed_ = nullptr;
    // The held copy is freed only while some program format still owns it.
    if (clipboardOwnerFormat() != ClipFormat::None)
        freeClipboardCopy();
}

void registerClipboardFormats() {
    if (frames++ > 0)
        return;
    registered = new QtClipboardSystem;
    before = setClipboardSystem(registered);
}

void unregisterClipboardFormats() {
    // A call without a matching registration does nothing. With two frames registered, the first
    // to go lowers the count to 1 and returns, and the second does the work below.
    if (frames == 0 || --frames > 0)
        return;
    // The order matters: the formats are rendered while this system is still installed, and the
    // earlier system is put back before this one is deleted, so the core does not keep a pointer
    // to a deleted object.
    renderAllClipboardFormats();
    setClipboardSystem(before);
    delete registered;
    registered = nullptr;
    before = nullptr;
}

int putClipboardCopyWithData(ClipFormat format, void* object, HeldCopyRelease release,
                             const ClipboardCompanion& companion) {
    if (registered)
        registered->setCompanion(companion);
    int put = putClipboardCopy(format, object, std::move(release));
    // The companion belongs to this one put; left set, it would add its data to the next copy as
    // well.
    if (registered)
        registered->setCompanion(nullptr);
    return put;
}

}  // namespace scrivan
