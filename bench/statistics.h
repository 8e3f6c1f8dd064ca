#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tavrel::bench {

// The middle value; the higher of the two middle ones for an even count.
inline double median(std::vector<double> values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace tavrel::bench
