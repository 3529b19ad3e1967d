/*
 * Builds one HTML page about the selected machine and shows it in the text browser. Session's
 * signals and the arrival of the extras texts lead to changed(), which marks the page stale and
 * has write() rebuild it if the pane is up; otherwise showEvent() or writeIfStale() does so later.
 * write() joins the game table, the stored details, the ROM verdict and texts(), which gives a
 * waiting line first and the real text on a later pass, from m_texts. Links carry machine names,
 * which the click handler turns back into entries.
 */
#include "gui/games/DetailsPane.h"

#include "core/Session.h"
#include "core/audit/AuditReport.h"
#include "core/audit/ShownVerdict.h"
#include "core/catalogue/GameFilter.h"
#include "core/extras/DisplayText.h"
#include "gui/WebLink.h"

#include <QLocale>
#include <QUrl>

#include <functional>

namespace {

// A set's files shown in full up to this many; the rest are counted.
constexpr int FilesShown = 24;

// The last audit's verdict; for a set not simply good, each file that is not,
// with what was expected, and where it was looked for; the BIOS and device
// sets it needs (a link for one that is in the list).
QString romsSection(const ShownVerdict &audited, const QStringList &romFolders,
                    const std::function<QString(const QString &)> &linkTo)
{
    // audited.audited must be set: write() checks it before calling.
    const SetVerdict &verdict = *audited.audited;
    QString html = QStringLiteral("<p>ROMs: %1, by %2").arg(AuditReport::summaryWords(verdict.summary), audited.source());
    if (!verdict.neededSets.isEmpty()) {
        QStringList sets;
        // linkTo returns finished HTML, its names already escaped, so the joined list is not
        // escaped again.
        for (const QString &set : verdict.neededSets)
            sets << linkTo(set);
        html += QStringLiteral("<br>Needs the sets of: %1").arg(sets.join(QStringLiteral(", ")));
    }
    int shown = 0, more = 0;
    for (const FileVerdict &file : verdict.files) {
        if (file.status == FileVerdict::Status::Good)
            continue;
        // shown counts every file that is not good, also those past the limit: with 30 of them, 24
        // are written, more ends at 6 and shown at 30.
        if (shown++ >= FilesShown) {
            ++more;
            continue;
        }
        // One arg() call with all the values fills the places in a single pass, so a file name
        // that contains %2 is not taken for a place to fill.
        html += QStringLiteral("<br>%1%2: %3")
                    .arg(file.name.toHtmlEscaped(),
                         file.device.isEmpty() ? QString() : QStringLiteral(" (of %1)").arg(file.device.toHtmlEscaped()),
                         AuditReport::fileState(file).toHtmlEscaped());
    }
    if (more > 0)
        html += QStringLiteral("<br>and %1 more files").arg(more);
    // A set that was not found may list no file as bad; it then still gets a line saying so, and
    // the places searched. A set with nothing wrong gets neither.
    const bool notThere = verdict.summary == SetVerdict::Summary::NotFound;
    if (notThere && shown == 0)
        html += QStringLiteral("<br>None of its own files is there");
    if (shown > 0 || notThere)
        html += QStringLiteral("<br>Looked for in the sets %1, in %2")
                    .arg(verdict.searched.join(QStringLiteral(", ")).toHtmlEscaped(),
                         romFolders.join(QStringLiteral(", ")).toHtmlEscaped());
    for (const QString &problem : verdict.problems)
        html += QStringLiteral("<br>%1").arg(problem.toHtmlEscaped());
    return html + QStringLiteral("</p>");
}

// Empty for any other status, on which write() leaves out the emulation line.
QString statusWord(MachineInfo::Status status)
{
    switch (status) {
    case MachineInfo::Status::Good: return QStringLiteral("good");
    case MachineInfo::Status::Imperfect: return QStringLiteral("imperfect");
    case MachineInfo::Status::Preliminary: return QStringLiteral("preliminary");
    default: return {};
    }
}

// An empty value drops the whole line, so callers can pass what may be missing without a test. The
// value is escaped here, the label is not: it has to be fixed text.
QString row(const QString &label, const QString &value)
{
    return value.isEmpty() ? QString()
                           : QStringLiteral("%1: %2<br>").arg(label, value.toHtmlEscaped());
}

// How well one part is emulated: what the emulator marks, else good.
QString partStatus(const QString &marked)
{
    return marked.isEmpty() ? QStringLiteral("good") : marked;
}

QString detailsTable(const MachineDetails &details, const QString &sourceFile)
{
    const QString comma = QStringLiteral(", ");
    QString rows;
    // The overall emulation has a line of its own above.
    rows += row(QStringLiteral("Driver"), QStringLiteral("colours %1, sound %2, graphics %3, protection %4")
                                              .arg(partStatus(details.colour), partStatus(details.sound),
                                                   partStatus(details.graphics), partStatus(details.protection)));
    // An empty list joins to an empty string, and row() then leaves the line out. The counts below
    // need their own tests, as a 0 would be written as a value.
    rows += row(QStringLiteral("Also"), details.otherFaults.join(comma));
    if (details.players > 0)
        rows += row(QStringLiteral("Players"), QString::number(details.players));
    rows += row(QStringLiteral("Controls"), details.controls.join(comma));
    if (details.coins > 0)
        rows += row(QStringLiteral("Coin slots"), QString::number(details.coins));
    rows += row(details.screens.size() > 1 ? QStringLiteral("Screens") : QStringLiteral("Screen"),
                details.screens.join(QStringLiteral("; ")));
    rows += row(details.cpus.size() > 1 ? QStringLiteral("CPUs") : QStringLiteral("CPU"),
                details.cpus.join(QStringLiteral("; ")));
    rows += row(QStringLiteral("Sound chips"), details.soundChips.join(QStringLiteral("; ")));
    // The C locale keeps the size in the same form whatever the user's language: 3 files with 2048
    // bytes in all give "3 (2.00 KiB)".
    rows += row(QStringLiteral("ROM files"),
                details.romCount == 0 ? QStringLiteral("none")
                                      : QStringLiteral("%1 (%2)").arg(details.romCount).arg(
                                            QLocale::c().formattedDataSize(details.romBytes)));
    if (details.diskCount > 0)
        rows += row(QStringLiteral("Disks"), QString::number(details.diskCount));
    if (details.sampleCount > 0)
        rows += row(QStringLiteral("Samples"), QString::number(details.sampleCount));
    rows += row(QStringLiteral("Source file"), sourceFile);
    // The four characters are there to cut: the driver line always has a value, so rows is never
    // empty and ends in a break whichever lines were left out.
    rows.chop(4); // the last line's break
    return QStringLiteral("<p>%1</p>").arg(rows);
}

} // namespace

