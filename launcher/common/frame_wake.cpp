// The frame loop's wake-up mark and hook.
#include "common/frame_wake.h"

#include <atomic>

namespace launcher {

namespace {

std::atomic<void (*)()> gWaker{nullptr};
std::atomic<bool> gWoken{false};

}  // namespace

void setFrameLoopWaker(void (*waker)()) { gWaker.store(waker); }

void wakeFrameLoop() {
  // The mark first: a loop that wakes for another reason in between still sees it.
  gWoken.store(true);
  if (void (*waker)() = gWaker.load()) waker();
}

bool takeFrameLoopWake() { return gWoken.exchange(false); }

}  // namespace launcher
