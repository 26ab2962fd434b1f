#pragma once
// Qt's own texts in Italian: the standard buttons of the message boxes
// (Sì, No, Annulla, OK) and the file dialog.

class QCoreApplication;
class QTranslator;

namespace orv {

// Loads qtbase_it from Qt's translations folder and installs it on the
// application (which owns it). Null when the file is not there: the
// program goes on with Qt's English texts.
QTranslator* installQtItalian(QCoreApplication& app);

}  // namespace orv
