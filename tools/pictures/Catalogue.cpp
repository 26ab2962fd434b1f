/*
 * Reads a catalogue of picture families and lists the state suffixes each family's pictures can
 * take. readCatalogue turns each non-comment line into a Family. panelStates or deskStates then
 * switch on the family's kind to return its suffix list, and the three main-signal kinds share the
 * list from signalAspects. Kinds matched by neither switch get an empty list.
 */
#include "Catalogue.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace pictures {

std::vector<Family> readCatalogue(const QString &path, QString *error) {
    std::vector<Family> out;
    QFile file(path);
    // A file that cannot be opened gives the same empty result as a malformed one; only the
    // message differs, and it is written only when error is non-null.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = QStringLiteral("cannot open %1").arg(path);
        return {};
    }
    QTextStream in(&file);
    int lineNo = 0;
    // Splitting on runs of whitespace keeps several blanks between fields from producing empty
    // parts; the description is rejoined with single spaces, so its own runs of blanks collapse.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(blanks);
        bool okW = false, okH = false;
        Family f;
        if (parts.size() >= 4) {
            f.name = parts[0];
            f.kind = parts[1];
            f.width = parts[2].toInt(&okW);
            f.height = parts[3].toInt(&okH);
            f.description = parts.mid(4).join(u' ');
        }
        // A line with fewer than four fields leaves okW and okH false and lands here too; the
        // first bad line discards every family read so far.
        if (!okW || !okH || f.width <= 0 || f.height <= 0) {
            if (error)
                *error = QStringLiteral("%1:%2: expected 'family kind width height description'").arg(path).arg(lineNo);
            return {};
        }
        out.push_back(f);
    }
    // A file holding only blanks and comments also counts as a failure.
    if (out.empty() && error) *error = QStringLiteral("%1: no families").arg(path);
    return out;
}

QStringList signalAspects() {
    return {
        // aspects the interlocking stores
        "R",
        "Rav",
        "Ravv",
        "RavvB",
        "V",
        "G",
        "Gx",
        "RG",
        "RGx",
        "RV",
        "RV-",
        "RV=",
        "RG-",
        "RG=",
        "RGx-",
        "RGx=",
        "GV",
        "(GV)x",
        "GxVx",
        "RGG",
        "RGV",
        "R(GV)x",
        "RGxVx",
        "Ravvx",
        "RavvBx",
        // halves drawn by the blinking tick
        "-",
        "--",
        "R-",
        "G-",
        "-V",
        "R-V",
        // every lamp dark
        "NULL",
    };
}

QStringList panelStates(const Family &f) {
    const QString &k = f.kind;
    if (k == u"cdb") {
        QStringList s{"L", "O", "B", "nB", "rB"};
        // Adds the nine two-digit combinations, e.g. i=1, j=2 gives "12B", for fourteen states in
        // all.
        for (int i = 0; i <= 2; ++i)
            for (int j = 0; j <= 2; ++j) s << QStringLiteral("%1%2B").arg(i).arg(j);
        return s;
    }
    if (k == u"sgn1" || k == u"sgn2" || k == u"sgn3") return signalAspects();
    if (k == u"sgnctl") return {"on", "off"};
    if (k == u"sgnbasso") return {"On", "Off", "Onx", "Offx"};
    if (k == u"PL") return {"A", "C", "AC"};
    if (k == u"sgnPL") return {"On", "Off"};
    if (k == u"sc") return {"R", "B", "N"};
    if (k == u"IG") {
        QStringList s{"R", "B", "NULL"};
        // Three plain states plus each colour with each direction, e.g. "Rfsx" or "Bfgiu": eleven
        // in all.
        for (const char *c : {"R", "B"})
            for (const char *o : {"sx", "dx", "su", "giu"})
                s << QStringLiteral("%1f%2").arg(QLatin1String(c), QLatin1String(o));
        return s;
    }
    if (k == u"AT" || k == u"fs" || k == u"Int") return {"On", "Off"};
    // A single empty suffix, so the file is the family name plus ".gif".
    if (k == u"paletta") return {""};
    return {};
}

QStringList deskStates(const Family &f) {
    const QString &k = f.kind;
    // Lamp-major order: {"00","10"} with {sx, C, dx} gives 00sx, 00C, 00dx, 10sx, 10C, 10dx.
    auto cross = [](const QStringList &lamps, const QStringList &positions) {
        QStringList out;
        for (const QString &l : lamps)
            for (const QString &p : positions) out << l + p;
        return out;
    };
    const QStringList positions{"sx", "C", "dx"};
    if (k == u"P") return {"00", "01", "10", "11"};
    if (k == u"D" || k == u"FD" || k == u"PL") return cross({"00", "10", "01"}, positions);
    if (k == u"TmRCs" || k == u"TBfs" || k == u"CsRC") return cross({"00", "01", "10", "11"}, positions);
    if (k == u"Tacc" || k == u"Te" || k == u"TlD" || k == u"Tz" || k == u"TcPL" || k == u"TcD" || k == u"TbD" ||
        k == u"TIll")
        return cross({"0", "1"}, positions);
    // Six lamp and position states plus the lone "X", which paintLever draws as a lit lamp with
    // the lever at dx.
    if (k == u"TlTm") return cross({"0", "1"}, positions) << "X";
    if (k == u"TbS") return positions;
    if (k == u"TlB") return cross({"0", "1"}, {"C", "Csp", "sx", "dx"});
    if (k == u"CsRCLfs") return {"0", "1", "E"};
    if (k == u"Tab") return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (k == u"bin") return {""};
    return {};
}

}  // namespace pictures
