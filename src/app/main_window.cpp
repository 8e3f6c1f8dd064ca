#include "app/main_window.h"

#include "app/entry_edit.h"
#include "app/message_box.h"
#include "app/remembered_entries.h"
#include "app/terms_page.h"
#include "app/up_down.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "report/page_fragments.h"
#include "scan/project_paths.h"
#include "view/html_viewer.h"
#include "view/page_copy.h"
#include "view/page_printer.h"
#include "view/report_view.h"
#include "view/resolution_scaling.h"
#include "view/topic_jump.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QClipboard>
#include <QDesktopServices>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>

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

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QColor textColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Text);
}

template<typename Widget>
Widget *place(Widget *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel *textLabel(QWidget *parent, const char *name, const QString &caption, int left, int top, const QFont &font,
                  const QColor &colour)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    setTextColour(label, colour);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                    int height, const QFont &font)
{
    auto *pushButton = place(new QPushButton(caption, parent), name, left, top, width, height);
    pushButton->setFont(font);
    pushButton->setAutoDefault(true); // Enter presses the focused button
    return pushButton;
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

// Shows the hourglass for the life of the guard.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The caption follows GO's rows at most this often, and always at the first
// and the last row.
constexpr std::chrono::milliseconds caption_interval(50);

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("    Tavrel"));
    setWindowIcon(programIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(204, 204, 221));
    setPalette(background);
    setAutoFillBackground(true);

    scroll_area = new QScrollArea(this);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setFocusPolicy(Qt::NoFocus);
    scroll_area->setWidgetResizable(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_area);
    const QFont windowFont = arial(13, true);
    client = new QWidget;
    client->setPalette(background);
    client->setAutoFillBackground(true);
    client->setFont(windowFont);
    scroll_area->setWidget(client);
    scroll_area->viewport()->installEventFilter(this);

    const QColor black(0, 0, 0);
    Label1 = textLabel(client, "Label1", QStringLiteral("Tavrel"), 32, 8, arial(20, true), QColor(128, 0, 255));
    Label6 = textLabel(client, "Label6", QStringLiteral("for HM7 projects saved in hmxp format (xml topic files)"),
                       224, 21, windowFont, black);
    Label2 = place(new QLabel(QStringLiteral("path to project folder:"), client), "Label2", 12, 42, 161, 16);
    Label3 = textLabel(client, "Label3", QStringLiteral("\u00A9 2026 the Tavrel authors"), 1036, 8,
                       arial(12, false), QColor(85, 85, 85));
    Label4 = textLabel(client, "Label4", QStringLiteral("report view: Qt text engine"), 1008, 26, arial(10, false),
                       QColor(136, 136, 136));

    zoom_panel = place(new QWidget(client), "zoom_panel", 596, 6, 125, 50);
    zoom_label = place(new QLabel(QStringLiteral("ZOOM :"), zoom_panel), "zoom_label", 4, 12, 51, 21);
    zoom_label->setFont(windowFont);
    zoom_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text_updown = place(new UpDown(0, 160, 5, 100, zoom_panel), "text_updown", 59, 4, 22, 40);
    text_updown->setToolTip(QStringLiteral(" change  text  and  print  size "));
    zoom_percent_label = place(new QLabel(QStringLiteral("100%"), zoom_panel), "zoom_percent_label", 82, 14, 40, 17);
    zoom_percent_label->setFont(arial(13, false));
    zoom_percent_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    copy_all_button = button(client, "copy_all_button", QStringLiteral("COPY ALL"), 732, 4, 81, 22, windowFont);
    print_button = button(client, "print_button", QStringLiteral("PRINT"), 824, 4, 57, 22, windowFont);
    cancel_button = button(client, "cancel_button", QStringLiteral("CANCEL"), 936, 4, 65, 22, arial(12, true));
    jump_button = button(client, "jump_button", QStringLiteral("JUMP TO TOPIC :"), 732, 32, 132, 22, windowFont);
    jump_button->setEnabled(false);

    jump_edit = place(new EntryEdit(QStringLiteral("000"), client), "jump_edit", 864, 32, 40, 20);
    jump_edit->setFont(windowFont);
    setTextColour(jump_edit, entry_blue);
    {
        // The selection stays visible when the box loses the focus.
        QPalette palette = jump_edit->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        jump_edit->setPalette(palette);
    }
    jump_edit->setEnabled(false);

    Edit1 = place(new EntryEdit(sample_path, client), "Edit1", 12, 60, 890, 25);
    Edit1->setFont(arial(17, true));
    Edit1->setFrame(true);
    {
        QPalette palette = Edit1->palette();
        palette.setColor(QPalette::Base, Qt::white);
        Edit1->setPalette(palette);
    }
    setTextColour(Edit1, sample_grey);
    Edit1->setCursorPosition(0);

    choose_button = button(client, "choose_button", QStringLiteral("CHOOSE ..."), 902, 60, 110, 25, arial(15, true));
    go_button = button(client, "go_button", QStringLiteral("GO"), 1020, 52, 61, 37, arial(18, true));
    go_button->setToolTip(QStringLiteral("find comments in all XML files in above folder"));

    html_viewer = new THTMLViewer(client);
    html_viewer->setGeometry(12, 100, 1176, 690);
    report_view = new ReportView(client);
    report_view->setGeometry(html_viewer->geometry());
    report_view->hide();

    open_dialog = new QFileDialog(this);
    open_dialog->setObjectName(QStringLiteral("open_dialog"));
    open_dialog->setDefaultSuffix(QStringLiteral("hmxp"));
    open_dialog->setFileMode(QFileDialog::AnyFile);
    open_dialog->setAcceptMode(QFileDialog::AcceptOpen);

    for (QWidget *control : {static_cast<QWidget *>(zoom_panel), static_cast<QWidget *>(text_updown)})
        control->setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(choose_button, go_button);
    QWidget::setTabOrder(go_button, Edit1);
    QWidget::setTabOrder(Edit1, copy_all_button);
    QWidget::setTabOrder(copy_all_button, print_button);
    QWidget::setTabOrder(print_button, cancel_button);
    QWidget::setTabOrder(cancel_button, jump_button);
    QWidget::setTabOrder(jump_button, jump_edit);

    showMessage = [this](const QString &text) { show_message_box(this, text); };

    openUrl = [](const QUrl &address) { QDesktopServices::openUrl(address); };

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
    chooseSaveFile = [this](const QString &suggestedPath) {
        QFileDialog dialog(this, QStringLiteral("save the page as HTML"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("HTML files (*.html *.htm)"));
        dialog.setDefaultSuffix(QStringLiteral("html"));
        const QFileInfo suggested(suggestedPath);
        dialog.setDirectory(suggested.absolutePath());
        dialog.selectFile(suggested.fileName());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };

    connect(Edit1, &EntryEdit::entered, this, &TForm1::Edit1Enter);
    connect(cancel_button, &QPushButton::clicked, this, &TForm1::cancel_buttonClick);
    connect(print_button, &QPushButton::clicked, this, &TForm1::print_buttonClick);
    connect(copy_all_button, &QPushButton::clicked, this, &TForm1::copy_all_buttonClick);
    connect(go_button, &QPushButton::clicked, this, &TForm1::go_buttonClick);
    connect(choose_button, &QPushButton::clicked, this, &TForm1::choose_buttonClick);
    connect(text_updown, &UpDown::clicked, this, &TForm1::text_updownClick);
    connect(jump_button, &QPushButton::clicked, this, &TForm1::jump_buttonClick);
    connect(jump_edit, &EntryEdit::entered, this, &TForm1::jump_editEnter);
    connect(report_view, &ReportView::linkActivated, this,
            [this](const QString &address) {
                if (links)
                    jump_to_topic(*report_view, *links, address);
            });
    connect(report_view, &ReportView::linkMenuRequested, this, &TForm1::showTopicMenu);
    auto *findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, report_view, &ReportView::openFindBar);

    addWindowKeys();
    acceptProjectDrops();
    restoreRememberedFolder();

    FormCreate();
    choose_button->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1()
{
    if (go_thread) {
        go_thread->wait(); // the run reports to this window
        QApplication::restoreOverrideCursor();
    }
}

