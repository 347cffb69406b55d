#include "gui/tutorials/WelcomeComponent.h"

namespace WelcomeScreen
{
    WelcomeComponent::WelcomeComponent()
    {
        setName ("WelcomeComponent");
    }

    WelcomeComponent::~WelcomeComponent() = default;
}
