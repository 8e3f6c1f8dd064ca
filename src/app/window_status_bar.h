#pragma once

#include <QDateTime>
#include <QStatusBar>

#include <cstddef>
#include <optional>

namespace tavrel {
class LinkModel;
}

class QAction;
class QLabel;
class QProgressBar;
class QToolButton;

// The window's status bar: the topics and links of the report shown, the
// problem counts, when the last GO ran and how long it took, while GO runs
// its progress with Stop, and how the project is followed.
class WindowStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit WindowStatusBar(QAction *stopGo, QWidget *parent = nullptr);

    // The counts of the report's link model; none without one.
    void showReportCounts(const tavrel::LinkModel *links);
    void setProblemCounts(int errors, int warnings, int notes);
    // No checks ran over the page shown.
    void clearProblemCounts();
    void showLastGo(qint64 milliseconds, const QDateTime &finished);
    struct LastGo
    {
        qint64 milliseconds = 0;
        QDateTime finished;
    };
    // The last GO shown, and that shown again; none hides it.
    const std::optional<LastGo> &lastGo() const { return m_lastGoShown; }
    void showLastGo(const std::optional<LastGo> &lastGo);

    // GO's progress: busy until the scan has counted the topic files, then
    // the files read and the rows listed of those found, then that the
    // checks run while the report shows.
    void startGoProgress();
    void showTopicsFound(std::size_t count);
    void showTopicsRead(std::size_t count);
    void showRowsListed(std::size_t row);
    void showChecksRunning();
    void endGoProgress();

    // What the last re-run changed, that the project changed since, or how
    // its changes are followed; empty hides it.
    void showFollowing(const QString &text);

private:
    void showStage(const QString &stage, const QString &format);

    QLabel *m_goStage;
    QProgressBar *m_goProgress;
    QToolButton *m_stopGo;
    QLabel *m_topics;
    QLabel *m_links;
    QLabel *m_problems;
    QLabel *m_lastGo;
    QLabel *m_following;
    bool m_listing = false;
    std::optional<LastGo> m_lastGoShown;
};
