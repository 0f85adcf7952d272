#pragma once
// Min/max pyramids over a recording, so that a chart column covering any number of samples
// is summarised in a few steps. Level 0 summarises blocks of 16 samples, each level above
// summarises 16 entries of the level below. Built once per capture; immutable afterwards,
// so any thread may query a built pyramid. Plain C++; no Qt.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

inline constexpr std::size_t kPyramidFanout = 16;

// Generic block pyramid. Node must provide merge(const Node&); Leaf is a callable
// (std::size_t i) -> Node giving the summary of sample i alone.
template <class Node>
class BlockPyramid {
public:
    template <class Leaf>
    void build(std::size_t count, const Leaf& leaf)
    {
        m_count = count;
        m_levels.clear();
        std::vector<Node> level((count + kPyramidFanout - 1) / kPyramidFanout);
        for (std::size_t b = 0; b < level.size(); ++b) {
            const std::size_t first = b * kPyramidFanout;
            const std::size_t last = std::min(count, first + kPyramidFanout);
            Node n = leaf(first);
            for (std::size_t i = first + 1; i < last; ++i)
                n.merge(leaf(i));
            level[b] = n;
        }
        while (!level.empty()) {
            m_levels.push_back(std::move(level));
            const std::vector<Node>& below = m_levels.back();
            if (below.size() <= 1)
                break;
            std::vector<Node> up((below.size() + kPyramidFanout - 1) / kPyramidFanout);
            for (std::size_t b = 0; b < up.size(); ++b) {
                const std::size_t first = b * kPyramidFanout;
                const std::size_t last = std::min(below.size(), first + kPyramidFanout);
                Node n = below[first];
                for (std::size_t i = first + 1; i < last; ++i)
                    n.merge(below[i]);
                up[b] = n;
            }
            level = std::move(up);
        }
    }

    std::size_t size() const { return m_count; }
    std::size_t levelCount() const { return m_levels.size(); }

    // Summary of samples [first, last), clipped to the recording; `acc` is merged into.
    // Returns false when the clipped range is empty (acc untouched).
    template <class Leaf>
    bool query(std::size_t first, std::size_t last, const Leaf& leaf, Node& acc) const
    {
        last = std::min(last, m_count);
        if (first >= last)
            return false;
        bool any = false;
        auto take = [&](const Node& n) {
            if (any) {
                acc.merge(n);
            } else {
                acc = n;
                any = true;
            }
        };
        // Ragged ends from the samples themselves, the aligned middle from the levels.
        while (first < last && first % kPyramidFanout != 0)
            take(leaf(first++));
        while (last > first && last % kPyramidFanout != 0 && last != m_count)
            take(leaf(--last));
        if (first == last)
            return true;
        std::size_t lo = first / kPyramidFanout;
        std::size_t hi = (last + kPyramidFanout - 1) / kPyramidFanout;  // last may be m_count
        for (std::size_t lvl = 0; lvl < m_levels.size() && lo < hi; ++lvl) {
            const std::vector<Node>& nodes = m_levels[lvl];
            const bool top = lvl + 1 == m_levels.size();
            if (top || hi - lo < 2 * kPyramidFanout) {
                for (std::size_t i = lo; i < hi; ++i)
                    take(nodes[i]);
                break;
            }
            while (lo < hi && lo % kPyramidFanout != 0)
                take(nodes[lo++]);
            while (hi > lo && hi % kPyramidFanout != 0 && hi != nodes.size())
                take(nodes[--hi]);
            lo /= kPyramidFanout;
            hi = (hi + kPyramidFanout - 1) / kPyramidFanout;
        }
        return true;
    }

private:
    std::size_t m_count = 0;
    std::vector<std::vector<Node>> m_levels;
};

struct MinMax {
    std::int32_t min = std::numeric_limits<std::int32_t>::max();
    std::int32_t max = std::numeric_limits<std::int32_t>::min();
    void merge(const MinMax& o)
    {
        min = std::min(min, o.min);
        max = std::max(max, o.max);
    }
    bool valid() const { return min <= max; }
};

// An analog signal (travel counts, current counts, 10 ms displacement) and its pyramid.
class AnalogPyramid {
public:
    AnalogPyramid() = default;
    explicit AnalogPyramid(std::vector<std::int32_t> values);

    std::size_t size() const { return m_values.size(); }
    const std::vector<std::int32_t>& values() const { return m_values; }
    std::int32_t value(std::size_t i) const { return m_values[i]; }
    // Min and max over samples [first, last); invalid() when the range holds no sample.
    MinMax query(std::size_t first, std::size_t last) const;

private:
    std::vector<std::int32_t> m_values;
    BlockPyramid<MinMax> m_pyramid;
};

// Per-channel summary of contact samples, one bit per channel (bit k-1 = channel k).
struct ContactSummary {
    std::uint16_t anyClosed = 0;
    std::uint16_t allClosed = 0xFFFF;
    std::uint16_t changed = 0;  // closed state differs from the previous sample's
    std::uint16_t low = 0;      // drawn at the bar floor in bar style
    void merge(const ContactSummary& o)
    {
        anyClosed |= o.anyClosed;
        allClosed &= o.allClosed;
        changed |= o.changed;
        low |= o.low;
    }
    std::uint16_t anyOpen() const { return static_cast<std::uint16_t>(~allClosed); }
};

// Contact words in channel order and their pyramid. The sample before the first reads as
// all open, so a channel closed at sample 0 counts as changed there.
class ContactPyramid {
public:
    ContactPyramid() = default;
    // words[i]: bit k-1 set when channel k (1..12) is closed at sample i.
    explicit ContactPyramid(std::vector<std::uint16_t> words);

    std::size_t size() const { return m_words.size(); }
    std::uint16_t word(std::size_t i) const { return i < m_words.size() ? m_words[i] : 0; }
    // Channels drawn at the bar floor at sample i in bar style.
    std::uint16_t lowMask(std::size_t i) const { return i < m_low.size() ? m_low[i] : 0; }
    bool closed(std::size_t i, int channel) const { return (word(i) >> (channel - 1)) & 1u; }
    // Summary of samples [first, last); false when the range holds no sample.
    bool query(std::size_t first, std::size_t last, ContactSummary& out) const;

private:
    ContactSummary leaf(std::size_t i) const
    {
        const std::uint16_t w = m_words[i];
        const std::uint16_t before = i > 0 ? m_words[i - 1] : 0;
        return ContactSummary{w, w, static_cast<std::uint16_t>(w ^ before), m_low[i]};
    }

    std::vector<std::uint16_t> m_words;
    std::vector<std::uint16_t> m_low;
    BlockPyramid<ContactSummary> m_pyramid;
};

// Bar-style floor marks, per channel: a closed sample whose neighbours are both closed goes
// to the floor unless the sample before it did; every other closed sample goes to the top.
// Samples outside [0, words.size()) read as open.
std::vector<std::uint16_t> barFloorMask(const std::vector<std::uint16_t>& words);
