#pragma once
// Polls a condition until it holds, for tests that wait on another thread or process. The
// deadline only guards against a hang; a passing test never waits for it.
#include <chrono>
#include <functional>

// True as soon as the condition holds; false when it still does not after the timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(30));
