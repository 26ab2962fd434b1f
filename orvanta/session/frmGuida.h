#pragma once
// "Manuale utente": the manual shown inside the program, so that it can be
// read on a computer without a web browser. Pages, pictures and links of
// the manual folder, back and forward, a search over every page; the
// system's browser only on request, or for a link that leaves the manual.

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QTextCursor;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace orv {

class ManualPages;

// The viewer: reads the pages itself so that the drawings of the panel and
// the desk, laid out with positioned pictures, come out as one picture.
class ManualBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QUrl page_;  // the page being read: its style sheet and pictures are beside it
};

class frmGuida : public QWidget {
    Q_OBJECT
public:
    // folder: the manual folder of the program. openExternal opens an
    // address with the system's browser and says whether it could.
    frmGuida(const QString& folder, std::function<bool(const QUrl&)> openExternal, QWidget* parent = nullptr);
    ~frmGuida() override;

    // Shows a page of the manual ("index.htm"), at an anchor if given.
    void showPage(const QString& page, const QString& anchor = QString());
    // Searches the pages and lists the sections found; the first is shown.
    void search(const QString& words);
    // Follows a link as a click on it does.
    void follow(const QUrl& link);

    ManualBrowser* browser() const { return browser_; }
    QListWidget* results() const { return results_; }
    QLineEdit* searchBox() const { return txtCerca_; }
    QLabel* status() const { return lblStato_; }
    QToolButton* button(const QString& name) const;

private:
    void showHit(int row);
    // The section's heading at the top, the word found in view.
    void scrollToHit(int headingAt, const QTextCursor& word);
    void say(const QString& text);
    void updateButtons();

    QString folder_;
    std::function<bool(const QUrl&)> openExternal_;
    std::unique_ptr<ManualPages> pages_;
    ManualBrowser* browser_;
    QListWidget* results_;
    QLineEdit* txtCerca_;
    QLabel* lblStato_;
    QToolButton *cmdIndietro_, *cmdAvanti_, *cmdIndice_, *cmdSupporto_, *cmdBrowser_;
    QString lastSearch_;
};

}  // namespace orv
