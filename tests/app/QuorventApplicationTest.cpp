#include "app/QuorventApplication.h"
#include "foundation/RuntimeProperties.h"
#include "tests/app/TempFolder.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

namespace
{
    // The base with nothing product-specific: initialise runs every step of
    // its own and an empty start-up sequence.
    class BareApplication : public QuorventApplication
    {
    public:
        BareApplication() : QuorventApplication ("MivuApp") {}
        void appInit (const juce::String&) override { ++appInitCalls; }

        juce::ValueTree getRuntimeTree() { return runtimeProperties.getValueTree(); }
        juce::ValueTree getRootTree() { return rootTree; }

        int appInitCalls = 0;
    };

    juce::JUCEApplicationBase* makeBareApplication() { return new BareApplication(); }

    // Another component of the application, listening to the run-time tree.
    class Listener : public RuntimeProperties
    {
    public:
        explicit Listener (juce::ValueTree runtime)
        {
            wrap (runtime);
            startListening();
        }

        void putOffQuit() { setValue<int> (QuitStateStay, PreferredQuitStatePropertyId, true); }
        void letQuitGo()  { setValue<int> (QuitStateQuit, QuitStatePropertyId, true); }
    };

    // A running application object whose data folder lies in a folder of the
    // test's own. The message loop is never pumped while it exists with a
    // quit state of 1: its timer would stop the test process's loop.
    class QuorventApplicationTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (const char* previous = std::getenv ("XDG_CONFIG_HOME"))
                previousConfigHome = juce::String (previous);
            setenv ("XDG_CONFIG_HOME", temp.folder.getFullPathName().toRawUTF8(), 1);

            // Only a standalone application may build an application object.
            juce::JUCEApplicationBase::createInstance = &makeBareApplication;
        }

        void TearDown() override
        {
            if (app != nullptr)
            {
                app->shutdown();
                app.reset();
            }

            juce::JUCEApplicationBase::createInstance = nullptr;

            if (previousConfigHome.isNotEmpty())
                setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
            else
                unsetenv ("XDG_CONFIG_HOME");
        }

        BareApplication& start (const juce::String& commandLine = {})
        {
            app.reset (static_cast<BareApplication*> (juce::JUCEApplicationBase::createInstance()));
            app->initialise (commandLine);
            return *app;
        }

        juce::File dataFolder() const { return temp.folder.getChildFile ("Quorvent").getChildFile ("Mivu"); }

        TempFolder temp;
        juce::String previousConfigHome;
        std::unique_ptr<BareApplication> app;
    };
}

TEST_F (QuorventApplicationTest, InitialiseMakesTheDataFolderAndBothRootsAndCallsTheStartUpOnce)
{
    auto& application = start();

    EXPECT_TRUE (dataFolder().isDirectory());
    EXPECT_TRUE (dataFolder().getChildFile ("DebugLog").existsAsFile());
    EXPECT_EQ (application.appInitCalls, 1);

    EXPECT_TRUE (application.getRootTree().hasType ("MivuApp"));
    const auto runtime = application.getRuntimeTree();
    EXPECT_TRUE (runtime.hasType ("Runtime"));
    EXPECT_FALSE (runtime.getParent().isValid());
    EXPECT_EQ (runtime.getProperty ("appVersion").toString(), "0.15.36");
    EXPECT_EQ (runtime.getProperty ("appDataPath").toString(), dataFolder().getFullPathName());
    EXPECT_EQ (application.getQuitState(), 0);

    EXPECT_EQ (application.getApplicationName(), "Mivu");
    // One copy per data folder (DataFolderInstance).
    EXPECT_FALSE (application.moreThanOneInstanceAllowed());
}

TEST_F (QuorventApplicationTest, OnlyANonEmptyCommandLineIsLoggedWithoutPrefix)
{
    struct Case { const char* commandLine; bool logged; };

    for (const auto& c : { Case { "", false }, Case { "--open \"a b\"", true } })
    {
        SCOPED_TRACE (c.commandLine);
        start (c.commandLine);
        app->shutdown();
        app.reset();

        const auto lines = juce::StringArray::fromLines (dataFolder().getChildFile ("DebugLog").loadFileAsString());
        const auto expected = "Application received command line parameters: " + juce::String (c.commandLine);
        EXPECT_EQ (lines.indexOf (expected) >= 0, c.logged) << lines.joinIntoString ("\n");
        EXPECT_EQ (lines.joinIntoString ("\n").contains ("command line parameters"), c.logged);
    }
}

TEST_F (QuorventApplicationTest, AQuitNobodyObjectsToIsAgreedAtOnce)
{
    auto& application = start();
    int heard = 0;
    Listener listener (application.getRuntimeTree());
    listener.onSystemRequestedQuit = [&] { ++heard; };

    application.systemRequestedQuit();

    EXPECT_EQ (heard, 1);
    EXPECT_EQ ((int) application.getRuntimeTree().getProperty ("preferredQuitState"), 1);
    EXPECT_EQ (application.getQuitState(), 1);
}

