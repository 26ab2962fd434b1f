#pragma once
// Large made-up stations for speed measurements and load tests: a yard of
// parallel tracks, each row a chain of track circuits, switches joining
// neighbouring rows, signals, low signals, shields, level crossings and
// two line accesses. Numbering is contiguous and every cross-reference
// points at an existing object, so the station opens like a real one.

#include <QString>

namespace orv::test {

struct SyntheticStation {
    QString station;         // station file path
    QString line;            // line file path
    QString name;            // station name
    int objects = 0;         // enti rows
    int rows = 0, cols = 0;  // the yard's shape
};

// rows >= 2, cols >= 8. About rows * cols * 1.9 panel objects.
SyntheticStation buildSyntheticStation(const QString& folder, const QString& schemaDir, int rows, int cols);

// The number of panel objects of a yard of that shape.
int syntheticObjects(int rows, int cols);

// Rows and columns for about `objects` panel objects.
SyntheticStation buildSyntheticStationOfSize(const QString& folder, const QString& schemaDir, int objects);

}  // namespace orv::test