DetailsPane::DetailsPane(Session &session, QWidget *parent) : QTextBrowser(parent), m_session(session)
{
    setObjectName(QStringLiteral("details"));
    setAccessibleName(QStringLiteral("Details"));
    // Otherwise the browser would follow a clicked link itself and try to load it in place of the
    // page.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        // A web link in a text opens only when clicked, in the browser.
        if (link.scheme() != QStringLiteral("machine")) {
            WebLink::open(link);
            return;
        }
        // The link machine:pacman has "pacman" as its path. The name is looked up at the time of
        // the click, and one that is not in the list is ignored.
        const int entry = m_session.entryOf(link.path());
        if (entry > 0)
            emit machineRequested(entry);
    });
    for (auto signal : {&Session::selectionChanged, &Session::romChecksChanged, &Session::romAuditEnded})
        connect(&m_session, signal, this, &DetailsPane::changed);
    // These two also drop the texts kept for the machine; without that, texts() would go on
    // returning the old ones for as long as the same entry is chosen.
    for (auto signal : {&Session::extrasFolderChanged, &Session::extrasTextsRead}) {
        connect(&m_session, signal, this, [this] {
            m_texts = {}; // read from another folder, or not yet read at all
            changed();
        });
    }
}

void DetailsPane::changed()
{
    // Set before the test below: write() clears it again, and if the pane is not up it stays set
    // for the next showing.
    m_stale = true;
    // Another tab is up (the tab hides the page, not this pane): written when shown.
    if (isVisibleTo(window()))
        write();
}

