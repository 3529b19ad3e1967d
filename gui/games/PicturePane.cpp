#include "gui/games/PicturePane.h"

#include "core/Session.h"
#include "core/extras/PictureFinder.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "gui/games/ViewKeys.h"
#include "gui/games/ViewMemory.h"

#include <QBuffer>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// How each kind is offered.
QString kindCaption(const QString &kind)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("snap"), QStringLiteral("Snapshot")},   {QStringLiteral("titles"), QStringLiteral("Title")},
        {QStringLiteral("flyers"), QStringLiteral("Flyer")},    {QStringLiteral("cabinets"), QStringLiteral("Cabinet")},
        {QStringLiteral("marquees"), QStringLiteral("Marquee")}, {QStringLiteral("cpanel"), QStringLiteral("Control panel")},
        {QStringLiteral("pcb"), QStringLiteral("PCB")}};
    return captions.value(kind, kind);
}

const QString &snapshotKind()
{
    return PictureFinder::kinds().constFirst();
}

} // namespace

PicturePane::PicturePane(Session &session, ViewMemory &memory, QWidget *parent)
    : QWidget(parent), m_session(session), m_memory(memory)
{
    setObjectName(QStringLiteral("picturePane"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("pictureKind"));
    m_kind->setAccessibleName(QStringLiteral("Picture kind"));
    m_kind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_kind->hide();

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("snapshot"));
    m_picture->setScaledContents(true);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setWordWrap(true);
    m_picture->setAccessibleName(QStringLiteral("Picture"));

    // Where the snapshot was looked for; kept out of sight, as it always was.
    m_snapshotPath = new QLineEdit(this);
    m_snapshotPath->setObjectName(QStringLiteral("snapshotPath"));
    m_snapshotPath->setAccessibleName(QStringLiteral("Snapshot path"));
    m_snapshotPath->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_kind, 0, Qt::AlignLeft);
    layout->addWidget(m_picture, 1);

    m_preferred = m_memory.value(ViewKeys::pictureKind()).toString();
    connect(m_kind, &QComboBox::activated, this, [this] {
        m_preferred = m_kind->currentData().toString();
        m_memory.remember(ViewKeys::pictureKind(), m_preferred);
        refresh();
    });
    connect(&m_session, &Session::selectionChanged, this, &PicturePane::refresh);
    connect(&m_session, &Session::extrasFolderChanged, this, &PicturePane::refresh);
    // A snapshot taken during the game shows as soon as it ends.
    connect(&m_session, &Session::runEnded, this, [this](const QString &machine) {
        if (m_session.hasSelection() && m_session.games().gameName(m_session.selectedEntry()) == machine)
            refresh();
    });
}

void PicturePane::setShowing(bool showing)
{
    m_showing = showing;
    m_picture->setVisible(showing);
}

QStringList PicturePane::offeredKinds(const QString &snapshot)
{
    const int entry = m_session.selectedEntry();
    const QString name = m_session.games().gameName(entry);
    const QString parent = m_session.games().cloneOf(entry).toString();
    PictureFinder &pictures = m_session.extras().pictures();
    QStringList offered;
    if (Platform::fileExists(snapshot) || (!pictures.folder().isEmpty() && pictures.has(snapshotKind(), name, parent)))
        offered << snapshotKind();
    if (!pictures.folder().isEmpty()) {
        for (const QString &kind : PictureFinder::kinds().mid(1)) {
            if (pictures.has(kind, name, parent))
                offered << kind;
        }
    }
    return offered;
}

void PicturePane::refresh()
{
    if (!m_session.hasSelection() || m_session.selectedEntry() > m_session.gameCount()) {
        m_snapshotPath->clear();
        m_kind->clear();
        m_kind->hide();
        m_picture->clear();
        m_picture->setText(QStringLiteral("No game is chosen."));
        return;
    }
    const QString path = m_session.snapshotPath();
    m_snapshotPath->setText(path);
    const QStringList offered = offeredKinds(path);
    const QString kind = offered.contains(m_preferred) ? m_preferred : offered.value(0, snapshotKind());
    m_kind->clear();
    for (const QString &each : offered)
        m_kind->addItem(kindCaption(each), each);
    m_kind->setCurrentIndex(std::max(0, int(offered.indexOf(kind))));
    m_kind->setVisible(!offered.isEmpty() && offered != QStringList{snapshotKind()});
    if (!m_showing)
        return; // the picture stays as it was
    if (kind == snapshotKind()) {
        if (Platform::fileExists(path) && showFile(path))
            return;
        // The extras folder's snapshots stand in where the snapshot folder has none.
        if (showExtras(kind))
            return;
    } else if (showExtras(kind)) {
        return;
    }
    showPlaceholder();
}

void PicturePane::showPlaceholder()
{
    // When even the placeholder cannot be read, no picture at all.
    if (!showFile(Platform::programDir() + QStringLiteral("/NoImage.png")))
        m_picture->clear();
}

bool PicturePane::showFile(const QString &path)
{
    // Read whole and bounded first: the decoder would read a FIFO or a
    // device as long as it gives bytes.
    SafeFile::Read file = SafeFile::readRegular(path, SafeFile::SnapshotLimit);
    if (!file.ok())
        return false;
    QBuffer buffer(&file.bytes);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    m_picture->setPixmap(QPixmap::fromImage(image));
    return true;
}

bool PicturePane::showExtras(const QString &kind)
{
    PictureFinder &pictures = m_session.extras().pictures();
    if (pictures.folder().isEmpty())
        return false;
    const int entry = m_session.selectedEntry();
    const PictureFinder::Found found =
        pictures.find(kind, m_session.games().gameName(entry), m_session.games().cloneOf(entry).toString());
    if (found.bytes.isEmpty()) {
        if (!found.problem.isEmpty())
            emit problem(found.problem);
        return false;
    }
    const QImage image = QImage::fromData(found.bytes);
    if (image.isNull()) {
        emit problem(QStringLiteral("%1 is not a picture that can be shown").arg(found.source));
        return false;
    }
    m_picture->setPixmap(QPixmap::fromImage(image));
    return true;
}
