#include "foundation/FolderChangeNotifier.h"

namespace
{
    class UnavailableNotifier : public FolderChangeNotifier
    {
    public:
        bool watch (int, const juce::File&) override { return false; }
        void wait (int timeoutMs, Changes&) override { woken.wait (timeoutMs < 0 ? -1.0 : (double) timeoutMs); }
        void wake() override { woken.signal(); }

    private:
        juce::WaitableEvent woken;
    };
}

std::unique_ptr<FolderChangeNotifier> FolderChangeNotifier::makeUnavailable()
{
    return std::make_unique<UnavailableNotifier>();
}
