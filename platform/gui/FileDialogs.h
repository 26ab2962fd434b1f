#pragma once
// Qt's own file dialog (never the desktop's): the same on every computer,
// with its texts from the installed translation and the dates of its
// detail view in the program's locale (QLocale()) rather than in the
// system's time format, which follows the computer's language.

#include <QString>

class QFileDialog;
class QWidget;

namespace orv {

enum class FileDialogMode { Open, Save };

// A dialog ready to run, owned by the caller.
QFileDialog* makeFileDialog(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                            FileDialogMode mode);
// Runs one and gives the chosen file, empty when cancelled.
QString chooseFile(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                   FileDialogMode mode);

}  // namespace orv
