/*
 * Fixture that gives editor tests a live processor and editor, access to parameters and controls
 * by id, and a way to paint the editor into an image without a window.
 */
#pragma once

#include "plugin/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"
#include "ui/theme/ThemeResources.h"

#include <gtest/gtest.h>

namespace tolvakor::testing
{
// A processor with its editor, the editor deleted first as every host does.
class EditorRig : public ::testing::Test
{
protected:
    void SetUp() override { editor = std::make_unique<PluginEditor> (processor); }
    void TearDown() override { editor.reset(); }

    void set (const char* id, float value)
    {
        // The host interface takes a normalised value, so the plain one is converted first. The id
        // must belong to an existing parameter.
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float get (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Finds a control by its component name; null when none of the three lists has it.
    juce::Component* control (const juce::String& id) const
    {
        for (auto* c : editor->knobs)
            if (c->getName() == id)
                return c;
        for (auto* c : editor->segmenteds)
            if (c->getName() == id)
                return c;
        for (auto* c : editor->switches)
            if (c->getName() == id)
                return c;
        return nullptr;
    }

    juce::Image render (float scale = 1.0f)
    {
        // The editor keeps this size afterwards, so callers can derive the true scale from its
        // width.
        editor->setSize (juce::roundToInt (1711.0f * scale), juce::roundToInt (1077.0f * scale));
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        return image;
    }

    juce::SharedResourcePointer<ui::ThemeResources> theme;
    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor;
};
} // namespace tolvakor::testing
