// SPDX-License-Identifier: BSD-3-Clause
#include "workPool.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t keptLimit = (std::size_t(256) << 20) / sizeof(double);

struct Kept {
    std::unique_ptr<double[]> buffer;
    std::size_t capacity;
};

std::mutex& poolMutex()
{
    static std::mutex m;
    return m;
}

// Oldest first; their capacities add up to keptLimit at most.
std::vector<Kept>& pool()
{
    static std::vector<Kept> kept;
    return kept;
}

}  // namespace

WorkLease::WorkLease(std::size_t size) : capacity_(size)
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
    }
    buffer_.reset(new double[std::max<std::size_t>(size, 1)]);  // not zeroed
}

WorkLease::~WorkLease()
{
    if (!buffer_ || capacity_ > keptLimit) {
        return;
    }
    const std::lock_guard<std::mutex> lock(poolMutex());
    std::vector<Kept>& kept = pool();
    kept.push_back({std::move(buffer_), capacity_});
    std::size_t total = 0;
    for (const Kept& k : kept) {
        total += k.capacity;
    }
    while (total > keptLimit) {
        total -= kept.front().capacity;
        kept.erase(kept.begin());
    }
}
