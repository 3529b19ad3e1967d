// The Games window's picture and details tabs: the picture kinds of the
// extras folder, and what is known of the chosen machine.
#include "gui/games/GamesWindow.h"

#include "core/Session.h"
#include "core/catalogue/GameFilter.h"
#include "core/catalogue/RomCheck.h"
#include "gui/Layout.h"
#include "gui/games/GameListProxy.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// How each kind is offered.
QString kindCaption(const QString &kind)
{
    // Built once, on the first call. A kind without an entry here is offered under its own name
    // instead of being left out.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("snap"), QStringLiteral("Snapshot")},   {QStringLiteral("titles"), QStringLiteral("Title")},
        {QStringLiteral("flyers"), QStringLiteral("Flyer")},    {QStringLiteral("cabinets"), QStringLiteral("Cabinet")},
        {QStringLiteral("marquees"), QStringLiteral("Marquee")}, {QStringLiteral("cpanel"), QStringLiteral("Control panel")},
        {QStringLiteral("pcb"), QStringLiteral("PCB")}};
    return captions.value(kind, kind);
}

// The word for the overall emulation line in showDetails. A status outside these three gives an
// empty string, which makes showDetails leave the line out.
QString statusWord(MachineInfo::Status status)
{
    switch (status) {
    case MachineInfo::Status::Good: return QStringLiteral("good");
    case MachineInfo::Status::Imperfect: return QStringLiteral("imperfect");
    case MachineInfo::Status::Preliminary: return QStringLiteral("preliminary");
    default: return {};
    }
}

// One line of the details table, such as "Players: 2<br>", or nothing when the value is empty, so
// callers can pass lists and texts that may hold nothing. The value is escaped here and must
// arrive as plain text; the label goes in as it is.
QString row(const QString &label, const QString &value)
{
    // Both values go into one arg() call, so a "%1" inside a value is not taken for a place to
    // fill in.
    return value.isEmpty() ? QString()
                           : QStringLiteral("%1: %2<br>").arg(label, value.toHtmlEscaped());
}

// How well one part is emulated: what the emulator marks, else good.
QString partStatus(const QString &marked)
{
    return marked.isEmpty() ? QStringLiteral("good") : marked;
}

// Builds one paragraph from row() lines, each ending in a break. Lists are joined first, so an
// empty list becomes an empty value and its line drops out.
QString detailsTable(const MachineDetails &details, const QString &sourceFile)
{
    const QString comma = QStringLiteral(", ");
    QString rows;
    // The overall emulation has a line of its own above.
    rows += row(QStringLiteral("Driver"), QStringLiteral("colours %1, sound %2, graphics %3, protection %4")
                                              .arg(partStatus(details.colour), partStatus(details.sound),
                                                   partStatus(details.graphics), partStatus(details.protection)));
    rows += row(QStringLiteral("Also"), details.otherFaults.join(comma));
    // Counts need a test of their own: a zero would be written as "0", which is not empty, and
    // row() would show it.
    if (details.players > 0)
        rows += row(QStringLiteral("Players"), QString::number(details.players));
    rows += row(QStringLiteral("Controls"), details.controls.join(comma));
    if (details.coins > 0)
        rows += row(QStringLiteral("Coin slots"), QString::number(details.coins));
    // The caption follows the number of entries: one screen gives "Screen", two or more give
    // "Screens". With none, the joined text is empty and no line appears.
    rows += row(details.screens.size() > 1 ? QStringLiteral("Screens") : QStringLiteral("Screen"),
                details.screens.join(QStringLiteral("; ")));
    rows += row(details.cpus.size() > 1 ? QStringLiteral("CPUs") : QStringLiteral("CPU"),
                details.cpus.join(QStringLiteral("; ")));
    rows += row(QStringLiteral("Sound chips"), details.soundChips.join(QStringLiteral("; ")));
    // Zero is spelled out as "none", so this line is present for every machine. The size uses the
    // C locale, so it reads the same whatever the system's language.
    rows += row(QStringLiteral("ROM files"),
                details.romCount == 0 ? QStringLiteral("none")
                                      : QStringLiteral("%1 (%2)").arg(details.romCount).arg(
                                            QLocale::c().formattedDataSize(details.romBytes)));
    if (details.diskCount > 0)
        rows += row(QStringLiteral("Disks"), QString::number(details.diskCount));
    if (details.sampleCount > 0)
        rows += row(QStringLiteral("Samples"), QString::number(details.sampleCount));
    rows += row(QStringLiteral("Source file"), sourceFile);
    // There is a break to remove in every case, as the Driver line is never empty. With no source
    // file, the break removed is that of the line before it.
    rows.chop(4); // the last line's break
    return QStringLiteral("<p>%1</p>").arg(rows);
}