QWidget *TForm1::shownView() const
{
    if (report_view->isVisibleTo(client))
        return report_view;
    return html_viewer;
}

const std::string &TForm1::reportHtml() const
{
    static const std::string none;
    return report ? report->html : none;
}

void TForm1::FormCreate()
{
    resize(1200, 800);
    showStatusPage(terms_html().toStdString());
}

QSize TForm1::controlsExtent() const
{
    QRect extent;
    for (const QWidget *control : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control != html_viewer && control != report_view)
            extent |= control->geometry();
    }
    return {extent.right() + 1, extent.bottom() + 1};
}

void TForm1::FormResize()
{
    const QSize area = scroll_area->viewport()->size();
    html_viewer->resize(std::max(0, area.width() - 24), std::max(0, area.height() - 110));
    report_view->resize(html_viewer->size());
    client->resize(area.expandedTo(controlsExtent()));
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll_area->viewport() && event->type() == QEvent::Resize)
        FormResize();
    if ((watched == html_viewer || watched == report_view) && passTabOn(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (centred)
        return;
    centred = true;
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->geometry();
        const QSize frame = frameGeometry().size();
        move(available.left() + std::max(0, (available.width() - frame.width()) / 2),
             available.top() + std::max(0, (available.height() - frame.height()) / 2));
    }
}

