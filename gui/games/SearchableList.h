#pragma once

#include <QObject>

class QAbstractItemView;
class QLineEdit;

// What a list with a search box above it does with the keyboard, the same
// for the game list and the software list: Escape empties the search, Down
// or Enter in the box goes on into the list (to its first row when none is
// highlighted), and Enter on a row, like a double click, asks for it to start.
class SearchableList final : public QObject
{
    Q_OBJECT
public:
    SearchableList(QLineEdit *search, QAbstractItemView *list, QObject *parent);

    // Highlights the list's first row and shows the list from its top.
    void showFromTop();

signals:
    // Enter or a double click on the highlighted row.
    void rowActivated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_search;
    QAbstractItemView *m_list;
};