void DetailsPane::writeIfStale()
{
    if (m_stale)
        write();
}

// m_stale starts as true, so the first showing writes the page even if no signal came before.
void DetailsPane::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    writeIfStale();
}

// Called on each write(), it asks for a machine's texts once. For entry 5 the first call stores
// {5, not read} and returns the waiting line; the answer stores {5, read, html} and calls
// changed(), and the write() that follows gets the html from here.
QString DetailsPane::texts(int entry)
{
    ExtrasLibrary &extras = m_session.extras();
    if (!extras.textsReady())
        return QStringLiteral("<p>Reading the texts of the extras folder...</p>");
    if (m_texts.entry == entry && m_texts.read)
        return m_texts.html;
    const QString reading = QStringLiteral("<p>Reading the texts of the extras folder...</p>");
    if (m_texts.entry == entry)
        return reading; // asked for already
    // Noted before the request, so that a rewrite of the page while the reading goes on does not
    // ask again, and so that the answer can tell whether it is still wanted.
    m_texts = {entry, false, {}};
    const GameTable &games = m_session.games();
    // Both a machine without a parent and one whose parent is not in the list end with parentEntry
    // 0 and an empty parent title; in the second case the parent's name is still passed.
    const QString parent = games.cloneOf(entry).toString();
    const int parentEntry = parent.isEmpty() ? 0 : m_session.entryOf(parent);
    extras.readMachineTexts(games.gameName(entry), parent, parentEntry > 0 ? games.title(parentEntry) : QString(),
                            games.sourceFile(entry).toString(), this,
                            [this, entry](const QList<ExtrasLibrary::Section> &sections) {
                                if (m_texts.entry != entry)
                                    return; // another machine was chosen meanwhile
                                m_texts = {entry, true, textsHtml(sections)};
                                // Through changed() and not write(): if another tab is up by now,
                                // the html waits in m_texts until the pane is shown.
                                changed();
                            });
    return reading;
}

QString DetailsPane::textsHtml(const QList<ExtrasLibrary::Section> &sections) const
{
    ExtrasLibrary &extras = m_session.extras();
    QString html;
    for (const ExtrasLibrary::Section &section : sections) {
        // Spaces kept: move lists line their columns up with them.
        const bool moves = section.title.startsWith(QStringLiteral("Move list"));
        // A block that holds the rules (<hr>) the texts draw with dashes.
        html += QStringLiteral("<h4>%1</h4><div style=\"white-space: pre-wrap;%2\">%3</div>")
                    .arg(section.title.toHtmlEscaped(), moves ? QStringLiteral(" font-family: monospace;") : QString(),
                         DisplayText::html(section.text));
    }
    // The files read are listed below even when none had anything on this machine.
    if (sections.isEmpty())
        html += QStringLiteral("<p>no information</p>");
    const QStringList files = extras.filesRead();
    if (!files.isEmpty()) {
        QStringList lines;
        for (const QString &file : files)
            lines << file.toHtmlEscaped();
        html += QStringLiteral("<p><small>Read from the extras folder:<br>%1</small></p>").arg(lines.join(QStringLiteral("<br>")));
    }
    return html;
}

