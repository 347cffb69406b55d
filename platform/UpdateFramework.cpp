#include "platform/UpdateFramework.h"

#include <atomic>

namespace
{
    std::atomic<UpdateFramework*> sharedUpdater { nullptr };
}

UpdateFramework* UpdateFramework::getSharedUpdater()
{
    return sharedUpdater.load();
}

void UpdateFramework::setSharedUpdater (UpdateFramework* updater)
{
    sharedUpdater = updater;
}
