// The font dialog started at a text's own font, and what the user changed in it: a text keeps its
// face, size and style wherever the user left them alone, also a face this machine lacks.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>

class QFontDialog;

namespace scrivan {

// What changed in the dialog since it was started.
struct FontEdits {
    bool face = false;
    bool size = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool any() const { return face || size || bold || italic || underline || strikeOut; }
};

// Starts the dialog at the font. A face that is not installed is shown by name in the face field,
// the list standing at the family it is drawn in (drawnIn, or else the one the font resolves to),
// so that a look at the dialog changes nothing. Then follows what the user does in each of the
// dialog's fields: a field counts as changed only when the user worked that field itself (the face
// list, the style list, the size, the effects), never for what the dialog fills in on its own, as
// the style and size it picks after a click on a face. Owned by the dialog.
class FontDialogEdits final : public QObject {
public:
    // The fields named in mixed (the texts differ in them) show blank until the user chooses; one
    // the user works counts as changed even at the value first shown.
    FontDialogEdits(QFontDialog* dialog, const QFont& start, const QString& drawnIn = QString(),
                    const FontEdits& mixed = {});
    // The fields changed, as the dialog stands now.
    const FontEdits& edits() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFontDialog* dialog_;
    QFont shown_;
    FontEdits mixed_;
    // The fields whose widgets the user worked, and each list with the field it sets.
    FontEdits touched_;
    QWidget* familyList_ = nullptr;
    QWidget* styleList_ = nullptr;
    QWidget* sizeList_ = nullptr;
    mutable FontEdits edits_;
};

}  // namespace scrivan
