#pragma once

#include "core/catalogue/SearchRank.h"
#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareList.h"

#include <QAbstractTableModel>

#include <vector>

class Session;

// Every entry of the chosen system's software lists (title, year, publisher,
// list), and the rows the search leaves, best match first as the game list
// ranks its results.
class SoftwareListModel final : public QAbstractTableModel
{
public:
    struct Source {
        SoftwareListUse use;
        SoftwareList list;
    };

    SoftwareListModel(Session &session, QObject *parent);

    void setSources(std::vector<Source> &&sources, const QString &system, const QString &search);
    void setSearch(const QString &text);

    int total() const { return int(m_all.size()); }
    const std::vector<Source> &sources() const { return m_sources; }
    // The software of a row shown, with its source, or null.
    const Software *softwareAt(int row, const Source **source = nullptr) const;
    // A favourite mark changed: redraws the rows.
    void favouritesChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Ref {
        int source;
        int software;
        int family = 0; // the row of its parent in the same list; its own when none
    };
    void filter(const QString &text);

    Session &m_session;
    QString m_system;
    std::vector<Source> m_sources;
    std::vector<Ref> m_all;
    std::vector<QString> m_search;
    SearchRank::Titles m_titles;
    std::vector<int> m_rows;
    std::vector<int> m_familySizes; // by the row of a family's parent
};
