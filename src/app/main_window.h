#pragma once

#include "scan/topic_inventory.h"

#include <QWidget>

#include <functional>
#include <string>

class EntryEdit;
class QFileDialog;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class THTMLViewer;
class UpDown;

// The one main window: the folder entry, GO, the report view and the view
// commands.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QLabel *Label1;
    EntryEdit *Edit1;
    QLabel *Label2;
    QPushButton *cancel_button;
    QPushButton *go_button;
    THTMLViewer *html_viewer;
    QLabel *Label3;
    QPushButton *print_button;
    QLabel *Label6;
    QPushButton *choose_button;
    QFileDialog *open_dialog;
    QLabel *Label4;
    QPushButton *copy_all_button;
    QWidget *zoom_panel;
    QLabel *zoom_label;
    QLabel *zoom_percent_label;
    UpDown *text_updown;
    QPushButton *jump_button;
    EntryEdit *jump_edit;

    // Every message box goes through here, so that tests can see the
    // messages without a modal loop.
    std::function<void(const QString &text)> showMessage;
    // Points the printer at the system's default printer; false when there
    // is none. Tests point it at a file instead.
    std::function<bool(QPrinter &printer)> selectPrinter;

    const std::string &shownHtml() const { return shown_html; }
    const std::string &reportHtml() const { return report_html; }
    const tavrel::TopicInventory &inventory() const { return topics; }

public slots:
    void Edit1Enter();
    void cancel_buttonClick();
    void print_buttonClick();
    void go_buttonClick();
    void choose_buttonClick();
    void copy_all_buttonClick();
    void text_updownClick();
    void jump_buttonClick();
    void jump_editEnter();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormResize();
    void runGo();
    void showPage(const std::string &html);
    QSize controlsExtent() const;

    QScrollArea *scroll_area;
    QWidget *client;
    tavrel::TopicInventory topics;
    std::string report_html;
    std::string shown_html;
    bool go_running = false;
    bool centred = false;
};
