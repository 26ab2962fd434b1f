/*
 * Builds the keypad window and feeds its input to the Tabulatore logic. A clicked button passes
 * its caption to premi, a key released on the window or on any key button becomes a code for
 * PressioneTasti, and Esc calls cancella. The logic's displayChanged callback points at refresh
 * from construction and is cleared in the destructor. A ShortcutWatch filter on the whole
 * application fills shortcutKeys_ with keys pressed together with Ctrl, Alt or Meta. This way the
 * release of such a key is not read as a keypad key, even when the modifier was let go first.
 */
#include "interlocking/frmTabulatore.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcutEvent>

#include "interlocking/Tabulatore.h"
#include "pictures/PictureNames.h"
#include "pictures/PictureStore.h"

namespace orv {

namespace {

// Shift and the keypad modifier are left out, so numeric keypad digits and plain typing still
// count as keypad input.
constexpr Qt::KeyboardModifiers kShortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Notes, over the whole program, which keys were pressed together with a
// modifier: their release is a shortcut's, not a keypad key.
class ShortcutWatch : public QObject {
public:
    ShortcutWatch(QSet<int>& keys, QObject* parent) : QObject(parent), keys_(keys) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // A shortcut taken by the windowing system comes as the shortcut
        // event alone, without the key press.
        if (e->type() == QEvent::Shortcut) {
            const QKeySequence seq = static_cast<QShortcutEvent*>(e)->key();
            if (!seq.isEmpty()) {
                const QKeyCombination last = seq[seq.count() - 1];
                // Only the last combination of the sequence is marked, and only when it carries
                // one of the modifiers.
                if (last.keyboardModifiers() & kShortcutModifiers) keys_.insert(last.key());
            }
        }
        // A press with a modifier marks the key; a plain KeyPress of the same key unmarks it. A
        // plain ShortcutOverride leaves the mark in place.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->modifiers() & kShortcutModifiers) keys_.insert(k->key());
            else if (e->type() == QEvent::KeyPress) keys_.remove(k->key());
        }
        // The filter only watches: it never consumes an event.
        return QObject::eventFilter(o, e);
    }

private:
    // The set belongs to the window, and the filter is the window's child, so they are destroyed
    // together.
    QSet<int>& keys_;
};

}  // namespace

frmTabulatore::frmTabulatore(Tabulatore& logic, PictureStore& pictures, const QString& deskFolder, QWidget* parent)
    : QWidget(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmTabulatore"));
    setWindowTitle(QStringLiteral("Tabulatore"));
    setStyleSheet(QStringLiteral("frmTabulatore { background: #8a9688; }"));
    // Without WA_StyledBackground a plain QWidget subclass does not paint the stylesheet
    // background.
    setAttribute(Qt::WA_StyledBackground, true);

    display_ = new QLabel(this);
    display_->setObjectName(QStringLiteral("lblDisplay"));
    display_->setMinimumHeight(38);
    display_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setStyleSheet(
        QStringLiteral("QLabel { background: #10200f; color: #7cff6a; border: 2px inset #505850;"
                       " font: bold 18px 'DejaVu Sans Mono'; padding: 2px 6px; }"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(6);
    // The display spans all four columns of row 0.
    grid->addWidget(display_, 0, 0, 1, 4);

    // Each button gets the window as its event filter, so keys typed while it has focus reach
    // eventFilter. Digit keys show a "Tab" + digit picture, so they carry the digit as tooltip and
    // accessible name instead of text.
    auto makeKey = [&](const QString& caption) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("cmdTasto_") + caption);
        b->setMinimumSize(44, 38);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(this);
        if (caption.size() == 1 && caption.at(0).isDigit()) {
            const QPixmap pm = pictures.pixmap(pictureFile(deskFolder, QStringLiteral("Tab") + caption), QSize(32, 32));
            b->setIcon(QIcon(pm));
            b->setIconSize(QSize(30, 30));
            b->setToolTip(caption);
            b->setAccessibleName(caption);
        } else {
            b->setText(caption);
            b->setStyleSheet(QStringLiteral("QPushButton { font: bold 13px 'DejaVu Sans'; }"));
        }
        connect(b, &QPushButton::clicked, this, [this, caption] { clicked(caption); });
        keys_.insert(caption, b);
        return b;
    };
    // Row 1 holds It, dIt, D and CE. Rows 2–4 hold the digits 7–9, 4–6 and 1–3, with C/N, A/R and
    // C in column 3. C spans rows 4–5, and 0 spans three columns of row 5.
    const char* top[] = {"It", "dIt", "D", "CE"};
    for (int c = 0; c < 4; ++c) grid->addWidget(makeKey(QLatin1String(top[c])), 1, c);
    const char* pad[3][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) grid->addWidget(makeKey(QLatin1String(pad[r][c])), 2 + r, c);
    grid->addWidget(makeKey(QStringLiteral("C/N")), 2, 3);
    grid->addWidget(makeKey(QStringLiteral("A/R")), 3, 3);
    grid->addWidget(makeKey(QStringLiteral("C")), 4, 3, 2, 1);
    // 82 px is two 38 px rows plus the 6 px spacing, matching C's two-row span.
    keys_.value(QStringLiteral("C"))->setMinimumHeight(82);
    grid->addWidget(makeKey(QStringLiteral("0")), 5, 0, 1, 3);
    for (int row = 1; row <= 5; ++row) grid->setRowStretch(row, 1);

    logic_.displayChanged = [this] { refresh(); };
    refresh();
    shortcutWatch_ = new ShortcutWatch(shortcutKeys_, this);
    // Without an application instance no watch is installed, and shortcutKeys_ stays empty.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(shortcutWatch_);
}