void DetailsPane::write()
{
    // Cleared at the start, so that the early return below counts as written too.
    m_stale = false;
    const int entry = m_session.selectedEntry();
    const GameTable &games = m_session.games();
    // Entries run from 1 to count(), so an entry equal to count() is still a row of the table.
    if (!m_session.hasSelection() || entry > games.count()) {
        setPlainText(QStringLiteral("No game is chosen."));
        return;
    }
    const QString name = games.gameName(entry);
    QString html = QStringLiteral("<p><b>%1</b><br>%2, %3<br>Name: %4</p>")
                       .arg(games.title(entry).toHtmlEscaped(), games.year(entry).toHtmlEscaped(),
                            games.maker(entry).toHtmlEscaped(), name.toHtmlEscaped());
    // Without a current catalogue the page has only the heading above and, if there is an extras
    // folder, the category and texts below.
    if (m_session.hasCurrentCatalogue()) {
        const QString status = statusWord(games.status(entry));
        const DetailsStore::Read read = m_session.machineDetails(entry);
        if (!status.isEmpty()) {
            // The driver's own word is added only where it differs from the machine's status:
            // "imperfect" with a driver marked "good" gives "Emulation: imperfect (the driver:
            // good)".
            const QString emulation = read.details ? read.details->emulation : QString();
            html += emulation.isEmpty() || emulation == status
                        ? QStringLiteral("<p>Emulation: %1</p>").arg(status)
                        : QStringLiteral("<p>Emulation: %1 (the driver: %2)</p>").arg(status, emulation.toHtmlEscaped());
        }
        // Failed details cost only their table: the problem goes out as a signal and the rest of
        // the page is still written.
        if (read.details)
            html += detailsTable(*read.details, games.sourceFile(entry).toString());
        else if (!read.problem.isEmpty())
            emit problem(read.problem);
        const GameFilter::Index &index = m_session.gameIndex();
        // The counterpart of the click handler in the constructor: it must keep the form
        // machine:name, with the name and not the entry.
        const auto link = [&](int other) {
            return QStringLiteral("<a href=\"machine:%1\">%2</a>")
                .arg(games.gameName(other).toHtmlEscaped(), games.title(other).toHtmlEscaped());
        };
        const QString parent = games.cloneOf(entry).toString();
        // A parent that is not in the list gets no line, but the other clones that name it are
        // still found below.
        const int parentEntry = parent.isEmpty() ? 0 : index.entryOf(parent);
        if (parentEntry > 0)
            html += QStringLiteral("<p>Clone of %1</p>").arg(link(parentEntry));
        // The name that the family's clones give as their parent. For a clone of pacman it is
        // "pacman", and the loop finds the other clones; for pacman itself it is its own name, and
        // the loop finds all its clones.
        const QString family = parent.isEmpty() ? name : parent;
        QStringList clones;
        for (int other = 1; other <= games.count(); ++other) {
            if (other != entry && games.cloneOf(other) == family)
                clones << link(other);
        }
        if (!clones.isEmpty())
            html += QStringLiteral("<p>%1: %2</p>")
                        .arg(parent.isEmpty() ? QStringLiteral("Clones") : QStringLiteral("Other clones"),
                             clones.join(QStringLiteral(", ")));
        // Quarnel's own audit once it has one, else the emulator's check, which names no files.
        const auto shown = ShownVerdict::of(m_session.romAudit(), games, entry, name);
        // If neither an audit nor a check has a verdict, shown is empty and the page says nothing
        // of ROMs.
        if (shown && shown->audited) {
            html += romsSection(*shown, m_session.romFolders(), [&](const QString &set) {
                // A needed set that is not in the list is named in plain text, since a link to it
                // would lead nowhere.
                const int other = index.entryOf(set);
                return other > 0 ? link(other) : set.toHtmlEscaped();
            });
        } else if (shown) {
            const bool wrong = shown->summary == SetVerdict::Summary::Bad || shown->summary == SetVerdict::Summary::NotFound;
            html += QStringLiteral("<p>ROMs: %1, by %2%3</p>")
                        .arg(AuditReport::summaryWords(shown->summary), shown->source(),
                             wrong ? QStringLiteral(" (Check ROMs names the files)") : QString())
                        .toHtmlEscaped();
        }
        const QString options = m_session.machineOptions().describe(name, entry);
        if (!options.isEmpty())
            html += QStringLiteral("<p>%1</p>").arg(options.toHtmlEscaped());
    }
    ExtrasLibrary &extras = m_session.extras();
    // With no extras folder set, neither the category nor the line about reading the texts
    // appears.
    if (!extras.folder().isEmpty()) {
        const QString category = extras.category(name);
        if (!category.isEmpty())
            html += QStringLiteral("<p>Category: %1</p>").arg(category.toHtmlEscaped());
        // This may be only the waiting line; the whole page is then built again when the texts
        // arrive.
        html += texts(entry);
    }
    setHtml(html);
}

