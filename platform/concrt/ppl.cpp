// The worker pool behind parallel_for.
//
// A loop is one job: an atomic cursor hands out chunks of indices to whoever asks,
// the calling thread included, so a loop always finishes even when every worker is
// busy with other loops (nested or from other threads). Workers sleep on a queue
// of jobs that still have chunks to hand out.
#include "ppl.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace concurrency {
namespace {

struct Job {
    std::int64_t first, step, count, chunk;
    const std::function<void(std::int64_t)>* body;
    std::atomic<std::int64_t> next{0};  // first index number not yet handed out
    std::atomic<std::int64_t> done{0};  // index numbers finished or skipped
    std::atomic<bool> failed{false};
    std::mutex m;
    std::condition_variable finished;
    std::exception_ptr error;

    // Works on chunks until none is left; true when this call finished the job.
    bool Work() {
        bool last = false;
        for (;;) {
            const std::int64_t begin = next.fetch_add(chunk);
            if (begin >= count) return last;
            const std::int64_t end = std::min(begin + chunk, count);
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    for (std::int64_t n = begin; n < end; ++n) (*body)(first + n * step);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(m);
                    if (!error) error = std::current_exception();
                    failed = true;
                }
            }
            if (done.fetch_add(end - begin) + (end - begin) == count) {
                std::lock_guard<std::mutex> lock(m);
                last = true;
                finished.notify_all();
            }
        }
    }
};

class Pool {
public:
    Pool() {
        unsigned n = std::thread::hardware_concurrency();
        if (const char* env = std::getenv("QN_CONCRT_WORKERS")) n = static_cast<unsigned>(std::atoi(env));
        n = std::clamp(n, 0u, 64u);
        for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Loop(); });
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }

    void Offer(const std::shared_ptr<Job>& job, unsigned helpers) {
        {
            std::lock_guard<std::mutex> lock(m_);
            for (unsigned i = 0; i < helpers; ++i) queue_.push_back(job);
        }
        if (helpers == 1)
            wake_.notify_one();
        else
            wake_.notify_all();
    }

private:
    void Loop() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job->Work();
        }
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

unsigned WorkerCount() { return ThePool().Workers(); }

namespace details {

void RunParallelFor(std::int64_t first, std::int64_t last, std::int64_t step,
                    const std::function<void(std::int64_t)>& body) {
    if (step <= 0) throw std::invalid_argument("parallel_for: step must be positive");
    if (last <= first) return;
    const std::int64_t count = (last - first + step - 1) / step;
    if (count == 1) {
        body(first);
        return;
    }
    Pool& pool = ThePool();
    const unsigned workers = pool.Workers();
    auto job = std::make_shared<Job>();
    job->first = first;
    job->step = step;
    job->count = count;
    // A few chunks per thread, so that an uneven row costs little.
    job->chunk = std::max<std::int64_t>(1, count / (std::int64_t{workers + 1} * 4));
    job->body = &body;
    const std::int64_t chunks = (count + job->chunk - 1) / job->chunk;
    pool.Offer(job, static_cast<unsigned>(std::min<std::int64_t>(workers, chunks - 1)));
    job->Work();
    {
        std::unique_lock<std::mutex> lock(job->m);
        job->finished.wait(lock, [&] { return job->done.load() == count; });
    }
    if (job->error) std::rethrow_exception(job->error);
}

}  // namespace details
}  // namespace concurrency