frmTabulatore::~frmTabulatore() {
    // The logic outlives this call; clearing its callback stops it from calling refresh on the
    // destroyed window.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(shortcutWatch_);
    logic_.displayChanged = nullptr;
}

void frmTabulatore::refresh() { display_->setText(logic_.display()); }

void frmTabulatore::clicked(const QString& caption) {
    logic_.premi(caption);
    // After a digit or C/N the next key is usually the one that executes.
    if ((caption.size() == 1 && caption.at(0).isDigit()) || caption == QLatin1String("C/N"))
        if (QPushButton* c = keys_.value(QStringLiteral("C"))) c->setFocus();
}

int frmTabulatore::codiceTasto(int k) {
    // Main-keyboard and keypad digits share Qt key codes, so both map to 96–105; for example Key_5
    // gives 101. Backspace, Delete, period and comma all give 110, and Enter and Return give 43.
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return 96 + (k - Qt::Key_0);
    switch (k) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return 110;
        case Qt::Key_Slash:
            return 111;
        case Qt::Key_D:
            return 68;
        case Qt::Key_I:
            return 73;
        case Qt::Key_Enter:
        case Qt::Key_Return:
            return 43;
        default:
            return 0;
    }
}

int frmTabulatore::codiceTasto(int k, Qt::KeyboardModifiers modifiers) {
    // The mark stays until the key is pressed again on its own: one release
    // may be looked at twice (by a key button, then by the window).
    const bool shortcut = (modifiers & kShortcutModifiers) || shortcutKeys_.contains(k);
    // A key counts as a shortcut when a modifier is held now, or when the watch marked it earlier.
    return shortcut ? 0 : codiceTasto(k);
}

void frmTabulatore::keyReleaseEvent(QKeyEvent* e) {
    // Auto-repeat releases are dropped, so holding a key enters it once.
    if (e->isAutoRepeat()) return;
    if (e->key() == Qt::Key_Escape) logic_.cancella();
    else if (const int code = codiceTasto(e->key(), e->modifiers())) logic_.PressioneTasti(code);
    QWidget::keyReleaseEvent(e);
}

// A key typed while a key button has the focus is the keypad's too (Enter
// and Space would otherwise also click the focused button).
bool frmTabulatore::eventFilter(QObject* o, QEvent* e) {
    // Presses with a modifier pass through untouched. Presses of mapped keys and Space are eaten,
    // so the focused button does not also react to them; the release does the work.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & kShortcutModifiers) return QWidget::eventFilter(o, e);
        if (codiceTasto(k->key()) || k->key() == Qt::Key_Space) return true;
    }
    if (e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Returning true on a handled release also keeps it from reaching the window's
        // keyReleaseEvent, so a key is not entered twice.
        if (k->isAutoRepeat()) return true;
        if (k->key() == Qt::Key_Escape) {
            logic_.cancella();
            return true;
        }
        if (const int code = codiceTasto(k->key(), k->modifiers())) {
            logic_.PressioneTasti(code);
            return true;
        }
        if (k->key() == Qt::Key_Space) return true;
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace orv