TEST_F (QuorventApplicationTest, OnlyAnObjectionInsideTheTriggerPutsTheQuitOff)
{
    {
        auto& application = start();
        Listener busy (application.getRuntimeTree());
        busy.onSystemRequestedQuit = [&] { busy.putOffQuit(); };

        application.systemRequestedQuit();
        EXPECT_EQ (application.getQuitState(), 0);

        // The component that put it off lets it go later, without a new request.
        Listener done (application.getRuntimeTree());
        done.letQuitGo();
        EXPECT_EQ (application.getQuitState(), 1);

        app->shutdown();
        app.reset();
    }

    auto& application = start();
    Listener late (application.getRuntimeTree());

    application.systemRequestedQuit();
    late.putOffQuit();

    // The answer was read once, right after the trigger.
    EXPECT_EQ (application.getQuitState(), 1);
}

TEST_F (QuorventApplicationTest, TheQuitTimerRunsOnlyWhileAQuitIsAsked)
{
    auto& application = start();
    mivutest::pumpFor (2 * QuorventApplication::timerPeriodMs);
    EXPECT_FALSE (application.isWatchingQuit()) << "an idle application is not woken for quits";

    Listener busy (application.getRuntimeTree());
    busy.onSystemRequestedQuit = [&] { busy.putOffQuit(); };
    application.systemRequestedQuit();
    EXPECT_EQ (application.getQuitState(), 0);

    // Put off with nothing left to wait for, it goes quiet again.
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! application.isWatchingQuit(); }, 2000));

    // Let go later: watched again, and the loop would end at the next tick
    // (not pumped from here on).
    Listener done (application.getRuntimeTree());
    done.letQuitGo();
    EXPECT_EQ (application.getQuitState(), 1);
    EXPECT_TRUE (application.isWatchingQuit());
}

TEST_F (QuorventApplicationTest, ARequestAfterAnObjectionIsAskedAfresh)
{
    auto& application = start();
    Listener busy (application.getRuntimeTree());
    bool transferRunning = true;
    busy.onSystemRequestedQuit = [&] { if (transferRunning) busy.putOffQuit(); };

    application.systemRequestedQuit();
    EXPECT_EQ (application.getQuitState(), 0);

    transferRunning = false;
    application.systemRequestedQuit();
    EXPECT_EQ (application.getQuitState(), 1);
}

TEST_F (QuorventApplicationTest, SuspendingAndResumingOnlyToggleTheirTriggers)
{
    auto& application = start();
    Listener listener (application.getRuntimeTree());
    int suspendedCount = 0, resumedCount = 0, quitCount = 0;
    listener.onAppSuspended = [&] { ++suspendedCount; };
    listener.onAppResumed = [&] { ++resumedCount; };
    listener.onSystemRequestedQuit = [&] { ++quitCount; };
    const auto before = application.getRuntimeTree().createCopy();

    application.suspended();
    application.resumed();
    application.suspended();

    EXPECT_EQ (suspendedCount, 2);
    EXPECT_EQ (resumedCount, 1);
    EXPECT_EQ (quitCount, 0);
    EXPECT_EQ (application.getQuitState(), 0);

    // Nothing else in the run-time tree changed.
    auto after = application.getRuntimeTree().createCopy();
    after.setProperty ("appSuspended", before.getProperty ("appSuspended"), nullptr);
    after.setProperty ("appResumed", before.getProperty ("appResumed"), nullptr);
    EXPECT_TRUE (after.isEquivalentTo (before));
}

TEST_F (QuorventApplicationTest, OffersNoCommandsAndNoMenus)
{
    auto& application = start();

    juce::Array<juce::CommandID> commands;
    application.getAllCommands (commands);
    EXPECT_TRUE (commands.isEmpty());
    EXPECT_FALSE (application.perform (juce::ApplicationCommandTarget::InvocationInfo (1)));

    QuorventApplication::MainMenuModel model (application);
    EXPECT_TRUE (model.getMenuBarNames().isEmpty());
    EXPECT_EQ (model.getMenuForIndex (0, "File").getNumItems(), 0);
}

TEST_F (QuorventApplicationTest, TermAndHangUpSignalsAskToQuitWithoutPrompts)
{
    for (int signalNumber : { SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (signalNumber);
        auto& application = start();
        const auto withoutPrompts = [&] { return (bool) application.getRuntimeTree()["quitWithoutPrompts"]; };
        EXPECT_FALSE (withoutPrompts());

        // Put off, so the application's timer cannot end the test's own
        // message loop while it is pumped.
        int heard = 0;
        Listener busy (application.getRuntimeTree());
        busy.onSystemRequestedQuit = [&] { ++heard; EXPECT_TRUE (withoutPrompts()); busy.putOffQuit(); };

        ASSERT_EQ (::kill (::getpid(), signalNumber), 0);
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return heard > 0; }, 5000));
        EXPECT_EQ (heard, 1);
        EXPECT_EQ (application.getQuitState(), 0);

        app->shutdown();
        app.reset();
    }
}
