/*
 * Shows the user manual's HTML pages in a window with back, forward, index and support buttons, a
 * search box and a list of hits beside the page. ManualBrowser loads each page itself: it paints
 * the drawings that ManualPages finds into cached images under the disegno scheme, marks linked
 * style sheets as CSS, and turns elements the viewer lacks into classed div blocks, rewriting
 * style sheets to match. frmGuida follows links itself and hands addresses outside the manual to
 * the openExternal callback. Choosing a search hit shows its page, selects the first word searched
 * and scrolls its section's heading to the top.
 */
#include "session/frmGuida.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolButton>
#include <QVBoxLayout>

#include "session/ManualPages.h"

namespace orv {

namespace {

const QString kDrawingScheme = QStringLiteral("disegno");

// An unreadable file gives an empty string, which loadResource treats as a page it cannot convert.
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The drawings already painted, by their address; they never change while
// the program runs.
QHash<QString, QImage>& drawingCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

QImage paintDrawing(const ManualDrawing& d, const QUrl& page) {
    // Sizes are rounded to whole pixels with a minimum of 1, so a drawing without a size still
    // gives a valid image.
    const QSize size(qMax(1, qRound(d.width)), qMax(1, qRound(d.height)));
    QImage img(size, QImage::Format_RGB32);
    // Drawings of class ql get a dark background; every other drawing gets the grey-green one.
    img.fill(d.cssClass == QLatin1String("ql") ? QColor(0x20, 0x20, 0x20) : QColor(0x8a, 0x96, 0x88));
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const ManualDrawing::Item& x : d.items) {
        // Items without a label are pictures. Their source is resolved against the page, so a
        // relative name is found beside the HTML file, and a picture that cannot be loaded is
        // skipped.
        if (!x.label) {
            const QImage pic(page.resolved(QUrl(x.source)).toLocalFile());
            if (pic.isNull()) continue;
            QRectF r = x.place;
            // A zero or negative width or height takes the picture's own size along that side.
            if (r.width() <= 0) r.setWidth(pic.width());
            if (r.height() <= 0) r.setHeight(pic.height());
            p.drawImage(r, pic);
            continue;
        }
        QFont f(QStringLiteral("DejaVu Sans"));
        // Points become pixels at 96 per inch: 9 pt gives 12 px, and anything under 6 px is raised
        // to 6.
        f.setPixelSize(qMax(6, qRound(x.pointSize * 96.0 / 72.0)));
        f.setBold(x.bold);
        p.setFont(f);
        p.setPen(QColor(x.colour.isEmpty() ? QStringLiteral("#000000") : x.colour));
        const QFontMetricsF fm(f);
        // A centred label spans its place's width so it can be centred in it; a left-aligned one
        // is as wide as its text plus 2 px, and TextDontClip lets the text run past the box either
        // way.
        const double w = x.centred ? x.place.width() : fm.horizontalAdvance(x.text) + 2;
        p.drawText(QRectF(x.place.left(), x.place.top(), w, fm.height() * 1.1),
                   (x.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextDontClip, x.text);
    }
    return img;
}

// The page's elements that the viewer does not know become blocks with a
// class of the same name, and the style sheet follows.
QString plainBlocks(QString html) {
    // Matches opening and closing tags alike: group 1 is the slash, group 2 the element's name and
    // group 3 its attributes.
    static const QRegularExpression tag(QStringLiteral("<(/?)(header|nav|main|footer|figure|figcaption)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cls(QStringLiteral("\\bclass=\"([^\"]*)\""));
    QString out;
    qsizetype from = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += html.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        // Each closing tag becomes </div>, so the blocks stay balanced as long as the page's
        // elements were.
        if (!m.captured(1).isEmpty()) {
            out += QStringLiteral("</div>");
            continue;
        }
        QString attrs = m.captured(3);
        const auto c = cls.match(attrs);
        // An element that has a class keeps it, and one without gets its own name: <nav id="m">
        // becomes <div id="m" class="nav">, while <header class="top"> becomes <div class="top">.
        if (c.hasMatch())
            attrs.replace(c.capturedStart(), c.capturedLength(), QStringLiteral("class=\"%1\"").arg(c.captured(1)));
        else attrs += QStringLiteral(" class=\"%1\"").arg(m.captured(2));
        out += QStringLiteral("<div") + attrs + QLatin1Char('>');
    }
    out += html.mid(from);
    return out;
}

QString plainStyle(QString css) {
    // Header and nav rules with a class, such as header.top, become div.top, matching the class
    // that plainBlocks keeps.
    static const QRegularExpression withClass(QStringLiteral("\\b(header|nav)\\."));
    css.replace(withClass, QStringLiteral("div."));
    // The other four names, standing alone as selectors, become div classes, so "main {" turns
    // into "div.main {" to match the class that plainBlocks gave those blocks.
    static const QRegularExpression bare(QStringLiteral("(^|[\\s,}])(main|footer|figure|figcaption)(?=[\\s{>,])"));
    css.replace(bare, QStringLiteral("\\1div.\\2"));
    return css;
}

}  // namespace

