#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>

namespace tolvakor::testing
{
// Names each case of a parameterised suite after its parameter's `what`, kept to the lower-case
// letters, which a test name may hold.
struct NamedByWhat
{
    template <typename Param>
    std::string operator() (const ::testing::TestParamInfo<Param>& info) const
    {
        return juce::String (info.param.what)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyz")
            .toStdString();
    }
};
} // namespace tolvakor::testing
