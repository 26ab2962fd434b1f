#pragma once
// The demo station's trains (TrainRig) with the station telephone wired to
// the line database, the state tables, the rig's library object and a
// recording operator: the input boxes are answered from op.inputs.

#include <QCryptographicHash>

#include "operator/Telephone.h"
#include "operator/TelephoneOut.h"
#include "trains/TrainRig.h"
#include "util/Operator.h"

namespace orv::test {

struct PhoneRig : TrainRig {
    RecordingOperator op;
    QStringList avvisi;
    int finestreManutenzione = 0;
    int risposteDate = 0;

    PhoneRig() {
        TelephoneContext& c = phone.context();
        c.station = &station;
        c.lib = &lib;
        c.op = &op;
        c.AttesaSgn = [] { return 180; };
        c.MostraAvviso = [this](const QString& t) { avvisi << t; };
        c.mostraManutenzione = [this] { ++finestreManutenzione; };
        phone.onAnswered = [this] { ++risposteDate; };
    }

    // A send with the values typed in the input boxes (nullopt: cancelled).
    TelephoneOut::Esito send(const QString& to, const QString& what, std::vector<std::optional<QString>> typed = {}) {
        op.inputs.assign(typed.begin(), typed.end());
        TelephoneOut out(phone);
        return out.Invia(to, what);
    }
    // The prompts asked so far, in order.
    QStringList prompts() const {
        QStringList l;
        for (const auto& s : op.said)
            if (s.kind == QLatin1String("input")) l << s.text;
        return l;
    }
    // Every row of the trains' state and of the timetable, as one digest.
    QByteArray databases() const {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const char* sql : {"SELECT * FROM generalita_treni ORDER BY Numero",
                                "SELECT * FROM circolazione ORDER BY Numero, Stazione"}) {
            const auto rs = ln->query(QLatin1String(sql));
            for (int r = 0; r < rs.rowCount(); ++r)
                for (int f = 0; f < rs.fieldCount(); ++f) h.addData((rs.text(r, f) + QLatin1Char('|')).toUtf8());
        }
        return h.result();
    }
    qlonglong timeAt(int n, const char* station, const char* column) const {
        return ln
            ->scalar(QStringLiteral("SELECT %1 FROM circolazione WHERE Numero = ? AND Stazione = ?")
                         .arg(QLatin1String(column)),
                     {n, QLatin1String(station)})
            .toLongLong();
    }
};

}  // namespace orv::test
