// The program's clipboard formats on the desktop's clipboard: a put announces the format's private
// MIME type with no data, and another owner taking the clipboard frees the held copy.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "base/program_clipboard.h"

class QMimeData;

namespace scrivan {

// Fills in the real data a put carries beside its format, for other programs (text, an image).
using ClipboardCompanion = std::function<void(QMimeData&)>;

// The MIME type under which the program's format is announced.
QString programFormatMimeType(ClipFormat format);

// ClipboardSystem over QClipboard. What it places is its own QMimeData; when the clipboard's data
// becomes anything else, the held copy is freed.
class QtClipboardSystem final : public QObject, public ClipboardSystem {
public:
    explicit QtClipboardSystem(QObject* parent = nullptr);
    bool open() override;
    void close() override;
    void empty() override;
    void announce(ClipFormat format) override;
    bool isAvailable(ClipFormat format) const override;

    void setCompanion(ClipboardCompanion companion) { companion_ = std::move(companion); }
    // The clipboard holds what this system placed.
    bool holdsPlacedData() const;

private:
    void clipboardChanged();

    std::unique_ptr<QMimeData> pending_;  // between empty() and close()
    QPointer<QMimeData> placed_;          // what the last close() gave the clipboard
    ClipboardCompanion companion_;
};

// The frame's creation: the program's formats are kept on QClipboard from now on.
void registerClipboardFormats();
// The frame going (the last of the frames that registered): no announced format outlives it, the
// held copy is freed and the clipboard in memory stands in again.
void unregisterClipboardFormats();
// Puts the object as the format (putClipboardCopy) with real data beside the format for other
// programs; without the desktop's clipboard the data is left out.
int putClipboardCopyWithData(ClipFormat format, void* object, HeldCopyRelease release,
                             const ClipboardCompanion& companion);

}  // namespace scrivan
