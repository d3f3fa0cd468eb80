#pragma once
// Local event monitors: a handler sees every event of its mask that the
// application dispatches, before the event goes to its window (in the order
// the monitors were added). Answering false drops the event. A monitor may
// remove itself, or another one, from its handler. Main thread only.

#include <functional>

#include "kit/Event.h"

namespace kit {

using EventMonitorHandler = std::function<bool(const Event&)>;
using EventMonitorId = unsigned long;

// Never 0, so 0 can stand for no monitor.
EventMonitorId addLocalMonitorForEvents(EventMask mask, EventMonitorHandler handler);
void removeMonitor(EventMonitorId monitor);

}  // namespace kit
