#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

/** Tells the host, from the message thread, the current values of a group of parameters that the
    plug-in changed itself while a host's change of another parameter was being delivered. The
    wrappers deliver a host's value inside a callback of their own (VST3 on the host's thread or the
    audio thread, LV2 on the audio thread) and drop every notification sent from inside it, so the
    host would keep showing, and automating from, the values before. A request is a lock-free flag,
    so it may come from the audio thread; a timer on the message thread sends the values. */
class HostNotifier : private juce::Timer
{
public:
    static constexpr int maxGroups = 3;

    HostNotifier() = default;
    ~HostNotifier() override;

    /** A group of parameters that outlive this object; set before any request. */
    void setGroup (int group, std::vector<juce::AudioProcessorParameter*> parameters);
    /** Starts polling the requests, where there is a message thread (a program that only renders
        has none, and no host to tell). */
    void start();

    /** Any thread, the audio thread included: no lock, no allocation. */
    void request (int group) noexcept;
    /** Drops the requests: after a whole setting was loaded the host was told every value, or
        reads them all itself (a host's state restore). */
    void cancelRequests() noexcept;

private:
    void timerCallback() override;

    struct Group
    {
        std::vector<juce::AudioProcessorParameter*> parameters;
        std::atomic<bool> requested { false };
    };
    std::array<Group, maxGroups> groups;

    JUCE_DECLARE_NON_COPYABLE (HostNotifier)
};
