#pragma once
// The single-track line and the station tracks a train off it can be taken
// onto are shared by the trains on both sides: a train coming in over the
// line needs a free track, a train on a track that leaves over the line
// needs the line. Letting one more train onto the line, or onto such a
// track, is safe only when every train already committed can still finish
// its movement in some order (deadlock avoidance). The trains of the area
// are few, so the orders are simply tried.

#include <QList>
#include <QSet>
#include <QString>

namespace orv {

struct LineMove {
    QString train;
    int holdsTrack = 0;       // the station track (its track circuit) it stands on or is routed to; 0 none
    bool holdsLine = false;   // on the single line, or the line is set for it
    bool needsTrack = false;  // still to be taken onto one of `tracks` (coming in off the line)
    QSet<int> tracks;         // the tracks it may be taken onto
    bool needsLine = false;   // still to leave over the line
};

struct LineResources {
    QSet<int> freeTracks;  // free, not locked, claimed by nobody
    bool lineFree = true;
};

// True when the trains can all finish in some order: a train finishes when
// it can get, one after the other, a free track (if it needs one; then it
// lets the line go) and the free line (if it needs it; then it lets its
// track go); once gone it gives back what it held. A train that needs
// nothing finishes by itself.
bool safeOrderExists(const QList<LineMove>& moves, const LineResources& free);

}  // namespace orv
