#include "automation/SingleLineSafety.h"

namespace orv {

namespace {

// Whether the train can finish with what is free now. A train gives back
// everything it holds or takes once it is gone, so which of its tracks it
// would take does not matter to the others.
bool canFinish(const LineMove& m, const LineResources& r) {
    bool lineFree = r.lineFree;
    if (m.needsTrack) {
        bool found = false;
        for (int t : m.tracks)
            if (r.freeTracks.contains(t)) found = true;
        if (!found) return false;
        if (m.holdsLine) lineFree = true;  // it is off the line, onto its track
    }
    return !m.needsLine || lineFree || m.holdsLine;
}

}  // namespace

bool safeOrderExists(const QList<LineMove>& moves, const LineResources& free) {
    // Finishing a train only ever gives resources back, so a train that can
    // finish may always go first: the greedy order finds one if any exists.
    LineResources r = free;
    QList<LineMove> left = moves;
    bool progress = true;
    while (!left.isEmpty() && progress) {
        progress = false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            const LineMove& m = left.at(i);
            if (!canFinish(m, r)) continue;
            const int track = m.holdsTrack;
            if (m.holdsLine) r.lineFree = true;
            left.removeAt(i);
            // A track two trains stand on is free once both are gone.
            bool shared = false;
            for (const LineMove& o : left)
                if (o.holdsTrack == track) shared = true;
            if (track != 0 && !shared) r.freeTracks.insert(track);
            progress = true;
            break;
        }
    }
    return left.isEmpty();
}

}  // namespace orv
