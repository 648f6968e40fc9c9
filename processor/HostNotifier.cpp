#include "processor/HostNotifier.h"

namespace
{
constexpr int pollMilliseconds = 50; // as often as the window compares its controls
} // namespace

HostNotifier::~HostNotifier()
{
    stopTimer();
}

void HostNotifier::setGroup (int group, std::vector<juce::AudioProcessorParameter*> parameters)
{
    groups[(size_t) group].parameters = std::move (parameters);
}

void HostNotifier::start()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (pollMilliseconds);
}

void HostNotifier::request (int group) noexcept
{
    groups[(size_t) group].requested.store (true);
}

void HostNotifier::cancelRequests() noexcept
{
    for (auto& group : groups)
        group.requested.store (false);
}

void HostNotifier::timerCallback()
{
    // Notifies without setting: a value changed again since the request goes out as it is now,
    // never overwritten with an older one.
    for (auto& group : groups)
        if (group.requested.exchange (false))
            for (auto* parameter : group.parameters)
                parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
