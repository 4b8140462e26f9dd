/*
 * Checks parallel_for four ways. Each index in a range is hit exactly once for several first, last
 * and step cases, including empty and reversed ranges. A long loop spreads over more than one
 * thread, while a one-index loop runs on the caller. Nested loops started from four threads all
 * finish with the full count. An exception from one body reaches the caller only after the other
 * bodies have completed.
 */
#include "ppl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(ParallelFor, EveryIndexOnceWithItsStep) {
    struct Case {
        int first, last, step;
    };
    // {5,5,1} and {7,3,1} are empty ranges where nothing may run, and {3,20,4} must hit exactly 3,
    // 7, 11, 15 and 19.
    for (const Case c : {Case{0, 1000, 1}, Case{3, 20, 4}, Case{5, 5, 1}, Case{7, 3, 1}, Case{0, 1, 1}}) {
        std::vector<std::atomic<int>> hits(1000);
        concurrency::parallel_for(c.first, c.last, c.step, [&](int i) { hits[i]++; });
        for (int i = 0; i < 1000; ++i) {
            const bool expected = i >= c.first && i < c.last && (i - c.first) % c.step == 0;
            EXPECT_EQ(hits[i].load(), expected ? 1 : 0) << c.first << ".." << c.last << " step " << c.step << " at " << i;
        }
    }
}

TEST(ParallelFor, RowsRunOnWorkerThreadsAndASingleRowOnTheCaller) {
    if (concurrency::WorkerCount() == 0) GTEST_SKIP() << "no worker threads";
    std::mutex m;
    std::set<std::thread::id> threads;
    concurrency::parallel_for(0, 256, [&](int) {
        // The sleep keeps each body slow enough that woken workers claim chunks while the caller
        // is still busy with its own.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard<std::mutex> lock(m);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GT(threads.size(), 1u);

    std::thread::id ran;
    concurrency::parallel_for(0, 1, [&](int) { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST(ParallelFor, NestedAndConcurrentLoopsFinish) {
    std::atomic<int> sum{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            concurrency::parallel_for(0, 16, [&](int) { concurrency::parallel_for(0, 16, [&](int) { sum++; }); });
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(sum.load(), 4 * 16 * 16);
}

TEST(ParallelFor, AnExceptionReachesTheCallerAfterTheLoopEnds) {
    std::atomic<int> running{0};
    EXPECT_THROW(concurrency::parallel_for(0, 100, [&](int i) {
                     running++;
                     if (i == 10) throw std::runtime_error("row failed");
                     running--;
                 }),
                 std::runtime_error);
    // running rises on entry and falls on a normal exit, so 1 means only index 10 never lowered it
    // and no other body was still running when the exception arrived.
    EXPECT_EQ(running.load(), 1);  // only the failed row is left counted: no body still runs
}
