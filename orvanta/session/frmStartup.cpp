/*
 * Holds two dialogs. frmCalendario picks a date and keeps the last pick and the caller's name in
 * static fields shared by every opening. frmStartup edits a StartupSettings it owns: each change
 * to the time-mode buttons, the five time boxes, the six sliders or the wait list is written to it
 * at once, and OK asks the settings for an outcome. Only a started session or Annulla closes it;
 * Escape and the close box are refused.
 */
#include "session/frmStartup.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include "gui/Placement.h"
#include "session/MainProgram.h"

namespace orv {

// Static, so they outlive each calendar. DataIniziale preselects the last picked date, and
// ChiamanteCalendario lets a picked handler check which caller opened the calendar.
QString frmCalendario::ChiamanteCalendario;
QDate frmCalendario::DataIniziale;

frmCalendario::frmCalendario(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCalendario"));
    setWindowTitle(QStringLiteral("Calendario"));
    auto* lay = new QVBoxLayout(this);
    cal_ = new QCalendarWidget(this);
    cal_->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    cal_->setFirstDayOfWeek(Qt::Monday);
    // Before any pick DataIniziale is invalid, so today is selected.
    cal_->setSelectedDate(DataIniziale.isValid() ? DataIniziale : QDate::currentDate());
    lay->addWidget(cal_);
    // A click on a day, or activation, stores the date and closes the dialog at once.
    connect(cal_, &QCalendarWidget::clicked, this, [this](QDate) { pick(); });
    connect(cal_, &QCalendarWidget::activated, this, [this](QDate) { pick(); });
}

void frmCalendario::pick() {
    DataIniziale = cal_->selectedDate();
    emit picked(DataIniziale);
    accept();
}

void frmCalendario::keyPressEvent(QKeyEvent* e) {
    // Enter picks the selected date; Escape closes without changing DataIniziale.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) pick();
    else if (e->key() == Qt::Key_Escape) reject();
    else QDialog::keyPressEvent(e);
}

namespace {
// Tracking makes valueChanged fire while the handle is dragged, so the settings follow the drag.
// Arrow keys move by 1 and Page keys by 5.
QSlider* makeSlider(QWidget* parent, const char* name, int lo, int hi, int value, const char* tip) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setSingleStep(1);
    s->setPageStep(5);
    s->setValue(value);
    s->setTracking(true);
    s->setToolTip(QString::fromUtf8(tip));
    return s;
}

QLineEdit* makeBox(QWidget* parent, const char* name, int maxLen, const QString& text) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(name));
    b->setMaxLength(maxLen);
    // The four-character year box gets 52 px; the two-character boxes get 34 px.
    b->setFixedWidth(maxLen == 4 ? 52 : 34);
    b->setAlignment(Qt::AlignCenter);
    b->setText(text);
    return b;
}
}  // namespace

