#include "app/main_window.h"

#include "app/action_button.h"
#include "app/contents_dock.h"
#include "app/entry_edit.h"
#include "app/go_runner.h"
#include "app/go_session.h"
#include "app/message_box.h"
#include "app/print_job.h"
#include "app/problems_panel.h"
#include "app/project_watch.h"
#include "app/remembered_entries.h"
#include "app/show_choice.h"
#include "app/terms_page.h"
#include "app/up_down.h"
#include "app/wait_cursor.h"
#include "app/web_link_run.h"
#include "app/window_status_bar.h"
#include "check/checked_go.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "report/html_text.h"
#include "report/page_fragments.h"
#include "scan/project_paths.h"
#include "view/page_copy.h"
#include "view/report_view.h"
#include "view/resolution_scaling.h"
#include "view/status_page_view.h"
#include "view/topic_jump.h"
#include "view/topic_names.h"
#include "view/utf8_qstring.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

const QColor sample_grey(160, 160, 160);
const QColor entry_blue(0, 0, 255);
// The grey sample in the folder box shows a path as this system writes one.
#ifdef _WIN32
const QString sample_path = QStringLiteral(" C:\\...........\\my_hm7_project\\");
#else
const QString sample_path = QStringLiteral(" /home/.../my_hm7_project/");
#endif

QFont arial(int pixelHeight, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// The colour of an enabled control's text; disabled, it keeps the style's
// disabled colour and so looks disabled.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, colour);
    widget->setPalette(palette);
}

QColor textColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Text);
}

