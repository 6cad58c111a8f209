// Requests from outside (the execute-string service) and deferred posts that can close or free
// never run inside a nested event loop: while a modal dialog or message box is open, the core asks
// a question, a script run is in progress or the sheet is busy, they wait, first in first out, and
// run once the program is idle again.
#pragma once

#include <functional>

class QObject;

namespace scrivan {

// How often a waiting request looks again, in milliseconds.
constexpr int IdleRetryMs = 20;

// True while a modal dialog or message box is open, the core waits for an answer or a script runs.
bool nestedLoopRunning();
// True while such a request must wait: a nested loop runs or the sheet is busy.
bool requestsMustWait();
// Runs the action now when nothing holds it, else once nothing does (looking again every few
// milliseconds); an action whose context is destroyed first never runs. Actions run in the order
// they came, a later one never before an earlier one still waiting.
void runWhenIdle(QObject* context, std::function<void()> action);
// How many actions wait.
int waitingRequests();

}  // namespace scrivan
