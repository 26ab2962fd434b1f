#pragma once
// The station's bells and sounds: the AT bell and the FS/Inv BAB bell ring
// until silenced; the buzzer, the telephone and the signal click sound once.
// Each call first checks that its file can be read and, when it cannot,
// tells the operator where the file was looked for; the caller goes on.

#include <QString>
#include <memory>

#include "audio/Audio.h"
#include "util/Operator.h"

namespace orv {

class Suonerie {
public:
    Suonerie(AudioBackend& audio, Operator& op, QString programFolder);
    ~Suonerie();

    void PreparaSuoneriaAT();
    void SuoneriaAT(bool Tacita);
    void SuoneriaFSInvBAB(bool Tacita);
    void Cicalino(bool Tacita);
    void SuonaTelefono();
    void SuonaCambioAspetto();

    // The full path of a sound file of the program folder.
    QString soundPath(const QString& file) const;
    bool atRinging() const { return at_ && at_->playing(); }
    bool fsRinging() const { return fs_ && fs_->playing(); }

private:
    bool check(const QString& file);
    AudioBackend& audio_;
    Operator& op_;
    QString folder_;
    std::unique_ptr<AudioPlayer> at_, fs_, buzzer_, phone_, click_;
};

// Minimo(a, b): a when a is less than b, else b.
template <typename T>
T Minimo(T a, T b) {
    return a < b ? a : b;
}

}  // namespace orv
