/*
 * Checks the incoming-call logic apart from any widget. CallWindowState gathers received messages
 * until they are acknowledged. A cmdl1 object sends its calls to a built-in recorder until another
 * call window is set on it.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "corvel/CallWindow.h"

using corvel::CallWindowState;

// Messages pile up, joined by newlines, while the caller shown follows the latest sender.
// Acknowledging empties the text but keeps the last caller, and the next message starts a new
// text.
TEST(CallWindow, MessagesPileUpUntilAcknowledged) {
    struct Step {
        const char* caller;  // nullptr: "Invia"
        const char* text;
        const char* wantCaller;
        const char* wantText;
        bool wantEnabled;
    };
    const Step steps[] = {
        {"Dirigente centrale", "Oggi il treno 1 è soppresso.", "Dirigente centrale", "Oggi il treno 1 è soppresso.",
         true},
        {"Dirigente centrale", "Oggi il treno 2 è soppresso.", "Dirigente centrale",
         "Oggi il treno 1 è soppresso.\nOggi il treno 2 è soppresso.", true},
        {"Dirigente Coordinatore Movimento", "Applicare marcia prioritaria al treno 3. ",
         "Dirigente Coordinatore Movimento",
         "Oggi il treno 1 è soppresso.\nOggi il treno 2 è soppresso.\nApplicare marcia prioritaria al treno 3. ", true},
        {nullptr, nullptr, "Dirigente Coordinatore Movimento", "", false},
        {"Dirigente centrale", "Domani il treno 4 è soppresso.", "Dirigente centrale", "Domani il treno 4 è soppresso.",
         true},
    };
    CallWindowState s;
    for (const Step& st : steps) {
        if (st.caller) s.receive(QString::fromUtf8(st.caller), QString::fromUtf8(st.text));
        else s.acknowledge();
        EXPECT_EQ(s.caller(), QString::fromUtf8(st.wantCaller));
        EXPECT_EQ(s.messageText(), QString::fromUtf8(st.wantText));
        EXPECT_EQ(s.answerEnabled(), st.wantEnabled);
        // In every step the window counts as open exactly when an answer can be sent.
        EXPECT_EQ(s.isOpen(), st.wantEnabled);
    }
}

TEST(CallWindow, ALibraryObjectWithoutWindowKeepsItsMessages) {
    corvel::cmdl1 lib;
    lib.callWindow().RiceviComunicazione(QStringLiteral("A"), QStringLiteral("uno"));
    EXPECT_EQ(lib.callRecorder().texts(), QStringList{QStringLiteral("uno")});

    corvel::RecordingCallWindow mine;
    lib.setCallWindow(&mine);
    lib.callWindow().RiceviComunicazione(QStringLiteral("B"), QStringLiteral("due"));
    EXPECT_EQ(mine.texts(), QStringList{QStringLiteral("due")});
    // The recorder still holds only "uno": once a window is set, calls reach that window alone.
    EXPECT_EQ(lib.callRecorder().texts().size(), 1);
    lib.setCallWindow(nullptr);
    // Setting nullptr makes the recorder the target again, checked by comparing addresses.
    EXPECT_EQ(&lib.callWindow(), &lib.callRecorder());
}
