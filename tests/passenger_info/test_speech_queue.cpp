// The station's voice queue over an engine that speaks when told to.

#include <gtest/gtest.h>

#include <QStringList>

#include "automation/SpeechQueue.h"

using namespace orv;

namespace {

struct FakeEngine : SpeechEngine {
    QString missing;      // why there is no voice; empty: there is one
    QStringList started;  // texts handed to the voice, in order
    bool ready(QString* why) override {
        *why = missing;
        return missing.isEmpty();
    }
    void say(const QString& text) override { started << text; }
    void done() { finished(); }
};

corvel::Annuncio annuncio(const QString& text) { return corvel::Annuncio{0, QStringLiteral("Partenza"), 2101, text}; }

}  // namespace

TEST(SpeechQueue, AnnouncementsAreSpokenOneAfterTheOtherWithoutWaiting) {
    FakeEngine e;
    QStringList log;
    SpeechQueue q(e, [&log](const QString& l) { log << l; });
    q.speak(annuncio("uno"));
    q.speak(annuncio("due"));
    q.speak(annuncio("tre"));
    // The first is being spoken, the others wait; the caller went on.
    EXPECT_EQ(e.started, QStringList{"uno"});
    EXPECT_EQ(q.waiting(), 2);
    e.done();
    EXPECT_EQ(e.started, (QStringList{"uno", "due"}));
    e.done();
    e.done();
    EXPECT_EQ(e.started, (QStringList{"uno", "due", "tre"}));
    EXPECT_FALSE(q.speaking());
    q.speak(annuncio("quattro"));
    EXPECT_EQ(e.started.last(), QStringLiteral("quattro"));
    EXPECT_TRUE(log.isEmpty());
}

TEST(SpeechQueue, WithoutAVoiceEachAnnouncementIsSkippedWithOneLogLine) {
    FakeEngine e;
    e.missing = QStringLiteral("nessuna voce italiana (speechd)");
    QStringList log;
    SpeechQueue q(e, [&log](const QString& l) { log << l; });
    q.speak(annuncio("uno"));
    q.speak(annuncio("due"));
    EXPECT_TRUE(e.started.isEmpty());
    EXPECT_FALSE(q.speaking());
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("Annuncio non pronunciato (nessuna voce italiana (speechd)): uno"));
}

TEST(SpeechQueue, AVoiceThatFallsBehindDropsTheOldestWaiting) {
    FakeEngine e;
    QStringList log;
    SpeechQueue q(e, [&log](const QString& l) { log << l; });
    for (int i = 0; i <= SpeechQueue::kMaxWaiting + 1; ++i) q.speak(annuncio(QString::number(i)));
    // "0" is being spoken, 1..kMaxWaiting+1 asked to wait: "1" is dropped.
    EXPECT_EQ(q.waiting(), SpeechQueue::kMaxWaiting);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(": 1")));
    e.done();
    EXPECT_EQ(e.started.last(), QStringLiteral("2"));
}
