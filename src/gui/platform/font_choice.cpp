// The font dialog over a text's own font.
#include "gui/platform/font_choice.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

namespace scrivan {

// Starts a font dialog at a given font and works out which fields the user really changed. The
// constructor sets the font and keeps what the dialog then holds in shown_; the event filter and
// the signal connections only raise flags in touched_. edits() joins the two: it compares the
// dialog's present font with shown_ and lets a difference count only where the matching flag is
// up.
FontDialogEdits::FontDialogEdits(QFontDialog* dialog, const QFont& start, const QString& drawnIn, const FontEdits& mixed)
    : QObject(dialog), dialog_(dialog), mixed_(mixed) {
    QString face = start.family();
    bool installed = QFontDatabase::hasFamily(face);
    QFont shown = start;
    if (!installed)
        shown.setFamily(drawnIn.isEmpty() ? QFontInfo(start).family() : drawnIn);
    dialog->setCurrentFont(shown);
    // Read back rather than copied from shown, so that anything the dialog itself adjusts is not
    // taken for a user's change later.
    shown_ = dialog->currentFont();
    if (!installed) {
        // The face field (read-only, naming the family the list stands at) names the text's face.
        for (QLineEdit* line : dialog->findChildren<QLineEdit*>())
            if (line->isReadOnly() && line->text() == shown_.family()) {
                // Only the field's text changes: the dialog's font keeps the family in shown_, so
                // edits() sees no difference in face.
                line->setText(face);
                break;
            }
    }
    if (mixed.face || mixed.size || mixed.bold || mixed.italic) {
        // The face and style fields are read-only, the size field takes typing; blanked without
        // signals, so that the dialog's font stays what it was.
        const QString size = QString::number(shown_.pointSizeF());
        for (QLineEdit* line : dialog->findChildren<QLineEdit*>()) {
            // A read-only field naming either family is the face field, another one the style
            // field. An editable field must match the size, so at 12 points only one reading "12"
            // is blanked.
            bool blank = line->isReadOnly() ? (line->text() == face || line->text() == shown_.family() ? mixed.face
                                                                                                     : mixed.bold || mixed.italic)
                                            : line->text() == size && mixed.size;
            if (blank) {
                QSignalBlocker quiet(line);
                line->clear();
            }
        }
    }
    // The dialog's lists stand in the order face, style, size.
    QList<QListView*> lists = dialog->findChildren<QListView*>(Qt::FindDirectChildrenOnly);
    // With fewer than three lists the pointers stay null, and work in a list is never noted.
    if (lists.size() >= 3) {
        familyList_ = lists[0];
        styleList_ = lists[1];
        sizeList_ = lists[2];
        for (QListView* list : {lists[0], lists[1], lists[2]}) {
            // Keys reach the list itself, mouse presses its viewport, so both are watched.
            list->installEventFilter(this);
            list->viewport()->installEventFilter(this);
        }
    }
    // textEdited comes from typing alone, not from setText, so a size the dialog fills in raises
    // no flag.
    for (QLineEdit* line : dialog->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (!line->isReadOnly())
            connect(line, &QLineEdit::textEdited, this, [this] { touched_.size = true; });
    // The effects: strikeout, then underline.
    QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
    for (qsizetype i = 0; i < boxes.size() && i < 2; ++i)
        connect(boxes[i], &QCheckBox::clicked, this, [this, strikeOut = i == 0] {
            (strikeOut ? touched_.strikeOut : touched_.underline) = true;
        });
}

bool FontDialogEdits::eventFilter(QObject* watched, QEvent* event) {
    bool worked = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        // Keys that move the focus, close the dialog or only modify others choose nothing in a
        // list.
        worked = key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return && key != Qt::Key_Enter &&
                 key != Qt::Key_Escape && key != Qt::Key_Alt && key != Qt::Key_Shift && key != Qt::Key_Control;
    }
    if (worked) {
        QObject* list = watched;
        if (auto* viewport = qobject_cast<QWidget*>(watched); viewport && viewport->parentWidget() &&
                                                                qobject_cast<QListView*>(viewport->parentWidget()))
            list = viewport->parentWidget();
        if (list == familyList_)
            touched_.face = true;
        else if (list == styleList_)
            touched_.bold = touched_.italic = true;
        else if (list == sizeList_)
            touched_.size = true;
    }
    return QObject::eventFilter(watched, event);
}

// A size moved from 12 to 14 and back is no change, unless the sizes were mixed. The reference is
// to a member that the next call overwrites.
const FontEdits& FontDialogEdits::edits() const {
    QFont font = dialog_->currentFont();
    edits_.face = touched_.face && (mixed_.face || font.family() != shown_.family());
    edits_.size = touched_.size && (mixed_.size || font.pointSizeF() != shown_.pointSizeF());
    edits_.bold = touched_.bold && (mixed_.bold || font.bold() != shown_.bold());
    edits_.italic = touched_.italic && (mixed_.italic || font.italic() != shown_.italic());
    edits_.underline = touched_.underline && (mixed_.underline || font.underline() != shown_.underline());
    edits_.strikeOut = touched_.strikeOut && (mixed_.strikeOut || font.strikeOut() != shown_.strikeOut());
    return edits_;
}

}  // namespace scrivan
