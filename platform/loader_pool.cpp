// Background loading: a small pool of loader threads. Work runs on a loader thread; the
// finishing half (GL objects and the like) runs on the main thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system.h"

namespace Kit {

namespace {

// One load job: work runs on a loader thread, then finish runs on whichever thread calls
// RunFinished or WaitAll. Either half may be empty and is then skipped.
struct Job {
  std::function<void()> work;
  std::function<void()> finish;
};

class LoaderPool {
 public:
  ~LoaderPool() { Stop(); }

  // Threads start at the first submit. The job counts as pending from here until its finish half
  // has run.
  void Submit(Job job) {
    std::unique_lock<std::mutex> lock(mutex_);
    StartLocked();
    ++pending_;
    queue_.push_back(std::move(job));
    wake_.notify_one();
  }

  // The finished jobs are swapped out under the lock so that their finish halves run unlocked. A
  // finish half that calls Submit would otherwise wait on a mutex its own thread already holds.
  void RunFinished() {
    std::deque<Job> ready;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready.swap(finished_);
    }
    for (Job& job : ready) {
      if (job.finish) job.finish();
      std::lock_guard<std::mutex> lock(mutex_);
      --pending_;
      done_.notify_all();
    }
  }

  int Pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
  }

  void WaitAll() {
    for (;;) {
      RunFinished();
      std::unique_lock<std::mutex> lock(mutex_);
      if (pending_ == 0) return;
      if (!finished_.empty()) continue;
      // Wakes when a loader thread finishes a job's work half, or when the pending count reaches
      // zero.
      done_.wait(lock, [this] { return pending_ == 0 || !finished_.empty(); });
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      wake_.notify_all();
    }
    // Each thread empties the queue before it exits, so jobs still queued at this point run their
    // work halves.
    for (auto& t : threads_) t.join();
    threads_.clear();
    // Clearing the flag lets a later Submit start a new set of threads.
    stopping_ = false;
  }

 private:
  void StartLocked() {
    if (!threads_.empty()) return;
    unsigned n = std::thread::hardware_concurrency();
    // Clamped to between 2 and 4 threads: 8 cores give 4, while 1 core or an unknown count (0)
    // gives 2.
    n = n < 2 ? 2 : (n > 4 ? 4 : n);
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Run(); });
  }

  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // This is reached with an empty queue only when stopping.
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      if (job.work) job.work();
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(job));
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job> queue_;
  std::deque<Job> finished_;
  std::vector<std::thread> threads_;
  int pending_ = 0;
  bool stopping_ = false;
};

LoaderPool& Pool() {
  static LoaderPool pool;
  return pool;
}

std::atomic<bool> backgroundLoading{false};

}  // namespace

int SetBackgroundLoading(int enabled) {
  backgroundLoading = enabled != 0;
  return 0;
}

bool IsBackgroundLoading() { return backgroundLoading; }

int CountPendingLoads() {
  Pool().RunFinished();
  return Pool().Pending();
}

void SubmitLoadJob(std::function<void()> work, std::function<void()> finish) {
  Pool().Submit(Job{std::move(work), std::move(finish)});
}

void RunFinishedLoadJobs() { Pool().RunFinished(); }

void WaitForPendingLoads() { Pool().WaitAll(); }

}  // namespace Kit
