// The manual read inside the program, on a computer without a browser:
// the pages of the program folder with their pictures and links, back and
// forward, the search over every page, and the browser only on request.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QToolButton>
#include <gtest/gtest.h>

#include "session/ManualPages.h"
#include "session/frmGuida.h"
#include "session/frmPrincipale.h"
#include "support/Fixtures.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;

namespace {

const QString kManual = QStringLiteral(ORVANTA_RUN_DIR "/Manuale");

// The main window of a computer without a browser: every address it is
// asked to open is refused, and noted.
struct NoBrowserRig {
    test::TestSession ts{5, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR),
                         test::SessionBuild::ProgramOnly};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    frmPrincipale win{prog};
    QList<QUrl> asked;
    NoBrowserRig() {
        prog.hooks.refresh = [this] { win.refresh(); };
        win.openUrl = [this](const QUrl& u) {
            asked << u;
            return false;
        };
        win.show();
    }
};

// The pictures a page shows, each with what the viewer loaded for it.
QList<std::pair<QString, QImage>> pictures(frmGuida& g) {
    QList<std::pair<QString, QImage>> out;
    QTextDocument* doc = g.browser()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QString name = f.toImageFormat().name();
            // A picture file comes as its bytes, a drawing as an image.
            const QVariant v = g.browser()->loadResource(QTextDocument::ImageResource, QUrl(name));
            out << std::make_pair(
                name, v.typeId() == QMetaType::QByteArray ? QImage::fromData(v.toByteArray()) : v.value<QImage>());
        }
    return out;
}

}  // namespace

TEST(ManualWindow, HelpEntriesShowTheManualWithoutABrowser) {
    NoBrowserRig r;
    r.win.action(QStringLiteral("mnuQuestionGuidaManualeUtente"))->trigger();
    frmGuida* g = r.win.guida();
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(g->browser()->source(), QUrl::fromLocalFile(kManual + QStringLiteral("/index.htm")));
    EXPECT_TRUE(g->browser()->toPlainText().contains(QStringLiteral("Che cos'è Orvanta")));
    EXPECT_TRUE(r.asked.isEmpty());

    r.win.action(QStringLiteral("mnuQuestionSupportoTecnico"))->trigger();
    EXPECT_EQ(r.win.guida(), g);  // one window
    EXPECT_EQ(g->browser()->source().fragment(), QStringLiteral("supporto"));
    EXPECT_TRUE(g->browser()->toPlainText().contains(QStringLiteral("Prima di chiedere aiuto")));
    // The support section is in view.
    const QTextCursor c = g->browser()->document()->find(QStringLiteral("Prima di chiedere aiuto"));
    ASSERT_FALSE(c.isNull());
    EXPECT_TRUE(g->browser()->viewport()->rect().contains(g->browser()->cursorRect(c).center()));
    EXPECT_TRUE(r.asked.isEmpty());

    // The browser only on request, and a computer without one says so.
    QTest::mouseClick(g->button(QStringLiteral("cmdBrowser")), Qt::LeftButton);
    ASSERT_EQ(r.asked.size(), 1);
    EXPECT_EQ(r.asked.front().fileName(), QStringLiteral("index.htm"));
    EXPECT_TRUE(g->status()->text().startsWith(QStringLiteral("Nessun browser disponibile")));
}