frmStartup::frmStartup(MainProgram& program, std::unique_ptr<StartupSettings> settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      program_(program),
      settings_(std::move(settings)) {
    setObjectName(QStringLiteral("frmStartup"));
    setWindowTitle(QStringLiteral("Impostazioni iniziali"));
    // Each widget starts from the values held in the owned settings.
    StartupSettings& s = *settings_;
    auto* lay = new QVBoxLayout(this);

    // ---- date and time
    auto* timeBox = new QGroupBox(QStringLiteral("Impostazione ora e data:"), this);
    auto* tl = new QVBoxLayout(timeBox);
    optOraData_ = new QButtonGroup(this);
    optOraData_->setExclusive(true);
    auto* real = new QRadioButton(
        QStringLiteral("Simulazione in tempo reale: utilizza ora e data attuali del computer"), timeBox);
    real->setObjectName(QStringLiteral("optOraData0"));
    auto* deferred =
        new QRadioButton(QStringLiteral("Simulazione in tempo differito: utilizza i seguenti parametri:"), timeBox);
    deferred->setObjectName(QStringLiteral("optOraData1"));
    // Ids 0 and 1 match the values the handlers below write to optOraData.
    optOraData_->addButton(real, 0);
    optOraData_->addButton(deferred, 1);
    tl->addWidget(real);
    tl->addWidget(deferred);
    auto* row = new QHBoxLayout;
    txtOre_ = makeBox(timeBox, "txtOre", 2, s.txtOre);
    txtMinuti_ = makeBox(timeBox, "txtMinuti", 2, s.txtMinuti);
    txtGiorno_ = makeBox(timeBox, "txtGiorno", 2, s.txtGiorno);
    txtMese_ = makeBox(timeBox, "txtMese", 2, s.txtMese);
    txtAnno_ = makeBox(timeBox, "txtAnno", 4, s.txtAnno);
    row->addWidget(new QLabel(QStringLiteral("Ora:"), timeBox));
    row->addWidget(txtOre_);
    row->addWidget(new QLabel(QStringLiteral(":"), timeBox));
    row->addWidget(txtMinuti_);
    row->addSpacing(24);
    row->addWidget(new QLabel(QStringLiteral("Data:"), timeBox));
    row->addWidget(txtGiorno_);
    row->addWidget(new QLabel(QStringLiteral("/"), timeBox));
    row->addWidget(txtMese_);
    row->addWidget(new QLabel(QStringLiteral("/"), timeBox));
    row->addWidget(txtAnno_);
    auto* cal = new QPushButton(QStringLiteral("..."), timeBox);
    cal->setObjectName(QStringLiteral("cmdCalendario"));
    cal->setToolTip(QStringLiteral("Calendario"));
    row->addWidget(cal);
    row->addStretch(1);
    tl->addLayout(row);
    lay->addWidget(timeBox);

    // ---- options
    auto* optBox = new QGroupBox(QStringLiteral("Impostazione opzioni:"), this);
    auto* grid = new QGridLayout(optBox);
    struct SliderRow {
        const char* label;
        QSlider* slider;
    };
    const char* tipRitardi =
        "Regola quanti eventi di ritardo si verificano in 60 minuti di sessione di utilizzo del simulatore.";
    // Order matters: the connects below reach each slider by its index in this array.
    SliderRow rows[] = {
        {"Probabilità di soppressione treni:",
         makeSlider(optBox, "sldProbabilitaSoppressione", -10000, 0, s.sldProbabilitaSoppressione,
                    "Regola ogni quanti treni avviene una soppressione.")},
        {"Probabilità di ritardo treni:",
         makeSlider(optBox, "sldProbabilitaRitardi", 0, 10000, s.sldProbabilitaRitardi, tipRitardi)},
        {"Precrisione sugli orari dei treni: ",
         makeSlider(optBox, "sldPuntualita", -600, 0, s.sldPuntualita, "Regola la puntualità generale dei treni.")},
        {"Probabilità guasto enti e treni:", makeSlider(optBox, "sldGuasti", 0, 100, s.sldGuasti, tipRitardi)},
        {"Durata manutenzione enti:",
         makeSlider(optBox, "sldDurataManutenzione", 1, 7200, s.sldDurataManutenzione,
                    "Regola la durata degli interventi di manutenzione effettuati agli enti di stazione")},
        {"Durata operazioni partenza:",
         makeSlider(optBox, "sldTempoMedioPreparazionePartenza", 5, 120, s.sldTempoMedioPreparazionePartenza,
                    "Regola la durata delle operazioni di partenza")},
    };
    // Labels go in column 0 and sliders in column 1; after the six rows r is 6, the row that takes
    // the wait list.
    int r = 0;
    for (const auto& sr : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(sr.label), optBox), r, 0);
        grid->addWidget(sr.slider, r, 1);
        ++r;
    }
    grid->addWidget(new QLabel(QStringLiteral("Massima attesa PdB prima di contattare DM:"), optBox), r, 0);
    lstAttesaSgn_ = new QListWidget(optBox);
    lstAttesaSgn_->setObjectName(QStringLiteral("lstAttesaSgn"));
    // Row i reads i+1 minutes; setAttesa receives the row index itself.
    lstAttesaSgn_->addItems({QStringLiteral("1 minuto"), QStringLiteral("2 minuti"), QStringLiteral("3 minuti"),
                             QStringLiteral("4 minuti"), QStringLiteral("5 minuti")});
    lstAttesaSgn_->setToolTip(QStringLiteral(
        "Imposta il tempo intercorso tra l'arresto di un treno ad un segnale a via impedita e la successiva "
        "segnalazione via telefono al DM"));
    lstAttesaSgn_->setFixedHeight(96);
    // A negative stored index leaves no row selected.
    if (s.lstAttesaSgn >= 0) lstAttesaSgn_->setCurrentRow(s.lstAttesaSgn);
    grid->addWidget(lstAttesaSgn_, r, 1);
    lay->addWidget(optBox);

    connect(rows[0].slider, &QSlider::valueChanged, this, [this](int v) { settings_->setSoppressione(v); });
    connect(rows[1].slider, &QSlider::valueChanged, this, [this](int v) { settings_->setRitardi(v); });
    connect(rows[2].slider, &QSlider::valueChanged, this, [this](int v) { settings_->setPuntualita(v); });
    connect(rows[3].slider, &QSlider::valueChanged, this, [this](int v) { settings_->setGuasti(v); });
    connect(rows[4].slider, &QSlider::valueChanged, this, [this](int v) { settings_->setManutenzione(v); });
    connect(rows[5].slider, &QSlider::valueChanged, this, [this](int v) { settings_->setPartenza(v); });
    connect(lstAttesaSgn_, &QListWidget::currentRowChanged, this, [this](int i) { settings_->setAttesa(i); });

    // ---- buttons
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("cmdAnnulla"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &frmStartup::pressOk);
    connect(cancel, &QPushButton::clicked, this, &frmStartup::pressCancel);
    connect(deferred, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            // Choosing deferred time puts the cursor in the hours box.
            settings_->optOraData = 1;
            txtOre_->setFocus();
        }
    });
    connect(real, &QRadioButton::toggled, this, [this](bool on) {
        if (on) settings_->optOraData = 0;
    });
    connect(cal, &QPushButton::clicked, this, &frmStartup::openCalendar);
    // Through eventFilter, a click into the hours box selects deferred time.
    txtOre_->installEventFilter(this);
    // Any typed edit in any box rewrites all five fields, so the settings match the boxes after
    // each keystroke.
    for (QLineEdit* b : {txtOre_, txtMinuti_, txtGiorno_, txtMese_, txtAnno_})
        connect(b, &QLineEdit::textEdited, this, [this] {
            settings_->txtOre = txtOre_->text();
            settings_->txtMinuti = txtMinuti_->text();
            settings_->txtGiorno = txtGiorno_->text();
            settings_->txtMese = txtMese_->text();
            settings_->txtAnno = txtAnno_->text();
        });
    adjustSize();
    // Centred on the parent when there is one.
    if (parent) move(parent->geometry().center() - rect().center());
}

