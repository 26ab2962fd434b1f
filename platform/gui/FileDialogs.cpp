/*
 * Builds Qt's own file dialog, set up either to open an existing file or to save under any name. A
 * proxy model rewrites the detail view's date and size columns through QLocale(). makeFileDialog
 * creates the dialog and installs the proxy. When it finds the child tree view named treeView and
 * the QFileSystemModel behind the proxy, it also refits the four columns each time a folder
 * finishes loading. chooseFile runs that dialog modally, keeps the first selected file and deletes
 * the dialog.
 */
#include "gui/FileDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>
#include <algorithm>

namespace orv {

namespace {

// The size and date columns of the file system model, written in the program's locale.
class LocaleDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only display text changes. Column 3 becomes a short-format locale date when the time is
    // valid, and column 1 becomes a locale data size for files. Folders, other columns, other
    // roles and invalid times fall through to the source text.
    QVariant data(const QModelIndex& index, int role) const override {
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        if (fs && role == Qt::DisplayRole && index.column() == 3) {
            const QDateTime t = fs->lastModified(mapToSource(index));
            if (t.isValid()) return QLocale().toString(t, QLocale::ShortFormat);
        }
        if (fs && role == Qt::DisplayRole && index.column() == 1 && !fs->isDir(mapToSource(index)))
            return QLocale().formattedDataSize(fs->size(mapToSource(index)));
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
    // Wide enough for the names, sizes and dates of the detail view, each
    // column as wide as what it shows once the folder is read.
    d->resize(std::max(d->width(), 800), std::max(d->height(), 460));
    auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    // The proxy's source is the dialog's own file system model, which makes the directoryLoaded
    // signal reachable.
    auto* fs = qobject_cast<QFileSystemModel*>(d->proxyModel()->sourceModel());
    if (tree && fs)
        QObject::connect(fs, &QFileSystemModel::directoryLoaded, tree, [tree] {
            for (int c = 0; c < 4; ++c) tree->resizeColumnToContents(c);
        });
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
