#pragma once

#include <juce_events/juce_events.h>

#include <memory>

// Runs the message loop until the condition holds or the time is up, and says whether it holds.
// Tests wait on what they expect to see rather than for a fixed time, which would also pass when
// the event never came, or fail on a slow machine.
template <typename Condition>
bool runMessagesUntil (Condition&& condition, int timeoutMilliseconds = 2000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

// Runs the message loop until every message posted before the call has been delivered: the way
// to see that something which would happen through the loop (a deletion, a callback) did not.
inline bool runPendingMessages (int timeoutMilliseconds = 2000)
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered]
        { *delivered = true; });
    return runMessagesUntil ([delivered]
        { return *delivered; },
        timeoutMilliseconds);
}
