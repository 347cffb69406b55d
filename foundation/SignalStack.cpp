#include "foundation/SignalStack.h"

#include <csignal>
#include <sys/mman.h>

namespace
{
    struct ThreadSignalStack
    {
        ~ThreadSignalStack()
        {
            if (memory == nullptr)
                return;

            // The kernel must stop using it before it goes.
            stack_t off {};
            off.ss_flags = SS_DISABLE;
            sigaltstack (&off, nullptr);
            munmap (memory, SignalStack::sizeInBytes);
        }

        void* memory = nullptr;
    };

    thread_local ThreadSignalStack threadStack;
}

void SignalStack::ensureForThisThread()
{
    if (threadStack.memory != nullptr)
        return;

    void* memory = mmap (nullptr, sizeInBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;

    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = sizeInBytes;

    if (sigaltstack (&stack, nullptr) != 0)
    {
        munmap (memory, sizeInBytes);
        return;
    }

    threadStack.memory = memory;
}