template<typename Widget>
Widget *place(Widget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel *textLabel(QWidget *parent, const QString &caption, int left, int top, const QFont &font,
                  const QColor &colour)
{
    auto *label = new QLabel(caption, parent);
    label->setFont(font);
    setTextColour(label, colour);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A 32 x 32 picture in the 16 colours of the classic palette: a page with
// two linked rows.
QIcon programIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(5, 2, 21, 27);
    painter.fillRect(8, 6, 15, 5, QColor(255, 0, 255));
    painter.fillRect(8, 18, 15, 5, QColor(0, 255, 255));
    painter.setPen(QPen(QColor(0, 0, 255), 2));
    painter.drawLine(12, 11, 12, 18);
    painter.drawLine(10, 15, 12, 18);
    painter.drawLine(14, 15, 12, 18);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawLine(20, 18, 20, 11);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// The client width the controls were drawn for; narrower, they wrap.
constexpr int wide_width = 1200;
// The top of the page views in a wide window and in a narrow one.
constexpr int wide_view_top = 100;
constexpr int narrow_view_top = 156;
// The smallest window client area: every control in reach, and some report.
constexpr QSize smallest_client(600, 316);

// Windows' "Copy as path" puts the path in double quotes.
QString withoutSurroundingQuotes(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return trimmed.mid(1, trimmed.size() - 2);
    return text;
}

// Why GO found no topic files, where the folder itself tells: it is not
// there, or it is a project's Topics folder instead of the project folder.
std::string noTopicFilesPage(const tavrel::ProjectPaths &paths)
{
    if (!paths.names_a_folder())
        return tavrel::no_files_html();
    const QString folder = fromUtf8(paths.folder_text);
    const auto page = [&](std::string_view message) {
        return "<br>" + std::string(message) + "<br>" + tavrel::html_text(paths.folder_text) + "<br><br>"
               + std::string(tavrel::no_files_hint);
    };
    if (!QFileInfo(folder).isDir())
        return page("Sorry, this folder does not exist:");
    if (QDir(folder).dirName().compare(QStringLiteral("Topics"), Qt::CaseInsensitive) == 0)
        return page("Sorry, this is the Topics folder inside a project, not the project folder:");
    return tavrel::no_files_html();
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_goSession(new GoSession(this))
    , m_fontPixelsPerInch(base_font_pixels_per_inch)
    , m_projectWatch(new ProjectWatch(this))
{
    setWindowTitle(QStringLiteral("    Tavrel"));
    setWindowIcon(programIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);

    showMessage = [this](const QString &text) { showMessageBox(this, text); };
    askQuestion = [this](const QString &question) { return askYesNo(this, question); };
    openUrl = [](const QUrl &address) { return QDesktopServices::openUrl(address); };
    selectPrinter = [](QPrinter &printer) {
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        if (defaultPrinter.isNull())
            return false;
        printer.setPrinterName(defaultPrinter.printerName());
        return true;
    };
    runPrintDialog = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    chooseSaveFile = [this](const QString &suggestedPath) { return askWhereToSave(suggestedPath); };

    m_webLinkRun = new WebLinkRun(this);
    createActions();
    layOutControls();
    createProblemsPanel();
    m_showChoice = new ShowChoice(m_reportView,
                                  {action(Command::showAllTopics), action(Command::showTopicsWithProblems),
                                   action(Command::showTopicsMatchingFind)},
                                  this);
    m_contentsDock = new ContentsDock(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_contentsDock);
    connect(m_contentsDock, &ContentsDock::topicRequested, this,
            [this](int topic) { showTopicRow(std::size_t(topic) + 1); });
    connect(m_contentsDock, &ContentsDock::shownChanged, action(Command::contents), &QAction::setChecked);
    action(Command::contents)->setChecked(false);
    createMenus();
    createStatusBar();
    m_statusBar->addWidget(m_showChoice->shownLabel());
    connect(m_webLinkRun, &WebLinkRun::finished, this,
            [this](const std::shared_ptr<const tavrel::CheckedGo> &run) { fillProblemsPanel(run); });

    connect(m_folderEdit, &EntryEdit::entered, this, &MainWindow::clearFolderSample);
    connect(m_jumpEdit, &EntryEdit::entered, m_jumpEdit, &QLineEdit::selectAll);
    connect(m_zoomUpDown, &UpDown::clicked, this, &MainWindow::applyZoom);
    setUpNavigation();
    connect(m_reportView, &ReportView::linkMenuRequested, this, &MainWindow::showTopicMenu);
    connectGoSession();
    setUpFollowing();

    acceptProjectDrops();
    restoreRememberedFolder();

    showStatusPage(terms_html().toStdString());
    openAtRememberedPlace();
    m_contentsDock->restoreSettings();
    updateActions();
    // Typing goes into the folder box at once, and Enter runs GO.
    m_folderEdit->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow()
{
    // The session's and the watch's threads report to this window: they end
    // before it goes.
    delete m_goSession;
    delete m_projectWatch;
    // The dock hides as the widgets below are destroyed, when this window is
    // one no more: what it tells must not reach this window's handlers.
    m_problemsDock->disconnect(this);
    m_contentsDock->disconnect(this);
}

// The controls stand where they always have, in pixels, in a window as wide
// as they were drawn for.
void MainWindow::layOutControls()
{
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(204, 204, 221));
    setPalette(background);
    setAutoFillBackground(true);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setMinimumSize(smallest_client);
    setCentralWidget(m_scrollArea);
    const QFont windowFont = arial(13, true);
    m_client = new QWidget;
    m_client->setPalette(background);
    m_client->setAutoFillBackground(true);
    m_client->setFont(windowFont);
    m_scrollArea->setWidget(m_client);
    m_scrollArea->viewport()->installEventFilter(this);

    // A button showing its action, pressed by Enter when it has the focus.
    const auto button = [this](QAction *action, int left, int top, int width, int height, const QFont &font) {
        auto *pushButton = place(new QPushButton(action->text(), m_client), left, top, width, height);
        pushButton->setFont(font);
        pushButton->setAutoDefault(true);
        showAction(pushButton, action);
        return pushButton;
    };

    const QColor black(0, 0, 0);
    m_titleLabel = textLabel(m_client, QStringLiteral("Tavrel"), 32, 8, arial(20, true), QColor(128, 0, 255));
    m_subtitleLabel = textLabel(m_client, QStringLiteral("for HM7 projects saved in hmxp format (xml topic files)"),
                                224, 21, windowFont, black);
    m_folderLabel = place(new QLabel(QStringLiteral("path to project folder:"), m_client), 12, 42, 161, 16);
    m_copyrightLabel = textLabel(m_client, QStringLiteral("\u00A9 2026 the Tavrel authors"), 1036, 8,
                                 arial(12, false), QColor(85, 85, 85));
    m_engineLabel = textLabel(m_client, QStringLiteral("report view: Qt text engine"), 1008, 26, arial(10, false),
                              QColor(136, 136, 136));

    m_zoomPanel = place(new QWidget(m_client), 596, 6, 125, 50);
    m_zoomLabel = place(new QLabel(QStringLiteral("ZOOM :"), m_zoomPanel), 4, 12, 51, 21);
    m_zoomLabel->setFont(windowFont);
    m_zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_zoomUpDown = place(new UpDown(0, 160, 5, 100, m_zoomPanel), 59, 4, 22, 40);
    m_zoomUpDown->setToolTip(zoomHint());
    m_zoomPercentLabel = place(new QLabel(QStringLiteral("100%"), m_zoomPanel), 82, 14, 40, 17);
    m_zoomPercentLabel->setFont(arial(13, false));
    m_zoomPercentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_copyAllButton = button(action(Command::copyAll), 732, 4, 81, 22, windowFont);
    m_printButton = button(action(Command::print), 824, 4, 57, 22, windowFont);
    m_cancelButton = button(action(Command::cancel), 936, 4, 65, 22, arial(12, true));
    m_jumpButton = button(action(Command::jump), 732, 32, 132, 22, windowFont);

    m_jumpEdit = new EntryEdit(QStringLiteral("000"), m_client);
    m_jumpEdit->setFont(windowFont);
    // Wide enough for a title of twenty characters, not only a row number.
    place(m_jumpEdit, 864, 32, 20 * m_jumpEdit->fontMetrics().averageCharWidth() + 6, 20);
    setTextColour(m_jumpEdit, entry_blue);
    {
        // The selection stays visible when the box loses the focus.
        QPalette palette = m_jumpEdit->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        m_jumpEdit->setPalette(palette);
    }

    // The credit line keeps clear of the wider number box.
    if (m_engineLabel->geometry().intersects(m_jumpEdit->geometry()))
        m_engineLabel->move(m_jumpEdit->geometry().right() + 9, m_engineLabel->y());

    m_folderEdit = place(new EntryEdit(sample_path, m_client), 12, 60, 890, 25);
    m_folderEdit->setFont(arial(17, true));
    m_folderEdit->setFrame(true);
    {
        QPalette palette = m_folderEdit->palette();
        palette.setColor(QPalette::Base, Qt::white);
        m_folderEdit->setPalette(palette);
    }
    setTextColour(m_folderEdit, sample_grey);
    m_folderEdit->setCursorPosition(0);

    m_chooseButton = button(action(Command::choose), 902, 60, 110, 25, arial(15, true));
    m_goButton = button(action(Command::go), 1020, 52, 61, 37, arial(18, true));

    m_statusView = new StatusPageView(m_client);
    m_statusView->setGeometry(12, 100, 1176, 690);
    m_reportView = new ReportView(m_client);
    m_reportView->setGeometry(m_statusView->geometry());
    m_reportView->hide();

    m_printJob = new PrintJob(
        this, m_client, action(Command::stopPrint), [this](const QString &question) { return askQuestion(question); },
        [this](const QString &text) { showMessage(text); });
    connect(m_printJob, &PrintJob::runningChanged, this, &MainWindow::updateActions);

    m_projectFileDialog = new QFileDialog(this);
    m_projectFileDialog->setDefaultSuffix(QStringLiteral("hmxp"));
    m_projectFileDialog->setFileMode(QFileDialog::AnyFile);
    m_projectFileDialog->setAcceptMode(QFileDialog::AcceptOpen);

    // Named for the tests, which find the controls by these names.
    m_folderEdit->setObjectName(QStringLiteral("folderEdit"));
    m_jumpEdit->setObjectName(QStringLiteral("jumpEdit"));
    m_chooseButton->setObjectName(QStringLiteral("chooseButton"));
    m_goButton->setObjectName(QStringLiteral("goButton"));
    m_copyAllButton->setObjectName(QStringLiteral("copyAllButton"));
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_jumpButton->setObjectName(QStringLiteral("jumpButton"));
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_zoomUpDown->setObjectName(QStringLiteral("zoomUpDown"));
    m_zoomPercentLabel->setObjectName(QStringLiteral("zoomPercentLabel"));
    m_statusView->setObjectName(QStringLiteral("statusView")); // the terms page and GO's status pages
    m_reportView->setObjectName(QStringLiteral("reportView")); // the report, in the same place
    m_projectFileDialog->setObjectName(QStringLiteral("projectFileDialog"));

    for (QWidget *control : {static_cast<QWidget *>(m_zoomPanel), static_cast<QWidget *>(m_zoomUpDown)})
        control->setFocusPolicy(Qt::NoFocus);
    orderTabsAsPlaced();
    // The status page takes the focus by click only, and Tab leaves it; Tab
    // enters the report and goes through its links, then leaves it.
    m_statusView->setFocusPolicy(Qt::ClickFocus);
    m_reportView->setFocusPolicy(Qt::StrongFocus);
    m_statusView->installEventFilter(this);
    m_reportView->installEventFilter(this);
    m_folderEdit->installEventFilter(this);
    for (QWidget *viewport : {m_statusView->viewport(), m_reportView->viewport()})
        viewport->installEventFilter(this);

    for (QWidget *control : m_client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (control != m_statusView && control != m_reportView && control != m_printJob->panel())
            m_widePlaces.insert(control, control->geometry());

    // Enter in the boxes triggers their commands.
    connect(m_folderEdit, &QLineEdit::returnPressed, action(Command::go), &QAction::trigger);
    connect(m_jumpEdit, &QLineEdit::returnPressed, action(Command::jump), &QAction::trigger);
}

QWidget *MainWindow::shownView() const
{
    if (m_reportView->isVisibleTo(m_client))
        return m_reportView;
    return m_statusView;
}

const std::string &MainWindow::reportHtml() const
{
    static const std::string none;
    return m_report ? m_report->html : none;
}

double MainWindow::printScale() const
{
    return print_scale_at(m_fontPixelsPerInch);
}

QSize MainWindow::controlsExtent() const
{
    QRect extent;
    for (const QWidget *control : m_client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control != m_statusView && control != m_reportView && control != m_printJob->panel())
            extent |= control->geometry();
    }
    return {extent.right() + 1, extent.bottom() + 1};
}

int MainWindow::placeControls(int width)
{
    for (auto place = m_widePlaces.cbegin(); place != m_widePlaces.cend(); ++place)
        place.key()->setGeometry(place.value());
    if (width >= wide_width) {
        for (QWidget *credit : {m_copyrightLabel, m_engineLabel})
            credit->show();
        return wide_view_top;
    }
    // The zoom, COPY ALL, PRINT, CANCEL and the jump go to a row of their own
    // below the folder box, at its left edge.
    const QRect zoomPlace = m_widePlaces.value(m_zoomPanel);
    const QPoint clusterShift = QPoint(12, 96) - QPoint(zoomPlace.left(), 4);
    for (QWidget *control : {m_zoomPanel, static_cast<QWidget *>(m_copyAllButton), static_cast<QWidget *>(m_printButton),
                             static_cast<QWidget *>(m_cancelButton), static_cast<QWidget *>(m_jumpButton),
                             static_cast<QWidget *>(m_jumpEdit)})
        control->move(control->pos() + clusterShift);
    // GO keeps to the right edge, CHOOSE ... beside it, and the folder box
    // takes what is left.
    const QRect goPlace = m_widePlaces.value(m_goButton);
    const QRect choosePlace = m_widePlaces.value(m_chooseButton);
    m_goButton->move(width - 12 - goPlace.width(), goPlace.top());
    m_chooseButton->move(m_goButton->x() - (goPlace.left() - choosePlace.right() - 1) - choosePlace.width(),
                         choosePlace.top());
    m_folderEdit->resize(m_chooseButton->x() - m_folderEdit->x(), m_folderEdit->height());
    // The credit lines keep to the right edge in the new row, where there is
    // room beside the controls.
    const int clusterRight = std::max(m_cancelButton->geometry().right(), m_jumpEdit->geometry().right());
    for (QWidget *credit : {m_copyrightLabel, m_engineLabel})
        credit->move(credit->pos() + QPoint(width - wide_width, clusterShift.y()));
    const bool creditsFit = std::min(m_copyrightLabel->x(), m_engineLabel->x()) > clusterRight + 12;
    for (QWidget *credit : {m_copyrightLabel, m_engineLabel})
        credit->setVisible(creditsFit);
    return narrow_view_top;
}

// Tab goes through the controls as the eye reads them, row by row from the
// top and each row from the left, then into the page.
void MainWindow::orderTabsAsPlaced()
{
    std::vector<QWidget *> controls{m_folderEdit,  m_chooseButton, m_goButton,   m_copyAllButton,
                                    m_printButton, m_cancelButton, m_jumpButton, m_jumpEdit};
    const auto middle = [](const QWidget *control) { return control->geometry().center().y(); };
    std::stable_sort(controls.begin(), controls.end(),
                     [&](const QWidget *a, const QWidget *b) { return middle(a) < middle(b); });
    // A control whose middle lies within the height of a row's first
    // control stands in that row.
    for (auto rowStart = controls.begin(); rowStart != controls.end();) {
        const QRect first = (*rowStart)->geometry();
        const auto rowEnd = std::find_if(rowStart, controls.end(), [&](const QWidget *control) {
            return middle(control) > first.bottom();
        });
        std::stable_sort(rowStart, rowEnd, [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        rowStart = rowEnd;
    }
    for (std::size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
    for (QWidget *view : {static_cast<QWidget *>(m_statusView), static_cast<QWidget *>(m_reportView)})
        QWidget::setTabOrder(controls.back(), view);
}

void MainWindow::fitToWindow()
{
    const QSize area = m_scrollArea->viewport()->size();
    const int viewTop = placeControls(area.width());
    orderTabsAsPlaced();
    m_statusView->setGeometry(12, viewTop, std::max(0, area.width() - 24), std::max(0, area.height() - viewTop - 10));
    m_reportView->setGeometry(m_statusView->geometry());
    QWidget *printPanel = m_printJob->panel();
    const int panelHeight = printPanel->sizeHint().height();
    printPanel->setGeometry(m_statusView->x(), m_statusView->geometry().bottom() + 1 - panelHeight,
                            m_statusView->width(), panelHeight);
    m_client->resize(area.expandedTo(controlsExtent()));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        fitToWindow();
    if (watched == m_statusView && passTabOn(event))
        return true;
    if (goBackOnBackspace(watched, event))
        return true;
    if (zoomOnControlWheel(watched, event))
        return true;
    if (watched == m_folderEdit && event->type() == QEvent::KeyPress)
        clearSampleForTyping(static_cast<QKeyEvent *>(event));
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    // The opening place counted with a frame of the usual size; centred
    // anew with the real one, once the system has given it.
    if (m_openedAtRememberedPlace || isMaximized() || frameGeometry().size() == size())
        return;
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        const QSize frame = frameGeometry().size();
        move(available.left() + std::max(0, (available.width() - frame.width()) / 2),
             available.top() + std::max(0, (available.height() - frame.height()) / 2));
    }
}

// Ctrl with the wheel zooms the page as Ctrl+Plus and Ctrl+Minus do, in
// either view; the views' own font zoom would leave printing behind.
bool MainWindow::zoomOnControlWheel(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel
        || (watched != m_statusView->viewport() && watched != m_reportView->viewport()))
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    const int steps = wheel->angleDelta().y();
    if (steps != 0)
        action(steps > 0 ? Command::zoomIn : Command::zoomOut)->trigger(); // does nothing while disabled
    return true;
}

// The folder box has the focus from the start with its sample still shown:
// what the user types or pastes replaces the sample.
void MainWindow::clearSampleForTyping(const QKeyEvent *key)
{
    const bool typed = !key->text().isEmpty() && key->text().front().isPrint()
                       && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed || key->matches(QKeySequence::Paste))
        clearFolderSample();
}

bool MainWindow::folderBoxShowsSample() const
{
    return textColour(m_folderEdit) == sample_grey;
}

void MainWindow::clearFolderSample()
{
    if (!folderBoxShowsSample())
        return;
    m_folderEdit->clear();
    setTextColour(m_folderEdit, entry_blue);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The job ends first, so that no half-written file is left; the window
    // closes once it has.
    if (isPrinting()) {
        m_printJob->stop();
        m_closeAfterPrint = true;
        event->ignore();
        return;
    }
    // A running GO's thread may be deep in reading files; the program ends at
    // once instead of waiting for it. (std::_Exit: MinGW's C++ library has no quick_exit,
    // and no at_quick_exit handler is registered here.)
    rememberPlace();
    if (goRunning())
        std::_Exit(EXIT_SUCCESS);
    QMainWindow::closeEvent(event);
}

void MainWindow::copyAll()
{
    QMimeData *data = nullptr;
    if (shownView() == m_reportView) {
        m_reportView->selectAll();
        data = m_reportView->wholePageMimeData();
    } else {
        data = copyWholePage(*m_statusView, *m_shownHtml);
    }
    if (data)
        QApplication::clipboard()->setMimeData(data);
    showMessage(QString::fromLatin1(copied_message));
}

void MainWindow::printOnDefaultPrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!selectPrinter(printer) || !printer.isValid()) {
        showMessage(QStringLiteral("There is no default printer currently selected"));
        return;
    }
    printShownPage(printer);
}

void MainWindow::printWithDialog()
{
    if (isPrinting())
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (runPrintDialog(printer))
        printShownPage(printer);
}

// A PDF file is written as every file Tavrel writes: never over a file of
// the project.
void MainWindow::printShownPage(QPrinter &printer)
{
    if (isPrinting())
        return;
    const QString outputFile = printer.outputFileName();
    if (!outputFile.isEmpty() && !mayWriteOutside(outputFile, QStringLiteral("printed")))
        return;
    // The page printed is held by the job: a GO meanwhile cannot take it away.
    const std::shared_ptr<const tavrel::ReportPage> report = shownView() == m_reportView ? m_report : nullptr;
    m_printJob->print(printer, report, report ? QString() : fromUtf8(*m_shownHtml), m_fontPixelsPerInch, printScale());
    if (m_closeAfterPrint) {
        m_closeAfterPrint = false;
        close();
    }
}

void MainWindow::focusJumpBox()
{
    m_jumpEdit->setFocus(Qt::ShortcutFocusReason);
    m_jumpEdit->selectAll();
}

void MainWindow::chooseProjectFile()
{
    m_projectFileDialog->setWindowTitle(QStringLiteral("        select  HM7  project  file ..."));
    m_projectFileDialog->setNameFilter(QStringLiteral("HM7 project files (*.hmxp)"));
    // The file chosen last, in this run or an earlier one, is filled in;
    // before any choice the name is left empty.
    const QString lastChosen = remembered(Remembered::ProjectFile);
    if (!lastChosen.isEmpty())
        m_projectFileDialog->selectFile(lastChosen);
    const bool confirmed = m_projectFileDialog->exec() == QDialog::Accepted;
    // A file name typed and confirmed with Enter can leave the name
    // completion's list open after the dialog has gone.
    for (QCompleter *completer : m_projectFileDialog->findChildren<QCompleter *>())
        completer->popup()->hide();
    if (!confirmed || m_projectFileDialog->selectedFiles().isEmpty())
        return;
    const QString chosen = m_projectFileDialog->selectedFiles().constFirst();
    remember(Remembered::ProjectFile, chosen);
    enterFolderOfProjectFile(chosen);
}

// The folder text as CHOOSE ... gives it: the file's name up to its last separator.
void MainWindow::enterFolderOfProjectFile(const QString &file)
{
    const QString native = QDir::toNativeSeparators(file);
    enterFolder(QString::fromStdString(tavrel::folder_part(native.toStdString())));
}

void MainWindow::enterProjectPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() && info.suffix().compare(QStringLiteral("hmxp"), Qt::CaseInsensitive) == 0) {
        enterFolderOfProjectFile(info.absoluteFilePath());
        return;
    }
    QString folder = QDir::cleanPath(info.absoluteFilePath());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    enterFolder(QDir::toNativeSeparators(folder));
}

