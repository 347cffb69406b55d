#include "tests/support/LocalHttpServer.h"
#include "tests/support/ShutdownGuard.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>

namespace
{
    // Long-run options of the soak tests, also settable from the environment:
    // --soak-seconds=N, --soak-seed=N, --soak-fault-percent=N.
    void takeSoakOptions (int argc, char** argv)
    {
        struct Option { const char* flag; const char* variable; };
        const Option options[] = {
            { "--soak-seconds=", "MIVU_SOAK_SECONDS" },
            { "--soak-seed=", "MIVU_SOAK_SEED" },
            { "--soak-fault-percent=", "MIVU_SOAK_FAULT_PERCENT" },
        };

        for (int i = 1; i < argc; ++i)
            for (const auto& option : options)
                if (std::strncmp (argv[i], option.flag, std::strlen (option.flag)) == 0)
                    ::setenv (option.variable, argv[i] + std::strlen (option.flag), 1);
    }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    takeSoakOptions (argc, argv);
    mivutest::LocalHttpServer::bypassProxiesForLoopback();

    int result = 0;
    {
        // The thread running main is the message thread for every test.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
        mivutest::shutdownGuard::start (result);
        mivutest::shutdownGuard::step ("JUCE's shutdown");
    }

    mivutest::shutdownGuard::step ("the exit's static objects");
    return result;
}
