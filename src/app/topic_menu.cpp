// The report's context menu on a topic link.
#include "app/main_window.h"

#include "links/link_model.h"
#include "view/utf8_qstring.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

// Null when there are no links or the address is no known topic, so the caller has to test for it.
// The menu is the caller's to delete.
QMenu *MainWindow::topicMenu(const QString &address)
{
    if (!m_links)
        return nullptr;
    const std::int32_t topic = m_links->topic_index().find_ignoring_case(address.toStdString());
    if (topic == tavrel::no_topic)
        return nullptr;
    const auto index = std::size_t(topic);
    const QString id = fromUtf8(m_links->topic_id(index));
    // The file read for the row, while it is still there.
    const std::string path = m_links->file_path(index, m_reportPaths.topics_root);
    // No value when the file is gone; the two file actions are then disabled, so their handlers
    // never dereference an empty optional.
    const std::optional<std::string> file = QFileInfo::exists(fromUtf8(path)) ? std::optional(path) : std::nullopt;

    auto *menu = new QMenu(this);
    // The handlers hold copies of id and file, as they run after this method has returned.
    menu->addAction(QStringLiteral("Copy topic ID"), this, [id] { QApplication::clipboard()->setText(id); });
    QAction *open = menu->addAction(QStringLiteral("Open topic file"), this, [this, file] {
        openUrl(QUrl::fromLocalFile(fromUtf8(*file)));
    });
    QAction *show = menu->addAction(QStringLiteral("Show in folder"), this, [this, file] {
        openUrl(QUrl::fromLocalFile(QFileInfo(fromUtf8(*file)).absolutePath()));
    });
    open->setEnabled(file.has_value());
    show->setEnabled(file.has_value());
    return menu;
}

void MainWindow::showTopicMenu(const QString &address, const QPoint &globalPosition)
{
    // Deleted on return, or each right-click would leave one more child on the window until that
    // is destroyed.
    const std::unique_ptr<QMenu> menu(topicMenu(address));
    if (menu)
        menu->exec(globalPosition);
}
