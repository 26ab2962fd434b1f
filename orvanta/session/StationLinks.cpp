/*
 * Mirrors the station's telephone and data-link state, and the keypad mode, onto menu entries.
 * Each state is remembered so that `reset` can bring the defaults back.
 */
#include "session/StationLinks.h"

#include "session/MenuModel.h"

namespace orv {

void StationLinks::follow(const QString& menu, bool working, const QString& whyNot) {
    // The reason is set first, so when `changed` fires for the enabled state the reason is already
    // current. A working link clears the reason.
    menus_.setDisabledReason(menu, working ? QString() : whyNot);
    menus_.setEnabled(menu, working);
}

void StationLinks::setTelephone(bool working, const QString& whyNot) {
    telephone_ = working;
    follow(QStringLiteral("mnuTelefono"), working, whyNot);
}

void StationLinks::setDataLink(bool working, const QString& whyNot) {
    dataLink_ = working;
    follow(QStringLiteral("mnuSI"), working, whyNot);
}

void StationLinks::setKeypadMode(bool on) {
    keypad_ = on;
    menus_.setVisible(QStringLiteral("mnuVisualizzaTabulatore"), on);
    menus_.setEnabled(QStringLiteral("mnuVisualizzaTabulatore"), on);
    menus_.setVisible(QStringLiteral("mnuVisualizzaBancoDiManovra"), !on);
}

void StationLinks::reset() {
    if (!telephone_) setTelephone(true);
    if (!dataLink_) setDataLink(true);
    setKeypadMode(false);
}

}  // namespace orv
