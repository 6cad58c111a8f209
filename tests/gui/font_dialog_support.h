// Works the font dialog's fields as the user does: a click on a face, a style or an effect box,
// a size typed; the dialog tells apart what the user did from what it fills in itself.
#pragma once

#include <QCheckBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

namespace scrivan::test {

// The dialog's lists: 0 the faces, 1 the styles, 2 the sizes.
inline QListView* fontList(QFontDialog* fonts, int which) {
    QList<QListView*> lists = fonts->findChildren<QListView*>(Qt::FindDirectChildrenOnly);
    return lists.value(which);
}

// Clicks the row of the list that reads text; false when there is none.
inline bool clickFontRow(QFontDialog* fonts, int which, const QString& text) {
    QListView* list = fontList(fonts, which);
    if (!list)
        return false;
    QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->scrollTo(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found.front()).center());
    return list->currentIndex() == found.front();
}

inline bool clickFontFace(QFontDialog* fonts, const QString& family) { return clickFontRow(fonts, 0, family); }
inline bool clickFontStyle(QFontDialog* fonts, const QString& style) { return clickFontRow(fonts, 1, style); }

// Types the size into the size field.
inline void typeFontSize(QFontDialog* fonts, int points) {
    for (QLineEdit* line : fonts->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (!line->isReadOnly()) {
            line->selectAll();
            QTest::keyClicks(line, QString::number(points));
            return;
        }
}

// Clicks an effect box: strikeout (0) or underline (1).
inline void clickFontEffect(QFontDialog* fonts, bool underline) {
    QList<QCheckBox*> boxes = fonts->findChildren<QCheckBox*>();
    if (boxes.size() >= 2)
        boxes[underline ? 1 : 0]->click();
}

}  // namespace scrivan::test