TEST(ManualWindow, LinksAnchorsAndHistory) {
    NoBrowserRig r;
    frmGuida g(kManual, [&r](const QUrl& u) { return r.win.openUrl(u); });
    g.show();
    g.showPage(QStringLiteral("index.htm"));
    EXPECT_FALSE(g.button(QStringLiteral("cmdIndietro"))->isEnabled());

    struct Step {
        const char* link;  // as written in the page
        const char* file;  // the page shown after it
        const char* fragment;
        const char* text;  // a text of that page
    };
    const Step steps[] = {
        {"banco.htm", "banco.htm", "", "Il banco di manovra"},
        {"#tacc", "banco.htm", "tacc", "Tacc"},
        {"strumenti.htm#m40", "strumenti.htm", "m40", "Le prescrizioni M 40"},
        {"index.htm#supporto", "index.htm", "supporto", "Supporto tecnico"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.link);
        g.follow(QUrl(QString::fromUtf8(s.link)));
        EXPECT_EQ(g.browser()->source().fileName(), QString::fromUtf8(s.file));
        EXPECT_EQ(g.browser()->source().fragment(), QString::fromUtf8(s.fragment));
        EXPECT_TRUE(g.browser()->toPlainText().contains(QString::fromUtf8(s.text)));
    }
    // Back three times, forward once.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(g.button(QStringLiteral("cmdIndietro")), Qt::LeftButton);
    EXPECT_EQ(g.browser()->source().fileName(), QStringLiteral("banco.htm"));
    EXPECT_EQ(g.browser()->source().fragment(), QString());
    EXPECT_TRUE(g.button(QStringLiteral("cmdAvanti"))->isEnabled());
    QTest::mouseClick(g.button(QStringLiteral("cmdAvanti")), Qt::LeftButton);
    EXPECT_EQ(g.browser()->source().fragment(), QStringLiteral("tacc"));

    // A page that is not there and an address outside the manual: said, nothing else changes.
    const QUrl before = g.browser()->source();
    g.follow(QUrl(QStringLiteral("nessuna.htm")));
    EXPECT_EQ(g.browser()->source(), before);
    EXPECT_TRUE(g.status()->text().contains(QStringLiteral("nessuna.htm")));
    g.follow(QUrl(QStringLiteral("https://example.org/orari")));
    EXPECT_EQ(g.browser()->source(), before);
    ASSERT_EQ(r.asked.size(), 1);
    EXPECT_EQ(r.asked.front(), QUrl(QStringLiteral("https://example.org/orari")));
    EXPECT_TRUE(g.status()->text().contains(QStringLiteral("non si può aprire")));
}

TEST(ManualWindow, PicturesAndTheDrawingsOfPanelAndDeskShow) {
    frmGuida g(kManual, {});
    g.show();
    struct Page {
        const char* page;
        int drawings;  // positioned drawings of the page, each shown as one picture
        QSize size;
    };
    const Page pages[] = {
        {"banco.htm", 1, QSize(1500, 566)}, {"quadro.htm", 1, QSize(1560, 298)}, {"index.htm", 0, QSize()}};
    for (const Page& p : pages) {
        SCOPED_TRACE(p.page);
        g.showPage(QString::fromUtf8(p.page));
        const auto pics = pictures(g);
        ASSERT_FALSE(pics.isEmpty());
        int drawings = 0;
        for (const auto& [name, image] : pics) {
            EXPECT_FALSE(image.isNull()) << name.toStdString();
            if (!name.startsWith(QStringLiteral("disegno:"))) continue;
            ++drawings;
            EXPECT_EQ(image.size(), p.size);
            // Pictures were painted on it: more than the background colour.
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); y += 7)
                for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
            EXPECT_GT(colours.size(), 4);
        }
        EXPECT_EQ(drawings, p.drawings);
    }
}

TEST(ManualWindow, SearchListsTheSectionsAndShowsTheFirst) {
    frmGuida g(kManual, {});
    g.show();
    g.showPage(QStringLiteral("index.htm"));
    g.searchBox()->setText(QStringLiteral("paletta di comando"));
    QTest::keyClick(g.searchBox(), Qt::Key_Return);
    ASSERT_GT(g.results()->count(), 1);
    EXPECT_TRUE(g.results()->isVisible());
    EXPECT_TRUE(g.status()->text().contains(QStringLiteral("«paletta di comando»")));
    // The first section found is shown, the word marked.
    EXPECT_NE(g.browser()->source().fileName(), QString());
    EXPECT_EQ(g.browser()->textCursor().selectedText().toLower(), QStringLiteral("paletta"));
    // Another result: its page.
    const int last = g.results()->count() - 1;
    g.results()->setCurrentRow(last);
    EXPECT_EQ(g.browser()->source().fileName(), g.results()->item(last)->data(Qt::UserRole).toString());

    g.search(QStringLiteral("zzzyx"));
    EXPECT_EQ(g.results()->count(), 0);
    EXPECT_EQ(g.status()->text(), QStringLiteral("Nessuna pagina del manuale contiene «zzzyx»."));
}