// Turns plain text into HTML that keeps its line breaks. Escaping comes first; the other way
// round, the inserted breaks would be escaped too and show up as text.
QString paragraphs(const QString &text)
{
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

void GamesWindow::buildPictureArea()
{
    m_pictureTabs = new QTabWidget(this);
    m_pictureTabs->setObjectName(QStringLiteral("pictureTabs"));
    m_pictureTabs->setDocumentMode(true);
    Layout::place(m_pictureTabs, 120, 3960, 4695, 3975);

    auto *picturePage = new QWidget(m_pictureTabs);
    m_snapshot = new QLabel(picturePage);
    m_snapshot->setObjectName(QStringLiteral("snapshot"));
    // The picture is stretched to the label's size, whatever its own proportions.
    m_snapshot->setScaledContents(true);
    m_snapshot->setAccessibleName(QStringLiteral("Picture"));
    auto *pictureLayout = new QVBoxLayout(picturePage);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(m_snapshot);
    m_pictureTabs->addTab(picturePage, QStringLiteral("Picture"));

    m_details = new QTextBrowser(m_pictureTabs);
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setAccessibleName(QStringLiteral("Details"));
    // A click must not make the browser load the link as a document, which would replace the
    // details. It only emits anchorClicked, and showLinkedMachine does the rest.
    m_details->setOpenLinks(false);
    m_pictureTabs->addTab(m_details, QStringLiteral("Details"));

    m_pictureKind = new QComboBox(m_pictureTabs);
    m_pictureKind->setObjectName(QStringLiteral("pictureKind"));
    m_pictureKind->setAccessibleName(QStringLiteral("Picture kind"));
    // The first kind is in the box from the start, so pictureKind() has an answer before
    // updatePictureKinds has run. The caption is for reading; the kind itself travels as the
    // item's data.
    m_pictureKind->addItem(kindCaption(PictureFinder::kinds().constFirst()), PictureFinder::kinds().constFirst());
    m_pictureKind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pictureTabs->setCornerWidget(m_pictureKind, Qt::TopRightCorner);
    // Hidden until updatePictureKinds finds more than one kind to choose from.
    m_pictureKind->hide();

    m_extrasStatus = new QLabel(this);
    m_extrasStatus->setObjectName(QStringLiteral("extrasStatus"));
    m_extrasStatus->setAccessibleName(QStringLiteral("Extras status"));
    Layout::place(m_extrasStatus, 5160, 7440, 5415, 300);

    // activated comes from a person's choice and not from setCurrentIndex, so updatePictureKinds
    // can refill the box without setting off showSnapshot.
    connect(m_pictureKind, &QComboBox::activated, this, [this] {
        if (m_session.selectedEntry() > 0)
            showSnapshot();
    });
    // Details left stale while the other tab was in front are built here. Connected after both
    // tabs are added, so the change signal of the first addTab does not get here before m_details
    // exists.
    connect(m_pictureTabs, &QTabWidget::currentChanged, this, [this] {
        if (m_pictureTabs->currentWidget() == m_details && m_detailsStale)
            showDetails();
    });
    connect(m_details, &QTextBrowser::anchorClicked, this, &GamesWindow::showLinkedMachine);
    connect(&m_session, &Session::extrasFolderChanged, this, &GamesWindow::extrasFolderChanged);
}

QString GamesWindow::pictureKind() const
{
    return m_pictureKind->currentData().toString();
}

// Offers the kinds the chosen machine has a picture of, with its parent's name passed along to the
// search, and keeps the kind shown before if it is still on offer. It also marks the details as
// out of date.
void GamesWindow::updatePictureKinds()
{
    // Read before the box is cleared, since clearing it loses the current kind.
    const QString wanted = pictureKind();
    const int entry = m_session.selectedEntry();
    const GameTable &games = m_session.games();
    const QString name = games.gameName(entry);
    const QString parent = games.cloneOf(entry).toString();
    PictureFinder &pictures = m_session.extras().pictures();
    // The first kind is offered without looking for a picture. The others need an extras folder
    // and a picture found there.
    QStringList offered = {PictureFinder::kinds().constFirst()};
    if (!pictures.folder().isEmpty()) {
        for (const QString &kind : PictureFinder::kinds().mid(1)) {
            if (pictures.has(kind, name, parent))
                offered << kind;
        }
    }
    m_pictureKind->clear();
    for (const QString &kind : std::as_const(offered))
        m_pictureKind->addItem(kindCaption(kind), kind);
    // A kind no longer offered gives -1, which becomes 0, the first kind. With the first kind and
    // "flyers" on offer, a wanted "flyers" gives 1 and stays chosen.
    m_pictureKind->setCurrentIndex(std::max(0, int(offered.indexOf(wanted))));
    m_pictureKind->setVisible(offered.size() > 1);
    // Building the details walks the whole game table, so it waits until the tab is looked at,
    // unless it is in front already.
    m_detailsStale = true;
    if (m_pictureTabs->currentWidget() == m_details)
        showDetails();
}

// Returns true only when a picture from the extras folder was put in the label. On false the label
// is untouched, and the caller decides what to show instead.
bool GamesWindow::showExtrasPicture(const QString &kind)
{
    PictureFinder &pictures = m_session.extras().pictures();
    if (pictures.folder().isEmpty())
        return false;
    const int entry = m_session.selectedEntry();
    const PictureFinder::Found found =
        pictures.find(kind, m_session.games().gameName(entry), m_session.games().cloneOf(entry).toString());
    // No bytes and no problem means there is simply no such picture, and the status line is left
    // alone.
    if (found.bytes.isEmpty()) {
        // The last thing that could not be read stays in sight until another.
        if (!found.problem.isEmpty())
            setExtrasStatus(found.problem);
        return false;
    }
    const QImage image = QImage::fromData(found.bytes);
    if (image.isNull()) {
        setExtrasStatus(QStringLiteral("%1 is not a picture that can be shown").arg(found.source));
        return false;
    }
    m_snapshot->setPixmap(QPixmap::fromImage(image));
    return true;
}

// Writes the whole page anew for the chosen machine: title lines, then machine data if the
// catalogue is the current one, then the extras folder's texts. Names and texts from outside are
// escaped on the way in, so the links on the page are those made here.
void GamesWindow::showDetails()
{
    m_detailsStale = false;
    const int entry = m_session.selectedEntry();
    const GameTable &games = m_session.games();
    // Entries count from 1 to games.count(); anything else, such as 0 for no choice, empties the
    // page.
    if (entry <= 0 || entry > games.count()) {
        m_details->clear();
        return;
    }
    const QString name = games.gameName(entry);
    QString html = QStringLiteral("<p><b>%1</b><br>%2, %3<br>Name: %4</p>")
                       .arg(games.title(entry).toHtmlEscaped(), games.year(entry).toHtmlEscaped(),
                            games.maker(entry).toHtmlEscaped(), name.toHtmlEscaped());
    if (m_session.hasCurrentCatalogue()) {
        const QString status = statusWord(games.status(entry));
        const DetailsStore::Read read = m_session.machineDetails(entry);
        if (!status.isEmpty()) {
            // The driver's own mark is added only where it differs: status "imperfect" with
            // emulation "good" reads "imperfect (the driver: good)", while two equal words are
            // written once.
            const QString emulation = read.details ? read.details->emulation : QString();
            html += emulation.isEmpty() || emulation == status
                        ? QStringLiteral("<p>Emulation: %1</p>").arg(status)
                        : QStringLiteral("<p>Emulation: %1 (the driver: %2)</p>").arg(status, emulation.toHtmlEscaped());
        }
        if (read.details)
            html += detailsTable(*read.details, games.sourceFile(entry).toString());
        else if (!read.problem.isEmpty())
            setExtrasStatus(read.problem);
        const GameFilter::Index &index = m_proxy->gameIndex();
        // The link carries the machine's name, not its entry number; showLinkedMachine looks the
        // name up again when it is clicked.
        const auto link = [&](int other) {
            return QStringLiteral("<a href=\"machine:%1\">%2</a>")
                .arg(games.gameName(other).toHtmlEscaped(), games.title(other).toHtmlEscaped());
        };
        const QString parent = games.cloneOf(entry).toString();
        // A parent that is not in the list gives no entry and no line, though its other clones are
        // still listed below.
        const int parentEntry = parent.isEmpty() ? 0 : index.entryOf(parent);
        if (parentEntry > 0)
            html += QStringLiteral("<p>Clone of %1</p>").arg(link(parentEntry));
        // The name the whole family shares. If A and B are clones of P, then P shows "Clones: A,
        // B", and A shows "Clone of P" and "Other clones: B".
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
        const QString mark = RomCheck::displayText(games.romCheck(entry));
        if (!mark.isEmpty())
            html += QStringLiteral("<p>ROMs: %1</p>").arg(mark.toHtmlEscaped());
    }
    ExtrasLibrary &extras = m_session.extras();
    if (!extras.folder().isEmpty()) {
        const QString category = extras.category(name);
        if (!category.isEmpty())
            html += QStringLiteral("<p>Category: %1</p>").arg(category.toHtmlEscaped());
        const QString history = extras.history(name);
        const QString notes = extras.emulatorNotes(name);
        if (!history.isEmpty())
            html += QStringLiteral("<h4>History</h4><p>%1</p>").arg(paragraphs(history));
        if (!notes.isEmpty())
            html += QStringLiteral("<h4>Emulator notes</h4><p>%1</p>").arg(paragraphs(notes));
        if (history.isEmpty() && notes.isEmpty())
            html += QStringLiteral("<p>no information</p>");
        // Asked for after the three lookups above. Only the last problem fits the status line,
        // where it replaces one from reading the machine details.
        const QStringList problems = extras.takeProblems();
        if (!problems.isEmpty())
            setExtrasStatus(problems.constLast());
    }
    m_details->setHtml(html);
}

void GamesWindow::showLinkedMachine(const QUrl &link)
{
    if (link.scheme() != QStringLiteral("machine"))
        return;
    const int entry = m_proxy->gameIndex().entryOf(link.path());
    if (entry <= 0)
        return;
    QModelIndex row = m_proxy->indexOfEntry(entry);
    // A search may be what hides the machine, so it is given up, but only then. Clearing the box
    // filters the list again at once through textChanged, so the row has to be looked up anew.
    if (!row.isValid() && !m_proxy->search().isEmpty()) {
        m_searchBox->clear();
        row = m_proxy->indexOfEntry(entry);
    }
    if (row.isValid()) {
        m_gameList->setCurrentIndex(row); // selects it
        m_gameList->scrollTo(row);
    } else {
        selectEntry(entry); // hidden by a filter: chosen all the same
    }
}

// The line is cut in the middle to fit the label's present width, which keeps both ends of a long
// path readable; the tool tip holds it in full. An empty line clears both.
void GamesWindow::setExtrasStatus(const QString &line)
{
    const QString shown = m_extrasStatus->fontMetrics().elidedText(line, Qt::ElideMiddle, m_extrasStatus->width());
    m_extrasStatus->setText(shown);
    m_extrasStatus->setToolTip(line);
}

void GamesWindow::extrasFolderChanged()
{
    // Cleared first, so that a problem met while showing the picture again stays in sight.
    setExtrasStatus({});
    if (m_session.selectedEntry() > 0 && m_session.selectedEntry() <= m_session.gameCount())
        showSnapshot();
}
