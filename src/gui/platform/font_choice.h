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
// so that a look at the dialog changes nothing. Then follows the dialog's font for what the user
// changes. Owned by the dialog.
class FontDialogEdits final : public QObject {
public:
    // The fields named in mixed (the texts differ in them) show blank until the user chooses.
    FontDialogEdits(QFontDialog* dialog, const QFont& start, const QString& drawnIn = QString(),
                    const FontEdits& mixed = {});
    const FontEdits& edits() const { return edits_; }

private:
    FontEdits edits_;
    QFont last_;
};

}  // namespace scrivan
