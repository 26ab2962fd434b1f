/*
 * Keeps the menu bar as a flat vector of items, each tied to its menu only by the parent's name,
 * and finds items by name with a linear scan. Each setter changes one field of a named item and
 * then calls `changed` with that name, so a window mirroring the menu hears of every change. A
 * name that is not in the list is quietly ignored by the setters but makes `item()` and its
 * readers throw. `mainMenu` adds the start-up bar with each parent before its children, and marks
 * two hidden help entries as unavailable.
 */
#include "session/MenuModel.h"

#include <stdexcept>

namespace orv {

// Returns the index of the first item with this name, or -1 when there is none. If two items share
// a name, the later ones can never be found.
int MenuModel::find(const QString& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Throws std::out_of_range with the name in the message, so `enabled()`, `visible()` and
// `shownCaption()` also throw on an unknown name. The returned reference can dangle after a later
// `add()`, because push_back may reallocate the vector.
const MenuItem& MenuModel::item(const QString& name) const {
    const int i = find(name);
    if (i < 0) throw std::out_of_range(("no menu item " + name).toStdString());
    return items_[static_cast<size_t>(i)];
}

// Like the other setters: an unknown name changes nothing and fires no callback. A known name
// fires `changed` even when the value was already the same.
void MenuModel::setEnabled(const QString& name, bool on) {
    const int i = find(name);
    if (i < 0) return;
    items_[static_cast<size_t>(i)].enabled = on;
    if (changed) changed(name);
}

void MenuModel::setDisabledReason(const QString& name, const QString& why) {
    const int i = find(name);
    if (i < 0) return;
    items_[static_cast<size_t>(i)].disabledReason = why;
    if (changed) changed(name);
}

void MenuModel::setCaption(const QString& name, const QString& caption) {
    const int i = find(name);
    if (i < 0) return;
    items_[static_cast<size_t>(i)].caption = caption;
    if (changed) changed(name);
}

// Each single '&' is dropped, so "&Apri Pds..." shows as "Apri Pds...". A lone '&' at the end is
// dropped as well.
QString MenuModel::shownCaption(const QString& name) const {
    const QString c = item(name).caption;
    // "&&" is a literal ampersand, a single "&" marks the access key.
    QString out;
    for (int i = 0; i < c.size(); ++i) {
        if (c.at(i) == QLatin1Char('&')) {
            // A doubled ampersand gives one literal '&' and the loop skips the second, so "A&&B"
            // becomes "A&B". The second '&' is not read as marking an access key.
            if (i + 1 < c.size() && c.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += c.at(i);
    }
    return out;
}

void MenuModel::setVisible(const QString& name, bool on) {
    const int i = find(name);
    if (i < 0) return;
    items_[static_cast<size_t>(i)].visible = on;
    if (changed) changed(name);
}

const QString MenuModel::kNotInThisVersion = QStringLiteral("Non ancora disponibile in questa versione del programma.");

MenuModel MenuModel::mainMenu() {
    MenuModel m;
    // Adds a top-level menu: empty parent, enabled and visible, no separator, and no unavailable
    // text or disabled reason.
    auto top = [&](const char* name, const char* caption) {
        m.add({QString::fromLatin1(name), QString::fromUtf8(caption), QString(), true, true, false, QString(),
               QString()});
    };
    // Adds an entry under a parent, and that parent may itself be an entry with children
    // (mnuStrumentiModulistica, mnuAutomazioniIt). Captions are read as UTF-8 so 'à' and '×'
    // survive; names are read as Latin-1.
    auto it = [&](const char* parent, const char* name, const char* caption, bool enabled, bool visible = true,
                  bool sep = false) {
        m.add({QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(parent), enabled, visible,
               sep, QString(), QString()});
    };

    top("mnuFile", "&File");
    it("mnuFile", "mnuApriPds", "&Apri Pds...", true);
    it("mnuFile", "mnuChiudiPds", "&Chiudi PdS", false);
    it("mnuFile", "mnuFileEsci", "&Esci", true);

    top("mnuVisualizza", "&Visualizza");
    it("mnuVisualizza", "mnuVisualizzaQuadroLuminoso", "&Quadro Luminoso", false);
    it("mnuVisualizza", "mnuVisualizzaBancoDiManovra", "&Banco di manovra", false);
    // The Tabulatore entry starts both disabled and hidden. StationLinks::setKeypadMode shows and
    // enables it and hides the Banco entry.
    it("mnuVisualizza", "mnuVisualizzaTabulatore", "&Tabulatore comandi itinerari", false, false);
    it("mnuVisualizza", "mnuVisualizzaDispositiviDiBanalizzazione", "&Dispositivi di banalizzazione", false);
    it("mnuVisualizza", "mnuVisualizzaListaTreni", "&Lista Treni", false);
    it("mnuVisualizza", "mnuVisualizzaM53", "&M-53", false);

    top("mnuTacitazioni", "&Tacitazioni");
    it("mnuTacitazioni", "mnuTacitazioniAT", "Suoneria &AT", false);
    it("mnuTacitazioni", "mnuTacitazioniSuoneriaBAB", "Suoneria &FS/Inv BAB", false);

    top("mnuSI", "&Sistemi informativi e SSD");
    it("mnuSI", "mnuSIInfoCircolazione", "&Informazioni circolazione treni...", false);
    it("mnuSI", "mnuSIInfoConvogli", "Informazioni c&onvogli...", false);
    it("mnuSI", "mnuSITrainGraph", "&Train Graph...", false);
    it("mnuSI", "mnuSIStatoManutenzione", "&Stato manutenzione enti...", false);
    it("mnuSI", "mnuSIInserisciCausaRitardo", "Ins&erisci causa ritardo", false, true, true);
    it("mnuSI", "mnuSICambianumerotreno", "&Cambia numero treno", false);
    it("mnuSI", "mnuSICambiaBinarioTreno", "Cambia &binario di ricevimento treno", false);

    top("mnuTelefono", "T&elefono");
    it("mnuTelefono", "mnuTelefonoRispondi", "&Rispondi...", false);
    it("mnuTelefono", "mnuTelefonoChiama", "&Chiama...", false);

    top("mnuStrumenti", "St&rumenti");
    it("mnuStrumenti", "mnuStrumentiModulistica", "&Modulistica", false);
    // Each entry's starting state is set on its own: these children start enabled even though
    // their parent mnuStrumentiModulistica starts disabled.
    it("mnuStrumentiModulistica", "mnuStrumentiModulisticaM40BanBa", "M 40 D.L./&BAN (B.A.)...", false);
    it("mnuStrumentiModulistica", "mnuStrumentiModulisticaM40dbBa", "M 40 D.L./d.b. (B.&A.)...", true);
    it("mnuStrumentiModulistica", "mnuStrumentiModulisticaM40dbBmBacBTel", "M 40 D.L./d.b. (B.&m./B.ca./b.tel.)...",
       true);
    it("mnuStrumenti", "mnuStrumentiPaletta", "&Paletta di comando (prendi)", false);

    top("mnuAutomazioni", "A&utomazioni");
    it("mnuAutomazioni", "mnuAutomazioniIt", "&Automazione Itinerari (Aut-It)", false);
    it("mnuAutomazioniIt", "mnuAutomazioniItAttiva", "&Attiva", true);
    it("mnuAutomazioniIt", "mnuAutomazioniItDisattiva", "&Disattiva", false);
    it("mnuAutomazioniIt", "mnuAutomazioniItEscludiTreno", "&Escludi treno dall'automazione", false);
    it("mnuAutomazioniIt", "mnuAutomazioniItTogliesclusione", "&Togli esclusione automazione a treno", false);
    it("mnuAutomazioni", "mnuAutomazioniAs", "Automazione I&nformazioni al pubblico (Aut-Info)", false);
    it("mnuAutomazioniAs", "mnuAutomazioniAsAttiva", "&Attiva creazione file esportazione per SSI", true);
    it("mnuAutomazioniAs", "mnuAutomazioniAsDisattiva", "&Disattiva creazione file esportazione per SSI", false);

    // Time acceleration: every timer of the program runs faster or stops.
    top("mnuVelocita", "Ve&locità");
    it("mnuVelocita", "mnuVelocitaPausa", "&Pausa", true);
    // The last true puts a separator before ×1, which sets Pausa apart from the speeds.
    it("mnuVelocita", "mnuVelocita1", "Velocità ×&1 (normale)", true, true, true);
    it("mnuVelocita", "mnuVelocita2", "Velocità ×&2", true);
    it("mnuVelocita", "mnuVelocita5", "Velocità ×&5", true);
    it("mnuVelocita", "mnuVelocita10", "Velocità ×1&0", true);
    it("mnuVelocita", "mnuVelocita30", "Velocità ×&30", true);
    it("mnuVelocita", "mnuVelocita60", "Velocità ×&60", true);

    top("mnuQuestion", "&?");
    it("mnuQuestion", "mnuQuestionGuidaManualeUtente", "&Guida / Manuale utente", true);
    it("mnuQuestion", "mnuQuestionSupportoTecnico", "&Supporto tecnico", true, true, true);
    // This entry and the next are enabled but hidden (visible false). The loop below also gives
    // them the unavailable text.
    it("mnuQuestion", "mnuQuestionAttualmenteInLavorazione", "&Attualmente in lavorazione", true, false);
    it("mnuQuestion", "mnuQuestionVerificaAggiornamenti", "&Verifica aggiornamenti", true, false);
    it("mnuQuestion", "mnuQuestionInformazioniSu", "&Informazioni su...", true, true, true);

    // The web pages of the two hidden help entries are none.
    for (const char* n : {"mnuQuestionAttualmenteInLavorazione", "mnuQuestionVerificaAggiornamenti"})
        m.items_[static_cast<size_t>(m.find(QLatin1String(n)))].unavailable = kNotInThisVersion;
    return m;
}

}  // namespace orv
