// The limit of a GUI test's wait for a window or an event: far beyond what any machine needs, so
// that it only stops a wait for something that never comes.
#pragma once

#include <QDeadlineTimer>

namespace scrivan::test {

inline constexpr int HangGuardMs = 60000;

inline QDeadlineTimer hangGuard() { return QDeadlineTimer(HangGuardMs); }

}  // namespace scrivan::test
