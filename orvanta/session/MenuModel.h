#pragma once
// The main window's menu bar as data: every item with its caption, parent
// menu and enabled/visible state. The session logic sets states by item
// name; the window mirrors them onto its actions.

#include <QString>
#include <functional>
#include <vector>

namespace orv {

struct MenuItem {
    QString name;
    QString caption;
    QString parent;  // empty for a top-level menu
    bool enabled = true;
    bool visible = true;
    bool separatorBefore = false;
    // Not empty: the entry's window is not part of this version. The text
    // says so (tooltip and status tip) and the entry stays disabled in
    // every session state, whatever `enabled` says.
    QString unavailable;
    // Why the session has the entry off for a while (a breakdown); shown as
    // its tooltip while it is disabled.
    QString disabledReason;
};

class MenuModel {
public:
    // The whole menu bar as it stands at program start.
    static MenuModel mainMenu();
    // Tooltip of the entries whose window this version does not have yet.
    static const QString kNotInThisVersion;

    const std::vector<MenuItem>& items() const { return items_; }
    const MenuItem& item(const QString& name) const;
    bool has(const QString& name) const { return find(name) >= 0; }
    bool enabled(const QString& name) const { return item(name).enabled; }
    bool visible(const QString& name) const { return item(name).visible; }
    void setEnabled(const QString& name, bool on);
    void setVisible(const QString& name, bool on);
    void setDisabledReason(const QString& name, const QString& why);
    void setCaption(const QString& name, const QString& caption);
    // The caption as shown, without the "&" of the access key.
    QString shownCaption(const QString& name) const;
    void add(MenuItem it) { items_.push_back(std::move(it)); }

    // Called after every change with the item's name.
    std::function<void(const QString&)> changed;

private:
    int find(const QString& name) const;
    std::vector<MenuItem> items_;
};

}  // namespace orv