void MainWindow::openFromCommandLine(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    if (arguments.size() > 1) {
        showMessage(QStringLiteral("Tavrel takes one project folder or .hmxp file to open; it was given ")
                    + QString::number(arguments.size()) + QStringLiteral("."));
        return;
    }
    enterProjectPath(arguments.constFirst());
    go();
}

// The box holds the user's own folder: blue, and entering it keeps the text.
void MainWindow::enterFolder(const QString &folder)
{
    setTextColour(m_folderEdit, entry_blue);
    m_folderEdit->setText(folder);
}

void MainWindow::showStatusPage(std::string html)
{
    m_statusHtml = std::move(html);
    m_shownHtml = &m_statusHtml;
    m_statusView->loadHtml(fromUtf8(m_statusHtml));
    const bool focused = m_reportView->hasFocus();
    m_reportView->hide();
    m_statusView->show();
    if (focused)
        m_statusView->setFocus(Qt::OtherFocusReason);
    updateActions();
}

void MainWindow::showReport(const std::string &projectPathText)
{
    m_shownHtml = &m_report->html;
    m_reportView->setPage(m_report, m_links, projectPathText);
    m_reportView->show();
    m_statusView->hide();
    m_statusView->clearPage();
    updateActions();
}

// A GO while a run goes on replaces that run: it is asked to stop, and what
// it still reports is dropped. The window keeps painting while the run works
// off its thread. The page shown stays until the run has one of its own, and
// comes back when the run is stopped.
void MainWindow::go()
{
    if (!folderBoxShowsSample()) {
        const QString unquoted = withoutSurroundingQuotes(m_folderEdit->text());
        if (unquoted != m_folderEdit->text())
            m_folderEdit->setText(unquoted);
    }
    // A name to jump to belongs to the project it was typed for.
    if (m_folderEdit->text() != m_goFolder)
        m_jumpEdit->clear();
    noteGoFolder();
    startGo(m_folderEdit->text());
}

