#pragma once

#include "meters/MeterFeed.h"

#include <cmath>
#include <vector>

namespace tolvakor::testing
{
constexpr double pi = 3.14159265358979323846;

inline float sine (double hz, double fs, long n, double amplitude = 1.0, double phase = 0.0)
{
    return static_cast<float> (amplitude *
                               std::sin (2.0 * pi * hz * static_cast<double> (n) / fs + phase));
}

// Plays a stereo signal into a feed whose thread is not running, one hop at a time, analysing
// each hop as it arrives. `left` and `right` take the running sample index.
template <typename Left, typename Right>
void playHops (MeterFeed& feed, int hops, long& clock, Left&& left, Right&& right)
{
    std::vector<float> l (MeterFeed::hopSize), r (MeterFeed::hopSize);
    for (int h = 0; h < hops; ++h)
    {
        for (int i = 0; i < MeterFeed::hopSize; ++i, ++clock)
        {
            l[static_cast<size_t> (i)] = left (clock);
            r[static_cast<size_t> (i)] = right (clock);
        }
        feed.pushOutput (l.data(), r.data(), MeterFeed::hopSize);
        feed.analyseQueued();
    }
}

template <typename Signal>
void playMonoHops (MeterFeed& feed, int hops, long& clock, Signal&& signal)
{
    playHops (feed, hops, clock, signal, signal);
}

inline void playSilence (MeterFeed& feed, int hops)
{
    long clock = 0;
    playMonoHops (feed, hops, clock, [] (long) { return 0.0f; });
}

inline MeterFeed::Snapshot snapshotOf (const MeterFeed& feed)
{
    MeterFeed::Snapshot s;
    feed.copySnapshot (s);
    return s;
}
} // namespace tolvakor::testing