QVariant ManualBrowser::loadResource(int type, const QUrl& name) {
    // Drawing images come only from the cache filled while their page was loaded; an unknown key
    // gives an empty QVariant.
    if (name.scheme() == kDrawingScheme) return drawingCache().value(name.toString());
    // Addresses that are neither local files nor relative go to QTextBrowser's own loading.
    if (!name.isLocalFile() && !name.isRelative()) return QTextBrowser::loadResource(type, name);
    if (type != QTextDocument::HtmlResource) {
        // Pictures and style sheets are resolved against page_, the HTML page this viewer loaded
        // last, or against source() before any page was loaded.
        const QUrl url = name.isRelative() ? (page_.isValid() ? page_ : source()).resolved(name) : name;
        if (type == QTextDocument::StyleSheetResource) return plainStyle(readText(url.toLocalFile()));
        return QTextBrowser::loadResource(type, url);
    }
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    const QString path = url.toLocalFile();
    // page_ is recorded before the page is read, so that the page's own images and style sheets
    // resolve against it.
    page_ = url;
    QString html = readText(path);
    // An empty or unreadable page is left to QTextBrowser's own loading.
    if (html.isEmpty()) return QTextBrowser::loadResource(type, name);
    const QList<ManualDrawing> ds = ManualPages::drawings(html);
    // Drawings are replaced from the last to the first, so each earlier drawing's start and length
    // still point into text that has not moved.
    for (qsizetype i = ds.size() - 1; i >= 0; --i) {
        const ManualDrawing& d = ds[i];
        // A key is the scheme, the page's file name and the drawing's index (disegno:index.htm/0
        // for the first drawing of index.htm); each drawing is painted once and then reused for
        // the rest of the run.
        const QString key = QStringLiteral("%1:%2/%3").arg(kDrawingScheme, QFileInfo(path).fileName()).arg(i);
        if (!drawingCache().contains(key)) drawingCache().insert(key, paintDrawing(d, url));
        // The drawing's source text becomes a paragraph with an image of the drawing's rounded
        // size, with its description escaped as the alt text.
        html.replace(d.start, d.length,
                     QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"%4\"></p>")
                         .arg(key)
                         .arg(qRound(d.width))
                         .arg(qRound(d.height))
                         .arg(d.description.toHtmlEscaped()));
    }
    // The viewer takes a linked style sheet only when it is named as CSS.
    static const QRegularExpression sheet(QStringLiteral("<link rel=\"stylesheet\"(?![^>]*\btype=)"),
                                          QRegularExpression::CaseInsensitiveOption);
    html.replace(sheet, QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\""));
    // The unsupported elements become divs last, after the drawings have been swapped for img
    // paragraphs.
    return plainBlocks(html);
}