void MainWindow::startGo(const QString &folderText)
{
    m_webLinkRun->cancel();
    m_webLinkRun->setProject({});
    m_goFolder = folderText;
    m_rerun = folderText == m_reportFolder && shownView() == m_reportView && m_report;
    if (!goRunning()) {
        m_beforeGo = {m_printJob->caption(),
                      shownView() == m_reportView && m_report,
                      m_statusHtml,
                      m_links,
                      m_report,
                      m_reportPaths,
                      m_reportView->place(),
                      m_checksShown,
                      m_statusBar->lastGo(),
                      m_reportFolder};
        m_goOutcomeShown = false;
    }
    // A re-run's report shows until the new one replaces it.
    m_runReportShown = m_rerun;
    m_changeWaiting = false;
    m_runFollowsChange = false;
    m_statusBar->startGoProgress();
    if (!m_rerun) {
        // The last run's result is no caption for this one.
        m_printJob->showCaption(QStringLiteral("    Tavrel"));
        forgetPageNavigation();
        fillProblemsPanel(nullptr);
        m_statusBar->showFollowing({});
    }
    followProject(folderText);
    m_goSession->start(folderText.toStdString());
    updateActions();
}

void MainWindow::connectGoSession()
{
    const GoRunner *runner = m_goSession->runner();
    // A re-run tells its progress in the status bar only.
    connect(runner, &GoRunner::scanned, this, [this](const std::string &page, std::size_t topicCount) {
        if (!m_rerun)
            showStatusPage(page);
        m_statusBar->showTopicsFound(topicCount);
    });
    connect(runner, &GoRunner::topicsRead, m_statusBar, &WindowStatusBar::showTopicsRead);
    connect(runner, &GoRunner::progress, this, [this](std::size_t row) {
        if (!m_rerun)
            m_printJob->showCaption(QStringLiteral("    Tavrel        compiling  results  for  topic :  ")
                                    + QString::number(row));
        m_statusBar->showRowsListed(row);
    });
    // A re-run's report shows with its problems, at the place of the one before.
    connect(runner, &GoRunner::reportBuilt, this, [this](const tavrel::GoOutcome &outcome) {
        if (!m_rerun)
            showGoOutcome(outcome);
        m_statusBar->showChecksRunning();
    });
    connect(m_goSession, &GoSession::finished, this, &MainWindow::endGo);
    connect(m_goSession, &GoSession::stopped, this, &MainWindow::endStoppedGo);
}

