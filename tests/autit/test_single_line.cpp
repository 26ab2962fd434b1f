// The safe-order check of the single-track line: a table of situations of
// trains on the line and on the tracks it serves.
#include <gtest/gtest.h>

#include "automation/SingleLineSafety.h"

using namespace orv;

namespace {

// Builds a train that already holds the line and must end on any one of the given station tracks.
// It holds no track yet, so it can finish only once one of those tracks is free.
LineMove onLineComingIn(const char* train, QSet<int> tracks) {
    LineMove m;
    m.train = QLatin1String(train);
    m.holdsLine = true;
    m.needsTrack = true;
    m.tracks = std::move(tracks);
    return m;
}
// Builds a train standing on one track that cannot leave until the line is free. Its track is
// freed only after it gets the line.
LineMove waitingToLeave(const char* train, int track) {
    LineMove m;
    m.train = QLatin1String(train);
    m.holdsTrack = track;
    m.needsLine = true;
    return m;
}
// Builds a train on a track that needs neither the line nor another track. The table therefore
// expects it to be able to leave and free its track in any situation.
LineMove leavingTheOtherWay(const char* train, int track) {
    LineMove m;
    m.train = QLatin1String(train);
    m.holdsTrack = track;
    return m;
}
// Builds a train that holds nothing and needs both the line and one of the given tracks.
LineMove comingFromTheOtherSide(const char* train, QSet<int> tracks) {
    LineMove m;
    m.train = QLatin1String(train);
    m.needsTrack = true;
    m.tracks = std::move(tracks);
    m.needsLine = true;
    return m;
}
// Builds a train that holds the line and needs nothing else, so letting it finish frees the line
// for the trains waiting on it.
LineMove departingOverTheLine() {
    LineMove m;
    m.train = QStringLiteral("partenza");
    m.holdsLine = true;
    return m;
}

}  // namespace

TEST(SingleLineSafety, ASafeOrderExistsOnlyWhenEveryCommittedTrainCanFinish) {
    // freeTracks and lineFree describe what no committed train holds. safe is the answer expected
    // from safeOrderExists.
    struct Case {
        const char* what;
        QList<LineMove> moves;
        QSet<int> freeTracks;
        bool lineFree;
        bool safe;
    };
    // In the second case, 90201 needs track 19, which 60505 holds while it waits for the line that
    // 90201 holds. The free track 16 is not on 90201's list, so the expected answer is false. In
    // the third case, 2100 may take track 16, which frees the line for 60505, so the expected
    // answer is true.
    const Case cases[] = {
        {"nothing committed", {}, {15, 16}, true, true},
        // The morning lock-up: the long train off the line fits only track
        // 19, where a train waits for that very line.
        {"coming in, its only track held by a train waiting for the line",
         {onLineComingIn("90201", {19}), waitingToLeave("60505", 19)},
         {16},
         false,
         false},
        {"coming in, another track long enough is free",
         {onLineComingIn("2100", {15, 16, 19}), waitingToLeave("60505", 19)},
         {16},
         false,
         true},
        {"coming in, its track held by a train leaving the other way",
         {onLineComingIn("90201", {19}), leavingTheOtherWay("60500", 19)},
         {},
         false,
         true},
        {"two trains on one track, one of them waiting for the line",
         {onLineComingIn("90201", {19}), leavingTheOtherWay("4201", 19), waitingToLeave("6307", 19)},
         {},
         false,
         false},
        {"every track held by trains waiting for the line",
         {onLineComingIn("2100", {15, 16, 17}), waitingToLeave("2111", 15), waitingToLeave("705", 17),
          waitingToLeave("6307", 16)},
         {},
         false,
         false},
        {"from the other side and off the line for the one free track: the line's train first",
         {onLineComingIn("2100", {15}), comingFromTheOtherSide("2111", {15})},
         {15},
         false,
         true},
        {"from the other side with no track at all", {comingFromTheOtherSide("2111", {15})}, {}, true, false},
        {"a departure holds the line: the trains waiting for it go after it",
         {departingOverTheLine(), waitingToLeave("2111", 15), waitingToLeave("705", 17)},
         {},
         false,
         true},
        {"waiting for a line held by nobody who will give it back", {waitingToLeave("2111", 15)}, {16}, false, false},
    };
    // Each case gets a fresh LineResources. The case text is streamed into the failure message so
    // a failing row can be told apart.
    for (const Case& c : cases) {
        LineResources r;
        r.freeTracks = c.freeTracks;
        r.lineFree = c.lineFree;
        EXPECT_EQ(safeOrderExists(c.moves, r), c.safe) << c.what;
    }
}