bool TForm1::folderBoxShowsSample() const
{
    return textColour(Edit1) == sample_grey;
}

void TForm1::Edit1Enter()
{
    if (!folderBoxShowsSample())
        return;
    Edit1->clear();
    setTextColour(Edit1, entry_blue);
}

void TForm1::cancel_buttonClick()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // A running GO cannot be stopped midway; the program ends at once instead
    // of waiting for it. (std::_Exit: MinGW's C++ library has no quick_exit,
    // and no at_quick_exit handler is registered here.)
    if (go_running)
        std::_Exit(EXIT_SUCCESS);
    QWidget::closeEvent(event);
}

void TForm1::copy_all_buttonClick()
{
    QMimeData *data = nullptr;
    if (shownView() == report_view) {
        report_view->selectAll();
        data = report_view->wholePageMimeData();
    } else {
        data = copy_whole_page(*html_viewer, *shown_html);
    }
    if (data)
        QApplication::clipboard()->setMimeData(data);
    showMessage(QString::fromLatin1(copied_message));
}

void TForm1::print_buttonClick()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!selectPrinter(printer) || !printer.isValid()) {
        showMessage(QStringLiteral("There is no default printer currently selected"));
        return;
    }
    printShownPage(printer);
}

// All sheets, or the range a print dialog set on the printer; a job that
// cannot start or finish is reported.
void TForm1::printShownPage(QPrinter &printer)
{
    bool printed = false;
    {
        WaitCursor busy;
        const QString caption = windowTitle();
        const auto showSheet = [this](int sheet) {
            setWindowTitle(QStringLiteral("    Tavrel        printing  sheet  ") + QString::number(sheet)
                           + QStringLiteral(" ..."));
        };
        const bool ranged = printer.printRange() == QPrinter::PageRange;
        const int first = ranged ? printer.fromPage() : 1;
        const int last = ranged ? printer.toPage() : 9999;
        const int fontPixelsPerInch = html_viewer->fontPixelsPerInch();
        const double printScale = html_viewer->printScale();
        // The report is printed a row at a time; it stays while it prints.
        const std::shared_ptr<const tavrel::ReportPage> page = shownView() == report_view ? report : nullptr;
        printed = page ? print_report(*page, printer, fontPixelsPerInch, printScale, first, last, showSheet)
                       : print_page(fromUtf8(*shown_html), printer, fontPixelsPerInch, printScale, first, last,
                                    showSheet);
        setWindowTitle(caption);
    }
    if (!printed)
        showMessage(printing_failed_message(printer));
}