// The run's outcome is dropped, and the window shows what it showed before.
void MainWindow::endStoppedGo()
{
    m_statusBar->endGoProgress();
    updateActions();
    showStateBeforeGo();
    m_beforeGo = {};
    m_rerun = false;
    // The project shown is the one followed.
    followProject(m_reportFolder);
    // What shows is older than the project.
    if (m_runFollowsChange)
        m_statusBar->showFollowing(QStringLiteral("Project changed: F5 to update"));
    emit goFinished();
    takeWaitingChange();
}

void MainWindow::showStateBeforeGo()
{
    m_reportFolder = m_beforeGo.reportFolder;
    if (m_checksShown != m_beforeGo.checks)
        fillProblemsPanel(m_beforeGo.checks);
    if (m_goOutcomeShown) {
        // The run's report shows, its checks unfinished: the report and its
        // counts from before come back with the page.
        m_goOutcomeShown = false;
        m_links = m_beforeGo.links;
        m_report = m_beforeGo.report;
        m_reportPaths = m_beforeGo.reportPaths;
        if (m_report) {
            m_reportView->setPage(m_report, m_links, m_reportPaths.project_path_text);
            m_reportView->showPlace(m_beforeGo.place);
        } else {
            m_reportView->clearPage();
        }
        m_statusBar->showReportCounts(m_links.get());
        m_statusBar->showLastGo(m_beforeGo.lastGo);
    }
    if (m_beforeGo.reportShown && m_report) {
        m_shownHtml = &m_report->html;
        m_reportView->show();
        m_statusView->hide();
        m_statusView->clearPage();
    } else {
        showStatusPage(m_beforeGo.statusHtml);
    }
    updateActions();
    m_printJob->showCaption(m_beforeGo.caption);
}

