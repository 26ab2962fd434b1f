// Picture files: every panel object and desk control must find the picture
// of the state it is stored in. File and folder names are matched without
// regard to letter case; stored folders use "\" as the separator.

#include "CheckContext.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace orvanta::check {

namespace {

// Case-insensitive lookup of folders and files below the program folder,
// each folder listed once.
class FileFinder {
public:
    // Checks that the picture files the panel and desk need exist under the program folder.
    // FileFinder resolves stored folder texts one segment at a time and looks up file names
    // without regard to case, listing each folder once and caching the listing. checkPictures
    // first reports, as errors, rows whose current-state picture is missing. When
    // options.allStatePictures is set, it then builds per-row lists of every state picture with
    // panelStatePictures and deskStatePictures. It passes these lists to checkStates, which warns
    // once per missing file. It needs entiKinds from buildIndexes.
    explicit FileFinder(QString root) : root_(std::move(root)) {}

    // The folder below the root named by a stored text, or empty.
    QString folder(const QString& stored) {
        // Backslashes become '/', and empty and "." segments are skipped. Each segment is matched
        // to a subfolder in any case and rebuilt with its spelling on disk, so "\img\Panel" finds
        // root/IMG/panel. ".." is never listed, so it fails, and an empty text yields the root
        // itself.
        QString rel = stored;
        rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QString current = root_;
        for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part == QLatin1String(".")) continue;
            const QString found = entry(current, part, true);
            if (found.isEmpty()) return {};
            current = QDir(current).filePath(found);
        }
        return current;
    }

    bool hasFile(const QString& folder, const QString& name) { return !entry(folder, name, false).isEmpty(); }

private:
    // When two entries differ only in case, the one listed last wins.
    struct Listing {
        QHash<QString, QString> files;    // lower case -> stored
        QHash<QString, QString> folders;  // lower case -> stored
    };

    // Listings are cached by path text; a folder that cannot be read lists as empty, so lookups in
    // it fail.
    QString entry(const QString& folder, const QString& name, bool wantFolder) {
        auto it = listings_.find(folder);
        if (it == listings_.end()) {
            Listing l;
            const QDir dir(folder);
            for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                (fi.isDir() ? l.folders : l.files).insert(fi.fileName().toLower(), fi.fileName());
            }
            it = listings_.insert(folder, l);
        }
        return (wantFolder ? it->folders : it->files).value(name.toLower());
    }

    QString root_;
    QHash<QString, Listing> listings_;
};

// Builds the path shown in messages: "\img\" with "A.gif" gives "img/A.gif", and an empty folder
// gives just the file name.
QString shown(const QString& storedFolder, const QString& file) {
    QString f = storedFolder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.startsWith(QLatin1Char('/'))) f.remove(0, 1);
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f + file;
}

// Joins every pair, with the first list varying slowest: cross({"00","10"},{"sx","C"}) gives 00sx,
// 00C, 10sx, 10C.
QStringList cross(const QStringList& a, const QStringList& b) {
    QStringList out;
    for (const QString& x : a)
        for (const QString& y : b) out << x + y;
    return out;
}

