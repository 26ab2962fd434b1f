/*
 * Checks a station's object numbering and then rebuilds the interlocking state tables in `Stati`
 * from the station and line databases. VerificaNumerazione runs every numbering query and returns
 * the first refusal as text. InizializzaStati runs it before touching anything, then resizes and
 * fills each table step by step. Along the way it rewrites each access's line section in the line
 * database, resets the route buttons and recreates the per-route timers. Tables are sized from a
 * count or a highest number and indexed by the objects' own numbers, so the numbering check keeps
 * counts and numbers in agreement. A DbError or VbError thrown after the check ends the build with
 * a failed StatiResult, leaving the tables rebuilt only up to that step.
 */
#include "interlocking/InizializzaStati.h"

#include <QSet>
#include <algorithm>

#include "corvel/LineSection.h"
#include "corvel/cmdl1.h"
#include "interlocking/LineAccess.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

Stati::Stati() = default;
Stati::~Stati() { destroyRouteTimers(); }

// Asks timerHost to destroy every non-null timer across the table's whole index range, then
// empties the table. Without a host the pointers are dropped without any destroy call.
void Stati::destroyRouteTimers() {
    if (timerHost) {
        for (int i = tmrRegItin.lbound(); i <= tmrRegItin.ubound(); ++i)
            if (tmrRegItin[i]) timerHost->destroyTimer(tmrRegItin[i]);
    }
    // Emptying the table keeps a later call, such as the one in the destructor, from handing the
    // same timers to the host a second time.
    tmrRegItin.redim(0, nullptr);
}

namespace {

// One WHERE fragment is shared by the numbering check, the signal-lever bound and the aspect
// table, so all three see the same set of main signals.
const QString kMainSignals =
    QStringLiteral("(Tipo_ente LIKE 'sgn1%' OR Tipo_ente LIKE 'sgn2%' OR Tipo_ente LIKE 'sgn3%')");

// Returns the first column of every row as an int, in row order; a query with no rows gives an
// empty vector.
std::vector<int> numbers(const db::ConnectionPtr& c, const QString& sql, const db::Params& p = {}) {
    const auto rs = c->query(sql, p);
    std::vector<int> out;
    out.reserve(static_cast<size_t>(rs.rowCount()));
    for (int r = 0; r < rs.rowCount(); ++r) out.push_back(static_cast<int>(rs.integer(r, 0)));
    return out;
}

QString refused(const QString& table, const QString& what) {
    return QStringLiteral("Il PdS non può essere aperto: nella tabella %1 %2.").arg(table, what);
}

// Numbers first..first+count-1, each once.
QString checkSequence(const QString& table, const QString& kind, std::vector<int> nums, int first = 1) {
    // `nums` is a copy, so sorting leaves the caller's list untouched, and the repeat test below
    // only needs to compare neighbours. Example: first=1 and {3,1,2} sorts to {1,2,3} and passes;
    // {1,1,3} is refused at the second 1; {1,2,5} is refused because 5 > last=3.
    std::sort(nums.begin(), nums.end());
    // The range is as long as the list. For 3 FD switches with first=101 this gives 101..103; an
    // empty list gives last=first-1 and the check passes.
    const int last = first + static_cast<int>(nums.size()) - 1;
    for (size_t i = 0; i < nums.size(); ++i) {
        if (i > 0 && nums[i] == nums[i - 1])
            return refused(table, QStringLiteral("il numero %1 di %2 è ripetuto").arg(nums[i]).arg(kind));
        if (nums[i] < first || nums[i] > last)
            return refused(table, QStringLiteral("il numero %1 di %2 è fuori dalla numerazione %3..%4 senza salti")
                                      .arg(nums[i])
                                      .arg(kind)
                                      .arg(first)
                                      .arg(last));
    }
    for (size_t i = 0; i < nums.size(); ++i)
        if (nums[i] != first + static_cast<int>(i))
            return refused(table,
                           QStringLiteral("manca il numero %1 di %2").arg(first + static_cast<int>(i)).arg(kind));
    // An empty text means accepted, which is what ORV_CHECK tests for.
    return {};
}

// Every number within 1..bound (repeats allowed).
QString checkWithin(const QString& table, const QString& kind, const std::vector<int>& nums, int bound,
                    const QString& boundWhat) {
    // The lower limit is fixed at 1. With bound 0 any entry is refused, and an empty list always
    // passes. Example: bound 3 and {2,2,4} fails on 4, while the repeated 2 is allowed.
    for (int n : nums)
        if (n < 1 || n > bound)
            return refused(table, QStringLiteral("il numero %1 di %2 supera il limite %3 (%4)")
                                      .arg(n)
                                      .arg(kind)
                                      .arg(bound)
                                      .arg(boundWhat));
    return {};
}

QStringList splitBlank(const QString& s) {
    // Blank or whitespace-only text gives no entries rather than one empty entry. The split is on
    // single spaces, so two spaces in a row yield an empty entry, which toInt reads as 0.
    return s.trimmed().isEmpty() ? QStringList() : s.trimmed().split(QLatin1Char(' '));
}

int toInt(const QString& s) {
    bool ok = false;
    // Parsed as a double and truncated toward zero, so "2.7" gives 2; text that does not parse
    // gives 0.
    const double v = s.trimmed().toDouble(&ok);
    return ok ? static_cast<int>(v) : 0;
}

}  // namespace

