#pragma once
// Queue-once messages: ask for a message to run later on the main thread, once
// per pending request. Requests are coalesced per receiver, selector name and
// argument: while one is pending, asking again does nothing. The message runs
// after the current event, in the next turn of the main run loop (in every
// common mode); a request made while it runs queues it again for the turn
// after.
//
// The receiver is an identity. A receiver that goes away with requests
// pending cancels them (cancelQueuedSelectors), or is passed as a weak
// pointer so an expired receiver's message is skipped.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string_view>

#include "foundation/RunLoop.h"

// Queues fn as the message selector (with argument) for receiver. Returns
// true when it was queued, false when an equal request was already pending.
bool queueSelectorOnce(const void* receiver, std::string_view selector, std::function<void()> fn);
bool queueSelectorOnce(const void* receiver, std::string_view selector, const fnd::PerformArgument& argument,
                       std::function<void()> fn);
// As above; fn is skipped when receiver has expired by then.
bool queueSelectorOnce(const std::weak_ptr<const void>& receiver, std::string_view selector,
                       const fnd::PerformArgument& argument, std::function<void()> fn);

// True while an equal request is pending.
bool isSelectorQueued(const void* receiver, std::string_view selector, const fnd::PerformArgument& argument = {});
// Drops receiver's pending request for selector and argument.
void cancelQueuedSelector(const void* receiver, std::string_view selector, const fnd::PerformArgument& argument = {});
// Drops every pending request of receiver.
void cancelQueuedSelectors(const void* receiver);
