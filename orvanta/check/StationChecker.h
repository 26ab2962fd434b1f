#pragma once

#include <QList>
#include <QString>

namespace orvanta::check {

// One thing wrong with a station or its line database, located by table,
// row key and column so that a station author can find and fix it.
struct Problem {
    enum class Severity { Error, Warning };

    Severity severity = Severity::Error;
    QString table;    // "enti", "itinerari", ... ; empty for the file itself
    QString key;      // "ID=12", "Nome=01-IV", "Numero=2041 Stazione=Brenna"
    QString column;   // column name, empty when the whole row or table is meant
    QString message;  // plain English
};

struct CheckResult {
    // How far the station file gets through the opening check: 0 = not a
    // database, 1..6 = a database lacking a station table (banco, deviatoi,
    // enti, finestre, itinerari, proprieta in that order), 7 = a station file.
    int stage = 0;
    QList<Problem> problems;

    // No errors (warnings allowed).
    bool clean() const;
    int errorCount() const;
    int warningCount() const;
};

struct CheckOptions {
    // Also look for the picture of every state an object can show during a
    // session, not only the stored one; a missing one is a warning.
    bool allStatePictures = false;
};

// Checks the station file and the line database it names. Both files are
// opened read-only and are never changed. programFolder is the folder that
// holds the picture folders named in proprieta.
CheckResult checkStation(const QString& stationPath, const QString& programFolder, const CheckOptions& options = {});

// One line per problem, e.g.
//   error: enti ID=12 Posizione: 'abc' is not 'top|left'
QString formatReport(const CheckResult& result);

// "3 errors, 1 warning" (or "no problems found").
QString formatSummary(const CheckResult& result);

}  // namespace orvanta::check