void MainWindow::dropReport()
{
    m_links.reset();
    m_shownHtml = &m_statusHtml;
    m_reportView->clearPage();
    m_report.reset();
    m_reportFolder.clear();
    m_statusBar->showReportCounts(nullptr);
}

// The cursor and the zoom come back first, whatever the outcome; then the
// outcome is shown. A run that threw leaves the page before it.
void MainWindow::endGo(const tavrel::ProjectSession::Run &run, const QString &failure)
{
    m_statusBar->endGoProgress();
    updateActions();
    const tavrel::GoOutcome &outcome = run.checked->outcome;
    if (!failure.isEmpty()) {
        showStateBeforeGo();
        showMessage(failure);
    } else if (m_rerun && outcome.status == tavrel::GoStatus::report_built) {
        showRerun(run);
    } else {
        // The report shows already while the checks run.
        if (outcome.status != tavrel::GoStatus::report_built || m_report != outcome.page)
            showGoOutcome(outcome);
        showProblems(run.checked);
    }
    if (failure.isEmpty()) {
        m_webLinkRun->setProject(run.checked->results ? m_goFolder.toStdString() : std::string());
        updateActions();
    }
    m_beforeGo = {}; // the report before may go
    m_rerun = false;
    emit goFinished();
    takeWaitingChange();
}

