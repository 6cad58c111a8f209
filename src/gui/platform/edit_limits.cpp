// Edits at their length limit.
#include "gui/platform/edit_limits.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <memory>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/string_table.h"

namespace scrivan {
namespace {

bool noticeWaiting = false;

constexpr const char* WatchedProperty = "scrivanEditLimitWatched";

}  // namespace

void reportTextCutShort(QObject* context) {
    if (noticeWaiting || !context)
        return;
    noticeWaiting = true;
    // A context that goes before the notice shows takes the notice with it.
    auto gone = std::make_shared<QMetaObject::Connection>();
    *gone = QObject::connect(context, &QObject::destroyed, [] { noticeWaiting = false; });
    QTimer::singleShot(0, context, [gone] {
        QObject::disconnect(*gone);
        noticeWaiting = false;
        showMessageId(MsgIconWarning, StrInsufficientMemory);
    });
}

EditLimitWatch::EditLimitWatch() { qApp->installEventFilter(this); }

EditLimitWatch::~EditLimitWatch() { qApp->removeEventFilter(this); }

bool EditLimitWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Polish)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->property(WatchedProperty).toBool())
        return false;
    edit->setProperty(WatchedProperty, true);
    // Refused input of another kind (a validator's) leaves the text short of the limit.
    connect(edit, &QLineEdit::inputRejected, edit, [edit] {
        if (edit->text().size() >= edit->maxLength())
            reportTextCutShort(edit);
    });
    return false;
}

}  // namespace scrivan
