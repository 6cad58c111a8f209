// DialogObject and DialogResizer.
#include "gui/platform/dialog_object.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSizeGrip>

#include "base/measure_text.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/message_dialog.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "items/adjustments.h"

namespace scrivan {
namespace {

// Finds controls by the id stored on them as a property, turns button clicks into commands, and
// moves controls when the dialog changes size. Giving a button its id also connects its click to
// dispatchCommand, which answers Help itself and passes other ids to the virtual OnCommand. The
// set-up in OnInitDialog runs once, from doModal or from the first show, whichever comes first.
// Size changes go from resizeEvent to the resizer, if one is set.
int idOf(const QWidget* widget) {
    QVariant id = widget->property("ctlId");
    return id.isValid() ? id.toInt() : -1;
}

// Enter in an editable combo box (its list closed) presses the dialog's default button.
class EnterPassesOn final : public QObject {
public:
    explicit EnterPassesOn(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries the keypad modifier, so that one is masked out; Enter with
        // Shift, Ctrl or Alt is left alone.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QWidget* widget = qobject_cast<QWidget*>(watched);
        auto* combo = qobject_cast<QComboBox*>(widget);
        // The filter sits on the combo box and on its line edit; for the line edit the combo box
        // is the parent.
        if (!combo && widget)
            combo = qobject_cast<QComboBox*>(widget->parentWidget());
        // With the list open, Enter belongs to the list, which takes the highlighted entry.
        if (combo && combo->view() && combo->view()->isVisible())
            return false;
        for (QPushButton* button : dialog_->findChildren<QPushButton*>())
            if (button->isDefault() && button->isVisible()) {
                // A disabled default button is not pressed, but the key is still used up.
                if (button->isEnabled())
                    button->click();
                return true;
            }
        return false;
    }

private:
    QDialog* dialog_;
};

}  // namespace

void openContextHelp(int context) {
    if (context != 0)
        openProgramHelp(context);
}

DialogResizer::DialogResizer(QDialog* dialog, const unsigned* table) : dialog_(dialog) {
    // The resizer places the controls from now on: a layout of the dialog puts them in their first
    // places (at the dialog's size, grown to what the layout asks for, as the dialog is shown) and
    // then stands aside, so that a change of size moves each control once.
    if (QLayout* layout = dialog->layout()) {
        dialog->resize(dialog->size().expandedTo(dialog->sizeHint()));
        layout->invalidate();
        // The places must be set now, before the layout is disabled: moveControls works from the
        // geometry the controls have.
        layout->activate();
        layout->setEnabled(false);
    }
    current_ = dialog->size();
    dialog->setMinimumSize(dialog->size());
    for (const unsigned* word = table; word && *word; ++word) {
        // A word holds the id in its low 16 bits and the flags above: 0x30005 is control 5 with
        // 0x30000, growing in width and height. Words whose id no direct child carries are
        // dropped, so each entry has a control.
        int id = static_cast<int>(*word & 0xFFFF);
        QWidget* control = nullptr;
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (idOf(child) == id)
                control = child;
        if (control)
            entries_.push_back({id, *word & ~0xFFFFu, control});
    }
}

// A DialogObject owns its resizer as a member, and members go before the QDialog base, so the
// dialog can still be asked for its layout here.
DialogResizer::~DialogResizer() {
    if (QLayout* layout = dialog_->layout())
        layout->setEnabled(true);
}

// Replaces the minimum size set by the constructor. When not resizable, the present size becomes
// the maximum, so give the dialog its final size first.
void DialogResizer::setLimits(bool resizable, int minimumWidth, int minimumHeight) {
    resizable_ = resizable;
    dialog_->setMinimumSize(minimumWidth, minimumHeight);
    if (!resizable)
        dialog_->setMaximumSize(dialog_->size());
}

void DialogResizer::resized(const QSize& size) {
    if (!resizable_)
        return;
    // The controls move before current_ changes, because the bands reach to the edges of the old
    // size.
    moveControls(size.width() - current_.width(), size.height() - current_.height());
    current_ = size;
}

void DialogResizer::moveControls(int dx, int dy) {
    if (dx == 0 && dy == 0)
        return;
    struct Band {
        QRect right, below;
    };
    // All bands are taken before anything moves, so the result does not depend on the order of the
    // children. With the dialog 200 wide, a growing control at x 10 to 109 has a right band from x
    // 110 to 200 at its own height. For dx 50 it becomes 150 wide, and a button at x 120 in that
    // band moves to 170.
    std::vector<Band> bands;
    for (const Entry& entry : entries_) {
        QRect r = entry.control->geometry();
        Band band;
        if (entry.flags & ResizeGrowWidth)
            band.right = QRect(QPoint(r.right() + 1, r.top()), QPoint(current_.width(), r.bottom()));
        if (entry.flags & ResizeGrowHeight)
            band.below = QRect(QPoint(r.left(), r.bottom() + 1), QPoint(r.right(), current_.height()));
        bands.push_back(band);
    }
    for (QWidget* child : dialog_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QSizeGrip*>(child))
            continue;  // the frame's grip, kept in its corner by the dialog itself
        // These flags hold for a control outside the table. One in the table uses its own word
        // instead, and stays in place beside a growing control unless that word has the move flag.
        unsigned flags = ResizeMoveDown | ResizeMoveRight;
        QRect r = child->geometry();
        bool resized = false, below = false, right = false;
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_[i];
            if (entry.control == child) {
                flags = entry.flags;
                if (entry.flags & ResizeGrowWidth)
                    r.setWidth(r.width() + dx);
                if (entry.flags & ResizeGrowHeight)
                    r.setHeight(r.height() + dy);
                resized = true;
            } else if ((entry.flags & ResizeGrowHeight) && bands[i].below.intersects(child->geometry())) {
                below = true;
            } else if ((entry.flags & ResizeGrowWidth) && bands[i].right.intersects(child->geometry())) {
                right = true;
            }
        }
        // One shift is made however many bands the control lies in, so two growing neighbours do
        // not move it twice.
        if (right && (flags & ResizeMoveRight))
            r.translate(dx, 0);
        if (below && (flags & ResizeMoveDown))
            r.translate(0, dy);
        if (resized || below || right)
            child->setGeometry(r);
    }
}

