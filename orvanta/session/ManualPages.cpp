/*
 * Builds a searchable index of a folder of HTML manual pages. The constructor reads each .htm
 * file, index.htm first and then by name, strips what every page repeats and turns each panel or
 * desk drawing into a paragraph of its description. It then cuts the body into sections at
 * headings that carry an id. search folds case and accents in the query and in every section,
 * keeps the sections that hold every query word, scores them and returns them best first with an
 * excerpt. drawings also works on its own and yields each drawing's placed images and labels.
 */
#include "session/ManualPages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <algorithm>

namespace orv {

namespace {

QString readPage(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty string, and the constructor skips it like an
    // empty page.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Plain text of a piece of HTML, one line per paragraph, blanks squeezed.
QString plain(const QString& html) {
    QString t = QTextDocumentFragment::fromHtml(html).toPlainText();
    t.replace(QChar::Nbsp, QLatin1Char(' '));
    // Line breaks inside a paragraph come out as line separators; turning them into newlines lets
    // the split below make a line of each.
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    QStringList lines;
    // Each line is simplified and blank ones are dropped, so "  a \n\n b" becomes "a\nb".
    for (const QString& l : t.split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty()) lines << s;
    }
    return lines.join(QLatin1Char('\n'));
}

// The page without what every page repeats (heading band, page links,
// footer) and with each drawing reduced to its description.
QString pageBody(const QString& html) {
    QString body = html;
    // The backreference makes each match end at a closing tag of the same name as the one it
    // opened with.
    static const QRegularExpression repeated(
        QStringLiteral("<(header|nav|footer|head)\\b.*?</\\1>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    body.remove(repeated);
    const QList<ManualDrawing> ds = ManualPages::drawings(body);
    // Replacing from the last drawing backwards keeps the recorded start offsets of the earlier
    // ones valid, because each replacement changes the length only after it.
    for (auto it = ds.crbegin(); it != ds.crend(); ++it)
        body.replace(it->start, it->length,
                     QStringLiteral("<p>") + it->description.toHtmlEscaped() + QStringLiteral("</p>"));
    return body;
}

double cssNumber(const QString& style, const QString& property, double fallback = 0) {
    // The property must open the style or follow a semicolon or a space, so "left" is not found
    // inside "border-left". Only the leading number is read: "12.5px" gives 12.5. No match, or a
    // number that fails to parse, gives the fallback.
    const QRegularExpression re(QStringLiteral("(?:^|;|\\s)%1\\s*:\\s*(-?[0-9.]+)").arg(property));
    const auto m = re.match(style);
    if (!m.hasMatch()) return fallback;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    return ok ? v : fallback;
}

QString cssText(const QString& style, const QString& property) {
    // Takes everything up to the next semicolon, trimmed: "color: #f00 ;" gives "#f00".
    const QRegularExpression re(QStringLiteral("(?:^|;|\\s)%1\\s*:\\s*([^;]+)").arg(property));
    const auto m = re.match(style);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString attribute(const QString& tag, const QString& name) {
    // Only double-quoted values are found; an attribute without quotes yields an empty string.
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(tag);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

// Each character maps to exactly one character: its canonical base if it has one, lowercased, so
// "È" becomes "e". Offsets in folded text therefore also index the original, and search relies on
// this for its excerpt.
QString ManualPages::fold(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QString d = c.decomposition();
        const QChar base = (!d.isEmpty() && c.decompositionTag() == QChar::Canonical) ? d.at(0) : c;
        out += base.toLower();
    }
    return out;
}

QString ManualPages::pageTitle(const QString& html) {
    static const QRegularExpression re(
        QStringLiteral("<title>(.*?)</title>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    // A page without a title element gets an empty title.
    QString t = plain(re.match(html).captured(1));
    static const QRegularExpression product(QStringLiteral("^Orvanta\\s*2\\s*-\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    t.remove(product);
    return t;
}

QList<ManualDrawing> ManualPages::drawings(const QString& html) {
    QList<ManualDrawing> out;
    // A drawing is a div of class ql or banco placed directly inside a div of class scroll.
    // Capture 1 is the inner opening tag and capture 2 is its class.
    static const QRegularExpression open(QStringLiteral("<div class=\"scroll\">\\s*(<div class=\"(ql|banco)\"[^>]*>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The drawing ends at the first two consecutive closing divs after its opening. Its start and
    // length span from the scroll div through them, and pageBody replaces exactly that span.
    static const QRegularExpression close(QStringLiteral("</div>\\s*</div>"));
    static const QRegularExpression item(
        QStringLiteral("<img\\b[^>]*>|<span class=\"lbl\"([^>]*)>(.*?)</span>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    for (auto it = open.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const auto end = close.match(html, m.capturedEnd());
        // Without such a closing pair the scan stops, so no later drawing on the page is returned.
        if (!end.hasMatch()) break;
        ManualDrawing d;
        d.cssClass = m.captured(2);
        const QString tag = m.captured(1);
        const QString style = attribute(tag, QStringLiteral("style"));
        d.description = attribute(tag, QStringLiteral("aria-label"));
        d.width = cssNumber(style, QStringLiteral("width"));
        d.height = cssNumber(style, QStringLiteral("height"));
        d.start = static_cast<int>(m.capturedStart());
        d.length = static_cast<int>(end.capturedEnd() - m.capturedStart());
        const QString inner = html.mid(m.capturedEnd(), end.capturedStart() - m.capturedEnd());
        for (auto jt = item.globalMatch(inner); jt.hasNext();) {
            const auto im = jt.next();
            ManualDrawing::Item x;
            QString s;
            // An item is either an image, whose tag holds src and style, or a label, whose span
            // attributes hold the style. A label's font size defaults to 8.
            if (im.captured(0).startsWith(QLatin1String("<img"), Qt::CaseInsensitive)) {
                x.source = attribute(im.captured(0), QStringLiteral("src"));
                s = attribute(im.captured(0), QStringLiteral("style"));
            } else {
                x.label = true;
                s = attribute(im.captured(1), QStringLiteral("style"));
                x.text = plain(im.captured(2));
                x.colour = cssText(s, QStringLiteral("color"));
                x.pointSize = cssNumber(s, QStringLiteral("font-size"), 8);
                x.bold = cssText(s, QStringLiteral("font-weight")) == QLatin1String("bold");
            }
            x.place = QRectF(cssNumber(s, QStringLiteral("left")), cssNumber(s, QStringLiteral("top")),
                             cssNumber(s, QStringLiteral("width")), cssNumber(s, QStringLiteral("height")));
            // Only labels with a width are centred in their box.
            x.centred = x.label && x.place.width() > 0;
            d.items << x;
        }
        out << d;
    }
    return out;
}

ManualPages::ManualPages(const QString& folder) : folder_(folder) {
    const QDir dir(folder);
    QStringList pages = dir.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    // The index first: its sections are the manual's opening.
    if (pages.removeOne(QStringLiteral("index.htm"))) pages.prepend(QStringLiteral("index.htm"));
    // Only headings with an id open a section; the id becomes the section's anchor.
    static const QRegularExpression heading(
        QStringLiteral("<(h[1-6]|dt)\\b[^>]*\\bid=\"([^\"]+)\"[^>]*>(.*?)</\\1>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    for (const QString& page : pages) {
        const QString html = readPage(dir.filePath(page));
        if (html.isEmpty()) continue;
        const QString title = pageTitle(html);
        const QString body = pageBody(html);
        // Text before the first such heading goes into a section with an empty anchor, headed by
        // the page title.
        ManualSection s{page, QString(), title, title, QString()};
        qsizetype from = 0;
        for (auto it = heading.globalMatch(body); it.hasNext();) {
            const auto m = it.next();
            s.text = plain(body.mid(from, m.capturedStart() - from));
            // That leading section is kept only if it has text. Sections that open at a heading
            // are always kept, even when empty.
            if (!s.text.isEmpty() || !s.anchor.isEmpty()) sections_ << s;
            s = ManualSection{page, m.captured(2), plain(m.captured(3)), title, QString()};
            from = m.capturedEnd();
        }
        s.text = plain(body.mid(from));
        sections_ << s;
    }
}

QList<ManualHit> ManualPages::search(const QString& query) const {
    QStringList words;
    static const QRegularExpression split(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    // Words shorter than two characters and repeats are dropped, so "Il Banco, banco" yields "il"
    // and "banco".
    for (const QString& w : fold(query).split(split, Qt::SkipEmptyParts))
        if (w.size() >= 2 && !words.contains(w)) words << w;
    QList<ManualHit> hits;
    if (words.isEmpty()) return hits;
    for (const ManualSection& s : sections_) {
        const QString heading = fold(s.heading);
        const QString text = fold(s.text);
        int score = 0;
        bool all = true;
        for (const QString& w : words) {
            const int inText = static_cast<int>(text.count(w));
            const int inHeading = static_cast<int>(heading.count(w));
            // Every word must occur somewhere. Occurrences are substring counts, and each one in
            // the heading weighs ten: two in the text plus one in the heading scores 12.
            if (inText + inHeading == 0) {
                all = false;
                break;
            }
            score += inText + 10 * inHeading;
        }
        if (!all) continue;
        ManualHit h{s.page, s.anchor, s.heading, s.pageTitle, QString(), score};
        // The line of the first word found in the text (not only in the
        // heading), shortened around it; else the section's first line.
        qsizetype at = -1;
        qsizetype length = 0;
        // The excerpt is built around the first query word, in query order, that occurs in the
        // text itself.
        for (const QString& w : words)
            if ((at = text.indexOf(w)) >= 0) {
                length = w.size();
                break;
            }
        if (at < 0) {
            h.excerpt = s.text.section(QLatin1Char('\n'), 0, 0).left(140);
        } else {
            // Folding keeps offsets, so positions found in the folded text cut s.text directly.
            // For a five-letter word at 100 in a line spanning 0 to 300, the excerpt runs from 40
            // to 185 with an ellipsis on each side.
            const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), at) + 1;
            qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
            if (lineEnd < 0) lineEnd = text.size();
            const qsizetype from = std::max(lineStart, at - 60);
            const qsizetype to = std::min(lineEnd, at + length + 80);
            h.excerpt = (from > lineStart ? QStringLiteral("…") : QString()) + s.text.mid(from, to - from) +
                        (to < lineEnd ? QStringLiteral("…") : QString());
        }
        // A section whose text gives no excerpt shows its heading instead.
        if (h.excerpt.isEmpty()) h.excerpt = s.heading;
        hits << h;
    }
    // The stable sort keeps sections with equal scores in page and section order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const ManualHit& a, const ManualHit& b) { return a.score > b.score; });
    return hits;
}

}  // namespace orv
