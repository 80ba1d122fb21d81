#pragma once

// The factory preset files compiled into the program. The build generates the definitions
// from the files under presets/factory/, keeping each file's folder in its path, which the
// framework's own binary-data step would drop.
namespace tolvakor::presets::embedded
{
struct File
{
    const char*
        path; // relative to the user preset folder: "Name.tolvakor" or "QUELM/Name.tolvakor"
    const char* data;
    int size;
};

extern const int count;
extern const File list[];
} // namespace tolvakor::presets::embedded
