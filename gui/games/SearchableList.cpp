/*
 * One event filter watches the key presses of both a search box and a list, and turns a few of
 * them into moves between the two or into rowActivated. A key it handles is swallowed by returning
 * true; everything else goes on to the widget. A double click reaches the same signal by a direct
 * connection.
 */
#include "gui/games/SearchableList.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

SearchableList::SearchableList(QLineEdit *search, QAbstractItemView *list, QObject *parent)
    : QObject(parent), m_search(search), m_list(list)
{
    search->installEventFilter(this);
    list->installEventFilter(this);
    connect(list, &QAbstractItemView::doubleClicked, this, &SearchableList::rowActivated);
}

void SearchableList::showFromTop()
{
    const QAbstractItemModel *model = m_list->model();
    if (!model || model->rowCount() == 0) {
        m_list->selectionModel()->clear();
        return;
    }
    const QModelIndex first = model->index(0, 0);
    m_list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollToTop();
}

bool SearchableList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the number pad carries KeypadModifier, so that one is masked out; with Shift, Ctrl
    // or Alt held it does not count as Enter.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                       && !(key->modifiers() & ~Qt::KeypadModifier);
    if (watched == m_list && enter) {
        if (m_list->currentIndex().isValid())
            emit rowActivated();
        // Swallowed even without a current row, so the view does not emit its own activated signal
        // as well.
        return true;
    }
    if (watched == m_search) {
        if (key->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
            m_search->clear();
            return true;
        }
        if (key->key() == Qt::Key_Down || enter) {
            m_list->setFocus(Qt::TabFocusReason);
            if (!m_list->currentIndex().isValid() && m_list->model() && m_list->model()->rowCount() > 0)
                m_list->setCurrentIndex(m_list->model()->index(0, 0));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
