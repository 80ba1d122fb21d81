#pragma once

namespace tolvakor::ui
{
// A control that the editor's gate rules can close when its setting has no audible effect: a
// closed control is dimmed and ignores clicks, but keeps following its parameter.
class Gateable
{
public:
    virtual ~Gateable() = default;
    virtual void setGateOpen (bool open) = 0;

    // The alpha of a closed control. JUCE keeps a component's alpha as a byte, so this is
    // stored as 82 of 255.
    static constexpr float closedAlpha = 0.32f;
};
} // namespace tolvakor::ui