// Picture names (without folder) a panel object may show during a session.
QStringList panelStatePictures(const Context& c, int row) {
    // The returned names are Tipo_ente followed by a state and ".gif".
    const QString tipo = c.enti.text(row, "Tipo_ente");
    QStringList states;
    switch (c.entiKinds[row]) {
        case PanelKind::TrackCircuit: {
            states << "L"
                   << "O";
            // No switch gives state B, and one switch gives nB and rB. With several '|'-separated
            // switches, state iB is listed for every i up to the number of CDB_precedente parts
            // and every j up to the number of CDB_successivo parts. For "3|4" and "5" that gives
            // 00B, 01B, 10B, 11B, 20B and 21B.
            const QString sw = c.enti.text(row, "Numero_deviatoio").trimmed();
            if (sw.isEmpty()) {
                states << "B";
            } else if (!sw.contains(QLatin1Char('|'))) {
                states << "nB"
                       << "rB";
            } else {
                const int before = int(c.enti.text(row, "CDB_precedente").split(QLatin1Char('|')).size());
                const int after = int(c.enti.text(row, "CDB_successivo").split(QLatin1Char('|')).size());
                for (int i = 0; i <= before; ++i)
                    for (int j = 0; j <= after; ++j) states << QStringLiteral("%1%2B").arg(i).arg(j);
            }
            break;
        }
        case PanelKind::MainSignal: {
            // Aspects come from every route's "number|aspect" pairs whose number text equals this
            // signal's trimmed Numero, so "07" does not match "7".
            states << "R" << c.enti.text(row, "Stato_iniziale").trimmed();
            const QString number = c.enti.text(row, "Numero").trimmed();
            for (int r = 0; r < c.itinerari.rowCount(); ++r) {
                for (const QString& pair : words(c.itinerari.text(r, "Aspetti"))) {
                    const QStringList f = pair.split(QLatin1Char('|'));
                    if (f.size() == 2 && f[0].trimmed() == number) states << f[1].trimmed();
                }
            }
            // Both endings are case-sensitive and distinct.
            if (tipo.endsWith(QLatin1String("tzB"))) states << "Rav";
            if (tipo.endsWith(QLatin1String("tzb"))) states << "Ravv";
            break;
        }
        case PanelKind::LampFailure:
            states << "on";
            break;
        case PanelKind::LowSignal:
        case PanelKind::CrossingSignal:
        case PanelKind::ApproachLamp:
        case PanelKind::TrailableIndicator:
            states << "On"
                   << "Off";
            break;
        case PanelKind::LevelCrossing:
            states << "A"
                   << "C"
                   << "AC";
            break;
        case PanelKind::Shield:
            states << "R"
                   << "B"
                   << "N";
            break;
        case PanelKind::DirectionArrow: {
            states << "R"
                   << "B"
                   << "NULL";
            // For orientation "sx" this adds Rfsx, Rfdx, Bfsx, Bfdx, BFsx and BFdx. An unknown
            // orientation adds nothing.
            if (tipo.trimmed().compare("IGs", Qt::CaseInsensitive) != 0) {
                static const QHash<QString, QString> opposite = {
                    {"sx", "dx"}, {"dx", "sx"}, {"su", "giu"}, {"giu", "su"}};
                const QString o = c.enti.text(row, "Tipo_CDB").trimmed();
                if (opposite.contains(o)) states << cross({"Rf", "Bf", "BF"}, {o, opposite.value(o)});
            }
            break;
        }
        case PanelKind::OutOfService:
            // These names are returned before the kind prefix below is added.
            return {"fsOn.gif", "fsOff.gif"};  // named without the kind
        case PanelKind::Label:
        case PanelKind::Unknown:
            return {};
    }
    QStringList files;
    for (const QString& s : states) {
        // Empty states, such as a missing initial aspect, are dropped. Duplicates, such as a route
        // aspect equal to the initial one, are removed.
        if (!s.isEmpty()) files << tipo + s + QStringLiteral(".gif");
    }
    files.removeDuplicates();
    return files;
}

// Picture names a desk control may show during a session.
QStringList deskStatePictures(const QString& tipo) {
    // Keys are matched in any case against the trimmed Tipo, but names are built from Tipo as
    // stored. "PL" gives six files: PL00sx, PL00C, PL10sx, PL10C, PL01sx and PL01C. An unlisted
    // Tipo needs none.
    static const QHash<QString, QStringList> states = {
        {"P", {"00", "01", "11"}},
        {"D", cross({"00", "10", "01"}, {"sx", "C", "dx"})},
        {"FD", cross({"00", "10", "01"}, {"sx", "C", "dx"})},
        {"PL", cross({"00", "10", "01"}, {"sx", "C"})},
        {"Tacc", {"1C", "0dx"}},
        {"Te", {"1C", "0C"}},
        {"TlTm", {"0C", "1C", "0dx", "1dx", "0sx"}},
        {"TbS", {"dx", "C", "sx"}},
        {"TlD", {"1C", "0sx"}},
        {"Tz", {"1C", "0sx"}},
        {"TcPL", {"0C", "1C", "0sx"}},
        {"TcD", {"0C", "1C", "0sx"}},
        {"TbD", {"0C", "1C", "0sx"}},
        {"TIll", {"1C", "0sx"}},
        {"TlB", {"0C", "1C", "0Csp", "1Csp", "0sx"}},
        {"TmRCs", {"00C", "01dx"}},
    };
    QStringList files;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (it.key().compare(tipo.trimmed(), Qt::CaseInsensitive) == 0) {
            for (const QString& s : it.value()) files << tipo + s + QStringLiteral(".gif");
        }
    }
    return files;
}

