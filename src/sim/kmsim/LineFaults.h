#pragma once
// Faults on the line, applied to what the instrument sends on either path.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "SimRandom.h"

struct FaultOptions {
    double dropRate = 0;     // each sent byte is lost with this probability
    double corruptRate = 0;  // each sent byte is altered with this probability
    long long stallAfter = -1;  // an upload stops after this many of its bytes (-1: never)
    int closeOn = -1;        // command code that closes the line (-1: none)
    bool usbRefuse = false;  // pipe 0 answers 0 instead of 1
};

class LineFaults {
public:
    LineFaults(const FaultOptions& options, std::uint64_t seed) : m_options(options), m_rng(seed ^ 0x5EEDFA17ull) {}

    const FaultOptions& options() const { return m_options; }
    bool active() const { return m_options.dropRate > 0 || m_options.corruptRate > 0; }

    // Applies drop and corruption in place; returns the new length.
    std::size_t apply(std::uint8_t* bytes, std::size_t n)
    {
        if (!active())
            return n;
        std::lock_guard lock(m_mutex);
        std::size_t out = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (m_options.dropRate > 0 && m_rng.chance(m_options.dropRate))
                continue;
            std::uint8_t b = bytes[i];
            if (m_options.corruptRate > 0 && m_rng.chance(m_options.corruptRate))
                b ^= static_cast<std::uint8_t>(1 + m_rng.between(0, 254));
            bytes[out++] = b;
        }
        return out;
    }

    // How many of n upload bytes may still go out before the stall; counts them.
    std::size_t uploadAllowance(std::size_t n)
    {
        if (m_options.stallAfter < 0)
            return n;
        std::lock_guard lock(m_mutex);
        const long long left = m_options.stallAfter - m_uploadSent;
        const std::size_t allowed = left <= 0 ? 0 : static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(n)));
        m_uploadSent += static_cast<long long>(allowed);
        return allowed;
    }
    // A new upload starts counting from zero.
    void startUpload()
    {
        std::lock_guard lock(m_mutex);
        m_uploadSent = 0;
    }

private:
    FaultOptions m_options;
    std::mutex m_mutex;
    SimRandom m_rng;
    long long m_uploadSent = 0;
};
