/*
 * An event filter that asks droppedProjectPath() the same question on drag enter, drag move and
 * drop, so the cursor already shows during the drag whether the drop will be taken.
 */
#include "app/project_drop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

QString droppedProjectPath(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QFileInfo path(urls.front().toLocalFile());
    const bool projectFile = path.isFile() && path.suffix().compare(QStringLiteral("hmxp"), Qt::CaseInsensitive) == 0;
    return path.isDir() || projectFile ? path.absoluteFilePath() : QString();
}

void ProjectDrop::watch(QWidget *widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool ProjectDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag enter and drag move events derive from QDropEvent, so one cast serves all three.
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = droppedProjectPath(drop->mimeData());
        if (path.isEmpty())
            break;
        // Copy, so that the program dragged from doesn't remove its files as after a move.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            emit dropped(path);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
