#include "firmware/FlashingToolHost.h"

namespace
{
    std::function<FlashingToolHost&()>& provider()
    {
        static std::function<FlashingToolHost&()> host;
        return host;
    }
}

FlashingToolHost* FlashingToolHost::processHost()
{
    auto& host = provider();
    return host ? &host() : nullptr;
}

void FlashingToolHost::setProcessHost (std::function<FlashingToolHost&()> newProvider)
{
    provider() = std::move (newProvider);
}
