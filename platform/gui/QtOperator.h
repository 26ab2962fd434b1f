/*
 * Declares the Operator that puts its messages and questions in Qt dialogs. The parent widget can
 * be given at construction or later through setParent.
 */
#pragma once
// Operator shown with Qt's message boxes, input boxes and file dialogs.

#include "util/Operator.h"

class QWidget;

namespace orv {

class QtOperator : public Operator {
public:
    explicit QtOperator(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* p) { parent_ = p; }
    void message(const QString& text, Icon icon, const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;
    Answer askYesNoCancel(const QString& text, const QString& title) override;
    std::optional<QString> inputText(const QString& prompt, const QString& title, const QString& initial) override;
    QString chooseOpenFile(const QString& title, const QString& folder, const QString& filter) override;

private:
    // Not deleted by this class; when null, the boxes open as top-level windows.
    QWidget* parent_;
};

}  // namespace orv
