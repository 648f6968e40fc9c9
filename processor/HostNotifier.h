#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace Steinberg::Vst
{
class IComponentHandler;
} // namespace Steinberg::Vst

/** Tells a VST3 host the values that an algorithm choice loaded into a group of generic parameters.

    The wrappers drop every notification sent while they deliver a host's value, so a host that
    chose the algorithm itself would keep showing, and automating from, the values before. The
    notifier tells the host as its own edits, through the component handler the host gave, on the
    thread the host gave it on (the host's UI thread, the one edits belong to), and never from inside
    a host's call that delivers a value: an edit sent from there comes straight back into that
    delivery in JUCE's own hosts. It tells the group's values as they are then:
    - as a block starts, where the host processes on its UI thread: the block's changes have all
      been delivered by then;
    - from a timer on the plug-in's message thread, where that is the host's UI thread, while the
      transport stands. While it plays, the host may have sent newer values that reach the plug-in
      only with the next block, and an edit made from the plug-in's older ones would replace them.
    Where neither runs on the host's UI thread (on Linux, with the window closed, the plug-in's
    message thread is a thread of its own, which may not call into the host), nothing is told. */
class HostNotifier : private juce::Timer
{
public:
    static constexpr int maxGroups = 3;

    HostNotifier() = default;
    ~HostNotifier() override;

    /** A group of parameters that outlive this object; set before any choice. */
    void setGroup (int group, std::vector<juce::AudioProcessorParameter*> parameters);

    /** The host's component handler (an IComponentHandler) or null, on the host's UI thread. */
    void setComponentHandler (Steinberg::FUnknown* handler);

    /** Any thread, the audio thread included (no lock, no allocation): a choice loaded its values
        into the group's parameters. */
    void algorithmLoaded (int group) noexcept;

    /** Audio thread, as each block starts, with whether the host's transport plays (no lock, no
        allocation unless this is the host's UI thread). */
    void blockStarts (bool playing);

    /** While a whole setting loads, the choices it makes are not told, and what waited is dropped
        when it is done: the loading tells the host every value itself, or the host reads them all
        after a state of its own. */
    class SettingLoad
    {
    public:
        explicit SettingLoad (HostNotifier& notifierToHold) noexcept;
        ~SettingLoad();

    private:
        HostNotifier& notifier;
        JUCE_DECLARE_NON_COPYABLE (SettingLoad)
    };

private:
    void timerCallback() override;
    bool onHostUiThread() const noexcept;
    void tellRequested();

    struct Group
    {
        std::vector<juce::AudioProcessorParameter*> parameters;
        std::atomic<bool> requested { false };
    };
    std::array<Group, maxGroups> groups;

    // Written and used on the host's UI thread only; the thread's identity is read anywhere.
    Steinberg::Vst::IComponentHandler* componentHandler = nullptr;
    std::atomic<juce::Thread::ThreadID> hostUiThread { nullptr };
    std::atomic<bool> transportPlaying { false };
    std::atomic<int> settingLoads { 0 };

    JUCE_DECLARE_NON_COPYABLE (HostNotifier)
};
