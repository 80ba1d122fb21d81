#pragma once

#include <juce_core/juce_core.h>

namespace tolvakor::presets
{
// Replaces `target` with `bytes` so that it holds either its old content or the whole new
// content, never a part: the bytes go to a hidden temporary file in the same folder, every
// byte is checked as written and flushed to the disk, and only then is the temporary file
// renamed over the target. On any failure (a full disk, a size limit, a missing folder, a
// folder in the target's place) the temporary file is removed, the target is left exactly as
// it was and the result is false. A link at the target's path is replaced, not followed.
bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);

// The same for text, written as UTF-8 without a byte-order mark.
bool replaceFileAtomically (const juce::File& target, const juce::String& text);
} // namespace tolvakor::presets
