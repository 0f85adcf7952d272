/*
 * Builds both pyramid kinds over their stored samples and answers range queries through
 * BlockPyramid, giving it a leaf callable that reads those samples, so the vectors must be filled
 * before build runs.
 */
#include "SamplePyramid.h"

#include <utility>

AnalogPyramid::AnalogPyramid(std::vector<std::int32_t> values) : m_values(std::move(values))
{
    m_pyramid.build(m_values.size(), [this](std::size_t i) { return MinMax{m_values[i], m_values[i]}; });
}

MinMax AnalogPyramid::query(std::size_t first, std::size_t last) const
{
    MinMax acc;
    // An empty range leaves acc at its default, whose min is above its max, so valid() is false.
    m_pyramid.query(first, last, [this](std::size_t i) { return MinMax{m_values[i], m_values[i]}; }, acc);
    return acc;
}

std::vector<std::uint16_t> barFloorMask(const std::vector<std::uint16_t>& words)
{
    const std::size_t n = words.size();
    std::vector<std::uint16_t> low(n, 0);
    // Example, one channel closed at all of 5 samples: 0 has an open sample before it, 1 goes to
    // the floor, 2 is held back by the flag, 3 goes down, 4 has an open end after it; so top,
    // floor, top, floor, top.
    std::uint16_t barFlag = 0;  // per channel: the previous point went to the floor
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t here = words[i];
        const std::uint16_t before = i > 0 ? words[i - 1] : 0;
        const std::uint16_t after = i + 1 < n ? words[i + 1] : 0;
        const std::uint16_t floor = static_cast<std::uint16_t>(here & before & after & ~barFlag);
        low[i] = floor;
        barFlag = floor;  // open samples and top samples both clear the flag
    }
    return low;
}

ContactPyramid::ContactPyramid(std::vector<std::uint16_t> words) : m_words(std::move(words))
{
    // Must come before build, because leaf(i) reads m_low[i].
    m_low = barFloorMask(m_words);
    m_pyramid.build(m_words.size(), [this](std::size_t i) { return leaf(i); });
}

bool ContactPyramid::query(std::size_t first, std::size_t last, ContactSummary& out) const
{
    return m_pyramid.query(first, last, [this](std::size_t i) { return leaf(i); }, out);
}
