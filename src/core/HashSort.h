// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

// Sorts hash values ascending. Hashes are spread evenly over all their bits:
// a radix sort takes a fixed number of passes over them, where a comparison
// sort of the hundred thousand keys a long list gives takes several times as long.
inline void sortHashes(std::vector<std::size_t>& keys)
{
    constexpr unsigned BITS = 11;
    constexpr std::size_t DIGITS = std::size_t(1) << BITS;
    // Below this a comparison sort is the quicker.
    constexpr std::size_t RADIX_FROM = 1024;
    if (keys.size() < RADIX_FROM) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<std::size_t> spare(keys.size());
    std::size_t* from = keys.data();
    std::size_t* to = spare.data();
    for (unsigned shift = 0; shift < sizeof(std::size_t) * 8; shift += BITS) {
        std::array<std::size_t, DIGITS> start {};
        for (std::size_t i = 0; i < keys.size(); ++i)
            ++start[(from[i] >> shift) & (DIGITS - 1)];
        std::size_t sum = 0;
        for (std::size_t& count : start)
            sum += std::exchange(count, sum);
        for (std::size_t i = 0; i < keys.size(); ++i)
            to[start[(from[i] >> shift) & (DIGITS - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data())
        std::copy(from, from + keys.size(), keys.data());
}
