#include "gui/main/PopupHost.h"

PopupHost::PopupHost (juce::Component& h, std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& held)
    : host (h), holder (held)
{
}

PopupHost::~PopupHost()
{
    stop();
}

void PopupHost::show (std::unique_ptr<MivuGUI::HorizontalPopupMenuComponent>& popup, juce::Point<int> anchor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    stop();
    holder = std::move (popup);
    if (holder == nullptr)
        return;

    auto& shown = *holder;
    host.addAndMakeVisible (shown);
    shown.setBounds (anchor.x - shown.getWidth() / 2, anchor.y, shown.getWidth(), shown.getHeight());
    shown.toFront (false);

    shown.onHidden = [this] (MivuGUI::HorizontalPopupMenuComponent* hidden)
    {
        stop();
        host.removeChildComponent (hidden);
    };

    // A posted registration finds this host only while the generation it
    // saw is current: a later stop() or popup, or the host's end, drops it.
    const int expected = ++*generation;
    std::weak_ptr<int> current = generation;

    juce::MessageManager::callAsync ([this, expected, current]
    {
        const auto stillCurrent = current.lock();
        if (stillCurrent == nullptr || *stillCurrent != expected)
            return;

        if (holder == nullptr || ! holder->isVisible() || holder->getParentComponent() != &host)
            return;

        listener = holder.get();
        host.addMouseListener (listener, true);
    });
}

void PopupHost::stop()
{
    ++*generation;

    if (listener != nullptr)
        host.removeMouseListener (listener);

    listener = nullptr;
}
