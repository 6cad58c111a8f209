// The lengths a dialog shows in its fields, kept beside the text they were shown as: a field whose
// text is still that text gives back the exact length, so that rounding to the digits shown changes
// nothing the user did not type.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

class QObject;

namespace scrivan {

class ShownLengths {
public:
    // The field now shows the length as the text.
    void shown(const QObject* field, const QString& text, int32_t length) { shown_[field] = {text, length}; }
    // The length shown in the field, when its text is still what was shown.
    std::optional<int32_t> kept(const QObject* field, const QString& text) const {
        auto it = shown_.constFind(field);
        if (it == shown_.constEnd() || it->text != text)
            return std::nullopt;
        return it->length;
    }

private:
    struct Shown {
        QString text;
        int32_t length = 0;
    };
    QHash<const QObject*, Shown> shown_;
};

}  // namespace scrivan
