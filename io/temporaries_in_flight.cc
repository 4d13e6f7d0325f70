#include "io/temporaries_in_flight.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace trellon {

namespace {

// More than the writers that can be busy at once: the batch's result files go one at a time, the
// background bitmap writer has one in hand, a video has one.
constexpr int kSlots = 128;

// A slot's life: free, being filled by the thread that took it, holding a temporary, or taken by
// the cleanup (the program is ending; the slot is never used again).
enum SlotState : int { kFree, kFilling, kHeld, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

// Zero-initialised and never destroyed: the handler may run while the program is ending.
Slot g_slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// Async-signal-safe: atomics that need no lock, and unlink.
void RemoveAll() {
  for (Slot& slot : g_slots) {
    int held = kHeld;
    if (slot.state.compare_exchange_strong(held, kRemoving)) unlink(slot.path);
  }
}

extern "C" void RemoveAllThenDie(int signal) {
  RemoveAll();
  // The signal stays blocked until this handler returns; it is then delivered again with its
  // default action, so the program ends as it would have without the handler.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

extern "C" void RemoveAllAtExit() { RemoveAll(); }

}  // namespace

int RememberTemporary(const char* path) {
  const size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!g_slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(g_slots[i].path, path, length + 1);
    g_slots[i].state.store(kHeld);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  // A slot the cleanup has taken stays taken: the program is ending.
  int held = kHeld;
  g_slots[slot].state.compare_exchange_strong(held, kFree);
}

void RemoveTemporariesOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_handler = RemoveAllThenDie;
    sigemptyset(&action.sa_mask);
    for (int signal : kCleanupSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kCleanupSignals) {
      struct sigaction current = {};
      if (sigaction(signal, nullptr, &current) != 0) continue;
      // Ignored by whoever started the program (nohup, a shell's background job), or already
      // handled by someone else: left as it is.
      if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
      sigaction(signal, &action, nullptr);
    }
    std::atexit(RemoveAllAtExit);
  });
}

}  // namespace trellon