// The checks run in a fixed order and the first failing one returns at once, so the later queries
// are not run.
QString VerificaNumerazione(const db::ConnectionPtr& st, const db::ConnectionPtr& line, const QString& nome) {
    QString e;
// Assigns the check's message to `e` and returns it when it is non-empty.
#define ORV_CHECK(expr) \
    if (!(e = (expr)).isEmpty()) return e

    // Switches: 1..N' worked from D levers, 101..100+M from FD levers.
    const auto dev = numbers(st, QStringLiteral("SELECT Numero FROM deviatoi WHERE Numero <= 100"));
    // The split at 100 means that a switch numbered above 100 counts as FD and must fit
    // 101..100+M. For example, D switches 1..5 and FD switches 101,102 pass.
    const auto fd = numbers(st, QStringLiteral("SELECT Numero FROM deviatoi WHERE Numero > 100"));
    ORV_CHECK(checkSequence(QStringLiteral("deviatoi"), QStringLiteral("deviatoio"), dev));
    ORV_CHECK(checkSequence(QStringLiteral("deviatoi"), QStringLiteral("deviatoio FD"), fd, 101));

    const auto enti = [&](const QString& where) {
        return numbers(st, QStringLiteral("SELECT Numero FROM enti WHERE ") + where);
    };
    const auto banco = [&](const QString& tipo) {
        return numbers(st, QStringLiteral("SELECT Numero FROM banco WHERE Tipo = ?"), {tipo});
    };
    const QString tEnti = QStringLiteral("enti"), tBanco = QStringLiteral("banco");

    ORV_CHECK(checkSequence(tEnti, QStringLiteral("circuito di binario (cdb)"),
                            enti(QStringLiteral("Tipo_ente LIKE 'cdb%'"))));
    // Kept because its size later bounds the Tz and TbS levers.
    const auto mainSgn = enti(kMainSignals);
    ORV_CHECK(checkSequence(tEnti, QStringLiteral("segnale (sgn1, sgn2, sgn3)"), mainSgn));
    ORV_CHECK(checkSequence(tEnti, QStringLiteral("segnale basso (sgnbasso)"),
                            enti(QStringLiteral("Tipo_ente LIKE 'sgnbasso%'"))));
    const auto sc = enti(QStringLiteral("Tipo_ente LIKE 'sc%'"));
    ORV_CHECK(checkSequence(tEnti, QStringLiteral("scudetto (sc)"), sc));
    ORV_CHECK(checkSequence(tEnti, QStringLiteral("indicatore di intallonabilità (Int)"),
                            enti(QStringLiteral("Tipo_ente = 'Int'"))));
    ORV_CHECK(
        checkSequence(tEnti, QStringLiteral("freccia di senso (IG)"), enti(QStringLiteral("Tipo_ente LIKE 'IG%'"))));

    const auto tltm = banco(QStringLiteral("TlTm"));
    ORV_CHECK(checkSequence(tBanco, QStringLiteral("leva TlTm"), tltm));
    const auto plBanco = banco(QStringLiteral("PL"));
    ORV_CHECK(checkSequence(tBanco, QStringLiteral("leva PL"), plBanco));
    const auto tlb = banco(QStringLiteral("TlB"));
    ORV_CHECK(checkSequence(tBanco, QStringLiteral("leva TlB"), tlb));
    ORV_CHECK(checkSequence(tBanco, QStringLiteral("pulsante di itinerario (P)"), banco(QStringLiteral("P"))));

    // Level crossings: the desk's PL levers, or the panel's PLsu pictures.
    int plBound = static_cast<int>(plBanco.size());
    // When the desk has PL levers, the PLsu pictures are not checked and the lever count is the
    // bound. Otherwise the PLsu pictures must be numbered without gaps and their count becomes the
    // bound. For example, no PL levers and PLsu 1,2 give plBound=2, so a PL entity numbered 3 is
    // refused.
    if (plBanco.empty()) {
        const auto plsu = enti(QStringLiteral("Tipo_ente = 'PLsu'"));
        ORV_CHECK(checkSequence(tEnti, QStringLiteral("passaggio a livello (PLsu)"), plsu));
        plBound = static_cast<int>(plsu.size());
    }
    // The LIKE 'PL%' pattern also matches the PLsu rows, so they are checked against the same
    // bound.
    ORV_CHECK(checkWithin(tEnti, QStringLiteral("passaggio a livello (PL)"),
                          enti(QStringLiteral("Tipo_ente LIKE 'PL%'")), plBound,
                          QStringLiteral("numero dei passaggi a livello")));
    ORV_CHECK(checkWithin(tEnti, QStringLiteral("segnale di PL (sgnPL)"),
                          enti(QStringLiteral("Tipo_ente LIKE 'sgnPL%'")), plBound,
                          QStringLiteral("numero dei passaggi a livello")));

    // Signal levers address the signal tables.
    const int sgnBound =
        std::max<int>(static_cast<int>(mainSgn.size()), static_cast<int>(banco(QStringLiteral("Tz")).size()));
    // The bound is the larger of the main-signal count and the Tz lever count. For example, 4
    // signals and 6 Tz levers allow Tz and TbS numbers 1..6.
    ORV_CHECK(checkWithin(tBanco, QStringLiteral("leva Tz"), banco(QStringLiteral("Tz")), sgnBound,
                          QStringLiteral("numero dei segnali")));
    ORV_CHECK(checkWithin(tBanco, QStringLiteral("leva TbS"), banco(QStringLiteral("TbS")), sgnBound,
                          QStringLiteral("numero dei segnali")));
    // FD levers may reach 100+M when FD switches exist, and only N otherwise, while D levers are
    // always bounded by N. Example: N=5 and M=2 allow FD levers up to 102 and D levers up to 5.
    const int devBound = fd.empty() ? static_cast<int>(dev.size()) : 100 + static_cast<int>(fd.size());
    ORV_CHECK(checkWithin(tBanco, QStringLiteral("leva D"), banco(QStringLiteral("D")), static_cast<int>(dev.size()),
                          QStringLiteral("numero dei deviatoi")));
    ORV_CHECK(checkWithin(tBanco, QStringLiteral("leva FD"), banco(QStringLiteral("FD")), devBound,
                          QStringLiteral("numero dei deviatoi")));

    // Accesses and their line sections.
    QString err;
    // An access list that cannot be parsed refuses the station with parseAccessi's message. A
    // station without a row gives an empty list, so nAcc=0.
    const auto acc = readAccessi(line, nome, &err);
    if (!acc) return QStringLiteral("Il PdS non può essere aperto: ") + err;
    const int nAcc = static_cast<int>(acc->size());
    // Each access needs a line section looked up by this station's name and the neighbour's; the
    // first one missing is reported with its access number.
    for (const AccessPart& a : *acc)
        if (!corvel::LineSection::find(*line, nome, a.neighbour))
            return QStringLiteral(
                       "Il PdS non può essere aperto: nella tabella linea manca la sezione tra %1 e %2 "
                       "(accesso %3).")
                .arg(nome, a.neighbour)
                .arg(a.number);
    const QString accWhat = QStringLiteral("numero degli accessi di linea");
    // With nAcc=0, any IG, AT, fs or TmRCs entry is refused, since the bound is 0.
    ORV_CHECK(checkWithin(tEnti, QStringLiteral("freccia di senso (IG)"), enti(QStringLiteral("Tipo_ente LIKE 'IG%'")),
                          nAcc, accWhat));
    ORV_CHECK(
        checkWithin(tEnti, QStringLiteral("lampada AT"), enti(QStringLiteral("Tipo_ente = 'AT'")), nAcc, accWhat));
    ORV_CHECK(
        checkWithin(tEnti, QStringLiteral("lampada fs"), enti(QStringLiteral("Tipo_ente = 'fs'")), nAcc, accWhat));
    ORV_CHECK(checkWithin(tBanco, QStringLiteral("leva TmRCs"), banco(QStringLiteral("TmRCs")), nAcc, accWhat));
    // TlB levers were already checked as a sequence; here they must also not exceed the number of
    // accesses.
    if (!tlb.empty()) ORV_CHECK(checkWithin(tBanco, QStringLiteral("leva TlB"), tlb, nAcc, accWhat));
#undef ORV_CHECK
    return {};
}

