/*
 * Answers each Operator request with a modal Qt box parented to parent_. Every call blocks until
 * the user closes the box.
 */
#include "gui/QtOperator.h"

#include <QInputDialog>
#include <QMessageBox>

#include "gui/FileDialogs.h"

namespace orv {

// Information and any unlisted icon show the information icon.
void QtOperator::message(const QString& text, Icon icon, const QString& title) {
    QMessageBox::Icon i = QMessageBox::Information;
    switch (icon) {
        case Icon::Warning:
            i = QMessageBox::Warning;
            break;
        case Icon::Error:
            i = QMessageBox::Critical;
            break;
        case Icon::Question:
            i = QMessageBox::Question;
            break;
        default:
            break;
    }
    QMessageBox box(i, title, text, QMessageBox::Ok, parent_);
    box.exec();
}

bool QtOperator::askYesNo(const QString& text, const QString& title) {
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// Yes is the default button. Any result other than Yes or No, such as closing the box, counts as
// Cancel.
Operator::Answer QtOperator::askYesNoCancel(const QString& text, const QString& title) {
    switch (QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

// ok is false only when the user cancels, which gives no value. Accepting an empty field gives an
// empty string, not nullopt.
std::optional<QString> QtOperator::inputText(const QString& prompt, const QString& title, const QString& initial) {
    bool ok = false;
    const QString s = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return s;
}

// Uses the non-native open dialog from FileDialogs; an empty result means the user cancelled.
QString QtOperator::chooseOpenFile(const QString& title, const QString& folder, const QString& filter) {
    return chooseFile(parent_, title, folder, filter, FileDialogMode::Open);
}

}  // namespace orv