DialogObject::DialogObject(const char* templateName, QWidget* parent, int helpContext)
    : QDialog(parent), helpContext_(helpContext) {
    setObjectName(QString::fromLatin1(templateName));
}

DialogObject::~DialogObject() = default;

int DialogObject::doModal() {
    if (!initialised_) {
        // Set before the call, so that a show during OnInitDialog, or the one that follows, does
        // not run it again.
        initialised_ = true;
        OnInitDialog();
    }
    return runDialog(parentWidget(), *this);
}

// Searches at any depth, so controls inside group boxes are found too, unlike in the resizer,
// which looks at direct children. Null when no control has the id; the accessors below then read
// as unchecked or empty, or do nothing.
QWidget* DialogObject::getItem(int id) const {
    for (QWidget* child : findChildren<QWidget*>())
        if (idOf(child) == id)
            return child;
    return nullptr;
}

bool DialogObject::isChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(getItem(id));
    return button && button->isChecked();
}

void DialogObject::setCheck(int id, bool on) {
    if (auto* button = qobject_cast<QAbstractButton*>(getItem(id)))
        button->setChecked(on);
}

QString DialogObject::getItemText(int id) const {
    QWidget* item = getItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(item))
        return button->text();
    // Other controls, such as labels, answer through their text property; one without it gives an
    // empty string.
    return item ? item->property("text").toString() : QString();
}

void DialogObject::setDefaultButton(int& current, int newId) {
    if (current == newId)
        return;
    if (current != -1)
        if (auto* previous = qobject_cast<QPushButton*>(getItem(current)))
            previous->setDefault(false);
    if (auto* button = qobject_cast<QPushButton*>(getItem(newId)))
        button->setDefault(true);
    current = newId;
}

void DialogObject::center() { centerWindow(this, shellState().frame); }

void DialogObject::setResizer(const unsigned* table) {
    if (table)
        resizer_ = std::make_unique<DialogResizer>(this, table);
    else
        resizer_.reset();
}

void DialogObject::setMeasureText(QLineEdit* edit, double value, int unit) {
    edit->setText(QString::fromStdString(formatMeasureText(value, unit)));
}

double DialogObject::getMeasureValue(const QLineEdit* edit, int wantedUnit) {
    return parseMeasureText(edit->text().toStdString(), wantedUnit);
}

void DialogObject::stepMeasure(QLineEdit* edit, int steps, double stepSize, int unit, double minimum, double maximum) {
    edit->setText(QString::fromStdString(
        stepMeasureText(edit->text().toStdString(), steps, stepSize, unit, minimum, maximum)));
}

QPushButton* DialogObject::addButton(int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    setControlId(button, id);
    return button;
}

// Only push buttons send a command; check boxes and radio buttons just take the id. Call it once
// for a button, since each call adds a connection.
void DialogObject::setControlId(QWidget* control, int id) {
    control->setProperty("ctlId", id);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        // An auto-default button in a QDialog becomes the default when it gets the focus, which
        // would take Enter away from the chosen default.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { dispatchCommand(id); });
    }
}

void DialogObject::dispatchCommand(int id) {
    if (id == 99) {
        openContextHelp(helpContext_);
        return;
    }
    AdjustmentReportCommand oneReport;  // a button is a command of its own: one report per item
    OnCommand(id);
}

bool DialogObject::OnCommand(int id) {
    if (id == 1 || id == 2)
        QDialog::done(id);
    return true;
}

void DialogObject::showEvent(QShowEvent* event) {
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
    // Enter presses OK (button 1) unless the dialog made another button its default; an editable
    // combo box keeps Enter from the dialog, so its edit passes it on.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    if (std::none_of(buttons.begin(), buttons.end(), [](const QPushButton* b) { return b->isDefault(); }))
        if (auto* ok = qobject_cast<QPushButton*>(getItem(1)))
            ok->setDefault(true);
    for (QComboBox* combo : findChildren<QComboBox*>())
        if (combo->lineEdit() && !combo->property("entersDefault").toBool()) {
            // The mark keeps a second show from installing another filter on the same combo box.
            combo->setProperty("entersDefault", true);
            auto* passer = new EnterPassesOn(this);
            combo->installEventFilter(passer);
            combo->lineEdit()->installEventFilter(passer);
        }
    QDialog::showEvent(event);
}

void DialogObject::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The resizer measures the change from the last size it handled, not from the event's old
    // size.
    if (resizer_)
        resizer_->resized(event->size());
}

bool DialogObject::event(QEvent* event) {
    commonDlgMessage(this, event);
    return QDialog::event(event);
}

void DialogObject::done(int result) {
    // OnDestroy runs before QDialog::done hides the dialog; a dialog already hidden skips it.
    if (isVisible())
        OnDestroy();
    QDialog::done(result);
}

}  // namespace scrivan