void TForm1::choose_buttonClick()
{
    open_dialog->setWindowTitle(QStringLiteral("        select  HM7  project  file ..."));
    open_dialog->setNameFilter(QStringLiteral("HM7 project files (*.hmxp)"));
    // The file chosen last, in this run or an earlier one, is filled in;
    // before any choice the name is left empty.
    const QString lastChosen = remembered(Remembered::project_file);
    if (!lastChosen.isEmpty())
        open_dialog->selectFile(lastChosen);
    const bool confirmed = open_dialog->exec() == QDialog::Accepted;
    // A file name typed and confirmed with Enter can leave the name
    // completion's list open after the dialog has gone.
    for (QCompleter *completer : open_dialog->findChildren<QCompleter *>())
        completer->popup()->hide();
    if (!confirmed || open_dialog->selectedFiles().isEmpty())
        return;
    const QString chosen = open_dialog->selectedFiles().constFirst();
    remember(Remembered::project_file, chosen);
    enterFolderOfProjectFile(chosen);
}

// The folder text as CHOOSE ... gives it: the file's name up to its last separator.
void TForm1::enterFolderOfProjectFile(const QString &file)
{
    const QString native = QDir::toNativeSeparators(file);
    enterFolder(QString::fromStdString(tavrel::folder_part(native.toStdString())));
}

// The box holds the user's own folder: blue, and entering it keeps the text.
void TForm1::enterFolder(const QString &folder)
{
    setTextColour(Edit1, entry_blue);
    Edit1->setText(folder);
}

void TForm1::showStatusPage(std::string html)
{
    status_html = std::move(html);
    shown_html = &status_html;
    html_viewer->loadHtml(fromUtf8(status_html));
    const bool focused = report_view->hasFocus();
    report_view->hide();
    html_viewer->show();
    if (focused)
        html_viewer->setFocus(Qt::OtherFocusReason);
}

void TForm1::showReport(const std::string &project_path_text)
{
    shown_html = &report->html;
    report_view->setPage(report, links, project_path_text);
    report_view->show();
    html_viewer->hide();
    html_viewer->clearPage();
}

void TForm1::go_buttonClick()
{
    // A click while a run goes on is ignored.
    if (go_running)
        return;
    noteGoFolder();
    go_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        startGo();
    } catch (const std::exception &error) {
        showMessage(QString::fromLocal8Bit(error.what()));
        endGo();
    }
}

// Scan, read and build run on a thread of their own; the window keeps
// painting, and the run's progress reaches it as queued calls.
void TForm1::startGo()
{
    text_updown->setEnabled(false);
    jump_button->setEnabled(false);
    jump_edit->setEnabled(false);
    links.reset();
    shown_html = &status_html; // the report is dropped before the next is built
    report_view->clearPage();
    report.reset();
    html_viewer->clearPage();

    const std::string folder_text = Edit1->text().toStdString();
    go_thread = QThread::create([this, folder_text] {
        auto topic_total = std::make_shared<std::size_t>(0);
        auto last_caption = std::make_shared<std::chrono::steady_clock::time_point>();
        tavrel::GoProgress progress;
        progress.scanned = [this, topic_total](const tavrel::ProjectPaths &paths, std::size_t topic_count) {
            *topic_total = topic_count;
            QMetaObject::invokeMethod(
                this,
                [this, page = tavrel::please_wait_html(paths.project_path_text, topic_count)]() mutable {
                    showStatusPage(std::move(page));
                },
                Qt::QueuedConnection);
        };
        progress.topic_reported = [this, topic_total, last_caption](std::size_t row) {
            const auto now = std::chrono::steady_clock::now();
            if (row != 1 && row != *topic_total && now - *last_caption < caption_interval)
                return;
            *last_caption = now;
            QMetaObject::invokeMethod(
                this,
                [this, row] {
                    setWindowTitle(QStringLiteral("    Tavrel        compiling  results  for  topic :  ")
                                   + QString::number(row));
                },
                Qt::QueuedConnection);
        };
        auto outcome = std::make_shared<tavrel::GoOutcome>();
        QString failure;
        try {
            *outcome = tavrel::run_go(folder_text, progress);
        } catch (const std::exception &error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, outcome, failure] {
                if (failure.isEmpty())
                    finishGo(*outcome);
                else
                    showMessage(failure);
                endGo();
            },
            Qt::QueuedConnection);
    });
    connect(go_thread, &QThread::finished, go_thread, &QObject::deleteLater);
    go_thread->start();
}

