#pragma once

#include <QTreeView>

// The Software tab's list: one row a software, highlighted whole, the
// highlight as plain while the focus is elsewhere; a click on a column's
// header sorts by it, a third click goes back to the search's own order.
class SoftwareListView final : public QTreeView
{
    Q_OBJECT
public:
    explicit SoftwareListView(QWidget *parent);

    void setModel(QAbstractItemModel *model) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
