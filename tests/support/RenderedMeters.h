#pragma once

#include "support/ProcessorRig.h"

#include <functional>

namespace tolvakor::testing
{
// A real processor playing a bass note with its meter thread stopped, so that a test analyses
// each hop itself and sees every snapshot the thread would publish, without waiting.
class RenderedMeters
{
public:
    RenderedMeters() { rig.processor.meterFeed.stop(); }

    // Renders `hops` hops of 512 samples (the note pressed at the start of the first call),
    // analysing each and handing its snapshot to `eachHop`.
    void play (int hops, const std::function<void (const MeterFeed::Snapshot&)>& eachHop = {})
    {
        for (int h = 0; h < hops; ++h)
        {
            std::vector<ProcessorRig::Event> events;
            if (!pressed)
                events.push_back ({0, ProcessorRig::on (note, 0.9f)});
            pressed = true;
            rig.render (MeterFeed::hopSize, events);
            rig.processor.meterFeed.analyseQueued();
            if (eachHop)
                eachHop (snapshot());
        }
    }

    // The old note released and the new one pressed at the start of the next hop.
    void changeNote (int newNote)
    {
        rig.render (64, {{0, ProcessorRig::off (note)}});
        note = newNote;
        pressed = false;
    }

    MeterFeed::Snapshot snapshot() const
    {
        MeterFeed::Snapshot s;
        rig.processor.meterFeed.copySnapshot (s);
        return s;
    }

    MeterFeed& feed() { return rig.processor.meterFeed; }

    int note = 33; // A1
    ProcessorRig rig {48000.0, 512};

private:
    bool pressed = false;
};
} // namespace tolvakor::testing
