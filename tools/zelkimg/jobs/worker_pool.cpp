/*
 * Runs queued tasks on threads that share one mutex-guarded queue. SubmitTask wraps a task so that
 * it sets its done flag and signals finished, which WaitTask sleeps on. StopWorkers lets the queue
 * drain before joining.
 */
#include "jobs/worker_pool.h"

#include "jobs/affinity_cores.h"

namespace zelkimg {

namespace {

void WorkerLoop(WorkerPool* pool) {
    std::unique_lock<std::mutex> lock(pool->mutex);
    for (;;) {
        pool->wake.wait(lock, [pool] { return pool->stopping || !pool->queue.empty(); });
        // The wait ends with an empty queue only when stopping is set, so tasks queued before the
        // stop still run.
        if (pool->queue.empty()) return;  // stopping, and nothing left to run
        std::function<void()> task = std::move(pool->queue.front());
        pool->queue.pop_front();
        // Released while the task runs, because other workers need the mutex to take tasks and the
        // wrapper locks it again to set done.
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace

int UsableCores() {
    const int allowed = AffinityCores();
    if (allowed > 0) return allowed < kMaxThreads ? allowed : kMaxThreads;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores < unsigned(kMaxThreads) ? int(cores) : kMaxThreads;
}

void StartWorkers(WorkerPool* pool, int threads) {
    pool->stopping = false;
    // An empty worker list is what makes SubmitTask run tasks inline.
    if (threads <= 1) return;
    for (int i = 0; i < threads; ++i) pool->workers.emplace_back(WorkerLoop, pool);
}

void SubmitTask(WorkerPool* pool, std::function<void()> task, int* done) {
    *done = 0;
    if (pool->workers.empty()) {
        task();
        *done = 1;
        return;
    }
    std::function<void()> marked = [pool, task = std::move(task), done] {
        task();
        // Setting the flag under the mutex keeps WaitTask from missing the signal between its
        // check and its sleep.
        std::lock_guard<std::mutex> lock(pool->mutex);
        *done = 1;
        pool->finished.notify_all();
    };
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->queue.push_back(std::move(marked));
    }
    pool->wake.notify_one();
}

void WaitTask(WorkerPool* pool, const int* done) {
    std::unique_lock<std::mutex> lock(pool->mutex);
    pool->finished.wait(lock, [done] { return *done != 0; });
}

void StopWorkers(WorkerPool* pool) {
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->stopping = true;
    }
    pool->wake.notify_all();
    for (std::thread& worker : pool->workers) worker.join();
    pool->workers.clear();
}

}  // namespace zelkimg