void MainWindow::showGoOutcome(const tavrel::GoOutcome &outcome)
{
    if (outcome.status != tavrel::GoStatus::stopped)
        m_goOutcomeShown = goRunning();
    switch (outcome.status) {
    case tavrel::GoStatus::no_topic_files:
        showStatusPage(m_goFolder == sample_path ? tavrel::no_files_html() : noTopicFilesPage(outcome.paths));
        dropReport();
        m_statusBar->showLastGo(m_goSession->elapsedMilliseconds(), QDateTime::currentDateTime());
        return;
    case tavrel::GoStatus::folder_unreadable:
    case tavrel::GoStatus::file_unreadable:
        showStatusPage(
            tavrel::read_failure_html(outcome.failure_message(), outcome.failure->path, outcome.failure->reason));
        dropReport();
        m_statusBar->showLastGo(m_goSession->elapsedMilliseconds(), QDateTime::currentDateTime());
        return;
    case tavrel::GoStatus::stopped: // only a replaced run stops, and its outcome is dropped
        return;
    case tavrel::GoStatus::report_built:
        break;
    }

    m_links = outcome.model;
    m_report = outcome.page;
    m_reportPaths = outcome.paths;
    m_reportFolder = m_goFolder;
    m_runReportShown = true;
    const QString count = QString::number(m_links->size());
    m_printJob->showCaption(QStringLiteral("    Tavrel        results  compiled  for  ") + count
                            + QStringLiteral("  topics        formatting  list ..."));
    showReport(outcome.paths.project_path_text);
    // A re-run leaves the focus where the user has it.
    if (m_reportView->isVisible() && !m_rerun)
        m_reportView->setFocus(Qt::OtherFocusReason);
    m_printJob->showCaption(QStringLiteral("    Tavrel        results  listed  for  ") + count
                            + QStringLiteral("  topics"));
    updateActions();
    m_statusBar->showReportCounts(m_links.get());
    m_statusBar->showLastGo(m_goSession->elapsedMilliseconds(), QDateTime::currentDateTime());
}

