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
    notifier tells the host as its own edits, through the component handler the host gave, and only
    on the thread the host gave it on (the host's UI thread, the one edits belong to):
    - a choice delivered on that thread is told at once, before the host's call returns, so no
      change of the host's can come in between; and if it came with a block (a host that processes
      on its UI thread), told again as the block starts, since the host's later changes in the same
      block may have replaced what was told;
    - a choice delivered elsewhere (with a block, on the audio thread) is told by a timer on the
      plug-in's message thread when that is the host's UI thread and the transport stands. While it
      plays, the host may have sent newer values that reach the plug-in only with the next block, and
      an edit made from the plug-in's older ones would replace them.
    Where the plug-in's message thread is not the host's (on Linux until the host attaches its run
    loop for a window), nothing is sent from it: that thread may not call into the host. */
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

    /** Any thread, the audio thread included (then no lock, no allocation): a choice loaded its
        values into the group's parameters. */
    void algorithmLoaded (int group) noexcept;

    /** Audio thread, as each block starts, with whether the host's transport plays. */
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
        std::atomic<bool> toldOnUiThread { false };
    };
    std::array<Group, maxGroups> groups;

    // Written and used on the host's UI thread only; the thread's identity is read anywhere.
    Steinberg::Vst::IComponentHandler* componentHandler = nullptr;
    std::atomic<juce::Thread::ThreadID> hostUiThread { nullptr };
    std::atomic<bool> transportPlaying { false };
    std::atomic<int> settingLoads { 0 };

    JUCE_DECLARE_NON_COPYABLE (HostNotifier)
};
