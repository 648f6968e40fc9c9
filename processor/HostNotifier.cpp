#include "processor/HostNotifier.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace
{
constexpr int pollMilliseconds = 50; // as often as the window compares its controls
} // namespace

HostNotifier::~HostNotifier()
{
    stopTimer();
    setComponentHandler (nullptr);
}

void HostNotifier::setGroup (int group, std::vector<juce::AudioProcessorParameter*> parameters)
{
    groups[(size_t) group].parameters = std::move (parameters);
}

void HostNotifier::setComponentHandler (Steinberg::FUnknown* handler)
{
    // The host hands over its IComponentHandler as an FUnknown; held, so that it outlives its use.
    auto* newHandler = static_cast<Steinberg::Vst::IComponentHandler*> (handler);
    if (newHandler != nullptr)
        newHandler->addRef();
    if (componentHandler != nullptr)
        componentHandler->release();
    componentHandler = newHandler;

    hostUiThread.store (newHandler != nullptr ? juce::Thread::getCurrentThreadId() : nullptr);

    if (newHandler != nullptr && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (pollMilliseconds);
}

void HostNotifier::algorithmLoaded (int group) noexcept
{
    if (settingLoads.load() > 0)
        return;

    groups[(size_t) group].requested.store (true);
}

void HostNotifier::blockStarts (bool playing)
{
    transportPlaying.store (playing);

    // A host processing on its UI thread: the block's changes have all been delivered.
    if (onHostUiThread())
        tellRequested();
}

HostNotifier::SettingLoad::SettingLoad (HostNotifier& notifierToHold) noexcept
    : notifier (notifierToHold)
{
    notifier.settingLoads.fetch_add (1);
}

HostNotifier::SettingLoad::~SettingLoad()
{
    for (auto& group : notifier.groups)
        group.requested.store (false);

    notifier.settingLoads.fetch_sub (1);
}

bool HostNotifier::onHostUiThread() const noexcept
{
    const auto thread = hostUiThread.load();
    return thread != nullptr && thread == juce::Thread::getCurrentThreadId();
}

void HostNotifier::timerCallback()
{
    if (onHostUiThread() && ! transportPlaying.load())
        tellRequested();
}

void HostNotifier::tellRequested()
{
    // The values as they are now: a value the host changed since the choice is told as it is now.
    for (auto& group : groups)
        if (group.requested.exchange (false))
            for (auto* parameter : group.parameters)
            {
                // The plug-in's VST3 parameter IDs are their indices.
                const auto id = (Steinberg::Vst::ParamID) parameter->getParameterIndex();
                componentHandler->beginEdit (id);
                componentHandler->performEdit (id, parameter->getValue());
                componentHandler->endEdit (id);
            }
}
