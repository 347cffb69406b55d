#include "app/FirebaseManager.h"

JUCE_IMPLEMENT_SINGLETON (FirebaseManager)

FirebaseManager::~FirebaseManager()
{
    clearSingletonInstance();
}
