#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class PageRowTexts;
class QLabel;
class QLineEdit;

// Find in a report page: the rows whose topic, links out or links in show
// the text typed, gone through with Enter, F3 and Shift+F3. The bar only
// chooses the row; the view it stands over shows it.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    // firstRowShown gives the row a fresh search starts from.
    FindBar(std::function<std::size_t()> firstRowShown, QWidget *parent = nullptr);

    // The visible text of the page searched; null for none.
    void setPage(const PageRowTexts *texts);
    // Which rows the search goes through; every row without a filter.
    void setRowFilter(std::function<bool(std::size_t row)> rowSearched) { m_rowSearched = std::move(rowSearched); }

    // Shows the bar with the text selected for typing over.
    void open();
    // Hides the bar; the row found shows no more.
    void dismiss();
    bool isOpen() const { return isVisible(); }

    // Searches afresh for the text and shows the first match; the count of matches.
    int find(const QString &text);
    void findNext(bool backwards = false);
    QString status() const; // "n of m"
    QLineEdit *edit() const { return m_edit; }
    // The row of the match shown, and the text it matched.
    std::optional<std::size_t> currentRow() const;
    const QString &text() const { return m_text; }

signals:
    // A search for a new text starts, before its first match shows.
    void searched();
    // The match shown changed: the view brings currentRow() into sight.
    void matchChanged();
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMatch();

    std::function<std::size_t()> m_firstRowShown;
    std::function<bool(std::size_t)> m_rowSearched;
    const PageRowTexts *m_texts = nullptr;
    QLineEdit *m_edit;
    QLabel *m_count;
    QString m_text;
    std::vector<std::size_t> m_rows; // row numbers
    int m_current = -1;
};
