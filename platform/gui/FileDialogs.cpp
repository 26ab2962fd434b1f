#include "gui/FileDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace orv {

namespace {

// The date column of the file system model, written in the program's locale.
class LocaleDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        if (fs && role == Qt::DisplayRole && index.column() == 3) {
            const QDateTime t = fs->lastModified(mapToSource(index));
            if (t.isValid()) return QLocale().toString(t, QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

QFileDialog* makeFileDialog(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                            FileDialogMode mode) {
    auto* d = new QFileDialog(parent, title, path, filter);
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setAcceptMode(mode == FileDialogMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(mode == FileDialogMode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setProxyModel(new LocaleDates(d));
    return d;
}

QString chooseFile(QWidget* parent, const QString& title, const QString& path, const QString& filter,
                   FileDialogMode mode) {
    QFileDialog* d = makeFileDialog(parent, title, path, filter, mode);
    QString chosen;
    if (d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty()) chosen = d->selectedFiles().constFirst();
    delete d;
    return chosen;
}

}  // namespace orv