// Returns a failure before any change when the station or either database is missing, or when the
// numbering check refuses.
StatiResult InizializzaStati(Stati& s, const InizializzaStatiContext& ctx) {
    try {
        if (!ctx.station || !ctx.station->stationDb || !ctx.station->lineDb)
            return StatiResult::failure(QStringLiteral("Nessun PdS aperto."));
        const QString check =
            VerificaNumerazione(ctx.station->stationDb, ctx.station->lineDb, ctx.station->NomeStazione);
        if (!check.isEmpty()) return StatiResult::failure(check);
        const auto& st = ctx.station->stationDb;

        // 1. Desk switch-on.
        const auto prop = st->query(QStringLiteral("SELECT * FROM proprieta"));
        // The desk counts as switched on when proprieta has no rows, or when the sixth column of
        // its first row is null or yes.
        s.BancoAcceso = prop.empty() || prop.at(0, 5).isNull() || prop.yes(0, 5);
        s.AccensioneInCorso = false;

        // 2.-4. Switches.
        const auto devAll = st->query(QStringLiteral("SELECT * FROM deviatoi"));
        // `m` counts FD switches. When there are any, the switch tables are sized to 100+m so FD
        // numbers index them. Example: 5 D and 2 FD switches give m=2 and devUpper=102.
        const int m =
            static_cast<int>(st->scalar(QStringLiteral("SELECT COUNT(*) FROM deviatoi WHERE Numero > 100")).toInt());
        const int devUpper = m > 0 ? m + 100 : devAll.rowCount();
        for (Table<bool>* t :
             {&s.DevNormale, &s.DevRovescio, &s.DevComandoNormale, &s.DevComandoRovescio, &s.DevBloccato})
            t->redim(devUpper, false);
        s.DevTempoManovra.redim(devUpper, 0);
        if (m > 0) {
            // The FD-only tables start at index 101, matching the FD numbering that was checked.
            s.FdLiberato.redimFrom(101, m + 100, false);
            s.FdTempoManovra.redimFrom(101, m + 100, 0);
        } else {
            s.FdLiberato.redim(0, false);
            s.FdTempoManovra.redim(0, 0);
        }
        // Each switch takes its starting position from the second column, and reverse is set to
        // the opposite, so it starts in exactly one position. The command and blocked flags stay
        // false.
        for (int r = 0; r < devAll.rowCount(); ++r) {
            const int d = static_cast<int>(devAll.integer(r, 0));
            s.DevNormale[d] = devAll.yes(r, 1);
            s.DevRovescio[d] = !s.DevNormale[d];
        }

        // 5.-6. Route origin points.
        auto origins = st->query(QStringLiteral("SELECT * FROM banco WHERE Tipo = 'TlTm'"));
        // Falls back to the sc pictures when the desk has no TlTm levers. In both cases the number
        // is read from the fourth column and the mark from the third.
        if (origins.empty()) origins = st->query(QStringLiteral("SELECT * FROM enti WHERE Tipo_ente LIKE 'sc%'"));
        for (Table<bool>* t :
             {&s.PuntoOrigineLibero, &s.PuntoOrigineBloccato, &s.PuntoOrigineBloccatoMan, &s.TlTmManuale})
            t->redim(origins.rowCount(), false);
        // Filled with true first, so an index with no row stays free.
        s.PuntoOrigineLibero.fill(true);
        // An "X" in the third column marks the origin as blocked, manually blocked and
        // TlTm-manual, and not free.
        for (int r = 0; r < origins.rowCount(); ++r) {
            const int n = static_cast<int>(origins.integer(r, 3));
            const bool x = origins.text(r, 2) == QLatin1String("X");
            s.PuntoOrigineLibero[n] = !x;
            s.PuntoOrigineBloccato[n] = x;
            s.PuntoOrigineBloccatoMan[n] = x;
            s.TlTmManuale[n] = x;
        }
        // Sized by the sc count whichever table supplied the origin points.
        const int nSc = st->scalar(QStringLiteral("SELECT COUNT(*) FROM enti WHERE Tipo_ente LIKE 'sc%'")).toInt();
        s.PuntoArrivoImpegnato.redim(nSc, false);

        // 7.-8. Signal levers.
        int sgnUpper = st->scalar(QStringLiteral("SELECT COUNT(*) FROM banco WHERE Tipo = 'Tz'")).toInt();
        // Falls back to the main-signal count when there are no Tz levers. The highest main-signal
        // number then raises the bound, so the highest-numbered signal fits. Example: 3 Tz levers
        // and signals numbered up to 4 give 4.
        if (sgnUpper == 0)
            sgnUpper = st->scalar(QStringLiteral("SELECT COUNT(*) FROM enti WHERE ") + kMainSignals).toInt();
        sgnUpper = std::max(sgnUpper,
                            st->scalar(QStringLiteral("SELECT MAX(Numero) FROM enti WHERE ") + kMainSignals).toInt());
        s.SgnAbilitato.redim(sgnUpper, true);
        s.SgnForzatoRav.redim(sgnUpper, false);
        s.SgnTz.redim(sgnUpper, false);
        const auto tbs = st->query(QStringLiteral("SELECT * FROM banco WHERE Tipo = 'TbS'"));
        // A TbS lever whose third column is "sx" sets SgnForzatoRav for the number in its fourth
        // column.
        for (int r = 0; r < tbs.rowCount(); ++r)
            if (tbs.text(r, 2) == QLatin1String("sx")) s.SgnForzatoRav[static_cast<int>(tbs.integer(r, 3))] = true;
        s.DistruzioneAbilitata = false;

        // 9. Line blocks.
        int blocks = st->scalar(QStringLiteral("SELECT COUNT(*) FROM banco WHERE Tipo = 'TlB'")).toInt();
        // The number of line blocks is the TlB lever count, or the IG picture count when the desk
        // has no TlB levers.
        if (blocks == 0)
            blocks = st->scalar(QStringLiteral("SELECT COUNT(*) FROM enti WHERE Tipo_ente LIKE 'IG%'")).toInt();
        for (Table<bool>* t : {&s.LineaOccupata, &s.BloccoGuasto, &s.BloccoTelefonico, &s.InversioneBABInCorso})
            t->redim(blocks, false);
        s.TrenoViaLiberaBT.redim(blocks, 0);

        // 10. Accesses; their line sections are reset to free.
        QString err;
        // This is the same list that VerificaNumerazione parsed and accepted earlier in this call.
        const auto acc = readAccessi(ctx.station->lineDb, ctx.station->NomeStazione, &err);
        const int n = static_cast<int>(acc->size());
        for (Table<QString>* t :
             {&s.AccessoPdsAdiacente, &s.AccessoBinario, &s.AccessoCdb, &s.VelocitaLineaRangoA, &s.VelocitaLineaRangoB,
              &s.VelocitaLineaRangoC, &s.VelocitaLineaRangoP, &s.TrenoInArrivoAccesso, &s.TrenoAnnunciatoAccesso})
            t->redim(n);
        for (Table<bool>* t :
             {&s.SensoVersoStazione, &s.SensoVersoLinea, &s.RichiestaSensoInCorso, &s.BinarioFuoriServizio,
              &s.RichiestaFuoriServizio, &s.RichiestaRiattivazione, &s.FuoriServizioEsterno, &s.RiattivazioneEsterna,
              &s.InversioneBABVersoLinea, &s.InversioneBABConsenso, &s.ATAcceso})
            t->redim(n, false);
        // Every access starts in service; the four waiting tables start at -1.
        s.BinarioInServizio.redim(n, true);
        for (Table<int>* t :
             {&s.AttesaVerificaAccesso, &s.AttesaATAccesso, &s.AttesaIngressoAccesso, &s.AttesaSezioneBlocco})
            t->redim(n, -1);
        {
            // All section rewrites share one line-database transaction and are committed together
            // after the loop.
            db::Transaction tx(ctx.station->lineDb);
            for (const AccessPart& a : *acc) {
                const int k = a.number;
                s.AccessoPdsAdiacente[k] = a.neighbour;
                s.AccessoBinario[k] = a.track;
                s.AccessoCdb[k] = a.cdb;
                auto sec = corvel::LineSection::find(*ctx.station->lineDb, ctx.station->NomeStazione, a.neighbour);
                if (!sec)  // VerificaNumerazione has refused the station already
                    throw db::DbError(QStringLiteral("nella tabella linea manca la sezione tra %1 e %2")
                                          .arg(ctx.station->NomeStazione, a.neighbour));
                // The speed text is split on '|' into four ranks, and missing parts become empty.
                // Example: "100|90" leaves ranks C and P empty.
                const QStringList v = sec->velocita().split(QLatin1Char('|'));
                s.VelocitaLineaRangoA[k] = v.value(0);
                s.VelocitaLineaRangoB[k] = v.value(1);
                s.VelocitaLineaRangoC[k] = v.value(2);
                s.VelocitaLineaRangoP[k] = v.value(3);

                using corvel::GroupColumn;
                using corvel::LineGroup;
                const QString blocco = sec->blockKind();
                QVariant senso12 = sec->value(LineGroup::G12, GroupColumn::Senso);
                QVariant senso21 = sec->value(LineGroup::G21, GroupColumn::Senso);
                QVariant occ12 = sec->value(LineGroup::G12, GroupColumn::Occupazione);
                QVariant occ21 = sec->value(LineGroup::G21, GroupColumn::Occupazione);
                // BCA and BAB sections are reset to fixed values. Direction becomes 1_2 and 2_1,
                // or "NULL" on a single-track BCA, and both occupations become "270SV". Other
                // kinds are written back with the values they had. The request state of both
                // groups is always cleared.
                if (blocco == QLatin1String("BCA") || blocco == QLatin1String("BAB")) {
                    const bool single = blocco == QLatin1String("BCA") && sec->singleTrack();
                    senso12 = single ? QStringLiteral("NULL") : QStringLiteral("1_2");
                    senso21 = single ? QStringLiteral("NULL") : QStringLiteral("2_1");
                    occ12 = occ21 = QStringLiteral("270SV");
                }
                sec->set(LineGroup::G12, GroupColumn::Senso, senso12);
                sec->set(LineGroup::G21, GroupColumn::Senso, senso21);
                sec->set(LineGroup::G12, GroupColumn::Occupazione, occ12);
                sec->set(LineGroup::G21, GroupColumn::Occupazione, occ21);
                sec->setStatoRichieste(LineGroup::G12, QStringLiteral("NULL"));
                sec->setStatoRichieste(LineGroup::G21, QStringLiteral("NULL"));
                sec->store(*ctx.station->lineDb);

                // Track "S" starts the direction toward the station and "D" toward the line; any
                // other track leaves both false.
                s.SensoVersoStazione[k] = a.track == QLatin1String("S");
                s.SensoVersoLinea[k] = a.track == QLatin1String("D");
                // A pending direction request is restored when that access's TmRCs lever has
                // sottotipo "01dx". This costs one query per access.
                s.RichiestaSensoInCorso[k] =
                    st->scalar(QStringLiteral("SELECT Sottotipo FROM banco WHERE Tipo = 'TmRCs' AND Numero = ?"), {k})
                        .toString() == QLatin1String("01dx");
            }
            tx.commit();
        }

        // 11. Level crossings.
        auto pl = st->query(QStringLiteral("SELECT * FROM banco WHERE Tipo = 'PL'"));
        // Level crossings come from the PL levers, or from the PLsu pictures when the desk has
        // none, as in the numbering check.
        if (pl.empty()) pl = st->query(QStringLiteral("SELECT * FROM enti WHERE Tipo_ente = 'PLsu'"));
        const int nPl = pl.rowCount();
        s.PLTempoManovra.redim(nPl, 0);
        for (Table<bool>* t :
             {&s.PLInManovra, &s.PLChiuso, &s.PLBloccato, &s.PLChiusoDaLeva, &s.PLEsclusoTcPL, &s.PLEsclusoTIll})
            t->redim(nPl, false);
        s.PLAperto.redim(nPl, true);
        s.SgnPLAcceso.redim(nPl, true);
        s.PLVerso.redim(nPl);
        // PLVerso takes the third column of each row and is indexed by the number in the fourth.
        for (int r = 0; r < nPl; ++r) s.PLVerso[static_cast<int>(pl.integer(r, 3))] = pl.text(r, 2);

        // 12.
        s.TcDAttivo = s.TbDAttivo = false;
        s.Alimentazione48VRipristinata = true;
        s.Mancanza48V = false;
        s.RichiestaLineaAttiva = false;

        // 13. Track circuits: free and unlocked.
        const int cdbUpper =
            st->scalar(QStringLiteral("SELECT MAX(Numero) FROM enti WHERE Tipo_ente LIKE 'cdb%'")).toInt();
        // Sized by the highest track-circuit number; every circuit starts free and unlocked.
        s.CdbLibero.redim(cdbUpper, true);
        s.CdbBloccato.redim(cdbUpper, false);

        // 14. Aspects.
        const auto mainSgn = st->query(QStringLiteral("SELECT Numero, Stato_iniziale FROM enti WHERE ") + kMainSignals);
        // Sized by the row count but indexed by number. The sequence check makes these agree.
        s.AspettoSgn.redim(mainSgn.rowCount());
        for (int r = 0; r < mainSgn.rowCount(); ++r)
            s.AspettoSgn[static_cast<int>(mainSgn.integer(r, 0))] = mainSgn.text(r, 1);
        const auto low =
            st->query(QStringLiteral("SELECT Numero, Stato_iniziale FROM enti WHERE Tipo_ente LIKE 'sgnbasso%'"));
        s.AspettoSgnBasso.redim(low.rowCount());
        for (int r = 0; r < low.rowCount(); ++r)
            s.AspettoSgnBasso[static_cast<int>(low.integer(r, 0))] = low.text(r, 1);

        // 15. Trailable-switch indicators; failed ones blink all session.
        const auto ints =
            st->query(QStringLiteral("SELECT ID, Numero, Stato_manutenzione FROM enti WHERE Tipo_ente = 'Int'"));
        s.IntallonabilitaAttiva.redim(ints.rowCount(), false);
        s.IntallonabilitaGuasti.clear();
        // An indicator counts as failed when Stato_manutenzione is set and equals 0. Its ID is
        // appended after a space, so IDs 7 and 9 give " 7 9".
        for (int r = 0; r < ints.rowCount(); ++r)
            if (!ints.at(r, 2).isNull() && ints.number(r, 2) == 0.0)
                s.IntallonabilitaGuasti += QLatin1Char(' ') + ints.text(r, 0);
        // The list is appended to the panel timer's existing tag, not put in its place.
        if (ctx.tmrIntallDeviatoi) ctx.tmrIntallDeviatoi->tag += s.IntallonabilitaGuasti;

        // 16. Route timers; keypad mode when the desk has no route buttons.
        s.destroyRouteTimers();
        s.timerHost = ctx.timers;
        s.modoTabulatore = false;
        std::vector<int> routeIndexes;
        const auto buttons = st->query(QStringLiteral("SELECT ID, Numero FROM banco WHERE Tipo = 'P'"));
        // With route buttons, each one is reset to "00" in one transaction and the timers are
        // indexed by button number. Without buttons, a non-empty itinerari table selects keypad
        // mode with indexes 1..count. With neither, no timer is made.
        if (!buttons.empty()) {
            db::Transaction tx(st);
            for (int r = 0; r < buttons.rowCount(); ++r) {
                st->exec(QStringLiteral("UPDATE banco SET Sottotipo = '00' WHERE ID = ?"), {buttons.at(r, 0)});
                routeIndexes.push_back(static_cast<int>(buttons.integer(r, 1)));
            }
            tx.commit();
        } else {
            const int routes = st->scalar(QStringLiteral("SELECT COUNT(*) FROM itinerari")).toInt();
            if (routes > 0) {
                s.modoTabulatore = true;
                for (int i = 1; i <= routes; ++i) routeIndexes.push_back(i);
            }
        }
        // The table is sized by the highest index, so button numbers with gaps still fit.
        const int routeUpper = routeIndexes.empty() ? 0 : *std::max_element(routeIndexes.begin(), routeIndexes.end());
        s.tmrRegItin.redim(routeUpper, nullptr);
        if (ctx.timers) {
            for (int i : routeIndexes) {
                // The tick function is copied into each timer's handler, which therefore does not
                // refer to ctx after this call. An empty tick makes the handler do nothing.
                auto tick = ctx.routeTick;
                s.tmrRegItin[i] =
                    ctx.timers->createTimer(QStringLiteral("tmrRegItin(%1)").arg(i), 1000, [tick, i](SimTimer& t) {
                        if (tick) tick(i, t);
                    });
            }
        }

        // 17. Every signal at rest.
        const int allSgn = st->scalar(QStringLiteral("SELECT COUNT(*) FROM enti WHERE Tipo_ente LIKE 'sgn%'")).toInt();
        // Every sgn% entity is counted, not only the main signals, and each starts red.
        s.SgnRosso.redim(allSgn, true);
        s.SgnVia.redim(allSgn, false);
        s.SgnRav.redim(allSgn, false);

        // 18. Timing tables.
        const auto t =
            st->query(QStringLiteral("SELECT GlobalTimeShift, GlobalTimetableOffset, GlobalTmpAccessi, "
                                     "Global_TempoDistanziamento, TempoAccessi FROM proprieta"));
        // The number of blank-separated words in GlobalTimeShift sets the table size. The other
        // lists are read by position and missing words give 0. TempoAccessi is split on '|'
        // instead. Example: shift "5 10" and tmp "30" give TempoSezioneBlocco[2]=0.
        const QStringList shift = splitBlank(t.empty() ? QString() : t.text(0, 0));
        const QStringList offset = splitBlank(t.empty() ? QString() : t.text(0, 1));
        const QStringList tmp = splitBlank(t.empty() ? QString() : t.text(0, 2));
        const QStringList acc2 =
            t.empty() || t.text(0, 4).isEmpty() ? QStringList() : t.text(0, 4).split(QLatin1Char('|'));
        const int parts = static_cast<int>(shift.size());
        for (Table<int>* tab : {&s.TimeShiftAccesso, &s.TimetableOffsetAccesso, &s.TempoSezioneBlocco, &s.TempoAccesso})
            tab->redim(parts, 0);
        for (int i = 1; i <= parts; ++i) {
            s.TimeShiftAccesso[i] = toInt(shift.value(i - 1));
            s.TimetableOffsetAccesso[i] = toInt(offset.value(i - 1));
            s.TempoSezioneBlocco[i] = toInt(tmp.value(i - 1));
            s.TempoAccesso[i] = toInt(acc2.value(i - 1));
        }
        // Read from the fourth selected column, Global_TempoDistanziamento.
        s.TempoDistanziamento = t.empty() ? 0 : static_cast<int>(t.integer(0, 3));

        // 19. The state module's library object.
        s.servizi = std::make_unique<corvel::cmdl1>();
        s.servizi->Global_ProbabilitaSoppressione = static_cast<std::int16_t>(ctx.ProbabilitaSoppressione);
        s.servizi->Global_Puntualita = static_cast<std::int16_t>(ctx.Puntualita);
        s.servizi->Nome_PdS = ctx.station->NomeStazione;
        if (ctx.joinSession) ctx.joinSession(*s.servizi);
        if (!ctx.stationPath.isEmpty()) {
            s.servizi->DB_stazione = ctx.stationPath;
            s.servizi->App_path = ctx.appPath;
            s.servizi->Connetti_DBstazione_DLL();
            s.servizi->Imposta_proprieta_pds();
            s.servizi->Connetti_DBlinea_DLL();
        }
        return {};
    } catch (const db::DbError& e) {
        return StatiResult::failure(
            QStringLiteral("Il PdS non può essere aperto: errore del database (%1).").arg(e.text()));
    } catch (const VbError& e) {
        return StatiResult::failure(
            QStringLiteral("Il PdS non può essere aperto: %1.").arg(QString::fromStdString(e.what())));
    }
}

}  // namespace orv
