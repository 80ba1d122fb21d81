// tolvakor_editor_cpu: the CPU an open editor costs, measured as a user would see it.
//
// It first runs the audio with no editor open (idle, a note held, after it, audio stopped), then
// opens the product's editor in a real window at scale 1.0 (on the display in DISPLAY, an Xvfb is
// fine), runs an audio thread that calls processBlock in real time (48 kHz, blocks of 512, paced by
// the clock) and pumps the message loop for the measured span. It prints the process's CPU time and
// that of the audio thread alone, each as a percentage of one core: first idle with no note (after
// the glows have died), then with one note held, idle again, and last a plain window with nothing
// of its own, the floor the framework sets. Each thread is listed with its CPU and how often it
// went to sleep (its wake-ups), which is most of what an editor at rest costs. With "held" after
// the seconds it measures only the open editor with the note held, for a profiler to record that
// alone.

#include "plugin/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>

#include <unistd.h>

#include <sys/resource.h>

namespace juce
{
// JUCE's message pump step on Linux: blocks until a message arrives and dispatches it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    auto seconds = [] (const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

struct ThreadUse
{
    double seconds = 0.0;
    // Voluntary context switches: how often the thread went to sleep, so about its wake-ups.
    long long sleeps = 0;
};

long long sleepsOf (const juce::File& task)
{
    for (const auto& line :
         juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
        if (line.startsWith ("voluntary_ctxt_switches:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}

// CPU seconds and sleeps of every thread of the process, by thread name and id, from /proc.
std::map<juce::String, ThreadUse> threadTimes()
{
    std::map<juce::String, ThreadUse> times;
    const auto ticks = static_cast<double> (sysconf (_SC_CLK_TCK));
    for (const auto& entry :
         juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto name =
            stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        // The scheduler's own count is in nanoseconds; stat's utime and stime (fields 11 and 12
        // after the name) only in clock ticks, too coarse for a thread that costs a fraction of
        // a percent.
        const auto schedstat = juce::StringArray::fromTokens (
            entry.getChildFile ("schedstat").loadFileAsString(), " ", "");
        auto& use = times[name + " " + entry.getFileName()];
        if (schedstat.size() > 0 && schedstat[0].getLargeIntValue() > 0)
            use.seconds = static_cast<double> (schedstat[0].getLargeIntValue()) * 1e-9;
        else if (fields.size() > 12)
            use.seconds = (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / ticks;
        use.sleeps = sleepsOf (entry);
    }
    return times;
}

void pumpFor (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Plays blocks in real time; a note can be started and stopped from the message thread.
struct AudioThread
{
    explicit AudioThread (PluginProcessor& p)
        : processor (p)
    {
        processor.prepareToPlay (rate, block);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration<double> (block / rate);
        int heldNote = -1;
        while (running)
        {
            midi.clear();
            const int wanted = note.load();
            // A paused host delivers no MIDI: the change waits for the next processed block,
            // or a note-off sent while paused would be lost and the note left sounding.
            if (wanted != heldNote && !paused.load())
            {
                if (heldNote >= 0)
                    midi.addEvent (juce::MidiMessage::noteOff (1, heldNote), 0);
                if (wanted >= 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, wanted, 0.9f), 0);
                heldNote = wanted;
            }
            if (!paused.load())
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
            }
            cpu.store (threadCpuSeconds());
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr double rate = 48000.0;
    static constexpr int block = 512;
    PluginProcessor& processor;
    std::atomic<bool> running {true};
    std::atomic<int> note {-1};
    // The host stopped calling processBlock (transport stopped, device closed).
    std::atomic<bool> paused {false};
    std::atomic<double> cpu {0.0};
    std::thread thread;
};

// Lets the program settle for `settle` seconds, then measures it for `seconds`.
void measure (const char* what, AudioThread& audio, double seconds, double settle)
{
    pumpFor (settle);
    const auto process0 = processCpuSeconds();
    const auto audio0 = audio.cpu.load();
    const auto threads0 = threadTimes();
    const auto wall0 = juce::Time::getMillisecondCounterHiRes();
    pumpFor (seconds);
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
    const auto process = processCpuSeconds() - process0;
    const auto audioCpu = audio.cpu.load() - audio0;
    std::printf ("%-28s process %6.2f %% of one core, audio thread %6.2f %%, the rest %6.2f %%\n",
                 what, 100.0 * process / wall, 100.0 * audioCpu / wall,
                 100.0 * (process - audioCpu) / wall);
    // What the process spent that no thread alive now accounts for: threads that came and
    // went during the span (the process's own count keeps what they used).
    double attributed = 0.0;
    for (const auto& [name, use] : threadTimes())
    {
        const auto before = threads0.count (name) != 0 ? threads0.at (name) : ThreadUse {};
        attributed += use.seconds - before.seconds;
        if (use.seconds - before.seconds > 0.0)
            std::printf ("    thread %-24s %6.2f %%, %6.1f wake-ups a second\n", name.toRawUTF8(),
                         100.0 * (use.seconds - before.seconds) / wall,
                         static_cast<double> (use.sleeps - before.sleeps) / wall);
    }
    std::printf ("    threads gone during the span   %6.2f %%\n",
                 100.0 * std::max (0.0, process - attributed) / wall);
    std::fflush (stdout);
}

// With no editor open, nothing reads the meters: what the meter thread costs on its own.
void measureWithoutEditor (AudioThread& audio, double seconds)
{
    measure ("no editor, idle", audio, seconds, 1.0);
    audio.note = 33;
    measure ("no editor, note held", audio, seconds, 1.0);
    // Long enough for the release to die away and the meters' filters to come to rest.
    audio.note = -1;
    measure ("no editor, after a note", audio, seconds, 10.0);
    audio.paused = true;
    measure ("no editor, audio stopped", audio, seconds, 1.0);
    audio.paused = false;
    pumpFor (6.0);
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    const bool heldOnly = argc > 2 && juce::String (argv[2]) == "held";
    // A span of zero would print percentages of nothing: say how to call it instead.
    if (!(seconds > 0.0) || (argc > 2 && !heldOnly) || argc > 3)
    {
        std::fprintf (stderr, "usage: tolvakor_editor_cpu [SECONDS [held]]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;

    auto processor = std::make_unique<PluginProcessor>();
    AudioThread audio (*processor);

    if (!heldOnly)
        measureWithoutEditor (audio, seconds);

    processor->editorScale = 1.0f;
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditorIfNeeded());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    std::printf ("editor %d x %d, %.0f s per measurement\n", editor->getWidth(),
                 editor->getHeight(), seconds);

    // Settled once the first paints, fonts and tiles are done and the glows have died away.
    if (!heldOnly)
        measure ("idle, no note", audio, seconds, 3.0);
    else
        pumpFor (3.0);

    audio.note = 33;
    measure ("note held", audio, seconds, 1.0);
    if (heldOnly)
        return 0;

    audio.note = -1;
    measure ("idle again after the note", audio, seconds, 6.0);

    editor.reset();

    // The floor the framework sets for any open window: a plain window of the editor's size
    // with no timer of its own (on Linux the window's repaint clock runs at the display's rate).
    {
        struct Plain : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        } plain;
        plain.setSize (1711, 1077);
        plain.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        plain.setVisible (true);
        measure ("a plain window, idle", audio, seconds, 2.0);
    }
    return 0;
}
