#pragma once

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

// The one local folder or .hmxp file that dragged data names; empty for
// anything else (several files, other files, text, remote addresses).
QString droppedProjectPath(const QMimeData *data);

// Takes drops of a project folder or .hmxp file on the widgets it watches,
// before their own drop handling (an edit box would insert the address as
// text), and leaves every other drop to them.
class ProjectDrop : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    void watch(QWidget *widget);

signals:
    // A folder, or an .hmxp file whose folder is meant.
    void dropped(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
