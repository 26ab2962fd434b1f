// The route timers on seeded random mutations of the tags a real request
// goes through: whatever a tag holds, its tick neither crashes nor leaves
// the timer running on a tag it cannot read (it ends the request, or tells
// the operator once and keeps the tag for the next look).
#include <QSet>
#include <gtest/gtest.h>

#include "DemoSession.h"
#include "support/Mutator.h"

using orv::test::DemoSession;
using orv::test::Mutator;

TEST(RouteTagMutations, EveryTagIsWorkedEndedOrRefused) {
    // The tags of one departure route set and cancelled, as seeds.
    QStringList seeds;
    {
        DemoSession d;
        ASSERT_TRUE(d.loaded) << d.error.toStdString();
        orv::SimTimer& t = d.routeTimer(QStringLiteral("I-03"));
        auto note = [&] {
            if (!t.tag.isEmpty() && !seeds.contains(t.tag)) seeds << t.tag;
            return false;
        };
        ASSERT_TRUE(d.request(QStringLiteral("I-03")));
        d.timers.advanceUntil(1000, note, 50);
        ASSERT_TRUE(d.untilSet(QStringLiteral("I-03")));
        note();
        t.tag = QStringLiteral("D1 I-03");
        note();
    }
    ASSERT_GE(seeds.size(), 3) << seeds.join(QLatin1Char('/')).toStdString();
    const QSet<QString> phases{"I", "E", "R", "V", "B", "J", "L", "A", "S", "Q", "D1"};

    DemoSession d;
    ASSERT_TRUE(d.loaded) << d.error.toStdString();
    orv::SimTimer& t = d.routeTimer(QStringLiteral("I-03"));
    const int interval = t.interval();
    Mutator m(43, QStringLiteral("0123456789 |-IEQDRVBJLASx"));
    QString previous;
    QStringList all;
    while (m.more(300)) {
        const QString tag = m.mutate(seeds.at(m.pick(seeds.size())));
        // Each request starts at the desk's pace (the positions' check
        // slows a timer down until the destination is marked).
        t.setInterval(interval);
        t.tag = tag;
        t.start();
        all += d.notices;
        d.notices.clear();
        ASSERT_NO_THROW(d.timers.advance(1500)) << '"' << tag.toStdString() << '"';
        if (!t.enabled()) {
            previous = tag;
            continue;
        }
        const QString phase = t.tag.section(QLatin1Char(' '), 0, 0);
        ASSERT_TRUE(phases.contains(phase) || !d.notices.isEmpty())
            << '"' << tag.toStdString() << "\" -> \"" << t.tag.toStdString() << "\" after \"" << previous.toStdString()
            << "\" " << all.join(QLatin1Char('\n')).toStdString();
        previous = tag;
        t.stop();
        t.tag.clear();
    }
}
