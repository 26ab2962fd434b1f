/*
 * Loads Qt's own Italian qtbase translation from Qt's translations folder and makes Italian
 * (Italy) the default locale. The two functions work independently of each other.
 */
#include "session/QtItalian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orv {

QTranslator* installQtItalian(QCoreApplication& app) {
    auto* t = new QTranslator(&app);
    if (!t->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return nullptr;
    }
    QCoreApplication::installTranslator(t);
    return t;
}

void useItalianLocale() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

}  // namespace orv
