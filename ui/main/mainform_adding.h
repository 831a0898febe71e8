#pragma once
// Pacing of the Add command's loop.
#include <chrono>

// The Add command shows its progress and lets the window run its pending events (repaint,
// Esc, the break button) at most once per interval while it adds candidates; 15 ms unless
// set. Tests set 0 to see every candidate.
void SetAddingInterval(std::chrono::nanoseconds interval);
