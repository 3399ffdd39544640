// A fixed set of worker threads for the batch and frame jobs. With one
// thread there are no workers at all: tasks run at once on the caller's
// thread, so --threads 1 is the plain sequential program.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelkimg {

constexpr int kMaxThreads = 256;

struct WorkerPool {
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;      // a task was queued, or the pool stops
    std::condition_variable finished;  // a task finished
    std::deque<std::function<void()>> queue;
    bool stopping;
};

void StartWorkers(WorkerPool* pool, int threads);
// Queues the task; *done is 0 until it has run, then 1 (read it only
// through WaitTask).
void SubmitTask(WorkerPool* pool, std::function<void()> task, int* done);
void WaitTask(WorkerPool* pool, const int* done);
// Runs what is queued, then joins the workers.
void StopWorkers(WorkerPool* pool);

// The cores this process may run on, 1 to kMaxThreads.
int UsableCores();

}  // namespace zelkimg
