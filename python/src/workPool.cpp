// SPDX-License-Identifier: BSD-3-Clause
#include "workPool.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Kept {
    std::unique_ptr<double[]> buffer;
    std::size_t capacity;
};

std::mutex& poolMutex()
{
    static std::mutex m;
    return m;
}

// Oldest first; their capacities add up to the last lease's limit at most.
std::vector<Kept>& pool()
{
    static std::vector<Kept> kept;
    return kept;
}

}  // namespace

std::size_t pooledWorkBytes()
{
    const std::lock_guard<std::mutex> lock(poolMutex());
    std::size_t total = 0;
    for (const Kept& k : pool()) {
        total += k.capacity;
    }
    return total * sizeof(double);
}

WorkLease::WorkLease(std::size_t size, std::size_t keepBytes)
    : capacity_(size), keepLimit_(keepBytes / sizeof(double))
{
    {
        const std::lock_guard<std::mutex> lock(poolMutex());
        std::vector<Kept>& kept = pool();
        // The smallest kept buffer that is large enough.
        auto best = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->capacity >= size && (best == kept.end() || it->capacity < best->capacity)) {
                best = it;
            }
        }
        if (best != kept.end()) {
            buffer_ = std::move(best->buffer);
            capacity_ = best->capacity;
            kept.erase(best);
            return;
        }
        // None is large enough: the kept ones that the new one and they
        // would pass the limit with go first, so that memory counted as the
        // pool's is not held twice.
        std::size_t total = size;
        for (const Kept& k : kept) {
            total += k.capacity;
        }
        while (!kept.empty() && total > keepLimit_) {
            total -= kept.front().capacity;
            kept.erase(kept.begin());
        }
    }
    buffer_.reset(new double[std::max<std::size_t>(size, 1)]);  // not zeroed
}

WorkLease::~WorkLease()
{
    if (!buffer_ || capacity_ > keepLimit_) {
        return;
    }
    const std::lock_guard<std::mutex> lock(poolMutex());
    std::vector<Kept>& kept = pool();
    kept.push_back({std::move(buffer_), capacity_});
    std::size_t total = 0;
    for (const Kept& k : kept) {
        total += k.capacity;
    }
    while (total > keepLimit_) {
        total -= kept.front().capacity;
        kept.erase(kept.begin());
    }
}