bool MainWindow::goRunning() const
{
    return m_goSession->running();
}

bool MainWindow::isPrinting() const
{
    return m_printJob->running();
}

// The zoom: both views take the new resolution. The report keeps the row at
// its top; a status page is loaded afresh.
void MainWindow::applyZoom()
{
    WaitCursor busy;
    m_fontPixelsPerInch = font_pixels_per_inch_at_zoom(m_zoomUpDown->position());
    m_zoomPercentLabel->setText(QString::number(zoom_percent(m_fontPixelsPerInch)) + u'%');
    m_statusView->setFontPixelsPerInch(m_fontPixelsPerInch);
    m_reportView->setFontPixelsPerInch(m_fontPixelsPerInch);
    if (shownView() == m_statusView)
        m_statusView->loadHtml(fromUtf8(*m_shownHtml));
    if (shownView()->isVisible())
        shownView()->setFocus(Qt::OtherFocusReason);
}

// A row number as always; else a topic ID or title.
void MainWindow::jumpToRow()
{
    const QString boxText = m_jumpEdit->text();
    const std::optional<qint32> number = parseTopicNumber(boxText);
    std::optional<std::size_t> row;
    bool moreOfTheName = false;
    if (number && *number > 0 && m_links && std::size_t(*number) <= m_links->size()) {
        row = std::size_t(*number);
    } else if (m_links) {
        // Enter again on a title that several topics share goes on to the
        // next of them, and the box keeps the focus for that.
        const std::size_t after = boxText == m_lastJumpName ? m_lastJumpRow : 0;
        row = rowNamed(*m_links, m_reportView->rowTexts(), boxText, after);
        moreOfTheName = row && rowNamed(*m_links, m_reportView->rowTexts(), boxText, *row) != row;
    }
    m_lastJumpName = moreOfTheName ? boxText : QString();
    m_lastJumpRow = moreOfTheName ? *row : 0;
    if (row)
        showTopicRow(*row);
    else if (!number)
        showMessage(notANumberMessage(boxText));
    else
        showMessage(topicMissingMessage(boxText));
    if (moreOfTheName)
        focusJumpBox();
    else if (shownView()->isVisible())
        shownView()->setFocus(Qt::OtherFocusReason);
}
