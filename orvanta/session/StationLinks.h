#pragma once
// The station's telephone and its data link to the information systems, in
// order or out of order (a disturbance takes one away for a while), and
// whether the station is worked from the route keypad. This is where the
// session keeps those facts; the menus follow them: while a link is out its
// menu is off and its tooltip says why.

#include <QString>

namespace orv {

class MenuModel;

class StationLinks {
public:
    explicit StationLinks(MenuModel& menus) : menus_(menus) {}

    bool telephoneWorking() const { return telephone_; }
    bool dataLinkWorking() const { return dataLink_; }
    // Out of order with the reason the menu shows, or back in order.
    void setTelephone(bool working, const QString& whyNot = {});
    void setDataLink(bool working, const QString& whyNot = {});

    // The station has no route buttons on its desk and its routes are set
    // from the keypad: "Tabulatore" replaces "Banco di manovra" in the menu.
    bool keypadMode() const { return keypad_; }
    void setKeypadMode(bool on);

    // A closed station: both links in order, the desk back in the menu.
    void reset();

private:
    void follow(const QString& menu, bool working, const QString& whyNot);

    MenuModel& menus_;
    bool telephone_ = true;
    bool dataLink_ = true;
    bool keypad_ = false;
};

}  // namespace orv
