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
    explicit FileFinder(QString root) : root_(std::move(root)) {}

    // The folder below the root named by a stored text, or empty.
    QString folder(const QString& stored)
    {
        QString rel = stored;
        rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QString current = root_;
        for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part == QLatin1String("."))
                continue;
            const QString found = entry(current, part, true);
            if (found.isEmpty())
                return {};
            current = QDir(current).filePath(found);
        }
        return current;
    }

    bool hasFile(const QString& folder, const QString& name) { return !entry(folder, name, false).isEmpty(); }

private:
    struct Listing {
        QHash<QString, QString> files;   // lower case -> stored
        QHash<QString, QString> folders; // lower case -> stored
    };

    QString entry(const QString& folder, const QString& name, bool wantFolder)
    {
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

QString shown(const QString& storedFolder, const QString& file)
{
    QString f = storedFolder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.startsWith(QLatin1Char('/')))
        f.remove(0, 1);
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + file;
}

} // namespace

void checkPictures(Context& c)
{
    if (c.proprieta.rowCount() == 0)
        return;
    if (c.programFolder.isEmpty() || !QFileInfo(c.programFolder).isDir()) {
        c.report.error({}, {}, {},
                       QStringLiteral("program folder %1 does not exist; pictures were not checked")
                           .arg(quoted(c.programFolder)));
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
            if (c.entiKinds[r] == PanelKind::Label)
                continue;
            const QString file = c.enti.text(r, "Tipo_ente") + c.enti.text(r, "Sottotipo_ente") + QStringLiteral(".gif");
            if (!finder.hasFile(panelFolder, file))
                c.report.error("enti", entiKey(c, r), "Sottotipo_ente",
                               QStringLiteral("picture %1 for the current state does not exist")
                                   .arg(quoted(shown(panelStored, file))));
        }
    }

    // Desk: folder + Tipo + state + ".gif". Route buttons are reset to "00"
    // whenever the desk loads, so that is the picture they need.
    const QString deskStored = c.proprieta.valueAt(0, 2).toString();
    const QString deskFolder = finder.folder(deskStored);
    if (deskFolder.isEmpty()) {
        if (c.banco.rowCount() > 0)
            c.report.error("proprieta", key, "Cartella_immagini_banco",
                           QStringLiteral("desk picture folder %1 does not exist in the program folder %2")
                               .arg(quoted(deskStored), quoted(c.programFolder)));
        return;
    }
    for (int r = 0; r < c.banco.rowCount(); ++r) {
        const QString tipo = c.banco.text(r, "Tipo");
        const bool routeButton = tipo.trimmed().compare("P", Qt::CaseInsensitive) == 0;
        const QString state = routeButton ? QStringLiteral("00") : c.banco.text(r, "Sottotipo");
        const QString file = tipo + state + QStringLiteral(".gif");
        if (!finder.hasFile(deskFolder, file))
            c.report.error("banco", bancoKey(c, r), "Sottotipo",
                           QStringLiteral("picture %1 for the current state does not exist")
                               .arg(quoted(shown(deskStored, file))));
    }
}

} // namespace orvanta::check