TEST(ManualPages, SearchFindsWordsWhateverTheirCaseAndAccents) {
    const ManualPages pages(kManual);
    ASSERT_FALSE(pages.empty());
    struct Case {
        const char* query;
        const char* page;  // a section of this page must be found ("" none at all)
        const char* anchor;
    };
    const Case cases[] = {
        {"Tacc", "banco.htm", "tacc"},
        {"VELOCITA", "quadro.htm", ""},  // "Velocità", any section of the page
        {"supporto tecnico seed", "index.htm", "supporto"},
        {"intallonabilità quadro", "quadro.htm", ""},
        {"banalizzato BAB", "glossario.htm", "g-bab"},
        {"zzzyx", "", ""},
        {"paletta zzzyx", "", ""},  // every word must be there
        {"", "", ""},
        {"a e", "", ""},  // words too short to search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const QList<ManualHit> hits = pages.search(QString::fromUtf8(c.query));
        if (!*c.page) {
            EXPECT_TRUE(hits.isEmpty());
            continue;
        }
        bool found = false;
        for (const ManualHit& h : hits)
            found = found ||
                    (h.page == QString::fromUtf8(c.page) && (!*c.anchor || h.anchor == QString::fromUtf8(c.anchor)));
        EXPECT_TRUE(found);
        for (const ManualHit& h : hits) EXPECT_FALSE(h.excerpt.isEmpty()) << h.page.toStdString();
    }
    // The repeated page heading and links are not searched: "Glossario" is
    // a link on every page but a word of few sections.
    EXPECT_LT(pages.search(QStringLiteral("Glossario")).size(), 5);
    EXPECT_EQ(ManualPages::fold(QStringLiteral("Velocità È")), QStringLiteral("velocita e"));
}

TEST(ManualPages, DrawingsAreReadWithTheirPicturesAndLabels) {
    QFile f(kManual + QStringLiteral("/banco.htm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const QList<ManualDrawing> ds = ManualPages::drawings(html);
    ASSERT_EQ(ds.size(), 1);
    const ManualDrawing& d = ds.front();
    EXPECT_EQ(d.cssClass, QStringLiteral("banco"));
    EXPECT_EQ(d.description, QStringLiteral("Banco di manovra di Roccaverde"));
    EXPECT_EQ(QSizeF(d.width, d.height), QSizeF(1500, 566));
    EXPECT_TRUE(html.mid(d.start, d.length).startsWith(QStringLiteral("<div class=\"scroll\">")));
    EXPECT_TRUE(html.mid(d.start, d.length).endsWith(QStringLiteral("</div></div>")));
    int labels = 0, pictures = 0;
    bool tacc = false;
    for (const ManualDrawing::Item& x : d.items) {
        if (x.label) {
            ++labels;
            if (x.text == QStringLiteral("Tacc")) {
                tacc = true;
                EXPECT_EQ(x.place, QRectF(612, 530, 40, 0));
                EXPECT_EQ(x.pointSize, 7.0);
                EXPECT_TRUE(x.centred);
            }
        } else {
            ++pictures;
            EXPECT_TRUE(x.source.startsWith(QStringLiteral("../ImmaginiBanco/"))) << x.source.toStdString();
        }
    }
    EXPECT_TRUE(tacc);
    EXPECT_GT(labels, 50);
    EXPECT_GT(pictures, 50);
    EXPECT_EQ(ManualPages::pageTitle(html), QStringLiteral("Banco di manovra"));
}
