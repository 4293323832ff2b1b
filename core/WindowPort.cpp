/*
 * Keeps the one installed window port and forwards each call to its matching function, or answers
 * with the no-window value when that function is empty. Every forwarding call copies the function
 * out under portLock and calls it only after the lock is released. A serial counts installs and
 * removals, so queued work can be tied to the window it began under.
 */
#include "core/WindowPort.h"

#include <mutex>

namespace {

std::mutex portLock;
WindowPort installed; // guarded by portLock
std::uint64_t serial = 0; // guarded by portLock

// A copy of one member, so the call runs without the lock held (a box runs a nested loop).
template <typename Member>
auto Installed(Member member)
{
    std::lock_guard lock(portLock);
    // Calling after the lock is released also lets the window's function call back into this file
    // without deadlocking, since std::mutex is not recursive.
    return installed.*member;
}

} // namespace

void InstallWindowPort(WindowPort port)
{
    std::lock_guard lock(portLock);
    installed = std::move(port);
    // Both install and removal advance the serial, so a serial taken before either of them never
    // matches afterwards.
    ++serial;
}

void RemoveWindowPort()
{
    std::lock_guard lock(portLock);
    installed = WindowPort{};
    ++serial;
}

MessageBoxAnswer ShowWindowMessageBox(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon,
    MessageBoxButtons buttons)
{
    const auto show = Installed(&WindowPort::showMessageBox);
    return show ? show(text, caption, icon, buttons) : MessageBoxAnswer::NoWindow;
}

void ShowProgramMessageBox(const std::wstring& text, MessageBoxIcon icon)
{
    ShowWindowMessageBox(text, L"Larkspindle", icon, MessageBoxButtons::Ok);
}

void QueueWindowMessage(WindowMessage message, int value, long param)
{
    if (const auto queue = Installed(&WindowPort::queueMessage))
        queue(message, value, param);
}

bool WindowFinishesOpens()
{
    std::lock_guard lock(portLock);
    // Without queueMessage, UrlOpened could never reach the window, so the answer is false even
    // when finishesOpens is set.
    return installed.finishesOpens && installed.queueMessage;
}

std::uint64_t WindowPortSerial()
{
    std::lock_guard lock(portLock);
    return serial;
}

void QueueWindowMessageTo(std::uint64_t windowSerial, WindowMessage message, int value, long param)
{
    std::function<void(WindowMessage, int, long)> queue;
    {
        std::lock_guard lock(portLock);
        // The check and the copy share one lock, so the function queued belongs to the same port
        // the serial named.
        if (windowSerial == serial)
            queue = installed.queueMessage;
    }
    if (queue)
        queue(message, value, param);
}

void RefreshStatusBar()
{
    if (const auto refresh = Installed(&WindowPort::refreshStatusBar))
        refresh();
}

void RefreshWindowTitle()
{
    if (const auto refresh = Installed(&WindowPort::refreshTitle))
        refresh();
}

void* OwnerWindow()
{
    const auto owner = Installed(&WindowPort::ownerWindow);
    return owner ? owner() : nullptr;
}

std::int64_t VideoHostWindowId()
{
    const auto host = Installed(&WindowPort::videoHost);
    return host ? host() : 0;
}

void ShowVideoHost(bool shown)
{
    if (const auto show = Installed(&WindowPort::showVideoHost))
        show(shown);
}