void TForm1::endGo()
{
    if (go_thread) {
        go_thread->wait();
        go_thread = nullptr;
    }
    text_updown->setEnabled(true);
    go_running = false;
    QApplication::restoreOverrideCursor();
    emit goFinished();
}

void TForm1::finishGo(const tavrel::GoOutcome &outcome)
{
    switch (outcome.status) {
    case tavrel::GoStatus::lists_inconsistent:
        showMessage(QStringLiteral("error creating lists"));
        return;
    case tavrel::GoStatus::no_topic_files:
        showStatusPage(tavrel::no_files_html());
        return;
    case tavrel::GoStatus::folder_unreadable:
    case tavrel::GoStatus::file_unreadable:
        showStatusPage(tavrel::read_failure_html(outcome.failure_message(), outcome.failure->path));
        return;
    case tavrel::GoStatus::report_built:
        break;
    }

    links = outcome.model;
    report = outcome.page;
    report_topics_root = outcome.paths.topics_root;
    const QString count = QString::number(links->size());
    setWindowTitle(QStringLiteral("    Tavrel        results  compiled  for  ") + count
                   + QStringLiteral("  topics        formatting  list ..."));
    showReport(outcome.paths.project_path_text);
    if (report_view->isVisible())
        report_view->setFocus(Qt::OtherFocusReason);
    setWindowTitle(QStringLiteral("    Tavrel        results  listed  for  ") + count + QStringLiteral("  topics"));
    jump_button->setEnabled(true);
    jump_edit->setEnabled(true);
}

void TForm1::text_updownClick()
{
    WaitCursor busy;
    const int fontPixelsPerInch = font_pixels_per_inch_at_zoom(text_updown->position());
    zoom_percent_label->setText(QString::number(zoom_percent(fontPixelsPerInch)) + u'%');
    html_viewer->setPrintScale(print_scale_at(fontPixelsPerInch));
    html_viewer->setFontPixelsPerInch(fontPixelsPerInch);
    // The report keeps the row at its top; a status page is loaded afresh.
    report_view->setFontPixelsPerInch(fontPixelsPerInch);
    if (shownView() == html_viewer)
        html_viewer->loadHtml(fromUtf8(*shown_html));
    if (shownView()->isVisible())
        shownView()->setFocus(Qt::OtherFocusReason);
}

void TForm1::jump_buttonClick()
{
    const QString boxText = jump_edit->text();
    const std::optional<qint32> number = parse_topic_number(boxText);
    if (!number)
        showMessage(not_a_number_message(boxText));
    else if (*number <= 0 || !links || std::size_t(*number) > links->size())
        showMessage(topic_missing_message(boxText));
    else
        report_view->positionToAnchor(row_anchor(*number));
    if (shownView()->isVisible())
        shownView()->setFocus(Qt::OtherFocusReason);
}

void TForm1::jump_editEnter()
{
    jump_edit->selectAll();
}
