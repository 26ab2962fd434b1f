// The built user manual: present in the program folder, every picture and local link
// resolves to a file of the program folder, and every link to an anchor finds it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace {

// The program folder given by the build; every resolved picture path must start with it, so a
// source that climbs out through "../" past this folder fails the prefix check.
const QString kRunDir = QStringLiteral(ORVANTA_RUN_DIR);
// Pages are listed only from this folder and relative links are resolved against it, so a page in
// a subfolder would be neither checked nor a valid base.
const QString kManualDir = kRunDir + QStringLiteral("/Manuale");

// An unopenable file yields an empty string, so callers cannot tell a missing page from an empty
// one; the isEmpty assertions catch both.
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Captures every double-quoted value of the attribute in document order, case-insensitively;
// single-quoted or unquoted values are not seen. The leading \b stops "src" from matching inside a
// longer word such as "xsrc=".
QStringList attributeValues(const QString& html, const QString& attribute) {
    QStringList out;
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(attribute),
                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(html); it.hasNext();) out << it.next().captured(1);
    return out;
}

// Ids from any tag count, and a repeated id collapses into one entry without failing anything.
QSet<QString> anchorIds(const QString& html) {
    QSet<QString> ids;
    for (const QString& id : attributeValues(html, QStringLiteral("id"))) ids.insert(id);
    return ids;
}

// Only these three prefixes, lowercase, count as external; anything else, "HTTP:" or "ftp:"
// included, is treated as a local path and must resolve to a file.
bool isExternal(const QString& ref) {
    return ref.startsWith(QLatin1String("http:")) || ref.startsWith(QLatin1String("https:")) ||
           ref.startsWith(QLatin1String("mailto:"));
}

// Only top-level "*.htm" files, sorted by name so failures come in a stable order; ".html" files
// are not checked.
QStringList manualPages() { return QDir(kManualDir).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name); }

}  // namespace

TEST(Manual, IndexIsInTheProgramFolderWithTheSupportSection) {
    const QString index = kManualDir + QStringLiteral("/index.htm");
    ASSERT_TRUE(QFileInfo::exists(index)) << index.toStdString();
    const QString html = readText(index);
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(anchorIds(html).contains(QStringLiteral("supporto")));
    EXPECT_TRUE(html.contains(QStringLiteral("Supporto tecnico")));
    // The Help menu opens index.htm#supporto: the anchor must be a section heading.
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<h2 id=\"supporto\">"))));
}

TEST(Manual, EveryPictureAndLocalLinkResolvesInTheProgramFolder) {
    const QStringList pages = manualPages();
    ASSERT_TRUE(pages.contains(QStringLiteral("index.htm")));

    // Totals across all pages, compared with the minimums after the loop.
    int pictures = 0, links = 0;
    // Holds only the last folder name of each picture, which is what the ImmaginiQL and
    // ImmaginiBanco checks compare.
    QSet<QString> pictureFolders;
    for (const QString& page : pages) {
        const QString html = readText(kManualDir + QLatin1Char('/') + page);
        ASSERT_FALSE(html.isEmpty()) << page.toStdString();
        // Kept for same-page "#fragment" links, which need no other file.
        const QSet<QString> ownIds = anchorIds(html);

        for (const QString& src : attributeValues(html, QStringLiteral("src"))) {
            // Fatal because pictures must ship with the program; the first external source ends
            // the test.
            ASSERT_FALSE(isExternal(src)) << page.toStdString() << ": " << src.toStdString();
            // Percent-decoded, so "a%20b.png" becomes "a b.png", then cleaned, so
            // "../ImmaginiQL/x.png" becomes the run folder's "ImmaginiQL/x.png" and still passes
            // the prefix check.
            const QString target =
                QDir::cleanPath(kManualDir + QLatin1Char('/') + QUrl::fromPercentEncoding(src.toUtf8()));
            EXPECT_TRUE(QFileInfo(target).isFile()) << page.toStdString() << ": " << src.toStdString();
            EXPECT_TRUE(target.startsWith(kRunDir + QLatin1Char('/'))) << src.toStdString();
            // For ".../ImmaginiQL/x.png" this inserts "ImmaginiQL".
            pictureFolders.insert(QFileInfo(target).dir().dirName());
            ++pictures;
        }

        for (const QString& href : attributeValues(html, QStringLiteral("href"))) {
            if (isExternal(href)) continue;
            // Splits at the first '#': "pag.htm#sez" gives file "pag.htm" and fragment "sez";
            // "#sez" gives an empty file; "pag.htm" gives an empty fragment.
            const int hash = href.indexOf(QLatin1Char('#'));
            const QString file = hash < 0 ? href : href.left(hash);
            const QString fragment = hash < 0 ? QString() : href.mid(hash + 1);
            ++links;
            if (file.isEmpty()) {
                EXPECT_TRUE(ownIds.contains(fragment)) << page.toStdString() << ": " << href.toStdString();
                continue;
            }
            const QString target =
                QDir::cleanPath(kManualDir + QLatin1Char('/') + QUrl::fromPercentEncoding(file.toUtf8()));
            // Fatal, because looking up a fragment in a file that is not there would prove
            // nothing.
            ASSERT_TRUE(QFileInfo(target).isFile()) << page.toStdString() << ": " << href.toStdString();
            if (!fragment.isEmpty()) {
                // The target is read again for each such link.
                EXPECT_TRUE(anchorIds(readText(target)).contains(fragment))
                    << page.toStdString() << ": " << href.toStdString();
            }
        }
    }
    // The manual illustrates both the panel and the desk with the generated pictures.
    EXPECT_GT(pictures, 100);
    EXPECT_GT(links, 50);
    EXPECT_TRUE(pictureFolders.contains(QStringLiteral("ImmaginiQL")));
    EXPECT_TRUE(pictureFolders.contains(QStringLiteral("ImmaginiBanco")));
}
