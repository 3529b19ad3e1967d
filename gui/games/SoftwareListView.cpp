#include "gui/games/SoftwareListView.h"

#include "gui/games/VerdictMark.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// The verdict's mark always shows; its word only where it fits whole (its
// tool tip and the accessible text say it in any case).
class VerdictDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int room = option->rect.width() - option->decorationSize.width() - 12;
        if (option->fontMetrics.horizontalAdvance(option->text) > room)
            option->text.clear();
    }
};

} // namespace

SoftwareListView::SoftwareListView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("softwareList"));
    setAccessibleName(QStringLiteral("Software list"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    setItemDelegateForColumn(4, new VerdictDelegate(this));
}

void SoftwareListView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    // The title takes what the other columns leave (see resizeEvent).
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Unsorted at first: the rows keep the order the search ranks them in.
    header()->setSortIndicatorClearable(true);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
}

void SoftwareListView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // In the window's classic size the tab is narrow: the title keeps two
    // fifths of it, the year its four digits, the list a usual list's name
    // whole ("snes", "megadriv"), and publisher and verdict share the rest,
    // the verdict's short word showing where there is room for it.
    const int width = viewport()->width();
    const int year = fontMetrics().horizontalAdvance(QStringLiteral("00000"));
    const int mark = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 16;
    int widest = 0;
    for (const QString &word : VerdictMark::shortWords())
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    const int verdict = widest + mark;
    const int rest = std::max(0, width * 3 / 5 - year);
    const int list = std::min(fontMetrics().horizontalAdvance(QStringLiteral("megadriv")) + 16, rest / 2);
    const int verdictWidth = std::clamp((rest - list) / 2, mark, verdict);
    setColumnWidth(1, year);
    setColumnWidth(2, std::clamp(rest - list - verdictWidth, 0, 140));
    setColumnWidth(3, list);
    setColumnWidth(4, verdictWidth);
}
