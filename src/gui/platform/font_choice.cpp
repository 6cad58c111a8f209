// The font dialog over a text's own font.
#include "gui/platform/font_choice.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>

namespace scrivan {

FontDialogEdits::FontDialogEdits(QFontDialog* dialog, const QFont& start, const QString& drawnIn, const FontEdits& mixed)
    : QObject(dialog) {
    QString face = start.family();
    bool installed = QFontDatabase::hasFamily(face);
    QFont shown = start;
    if (!installed)
        shown.setFamily(drawnIn.isEmpty() ? QFontInfo(start).family() : drawnIn);
    dialog->setCurrentFont(shown);
    last_ = dialog->currentFont();
    if (!installed) {
        // The face field (read-only, naming the family the list stands at) names the text's face.
        for (QLineEdit* line : dialog->findChildren<QLineEdit*>())
            if (line->isReadOnly() && line->text() == last_.family()) {
                line->setText(face);
                break;
            }
    }
    if (mixed.face || mixed.size || mixed.bold || mixed.italic) {
        // The face and style fields are read-only, the size field takes typing; blanked without
        // signals, so that the dialog's font stays what it was.
        const QString size = QString::number(last_.pointSizeF());
        for (QLineEdit* line : dialog->findChildren<QLineEdit*>()) {
            bool blank = line->isReadOnly() ? (line->text() == face || line->text() == last_.family() ? mixed.face
                                                                                                     : mixed.bold || mixed.italic)
                                            : line->text() == size && mixed.size;
            if (blank) {
                QSignalBlocker quiet(line);
                line->clear();
            }
        }
    }
    connect(dialog, &QFontDialog::currentFontChanged, this, [this](const QFont& font) {
        edits_.face |= font.family() != last_.family();
        edits_.size |= font.pointSizeF() != last_.pointSizeF();
        edits_.bold |= font.bold() != last_.bold();
        edits_.italic |= font.italic() != last_.italic();
        edits_.underline |= font.underline() != last_.underline();
        edits_.strikeOut |= font.strikeOut() != last_.strikeOut();
        last_ = font;
    });
}

}  // namespace scrivan
