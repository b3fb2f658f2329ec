// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HashSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

// Sorted as a comparison sort sorts them, on both sides of the size where the
// radix sort takes over, with equal keys and keys that differ in one high bit only.
TEST(HashSortTest, SortsAsAComparisonSortDoes)
{
    std::mt19937_64 random(7);
    for (const std::size_t size : { std::size_t(0), std::size_t(1), std::size_t(1023), std::size_t(1024), std::size_t(70001) }) {
        std::vector<std::size_t> keys(size);
        for (std::size_t i = 0; i < size; ++i) {
            switch (i % 4) {
            case 0: keys[i] = random(); break;
            case 1: keys[i] = 42; break;
            case 2: keys[i] = std::size_t(1) << 63 | (i & 3); break;
            default: keys[i] = ~std::size_t(0) - (i % 5); break;
            }
        }
        std::vector<std::size_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        sortHashes(keys);
        EXPECT_EQ(keys, expected) << size;
    }
}
