#pragma once

#include "core/audit/SoftwareAudit.h"
#include "core/catalogue/SearchRank.h"
#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareIndex.h"
#include "core/software/SoftwareList.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <array>
#include <memory>
#include <vector>

class Session;

// Every entry of the chosen system's software lists (title, year, publisher,
// list, the verdict on its ROMs once they are checked), and the rows the
// search leaves, best match first as the game list ranks its results, or in
// the order of a column.
class SoftwareListModel final : public QAbstractTableModel
{
public:
    struct Source {
        SoftwareListUse use;
        SoftwareList list;
        QString hashFile; // where the list was read; empty when the emulator gave it
        bool audited = false;
        std::vector<qint8> verdicts; // by software, as SetVerdict::Summary; -1 unknown
        QStringList auditProblems;   // places the check could not read
    };
    // The sources with all that searching them needs: made by prepare() on
    // any thread, since a system's lists may hold a million entries.
    struct Prepared {
        std::vector<Source> sources;
        SoftwareIndex index;
        // Each source's software names in its order, for matching a check's
        // verdicts to rows off the window's thread.
        std::vector<std::shared_ptr<const std::vector<QString>>> names;
    };
    enum Column { Title, Year, Publisher, List, Roms, ColumnCount };

    SoftwareListModel(Session &session, QObject *parent);

    static Prepared prepare(std::vector<Source> &&sources);
    void setSources(Prepared &&prepared, const QString &system, const QString &search);
    void setSources(std::vector<Source> &&sources, const QString &system, const QString &search)
    {
        setSources(prepare(std::move(sources)), system, search);
    }
    void setSearch(const QString &text);

    int total() const { return int(m_index.all.size()); }
    const std::vector<Source> &sources() const { return m_sources; }
    // The software of a row shown, with its source, or null.
    const Software *softwareAt(int row, const Source **source = nullptr) const;
    // A favourite mark changed: redraws the rows.
    void favouritesChanged();
    // The verdicts on a list's sets came: byPlace gives each software's in
    // the list's order (see SoftwareIndex::verdictsByPlace).
    void setVerdicts(const QString &list, const SoftwareAudit::Verdicts &verdicts, std::vector<qint8> byPlace);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // column -1: the search's own order.
    void sort(int column, Qt::SortOrder order) override;

private:
    using Ref = SoftwareIndex::Ref;
    void filter(const QString &text);
    void sortRows();
    // The verdict on a software, or nothing while it is unknown.
    std::optional<SetVerdict::Summary> verdictOf(const Ref &ref) const;

    Session &m_session;
    QString m_system;
    std::vector<Source> m_sources;
    SoftwareIndex m_index;
    std::vector<int> m_rows;
    QString m_searchText;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::array<QIcon, 5> m_marks; // by verdict
};
