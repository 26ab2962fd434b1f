#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pictures {

// One picture family: the Tipo_ente (panel) or Tipo (desk) value and its native size
// (panel units, or twips for the desk).
struct Family {
    QString name;
    QString kind;
    int width = 0;
    int height = 0;
    QString description;
};

// Reads a catalogue file: "family kind width height description…", '#' comments.
// On error returns an empty list and sets `error`.
std::vector<Family> readCatalogue(const QString &path, QString *error);

// Every state suffix the system can ask for, per family. File = family + state + ".gif",
// except the desk track-diagram family "bin…" whose file is the family name alone.
QStringList panelStates(const Family &f);
QStringList deskStates(const Family &f);

// The aspect codes a main signal can be painted with (stored aspects and blink halves).
QStringList signalAspects();

}  // namespace pictures
