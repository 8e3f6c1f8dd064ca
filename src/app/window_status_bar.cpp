/*
 * Fills the status bar with labels for the report's counts and the last GO, and with a progress
 * bar and stop button that show only while GO runs. One bar serves the whole run:
 * startGoProgress() makes it busy, showTopicsFound() gives it a range, reading and then listing
 * each fill that range, showChecksRunning() makes it busy again and endGoProgress() hides it.
 * m_listing marks the change from reading to listing, so that late reading reports cannot disturb
 * the listing.
 */
#include "app/window_status_bar.h"

#include "links/link_model.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A count and its noun, one or many.
QString counted(std::uint64_t count, const QString &one, const QString &many)
{
    // Zero takes the plural too: "0 links".
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

// QProgressBar counts in int.
int barValue(std::size_t count)
{
    // The limit is applied before the cast: 3000000000 becomes 2147483647 and not a negative
    // number.
    return int(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

} // namespace

WindowStatusBar::WindowStatusBar(QAction *stopGo, QWidget *parent)
    : QStatusBar(parent)
    , m_goStage(new QLabel(this))
    , m_goProgress(new QProgressBar(this))
    , m_stopGo(new QToolButton(this))
    , m_topics(new QLabel(this))
    , m_links(new QLabel(this))
    , m_problems(new QLabel(this))
    , m_lastGo(new QLabel(this))
    , m_following(new QLabel(this))
{
    setSizeGripEnabled(true);
    m_goProgress->setMinimumWidth(160);
    m_goProgress->setTextVisible(true);
    m_stopGo->setDefaultAction(stopGo);
    addWidget(m_goStage);
    addWidget(m_goProgress);
    addWidget(m_stopGo);
    // Stretch 1 gives this label the room left over, and the minimum of 1 lets it shrink below the
    // width of its text.
    m_following->setMinimumWidth(1);
    addWidget(m_following, 1);
    for (QLabel *label : {m_topics, m_links, m_problems, m_lastGo}) {
        // Margins narrow enough that the four texts fit the smallest window.
        label->setContentsMargins(3, 0, 3, 0);
        // A narrow window cuts the texts short rather than widening itself.
        label->setMinimumWidth(1);
        addPermanentWidget(label);
    }
    m_goStage->setMinimumWidth(1);
    m_goProgress->setMaximumWidth(400);
    endGoProgress();
    showReportCounts(nullptr);
    m_problems->hide(); // until the counts come
    m_lastGo->hide();
    m_following->hide();

    // Named for the tests, which find the parts by these names.
    const std::pair<QWidget *, const char *> names[] = {
        {m_goStage, "goStageLabel"}, {m_goProgress, "goProgressBar"}, {m_stopGo, "stopGoButton"},
        {m_topics, "topicsLabel"},   {m_links, "linksLabel"},         {m_problems, "problemsLabel"},
        {m_lastGo, "lastGoLabel"},   {m_following, "followingLabel"},
    };
    for (const auto &[part, name] : names)
        part->setObjectName(QLatin1String(name));
}

// The model is read during the call and not kept, so the counts stay as they are until the next
// call. m_links is the label here, not the model.
void WindowStatusBar::showReportCounts(const tavrel::LinkModel *links)
{
    m_topics->setVisible(links);
    m_links->setVisible(links);
    if (!links) {
        m_topics->clear();
        m_links->clear();
        return;
    }
    m_topics->setText(counted(links->size(), QStringLiteral("topic"), QStringLiteral("topics")));
    m_links->setText(counted(links->links_found(), QStringLiteral("link"), QStringLiteral("links")) + QStringLiteral(", ")
                     + QString::number(links->unmatched_links().size()) + QStringLiteral(" unmatched"));
}

// The counts must not be negative, as the casts to unsigned would turn -1 into a huge number. 1, 0
// and 3 read "1 error, 0 warnings, 3 notes".
void WindowStatusBar::setProblemCounts(int errors, int warnings, int notes)
{
    m_problems->setText(counted(std::uint64_t(errors), QStringLiteral("error"), QStringLiteral("errors")) + QStringLiteral(", ")
                        + counted(std::uint64_t(warnings), QStringLiteral("warning"), QStringLiteral("warnings"))
                        + QStringLiteral(", ") + counted(std::uint64_t(notes), QStringLiteral("note"), QStringLiteral("notes")));
    m_problems->show();
}

void WindowStatusBar::clearProblemCounts()
{
    m_problems->hide();
}

void WindowStatusBar::showLastGo(const std::optional<LastGo> &lastGo)
{
    if (lastGo) {
        showLastGo(lastGo->milliseconds, lastGo->finished);
    } else {
        m_lastGoShown.reset();
        m_lastGo->hide();
    }
}

void WindowStatusBar::showLastGo(qint64 milliseconds, const QDateTime &finished)
{
    // When called with what lastGo() returned, finished refers into m_lastGoShown itself; the
    // temporary copies it before the assignment.
    m_lastGoShown = LastGo{milliseconds, finished};
    // 12340 milliseconds read "12.34 s". The C locale keeps the form the same whatever the user's
    // locale, and the date goes into the tool tip only.
    m_lastGo->setText(QStringLiteral("last GO: ") + QString::number(double(milliseconds) / 1000.0, 'f', 2)
                      + QStringLiteral(" s at ") + QLocale::c().toString(finished.time(), QStringLiteral("HH:mm:ss")));
    m_lastGo->setToolTip(QLocale::c().toString(finished, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    m_lastGo->show();
}

void WindowStatusBar::startGoProgress()
{
    // Left set from the run before, this would make showTopicsRead() ignore every report of the
    // new run.
    m_listing = false;
    m_goProgress->setRange(0, 0); // busy: the count is not known yet
    m_goProgress->reset();
    showStage(QStringLiteral("GO: scanning the topic folders"), {});
    for (QWidget *part : {static_cast<QWidget *>(m_goStage), static_cast<QWidget *>(m_goProgress),
                          static_cast<QWidget *>(m_stopGo)})
        part->show();
}

void WindowStatusBar::showTopicsFound(std::size_t count)
{
    // With no topics found the range is 0 to 0 again, which QProgressBar shows as busy.
    m_goProgress->setRange(0, barValue(count));
    // A bar just reset has no value and shows no text; 0 makes it start at "0 of" the count.
    m_goProgress->setValue(0);
    showStage(QStringLiteral("GO: reading topic files"), QStringLiteral("%v of %m topics read"));
}

// The reading threads report out of order: the bar only moves on.
void WindowStatusBar::showTopicsRead(std::size_t count)
{
    // Reports of 5, 7 and 6 leave the bar at 7.
    if (!m_listing && barValue(count) > m_goProgress->value())
        m_goProgress->setValue(barValue(count));
}

// The first row switches the stage and takes the bar back to the start of the range set by
// showTopicsFound(), which must have come before. Unlike the reading reports, rows are shown as
// they come, so they are expected in order.
void WindowStatusBar::showRowsListed(std::size_t row)
{
    if (!m_listing) {
        m_listing = true;
        showStage(QStringLiteral("GO: listing topics"), QStringLiteral("%v of %m topics listed"));
    }
    m_goProgress->setValue(barValue(row));
}

// How long the checks take is not known: the bar is busy, without a count.
void WindowStatusBar::showChecksRunning()
{
    // m_listing is left alone, so once a row was listed a late reading report still changes
    // nothing.
    m_goProgress->setRange(0, 0);
    showStage(QStringLiteral("GO: running the checks"), {});
}

// Only hides the parts; their texts and values stay until startGoProgress() sets them anew. The
// constructor calls it too, so the bar begins without them.
void WindowStatusBar::endGoProgress()
{
    for (QWidget *part : {static_cast<QWidget *>(m_goStage), static_cast<QWidget *>(m_goProgress),
                          static_cast<QWidget *>(m_stopGo)})
        part->hide();
}

// QProgressBar itself puts its value for %v and its maximum for %m, so the format is set once a
// stage and the text follows each setValue(). An empty format shows no text.
void WindowStatusBar::showStage(const QString &stage, const QString &format)
{
    m_goStage->setText(stage);
    m_goProgress->setFormat(format);
}

void WindowStatusBar::showFollowing(const QString &text)
{
    m_following->setText(text);
    m_following->setVisible(!text.isEmpty());
}