// One warning per missing file, naming the first object that needs it.
void checkStates(Context& c, FileFinder& finder, const QString& folder, const QString& stored, const char* table,
                 const QList<QPair<int, QStringList>>& needs) {
    // Names are compared in lower case, so a file missing for many rows is reported once, at the
    // first row in the order of needs.
    QSet<QString> reported;
    for (const auto& [row, files] : needs) {
        for (const QString& file : files) {
            if (reported.contains(file.toLower()) || finder.hasFile(folder, file)) continue;
            reported.insert(file.toLower());
            const QString key = QLatin1String(table) == QLatin1String("enti") ? entiKey(c, row) : bancoKey(c, row);
            c.report.warning(QLatin1String(table), key, {},
                             QStringLiteral("picture %1, shown in another state during a session, does not exist")
                                 .arg(quoted(shown(stored, file))));
        }
    }
}

}  // namespace

void checkPictures(Context& c) {
    // Without a proprieta row there are no picture folders to check, so nothing is reported. A
    // missing program folder gives one error and ends the check.
    if (c.proprieta.rowCount() == 0) return;
    if (c.programFolder.isEmpty() || !QFileInfo(c.programFolder).isDir()) {
        c.report.error(
            {}, {}, {},
            QStringLiteral("program folder %1 does not exist; pictures were not checked").arg(quoted(c.programFolder)));
        return;
    }
    FileFinder finder(c.programFolder);
    const QString key = QStringLiteral("Nome_stazione=%1").arg(c.stationName);

    // Panel: folder + Tipo_ente + Sottotipo_ente + ".gif" for every object
    // that is not a label.
    const QString panelStored = c.proprieta.valueAt(0, 1).toString();
    const QString panelFolder = finder.folder(panelStored);
    if (panelFolder.isEmpty()) {
        c.report.error("proprieta", key, "Cartella_immagini_QL",
                       QStringLiteral("panel picture folder %1 does not exist in the program folder %2")
                           .arg(quoted(panelStored), quoted(c.programFolder)));
    } else {
        for (int r = 0; r < c.enti.rowCount(); ++r) {
            // The current-state picture of each non-label row uses Sottotipo_ente as its state.
            if (c.entiKinds[r] == PanelKind::Label) continue;
            const QString file =
                c.enti.text(r, "Tipo_ente") + c.enti.text(r, "Sottotipo_ente") + QStringLiteral(".gif");
            if (!finder.hasFile(panelFolder, file))
                c.report.error("enti", entiKey(c, r), "Sottotipo_ente",
                               QStringLiteral("picture %1 for the current state does not exist")
                                   .arg(quoted(shown(panelStored, file))));
        }
        if (c.options.allStatePictures) {
            QList<QPair<int, QStringList>> needs;
            for (int r = 0; r < c.enti.rowCount(); ++r) needs.append({r, panelStatePictures(c, r)});
            checkStates(c, finder, panelFolder, panelStored, "enti", needs);
        }
    }

    // Desk: folder + Tipo + state + ".gif". Route buttons are reset to "00"
    // whenever the desk loads, so that is the picture they need.
    const QString deskStored = c.proprieta.valueAt(0, 2).toString();
    const QString deskFolder = finder.folder(deskStored);
    // A missing desk folder is only an error when the desk has rows; either way, the desk checks
    // are skipped.
    if (deskFolder.isEmpty()) {
        if (c.banco.rowCount() > 0)
            c.report.error("proprieta", key, "Cartella_immagini_banco",
                           QStringLiteral("desk picture folder %1 does not exist in the program folder %2")
                               .arg(quoted(deskStored), quoted(c.programFolder)));
        return;
    }
    for (int r = 0; r < c.banco.rowCount(); ++r) {
        const QString tipo = c.banco.text(r, "Tipo");
        // Route buttons need their "00" picture, whatever Sottotipo says.
        const bool routeButton = tipo.trimmed().compare("P", Qt::CaseInsensitive) == 0;
        const QString state = routeButton ? QStringLiteral("00") : c.banco.text(r, "Sottotipo");
        const QString file = tipo + state + QStringLiteral(".gif");
        if (!finder.hasFile(deskFolder, file))
            c.report.error(
                "banco", bancoKey(c, r), "Sottotipo",
                QStringLiteral("picture %1 for the current state does not exist").arg(quoted(shown(deskStored, file))));
    }
    if (c.options.allStatePictures) {
        QList<QPair<int, QStringList>> needs;
        for (int r = 0; r < c.banco.rowCount(); ++r) needs.append({r, deskStatePictures(c.banco.text(r, "Tipo"))});
        checkStates(c, finder, deskFolder, deskStored, "banco", needs);
    }
}

}  // namespace orvanta::check
