#pragma once
// Calls a worker thread hands to the main thread and waits for.
//
// callOnMainThreadAndWait runs a function on the main thread and returns once
// it has run there (at once when called on the main thread). The main run
// loop runs waiting calls on its next turn; the main thread's own blocking
// waits for workers (an operation queue's wait for its operations, the end
// of every queue at exit) run them while they wait, so a worker waiting for
// the main thread never waits for a main thread that is waiting for it.

#include <functional>

namespace fnd {

// Runs fn on the main thread; the caller blocks until it has returned. An
// exception fn throws is thrown again to the caller.
void callOnMainThreadAndWait(std::function<void()> fn);

// Main thread only: runs every call waiting now. Returns whether any ran.
bool serviceMainThreadCalls();

// Whether a call waits for the main thread now.
bool mainThreadCallsAreWaiting();

}  // namespace fnd
