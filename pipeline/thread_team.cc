#include "pipeline/thread_team.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

namespace trellon {

namespace {

// The estimates in a session in the whole process: helpers work only while there is one.
std::atomic<int> g_estimatesInSession{0};

// How long a thread that waits within an estimate (the caller for the last helpers of a share or
// for a job, a helper for the next share) keeps its core before it sleeps. On a loaded machine a
// thread that sleeps may get a core back long after it is woken, and the next share of an
// estimate mostly comes within this time. Meanwhile it yields its core to any thread that wants it.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(200);

// Waits until `ready()` holds or kSpinBeforeSleep has passed; true when it holds.
template <typename Ready>
bool SpinUntil(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= until) return ready();
    // So that a busy machine's cores go to the threads doing the work.
    std::this_thread::yield();
  }
}

// One ForEach's indices, handed out to whichever thread asks next.
struct Share {
  Share(int n, const std::function<void(int, int)>* work) : count(n), body(work) {}

  // Runs indices until none is left. `body` is read only after an index was claimed, and the
  // caller waits for every claimed index, so a helper that comes late never touches it.
  void Work(int slot) {
    for (int i = next++; i < count; i = next++) {
      try {
        (*body)(i, slot);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!error) error = std::current_exception();
      }
      if (++finished == count) {
        std::lock_guard<std::mutex> lock(mutex);
        allDone.notify_all();
      }
    }
  }

  const int count;
  const std::function<void(int, int)>* body;
  std::atomic<int> next{0};
  std::atomic<int> finished{0};
  std::mutex mutex;
  std::condition_variable allDone;
  std::exception_ptr error;
};

}  // namespace

int AutomaticThreads() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::min(cores, kMostAutomaticThreads);
}

class ThreadTeam::Job {
 public:
  explicit Job(std::function<void()> work) : work_(std::move(work)) {}

  // Runs the job unless another thread took it first; true when this call ran it.
  bool RunIfUnclaimed() {
    if (claimed_.exchange(true)) return false;
    try {
      work_();
    } catch (...) {
      error_ = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    finished_.notify_all();
    return true;
  }

  void Wait() {
    if (!SpinUntil([this] { return done_.load(std::memory_order_acquire); })) {
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, [this] { return done_.load(std::memory_order_acquire); });
    }
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::function<void()> work_;
  std::atomic<bool> claimed_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::atomic<bool> done_{false};  // set under mutex_, after error_
  std::exception_ptr error_;
};

ThreadTeam::ThreadTeam(int threads) { SetThreads(threads); }

ThreadTeam::~ThreadTeam() { StopHelpers(); }

void ThreadTeam::SetThreads(int threads) {
  const int resolved = threads <= 0 ? AutomaticThreads() : std::min(threads, kMostThreads);
  if (resolved < static_cast<int>(helpers_.size()) + 1) StopHelpers();
  threads_ = resolved;
}

ThreadTeam::Session::Session(ThreadTeam* team) : team_(team) {
  if (team_->sessionDepth_++ > 0) return;
  const int inSession = ++g_estimatesInSession;
  team_->helpersAllowed_ = team_->threads_ > 1 && inSession == 1;
  if (team_->helpersAllowed_) team_->EnsureHelpers();
}

ThreadTeam::Session::~Session() {
  if (--team_->sessionDepth_ > 0) return;
  team_->helpersAllowed_ = false;
  --g_estimatesInSession;
}

void ThreadTeam::EnsureHelpers() {
  while (static_cast<int>(helpers_.size()) + 1 < threads_) {
    const int slot = static_cast<int>(helpers_.size()) + 1;
    helpers_.emplace_back([this, slot] { HelperLoop(slot); });
  }
}

void ThreadTeam::StopHelpers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
  queue_.clear();
  queued_ = 0;
  stopping_ = false;
}

void ThreadTeam::HelperLoop(int slot) {
  for (;;) {
    std::function<void(int)> work;
    SpinUntil([this] { return queued_.load(std::memory_order_relaxed) > 0 || stopping_; });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      work = std::move(queue_.front());
      queue_.pop_front();
      --queued_;
    }
    work(slot);
  }
}

void ThreadTeam::Post(const std::function<void(int slot)>& work, int copies) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < copies; ++i) queue_.push_back(work);
    queued_ += copies;
  }
  // One wake-up call for all of them: each call costs the caller a system call.
  if (copies == 1) {
    wake_.notify_one();
  } else {
    wake_.notify_all();
  }
}

void ThreadTeam::ForEach(int count, const std::function<void(int index, int slot)>& body) {
  const int helpers = std::min(threadsNow() - 1, count - 1);
  if (helpers <= 0) {
    for (int i = 0; i < count; ++i) body(i, 0);
    return;
  }
  auto share = std::make_shared<Share>(count, &body);
  Post([share](int slot) { share->Work(slot); }, helpers);
  share->Work(0);
  if (!SpinUntil([&] { return share->finished == count; })) {
    std::unique_lock<std::mutex> lock(share->mutex);
    share->allDone.wait(lock, [&] { return share->finished == count; });
  }
  if (share->error) std::rethrow_exception(share->error);
}

std::shared_ptr<ThreadTeam::Job> ThreadTeam::Start(std::function<void()> job) {
  auto started = std::make_shared<Job>(std::move(job));
  if (threadsNow() > 1) {
    Post([started](int) { started->RunIfUnclaimed(); }, 1);
  } else {
    started->RunIfUnclaimed();
  }
  return started;
}

void ThreadTeam::Join(const std::shared_ptr<Job>& job) {
  job->RunIfUnclaimed();
  job->Wait();
}

}  // namespace trellon
