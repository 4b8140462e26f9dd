// Parallel loops of the parallel-loop runtime: the range is spread over a pool of
// worker threads, and the calling thread works on it too until every index is done.
#pragma once

#include <cstdint>
#include <functional>

namespace concurrency {

namespace details {
// Runs body(i) for i = first, first + step, ... below last; returns when all ran.
// An exception from a body is passed on to the caller after every started index
// has finished (indices not yet started are skipped).
void RunParallelFor(std::int64_t first, std::int64_t last, std::int64_t step,
                    const std::function<void(std::int64_t)>& body);
}  // namespace details

// A count of one index runs on the calling thread.
template <class Index, class Body>
void parallel_for(Index first, Index last, Index step, const Body& body) {
    details::RunParallelFor(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last),
                            static_cast<std::int64_t>(step),
                            [&body](std::int64_t i) { body(static_cast<Index>(i)); });
}

template <class Index, class Body>
void parallel_for(Index first, Index last, const Body& body) {
    parallel_for(first, last, Index{1}, body);
}

// The number of worker threads of the pool (the calling thread not counted).
unsigned WorkerCount();

}  // namespace concurrency
