// ThreadTeam: the few persistent helper threads that one estimator's caller shares its parallel
// work with, so that one estimate uses several cores.
//
// The caller always takes part: a share of work (ForEach) is done by the caller and by whichever
// helpers are free, and a job handed to a helper (Start) that no helper has begun by the time the
// caller needs it (Join) is run by the caller itself. So nothing ever waits for a busy helper, and
// no result depends on which thread did which part. A thread that waits within an estimate keeps
// its core a little while (yielding it to others) before it sleeps, so that a loaded machine does
// not make it wait for a core once woken. Helpers are used only while the caller's estimate is
// the only one in the process (a batch with several workers, or several estimators in threads of
// their own, stays serial per picture: their threads already fill the cores).
//
// A team belongs to its estimator and is used by one calling thread at a time, like the estimator.
#ifndef TRELLON_PIPELINE_THREAD_TEAM_H_
#define TRELLON_PIPELINE_THREAD_TEAM_H_

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace trellon {

// The threads an estimate uses when its setting is 0 (automatic): the machine's cores, but at most
// kMostAutomaticThreads. Beyond four, a 640x480 picture gains nothing measurable, while every
// thread keeps vote tables of its own (about 48 MB for a 4000x3000 picture).
inline constexpr int kMostAutomaticThreads = 4;
int AutomaticThreads();
// The largest setting taken; larger ones are cut to it.
inline constexpr int kMostThreads = 64;

class ThreadTeam {
 public:
  // `threads`: the threads one estimate may use, the caller's own included; 0 for automatic
  // (AutomaticThreads), 1 for the caller alone (no helper thread is ever started).
  explicit ThreadTeam(int threads = 1);
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  // Changes the setting (as the constructor's); helpers beyond the new count end.
  void SetThreads(int threads);
  // The setting, resolved: at least 1.
  int threads() const { return threads_; }

  // Marks one estimate of the caller, from construction to destruction: helpers work only inside
  // a session, and only when no other estimate in the process is in one. Sessions of one team
  // nest; the outermost decides.
  class Session {
   public:
    explicit Session(ThreadTeam* team);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    ThreadTeam* team_;
  };

  // Runs body(index, slot) for every index in [0, count), spread over the caller and the free
  // helpers, and returns when all are done. `slot` names the running thread within the team
  // (0 the caller, 1..threads()-1 the helpers): no two calls at once share a slot, so per-slot
  // working memory needs no lock. The first exception a body throws is thrown here, after every
  // index has been run.
  void ForEach(int count, const std::function<void(int index, int slot)>& body);

  // A job handed to a helper by Start.
  class Job;
  // Hands `job` to a free helper; without helpers at work it runs here and now.
  std::shared_ptr<Job> Start(std::function<void()> job);
  // Waits for a started job, running it on the caller when no helper has begun it; throws what
  // the job threw.
  void Join(const std::shared_ptr<Job>& job);

  // The threads an estimate shares its work with now, so ForEach gives slots below this: 1
  // outside a session or while another estimate runs, else threads().
  int threadsNow() const { return helpersAllowed_ ? threads_ : 1; }

 private:
  void EnsureHelpers();
  void StopHelpers();
  // Queues `copies` of `work` for the helpers.
  void Post(const std::function<void(int slot)>& work, int copies);
  void HelperLoop(int slot);

  int threads_ = 1;
  int sessionDepth_ = 0;
  bool helpersAllowed_ = false;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void(int slot)>> queue_;
  std::atomic<int> queued_{0};         // queue_.size(), for helpers that wait without the lock
  std::atomic<bool> stopping_{false};  // set under mutex_; read without it by a waiting helper
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_THREAD_TEAM_H_
