#pragma once
// The user manual as the help window reads it: the pages of the manual
// folder cut into sections at their headings, a word search over them, and
// the drawings the pages lay out with positioned pictures (the panel and
// the desk), which a simple HTML viewer cannot place by itself.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace orv {

// One section of a page: from a heading with an id to the next one (the
// text before the first such heading is a section with an empty anchor).
struct ManualSection {
    QString page;       // file name in the manual folder, "banco.htm"
    QString anchor;     // id of the heading, empty for the page's opening
    QString heading;    // the heading's text, or the page title
    QString pageTitle;  // "Banco di manovra"
    QString text;       // plain text of the section
};

struct ManualHit {
    QString page;
    QString anchor;
    QString heading;
    QString pageTitle;
    QString excerpt;  // a line of text around the first word found
    int score = 0;
};

// A drawing made of pictures and labels at fixed places.
struct ManualDrawing {
    struct Item {
        bool label = false;
        QString source;  // picture path as written in the page
        QString text;    // label text
        QRectF place;    // top/left, and width/height where given
        QString colour;  // label colour, "#rrggbb"
        double pointSize = 0;
        bool bold = false;
        bool centred = false;  // a label with a width is centred in it
    };
    QString cssClass;     // "ql" or "banco": the background
    QString description;  // the drawing's aria-label
    double width = 0, height = 0;
    QList<Item> items;
    int start = 0, length = 0;  // where the drawing stands in the page text
};

class ManualPages {
public:
    // Reads every *.htm page of the folder; a missing folder gives no page.
    explicit ManualPages(const QString& folder);

    const QString& folder() const { return folder_; }
    bool empty() const { return sections_.isEmpty(); }
    const QList<ManualSection>& sections() const { return sections_; }

    // Sections holding every word of the query (case and accents ignored),
    // best first. Words shorter than two letters are left out.
    QList<ManualHit> search(const QString& query) const;

    // The positioned drawings of a page's HTML, in page order.
    static QList<ManualDrawing> drawings(const QString& html);
    // The title of a page without the product name: "Banco di manovra".
    static QString pageTitle(const QString& html);
    // Lower case without accents: "Velocità" -> "velocita"; same length.
    static QString fold(const QString& text);

private:
    QString folder_;
    QList<ManualSection> sections_;
};

}  // namespace orv
