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

// The program's locale is Italian whatever the computer's language: dates,
// month and day names in Qt's widgets and the program's file dialogs
// (platform/gui/FileDialogs). Texts the program writes into the databases
// never go through the locale.
void useItalianLocale();

}  // namespace orv