// Lookup is by object name, such as "sldGuasti" or "txtAnno"; the result is null if there is no
// such child.
QSlider* frmStartup::slider(const QString& name) const { return findChild<QSlider*>(name); }
QLineEdit* frmStartup::box(const QString& name) const { return findChild<QLineEdit*>(name); }

bool frmStartup::eventFilter(QObject* o, QEvent* e) {
    if (o == txtOre_ && e->type() == QEvent::MouseButtonPress) selectDeferred();
    return QDialog::eventFilter(o, e);
}

void frmStartup::selectDeferred() {
    // Checking button 1 fires its toggled handler only if it was not already checked, so
    // optOraData is also set here directly.
    if (auto* b = optOraData_->button(1)) b->setChecked(true);
    settings_->optOraData = 1;
}

void frmStartup::openCalendar() {
    // Set before the calendar opens, so the picked handler below accepts its date.
    frmCalendario::ChiamanteCalendario = QStringLiteral("frmStartup");
    auto* c = new frmCalendario(this);
    // The calendar is modeless and freed when closed; each click on "..." makes a new one.
    c->setAttribute(Qt::WA_DeleteOnClose);
    // Beside the dialog, never over its heading and time options.
    c->adjustSize();
    const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
    // The calendar's outer size is taken as its own size plus this dialog's frame margins: a
    // 300×250 calendar with margins totalling 8×32 counts as 308×282.
    const QSize frame = c->size() + (frameGeometry().size() - size());
    // Without any screen the calendar keeps its default position.
    if (sc) c->move(placeBeside(frameGeometry(), frame, sc->availableGeometry()));
    connect(c, &frmCalendario::picked, this, [this](const QDate& d) {
        // A date from a calendar opened for another caller is ignored.
        if (frmCalendario::ChiamanteCalendario != QLatin1String("frmStartup")) return;
        // The parts are zero-padded, so day 5 becomes "05". They are copied into the settings
        // here, because setText does not emit textEdited.
        txtGiorno_->setText(d.toString(QStringLiteral("dd")));
        txtMese_->setText(d.toString(QStringLiteral("MM")));
        txtAnno_->setText(d.toString(QStringLiteral("yyyy")));
        settings_->txtGiorno = txtGiorno_->text();
        settings_->txtMese = txtMese_->text();
        settings_->txtAnno = txtAnno_->text();
    });
    c->show();
    // Opening the calendar implies deferred time.
    selectDeferred();
}

void frmStartup::pressOk() {
    // The boxes are read once more before deciding, whatever path changed them.
    settings_->txtOre = txtOre_->text();
    settings_->txtMinuti = txtMinuti_->text();
    settings_->txtGiorno = txtGiorno_->text();
    settings_->txtMese = txtMese_->text();
    settings_->txtAnno = txtAnno_->text();
    QString why;
    // The dialog closes before the session starts: hide now, decide after.
    switch (settings_->ok(&why)) {
        // Ignored does nothing, Refused shows a warning and Failed shows an error; all three leave
        // the dialog open for another try.
        case StartupSettings::Outcome::Ignored:
            return;
        case StartupSettings::Outcome::Refused:
            program_.op().warn(why);
            return;
        case StartupSettings::Outcome::Failed:
            program_.op().error(why);
            return;
        case StartupSettings::Outcome::Started:
            // leaving_ is set first, so closeEvent lets the closing through.
            leaving_ = true;
            accept();
            return;
    }
}

void frmStartup::pressCancel() {
    leaving_ = true;
    reject();
    // The settings are cancelled only after the dialog has been hidden.
    settings_->cancel();
}

void frmStartup::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return;  // no way out but OK or Annulla
    QDialog::keyPressEvent(e);
}

void frmStartup::closeEvent(QCloseEvent* e) {
    // The close box is off: the dialog is left only by OK or Annulla.
    if (!leaving_) e->ignore();
    else QDialog::closeEvent(e);
}

}  // namespace orv
