#pragma once

#include "dsp/AdaaTanh.h"
#include "dsp/Chorus.h"
#include "dsp/Decibels.h"
#include "dsp/Tilt.h"
#include "dsp/Widener.h"
#include "engine/CleanupFilter.h"
#include "engine/CeilingClippers.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tolvakor
{
// Everything after the two layers meet: the drask pair runs through the cleanup high-pass,
// the chorus and the widener (only while the aligned amplitude envelope is open; the first
// silent sample clears their state once), then both layers are tilted by the played note,
// multiplied by their aligned envelopes A and S, summed, trimmed and optionally soft-clipped:
//   dL,R = drask L,R x tilt(drask) x A,  s = sub x tilt(sub) x S,
//   main = (dL,R + s) x trim,  drask bus = dL,R x trim,  sub bus = s x trim,
// each of the five through its own unnormalised antialiased tanh when the ceiling is on.
class PostChain
{
public:
    struct Output
    {
        double mainLeft = 0.0, mainRight = 0.0;
        double draskLeft = 0.0, draskRight = 0.0;
        double sub = 0.0;
        double subStem = 0.0, draskStem = 0.0; // after tilt and envelope, before trim and ceiling
    };

    enum Clipper
    {
        mainLeftClip = 0,
        mainRightClip,
        draskLeftClip,
        draskRightClip,
        subClip,
        numClippers
    };

    PostChain() noexcept { clearClippers(); }

    // A new engine rate: lines resized and silenced, smoothers settled, clippers cleared.
    void prepare (double fs, double cleanupHz, bool track);

    // Silence without touching the rate (the processor's reset).
    void reset() noexcept;

    inline void setTrimDb (double db) noexcept
    {
        if (db == trimDb) // set every sample; a settled trim keeps its gain
            return;
        trimDb = db;
        trimGain = decibelsToGain (db);
    }

    // The drask pair's effects for one sample: cleanup, chorus and widener while the aligned
    // amplitude envelope is open; silence (and one clearing of their state) otherwise.
    inline void runEffects (double& left, double& right, double ampEnv, double subEnv,
                            double noteHz) noexcept
    {
        silent = ampEnv <= 0.0 && subEnv <= 0.0;
        cleanup.follow (noteHz, silent);

        if (ampEnv > 0.0)
        {
            flushed = false;
            cleanup.makeCoefficients();
            if (cleanup.pairedChannels)
                cleanup.processPair (left, right);
            else
            {
                left = cleanup.process (left, 0);
                right = cleanup.process (right, 1);
            }
            chorus.process (left, right);
            right = widener.process (right);
            return;
        }

        left = right = 0.0;
        if (!flushed)
        {
            cleanup.clear();
            chorus.clearLines();
            widener.clear();
            flushed = true;
        }
        if (chorus.running())
            chorus.advance();
    }

    // Tilt, envelopes, mix, trim and ceiling for the same sample, after runEffects.
    // side, when not null, is a saturator that steps on the ceiling's kernel too if it runs.
    // clip false leaves the ceiling to the caller (the five outputs come back unclipped).
    inline Output mix (double left, double right, double subLayer, double ampEnv, double subEnv,
                       double pitch, CeilingClippers::Side* side = nullptr,
                       bool clip = true) noexcept
    {
        const auto octaves = tilt.octaves (pitch, silent);
        if (silent)
            return clip ? silence (side) : Output {};
        if (octaves != tiltMadeFor || draskTiltDb != draskTiltMadeFor ||
            subTiltDb != subTiltMadeFor)
        {
            // Only a moving pitch or tilt needs new gains.
            tiltMadeFor = octaves;
            draskTiltMadeFor = draskTiltDb;
            subTiltMadeFor = subTiltDb;
            draskTiltGain = Tilt::gainFor (octaves, draskTiltDb);
            subTiltGain = Tilt::gainFor (octaves, subTiltDb);
        }
        const auto draskGain = draskTiltGain * ampEnv;
        const auto s = subLayer * subTiltGain * subEnv;
        const auto dL = left * draskGain, dR = right * draskGain;

        Output out;
        out.subStem = s;
        out.draskStem = 0.5 * (dL + dR);
        out.mainLeft = (dL + s) * trimGain;
        out.mainRight = (dR + s) * trimGain;
        out.draskLeft = dL * trimGain;
        out.draskRight = dR * trimGain;
        out.sub = s * trimGain;
        if (ceilingOn && clip)
            clipOutputs (out, side);
        return out;
    }

    // Both steps at once. draskLeft/Right is the scaled drask pair, subLayer the aligned sub
    // output plus the knock, ampEnv and subEnv the aligned envelopes, pitch and noteHz the note.
    inline Output process (double draskLeft, double draskRight, double subLayer, double ampEnv,
                           double subEnv, double pitch, double noteHz) noexcept
    {
        runEffects (draskLeft, draskRight, ampEnv, subEnv, noteHz);
        return mix (draskLeft, draskRight, subLayer, ampEnv, subEnv, pitch);
    }

    // Silent with the effects flushed and every clipper's memory zero: what mix() would give is
    // exactly zero on every output, and all that still moves is what runEffects() and
    // advanceSilence() move.
    bool atRest() const noexcept
    {
        if (!silent || !flushed)
            return false;
        for (const auto& c : clippers)
            if (c.x1 != 0.0 || c.f1 != 0.0)
                return false;
        return ceiling.atRest();
    }

    // What mix() moves on a silent sample besides the clippers: the tilt's pitch.
    inline void advanceSilence (double pitch) noexcept { tilt.octaves (pitch, true); }

    CleanupFilter cleanup;
    Chorus chorus;
    Widener widener;
    Tilt tilt;
    std::array<AdaaTanh, numClippers> clippers {};
    // The same five clippers as lanes of one register: the fast path.
    CeilingClippers ceiling;
    // Runs the clippers one by one on the scalar maths: the reference the fast path is held to
    // (Synth::referenceChains sets it at preparation).
    bool scalarClippers = false;
    double trimGain = 1.0;
    bool ceilingOn = true;
    double subTiltDb = -3.0;
    double draskTiltDb = -1.5;
    bool flushed = false;
    bool silent = true; // both aligned envelopes at 0 on the current sample

private:
    static constexpr double notYet = std::numeric_limits<double>::quiet_NaN();
    double trimDb = notYet;
    double tiltMadeFor = notYet, draskTiltMadeFor = notYet, subTiltMadeFor = notYet;
    double draskTiltGain = 1.0, subTiltGain = 1.0;

    void clearClippers() noexcept;

    // Both envelopes closed: every output is zero. The clippers still see their zero input, so
    // they end the stretch with an input and an antiderivative of exactly 0, as they would have.
    inline Output silence (CeilingClippers::Side* side) noexcept
    {
        Output out;
        if (ceilingOn)
            clipOutputs (out, side);
        return out;
    }

    // The five outputs through their ceilings: together on the vector kernel, or one after
    // another on their scalar clippers (the reference, scalarClippers, and CPUs without AVX2).
    inline void clipOutputs (Output& out, CeilingClippers::Side* side) noexcept
    {
        if (scalarClippers || !ceiling.vectorised())
        {
            out.mainLeft = clip (mainLeftClip, out.mainLeft);
            out.mainRight = clip (mainRightClip, out.mainRight);
            out.draskLeft = clip (draskLeftClip, out.draskLeft);
            out.draskRight = clip (draskRightClip, out.draskRight);
            out.sub = clip (subClip, out.sub);
            return;
        }
        alignas (64) double y[CeilingClippers::kLanes];
        if (ceiling.mainOnly())
        {
            // The drask and sub buses are off: nothing reads their outputs.
            ceiling.processMain (out.mainLeft, out.mainRight, y, side);
            if (side != nullptr)
                side->stepped = true;
            out.mainLeft = y[mainLeftClip];
            out.mainRight = y[mainRightClip];
            out.draskLeft = out.draskRight = out.sub = 0.0;
            return;
        }
        ceiling.process (out.mainLeft, out.mainRight, out.draskLeft, out.draskRight, out.sub, y,
                         side);
        if (side != nullptr)
            side->stepped = true;
        out.mainLeft = y[mainLeftClip];
        out.mainRight = y[mainRightClip];
        out.draskLeft = y[draskLeftClip];
        out.draskRight = y[draskRightClip];
        out.sub = y[subClip];
    }

    // The difference quotient of two nearly equal antiderivatives can round a hair past 1 for
    // very loud input; the ceiling promises never to pass full scale, so it is held there.
    inline double clip (int which, double x) noexcept
    {
        auto& clipper = clippers[static_cast<std::size_t> (which)];
        // Zero after zero is zero, and F(0) = 0: no logarithm needed for silence.
        if (x == 0.0 && clipper.x1 == 0.0)
        {
            clipper.f1 = 0.0;
            return 0.0;
        }
        const auto y = clipper.process (x);
        return y > 1.0 ? 1.0 : (y < -1.0 ? -1.0 : y);
    }
};
} // namespace tolvakor
