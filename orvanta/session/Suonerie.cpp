/*
 * Plays the station's bells from WAV files in the snd folder under the program folder, through the
 * audio backend. Every entry point first runs check, which tries to open the file for reading and,
 * on failure, shows the operator the reason and the path searched. The AT player is built once and
 * then reused. Each of the other sounds gets a fresh player on every call, which replaces the one
 * held before.
 */
#include "session/Suonerie.h"

#include <QDir>
#include <QFile>

namespace orv {

Suonerie::Suonerie(AudioBackend& audio, Operator& op, QString programFolder)
    : audio_(audio), op_(op), folder_(std::move(programFolder)) {}

Suonerie::~Suonerie() = default;

QString Suonerie::soundPath(const QString& file) const { return QDir(folder_).filePath(QStringLiteral("snd/") + file); }

// Opening the file is the test. When the path does not exist at all, Qt's error text is replaced
// by "File non trovato", so a missing file and an unreadable one give different messages.
bool Suonerie::check(const QString& file) {
    const QString path = soundPath(file);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) return true;
    QString why = f.errorString();
    if (!QFile::exists(path)) why = QStringLiteral("File non trovato");
    op_.error(QStringLiteral("Si è verificato un errore: ") + why + QLatin1Char('\n') +
              QStringLiteral("File ricercato in ") + path);
    return false;
}

void Suonerie::PreparaSuoneriaAT() {
    if (!check(QStringLiteral("AT.wav"))) return;
    // Built only once and kept, so a later SuoneriaAT stops or restarts the same player that
    // PreparaSuoneriaAT or an earlier call created.
    if (!at_) at_ = audio_.createPlayer(soundPath(QStringLiteral("AT.wav")), true);
}

void Suonerie::SuoneriaAT(bool Tacita) {
    if (!check(QStringLiteral("AT.wav"))) return;
    if (!at_) at_ = audio_.createPlayer(soundPath(QStringLiteral("AT.wav")), true);
    if (Tacita) at_->stop();
    else at_->play();
}

void Suonerie::SuoneriaFSInvBAB(bool Tacita) {
    if (!check(QStringLiteral("Allfs.wav"))) return;
    fs_ = audio_.createPlayer(soundPath(QStringLiteral("Allfs.wav")), true);  // replaces, so silences, the last
    if (Tacita) fs_->stop();
    else fs_->play();
}

void Suonerie::Cicalino(bool Tacita) {
    if (!check(QStringLiteral("buzzer.wav"))) return;
    // Each call builds a new player and replaces the previous buzzer player, then stops or plays
    // the new one.
    buzzer_ = audio_.createPlayer(soundPath(QStringLiteral("buzzer.wav")), false);
    if (Tacita) buzzer_->stop();
    else buzzer_->play();
}

void Suonerie::SuonaTelefono() {
    if (!check(QStringLiteral("Tel.wav"))) return;
    phone_ = audio_.createPlayer(soundPath(QStringLiteral("Tel.wav")), false);
    phone_->play();
}

void Suonerie::SuonaCambioAspetto() {
    if (!check(QStringLiteral("ChSgn.wav"))) return;
    click_ = audio_.createPlayer(soundPath(QStringLiteral("ChSgn.wav")), false);
    click_->play();
}

}  // namespace orv