// Builds the toolbar, a splitter with the hidden hit list to the left of the viewer, and the
// status line, then connects them. openExternal may be empty, in which case links outside the
// manual only produce a message.
frmGuida::frmGuida(const QString& folder, std::function<bool(const QUrl&)> openExternal, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder), openExternal_(std::move(openExternal)) {
    setObjectName(QStringLiteral("frmGuida"));
    setWindowTitle(QStringLiteral("Manuale utente"));

    auto* lay = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto tool = [this, bar](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    cmdIndietro_ =
        tool("cmdIndietro", QStringLiteral("◀ Indietro"), QStringLiteral("Pagina precedente (Alt+Sinistra)"));
    cmdAvanti_ = tool("cmdAvanti", QStringLiteral("Avanti ▶"), QStringLiteral("Pagina successiva (Alt+Destra)"));
    cmdIndice_ = tool("cmdIndice", QStringLiteral("Indice"), QStringLiteral("Inizio del manuale"));
    cmdSupporto_ = tool("cmdSupporto", QStringLiteral("Supporto tecnico"), QStringLiteral("Prima di chiedere aiuto"));
    // Alt+Left and Alt+Right act like the history buttons.
    cmdIndietro_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    cmdAvanti_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    bar->addSpacing(16);
    auto* cerca = new QLabel(QStringLiteral("Cerca nel manuale:"), this);
    bar->addWidget(cerca);
    txtCerca_ = new QLineEdit(this);
    txtCerca_->setObjectName(QStringLiteral("txtCerca"));
    txtCerca_->setPlaceholderText(QStringLiteral("parole da cercare, poi Invio"));
    txtCerca_->setClearButtonEnabled(true);
    txtCerca_->setMinimumWidth(220);
    cerca->setBuddy(txtCerca_);
    bar->addWidget(txtCerca_, 1);
    auto* cmdCerca = new QPushButton(QStringLiteral("Cerca"), this);
    cmdCerca->setObjectName(QStringLiteral("cmdCerca"));
    bar->addWidget(cmdCerca);
    bar->addSpacing(16);
    cmdBrowser_ = tool("cmdBrowser", QStringLiteral("Apri nel browser"),
                       QStringLiteral("Apre questa pagina con il browser del computer, se ce n'è uno"));
    lay->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    results_ = new QListWidget(split);
    results_->setObjectName(QStringLiteral("lstRisultati"));
    results_->setMinimumWidth(280);
    results_->setSpacing(1);
    // The hit list stays hidden until a search is made.
    results_->hide();
    browser_ = new ManualBrowser(split);
    browser_->setObjectName(QStringLiteral("txtPagina"));
    // Links are followed here: pages and anchors in the viewer, addresses
    // outside the manual with the system's browser.
    browser_->setOpenLinks(false);
    // Relative names are also looked up in the manual's folder.
    browser_->setSearchPaths({folder_});
    split->addWidget(results_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    // These are the starting widths of the list and the viewer; the viewer takes any extra width
    // through its stretch factor.
    split->setSizes({300, 900});
    lay->addWidget(split, 1);

    lblStato_ = new QLabel(this);
    lblStato_->setObjectName(QStringLiteral("lblStato"));
    lblStato_->setWordWrap(true);
    lay->addWidget(lblStato_);

    connect(browser_, &QTextBrowser::anchorClicked, this, &frmGuida::follow);
    connect(browser_, &QTextBrowser::historyChanged, this, &frmGuida::updateButtons);
    // Hovering over a link outside the manual shows its address on the status line, and hovering
    // over a page of the manual clears the line. Leaving a link gives an empty URL, which leaves
    // the line as it was.
    connect(browser_, &QTextBrowser::highlighted, this, [this](const QUrl& u) {
        if (!u.isEmpty()) say(u.isRelative() || u.isLocalFile() ? QString() : u.toString());
    });
    connect(cmdIndietro_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(cmdAvanti_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(cmdIndice_, &QToolButton::clicked, this, [this] { showPage(QStringLiteral("index.htm")); });
    connect(cmdSupporto_, &QToolButton::clicked, this,
            [this] { showPage(QStringLiteral("index.htm"), QStringLiteral("supporto")); });
    connect(txtCerca_, &QLineEdit::returnPressed, this, [this] { search(txtCerca_->text()); });
    connect(cmdCerca, &QPushButton::clicked, this, [this] { search(txtCerca_->text()); });
    // Moving the current row, by keys or through search's setCurrentRow, shows that hit; a click
    // shows it again even when its row is already current.
    connect(results_, &QListWidget::currentRowChanged, this, &frmGuida::showHit);
    connect(results_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { showHit(results_->row(it)); });
    // Opens the page currently shown with the system's browser, and reports success only when
    // openExternal returns true.
    connect(cmdBrowser_, &QToolButton::clicked, this, [this] {
        const QUrl page = browser_->source();
        if (openExternal_ && openExternal_(page)) say(QStringLiteral("Pagina aperta con il browser del computer."));
        else
            say(
                QStringLiteral("Nessun browser disponibile su questo computer: il manuale resta consultabile in "
                               "questa finestra."));
    });
    resize(1100, 760);
    updateButtons();
}

frmGuida::~frmGuida() = default;

// Finds a toolbar button by its object name, such as cmdIndietro; gives null for any other name.
QToolButton* frmGuida::button(const QString& name) const { return findChild<QToolButton*>(name); }

void frmGuida::say(const QString& text) { lblStato_->setText(text); }

void frmGuida::updateButtons() {
    cmdIndietro_->setEnabled(browser_->isBackwardAvailable());
    cmdAvanti_->setEnabled(browser_->isForwardAvailable());
    const QString title = browser_->documentTitle();
    QString t = title;
    // A leading name-and-version prefix matched by this pattern is stripped from the page title,
    // so the window reads Manuale utente - followed by the page's own name; an empty or generic
    // title leaves just Manuale utente.
    static const QRegularExpression product(QStringLiteral("^Orvanta\\s*2\\s*-\\s*"));
    t.remove(product);
    setWindowTitle(t.isEmpty() || t == QLatin1String("Manuale utente") ? QStringLiteral("Manuale utente")
                                                                       : QStringLiteral("Manuale utente - ") + t);
}

void frmGuida::showPage(const QString& page, const QString& anchor) {
    const QString path = QDir(folder_).filePath(page);
    // For a page missing from the folder, an explanatory page naming the page and the folder is
    // shown in the viewer instead.
    if (!QFileInfo(path).isFile()) {
        browser_->setHtml(QStringLiteral("<h2>Manuale non trovato</h2><p>La pagina <code>%1</code> non è nella "
                                         "cartella del manuale <code>%2</code>: il manuale viene installato con il "
                                         "programma, nella cartella <code>Manuale</code>.</p>")
                              .arg(page.toHtmlEscaped(), QDir::toNativeSeparators(folder_).toHtmlEscaped()));
        say(QStringLiteral("Manuale non trovato."));
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    // The anchor becomes the URL fragment, so the viewer scrolls to that name after loading.
    if (!anchor.isEmpty()) url.setFragment(anchor);
    // The status line is cleared before loading; showHit puts its own text back afterwards.
    say(QString());
    browser_->setSource(url);
    updateButtons();
}

void frmGuida::follow(const QUrl& link) {
    // Relative links are resolved against the page shown, so links such as "other.htm#x" work as
    // they would inside the manual's folder.
    const QUrl url = link.isRelative() ? browser_->source().resolved(link) : link;
    if (url.isLocalFile()) {
        // A missing file is named on the status line and the current page stays.
        if (!QFileInfo(url.toLocalFile()).isFile()) {
            say(QStringLiteral("La pagina %1 non è nel manuale.").arg(QFileInfo(url.toLocalFile()).fileName()));
            return;
        }
        say(QString());
        browser_->setSource(url);
        updateButtons();
        return;
    }
    // Any other address goes to openExternal; when that is unset or returns false, the user is
    // told the link cannot be opened.
    if (openExternal_ && openExternal_(url)) {
        say(QStringLiteral("Collegamento aperto con il browser del computer: %1").arg(url.toString()));
        return;
    }
    say(QStringLiteral("Il collegamento %1 porta fuori dal manuale e non si può aprire: su questo computer non c'è "
                       "un browser.")
            .arg(url.toString()));
}

void frmGuida::search(const QString& words) {
    // The manual's index is built on the first search and then kept for the window's lifetime.
    if (!pages_) pages_ = std::make_unique<ManualPages>(folder_);
    lastSearch_ = words.trimmed();
    results_->clear();
    // Words made of spaces only hide the list and show a prompt instead of results.
    if (lastSearch_.isEmpty()) {
        results_->hide();
        say(QStringLiteral("Scrivere una o più parole da cercare nel manuale."));
        return;
    }
    const QList<ManualHit> hits = pages_->search(lastSearch_);
    results_->show();
    for (const ManualHit& h : hits) {
        // When a hit's heading is the page title it is shown once; otherwise the entry reads "page
        // › section".
        const QString where = h.heading == h.pageTitle ? h.pageTitle : h.pageTitle + QStringLiteral(" › ") + h.heading;
        auto* it = new QListWidgetItem(results_);
        // showHit reads the page from UserRole and the anchor from UserRole + 1.
        it->setData(Qt::UserRole, h.page);
        it->setData(Qt::UserRole + 1, h.anchor);
        it->setToolTip(h.excerpt);
        // The section in bold, a line of its text below.
        auto* l = new QLabel(QStringLiteral("<b>%1</b><br><span style=\"color:#555\">%2</span>")
                                 .arg(where.toHtmlEscaped(), h.excerpt.toHtmlEscaped()),
                             results_);
        l->setWordWrap(true);
        l->setMargin(4);
        // The label passes mouse clicks through, so the list's selection and itemClicked still
        // work.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Each row is as tall as its label wrapped to the list's width (at least 280) less 8 px: a
        // 300 px viewport gives a 292 px wide label.
        const int w = std::max(results_->viewport()->width(), 280) - 8;
        it->setSizeHint(QSize(w, l->heightForWidth(w) + 4));
        results_->setItemWidget(it, l);
    }
    if (hits.isEmpty()) {
        say(QStringLiteral("Nessuna pagina del manuale contiene «%1».").arg(lastSearch_));
        return;
    }
    // The status is set before setCurrentRow, whose currentRowChanged shows the first hit while
    // showHit keeps this text.
    say(hits.size() == 1
            ? QStringLiteral("Una sezione contiene «%1».").arg(lastSearch_)
            : QStringLiteral("%1 sezioni contengono «%2»: la prima è mostrata.").arg(hits.size()).arg(lastSearch_));
    results_->setCurrentRow(0);
}

void frmGuida::showHit(int row) {
    QListWidgetItem* it = results_->item(row);
    if (!it) return;
    // showPage clears the status line, so the text is saved here and put back afterwards to keep
    // the search's summary visible.
    const QString status = lblStato_->text();
    const QString anchor = it->data(Qt::UserRole + 1).toString();
    showPage(it->data(Qt::UserRole).toString(), anchor);
    say(status);
    // Mark the first word searched, from the section's heading on; the
    // heading stays at the top when the word is in view below it.
    const QStringList words = lastSearch_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    QTextDocument* doc = browser_->document();
    int from = 0;
    // With an anchor, the word is searched from the text fragment that carries that anchor name;
    // without an anchor, or when none matches, the search starts at the top.
    if (!anchor.isEmpty())
        for (QTextBlock b = doc->begin(); b.isValid() && from == 0; b = b.next())
            for (auto f = b.begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().anchorNames().contains(anchor)) {
                    from = f.fragment().position();
                    break;
                }
    // Only the first word is searched for, and find without flags ignores case.
    const QTextCursor found = doc->find(words.first(), from);
    if (found.isNull()) return;
    // Selecting the word marks it in the viewer; scrollToHit later compares against this cursor.
    browser_->setTextCursor(found);
    scrollToHit(from, found);
    // Once the viewer has laid the page out and sized its scroll bar.
    QTimer::singleShot(0, this, [this, from, found] { scrollToHit(from, found); });
}

// Scrolls so the heading's line sits 8 px below the top of the viewport; if the word is then out
// of view, the viewer scrolls just enough to show it. It runs once at once and again after layout,
// so a call that comes late must do nothing.
void frmGuida::scrollToHit(int headingAt, const QTextCursor& word) {
    if (browser_->textCursor() != word) return;  // another page or hit since
    QTextCursor heading(browser_->document());
    heading.setPosition(headingAt);
    QScrollBar* bar = browser_->verticalScrollBar();
    // cursorRect is in viewport coordinates, so its top is the distance to add to the scroll
    // value.
    bar->setValue(bar->value() + browser_->cursorRect(heading).top() - 8);
    if (!browser_->viewport()->rect().contains(browser_->cursorRect(word))) browser_->ensureCursorVisible();
}

}  // namespace orv
