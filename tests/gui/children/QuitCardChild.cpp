// The product's application object quitting while a song could not be
// saved. Once the library holds a song whose file no save can replace (a
// link to a file whose save's temporary file's name would be too long for
// the file system), and the
// application has said so, it quits the way MIVU_QUIT_CARD_MODE names:
//   request        the close button's request
//   quitState      "quitState" 1, as a save at quit or the firmware service
//                  write it to let a quit they had put off go
//   putOffThenQuitState  a request a component puts off, let go later by
//                  "quitState" 1
// It counts the cards that name what is lost, closes the first with its OK
// button and prints "quit cards N" at its shut-down.
#include "app/MivuApplication.h"
#include "foundation/RuntimeProperties.h"
#include "gui/dialogs/TextDialog.h"
#include "platform/SerialPortLister.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
    void findTextDialogs (juce::Component& component, juce::Array<TextDialog*>& found)
    {
        if (auto* dialog = dynamic_cast<TextDialog*> (&component); dialog != nullptr && dialog->isVisible())
            found.add (dialog);
        for (auto* child : component.getChildren())
            findTextDialogs (*child, found);
    }

    juce::Array<TextDialog*> visibleTextDialogs()
    {
        juce::Array<TextDialog*> found;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            findTextDialogs (*desktop.getComponent (i), found);
        return found;
    }

    class QuitCardApplication : public MivuApplication
    {
    public:
        void appInit (const juce::String& commandLine) override
        {
            // No device: the machine's own serial ports (a stand-in someone
            // else runs, say) are not this test's.
            SerialPortLister::setListFunction ([] { return juce::StringArray(); });
            MivuApplication::appInit (commandLine);
            mode = juce::String (std::getenv ("MIVU_QUIT_CARD_MODE"));

            other.wrap (runtimeProperties.getValueTree());
            other.onSystemRequestedQuit = [this]
            {
                if (putOff)
                    other.setValue<int> (RuntimeProperties::QuitStateStay, RuntimeProperties::PreferredQuitStatePropertyId, false);
            };
            other.startListening();

            poll.startTimer (50);
        }

        void shutdown() override
        {
            poll.stopTimer();
            std::printf ("quit cards %d\n", (int) cardsSeen.size());
            std::fflush (stdout);
            MivuApplication::shutdown();
        }

    private:
        void step()
        {
            for (auto* dialog : visibleTextDialogs())
                if (dialog->textView.editor.getText().startsWith (unsavedAtQuitMessage))
                    cardsSeen.insert (dialog);

            switch (stage)
            {
                case 0: plantUnsavableSong(); break;
                case 1: if (saveProblemShown()) askToQuit(); break;
                case 2: if (! cardsSeen.empty()) askAgainThenClose(); break;
                default: break;
            }
        }

        void plantUnsavableSong()
        {
            const auto songs = appDirectory.getChildFile ("Songs");
            const auto factory = songs.getChildFile ("Mivu Night.song");
            if (! factory.existsAsFile())
                return;

            auto xml = juce::parseXML (factory);
            if (xml == nullptr)
                return;
            xml->setAttribute ("name", "Not its file's name");
            xml->setAttribute ("readOnly", "0");

            // The song's file is a link to one whose name leaves no room for
            // a save's temporary file beside it: a song's own name is never
            // that long, and the link's target is outside the songs folder.
            const auto target = appDirectory.getChildFile (juce::String::repeatedString ("x", 250));
            bool written = false;
            {
                juce::FileOutputStream out (target);
                written = out.openedOk() && out.writeText (xml->toString(), false, false, "\n");
            }
            const auto planted = songs.getChildFile ("Unsavable.song");
            if (! written || ! target.createSymbolicLink (planted, true))
            {
                std::printf ("could not write the song to plant\n");
                quit();
                return;
            }
            // Read at the next pass rather than after the settling wait.
            target.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5));
            stage = 1;
        }

        bool saveProblemShown() const
        {
            for (auto* dialog : visibleTextDialogs())
                if (dialog->textView.editor.getText().contains ("could not be saved in the folder"))
                    return true;
            return false;
        }

        void askToQuit()
        {
            stage = 2;
            std::printf ("saving failed; quitting by %s\n", mode.toRawUTF8());
            std::fflush (stdout);

            if (mode == "request")
            {
                systemRequestedQuit();
            }
            else if (mode == "quitState")
            {
                other.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::QuitStatePropertyId, false);
            }
            else
            {
                putOff = true;
                systemRequestedQuit();
                putOff = false;
                std::printf ("put off: quit state %d, cards %d\n", getQuitState(), (int) cardsSeen.size());
                other.setValue<int> (RuntimeProperties::QuitStateQuit, RuntimeProperties::QuitStatePropertyId, false);
            }
        }

        void askAgainThenClose()
        {
            // A second card would hold the quit again, and the process would
            // not end.
            stage = 3;
            std::printf ("card: %s\n", (*cardsSeen.begin())->textView.editor.getText().toRawUTF8());
            std::fflush (stdout);
            (*cardsSeen.begin())->okButton.triggerClick();
        }

        struct Poll : juce::Timer
        {
            explicit Poll (QuitCardApplication& a) : app (a) {}
            void timerCallback() override { app.step(); }
            QuitCardApplication& app;
        } poll { *this };

        RuntimeProperties other;
        juce::String mode;
        bool putOff = false;
        int stage = 0;
        std::set<TextDialog*> cardsSeen;
    };

    juce::JUCEApplicationBase* createApplication() { return new QuitCardApplication(); }
}

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
