#include "gui/games/PicturePane.h"

#include "core/Session.h"
#include "core/extras/PictureFinder.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "gui/PictureDecoder.h"
#include "gui/games/PictureView.h"
#include "gui/games/ViewKeys.h"
#include "gui/games/ViewMemory.h"

#include <QComboBox>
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

} // namespace

PicturePane::PicturePane(Session &session, ViewMemory &memory, QWidget *parent)
    : QWidget(parent), m_session(session), m_memory(memory), m_loader(new PictureLoader(this))
{
    setObjectName(QStringLiteral("picturePane"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("pictureKind"));
    m_kind->setAccessibleName(QStringLiteral("Picture kind"));
    m_kind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_kind->hide();

    m_picture = new PictureView(this);
    m_picture->setObjectName(QStringLiteral("snapshot"));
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
    m_pending.setSingleShot(true);
    m_pending.setInterval(100);
    connect(&m_pending, &QTimer::timeout, this, &PicturePane::showPlaceholder);
    connect(m_loader, &PictureLoader::loaded, this, &PicturePane::pictureLoaded);
    connect(m_kind, &QComboBox::activated, this, [this] {
        m_preferred = m_kind->currentData().toString();
        m_memory.remember(ViewKeys::pictureKind(), m_preferred);
        refresh();
    });
    connect(&m_session, &Session::selectionChanged, this, &PicturePane::refresh);
    // The snapshot comes from the folders in force.
    connect(&m_session, &Session::foldersChanged, this, &PicturePane::refresh);
    connect(&m_session, &Session::extrasFolderChanged, this, [this] {
        m_loader->forgetPacks();
        refresh();
    });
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

void PicturePane::refresh()
{
    m_pending.stop();
    if (!m_session.hasSelection() || m_session.selectedEntry() > m_session.gameCount()) {
        m_asked = 0;
        m_snapshotPath->clear();
        m_kind->clear();
        m_kind->hide();
        m_picture->clear();
        m_picture->setText(QStringLiteral("No game is chosen."));
        return;
    }
    const QString path = m_session.snapshotPath();
    m_snapshotPath->setText(path);
    // Unticked, nothing is loaded and the picture stays as it was, also one
    // still on its way.
    if (!m_showing)
        return;
    const int entry = m_session.selectedEntry();
    PictureLoader::Request request;
    request.extrasFolder = m_session.extras().folder();
    request.snapshotPath = path;
    request.name = m_session.games().gameName(entry);
    request.parent = m_session.games().cloneOf(entry).toString();
    request.preferredKind = m_preferred;
    m_asked = m_loader->load(request);
    // The last machine's picture goes if this one's takes a while.
    m_pending.start();
}

void PicturePane::pictureLoaded(const PictureLoader::Result &result)
{
    // Only the answer for the machine chosen now.
    if (result.number != m_asked)
        return;
    m_answered = result.number;
    m_pending.stop();
    const QString &snapshot = PictureFinder::kinds().constFirst();
    m_kind->clear();
    for (const QString &each : result.offered)
        m_kind->addItem(kindCaption(each), each);
    m_kind->setCurrentIndex(std::max(0, int(result.offered.indexOf(result.kind))));
    m_kind->setVisible(!result.offered.isEmpty() && result.offered != QStringList{snapshot});
    if (!result.problem.isEmpty())
        emit problem(result.problem);
    // Asked for while the box was ticked, it is the picture loaded last even
    // if the box was unticked since.
    if (result.image.isNull())
        showPlaceholder();
    else
        m_picture->setPixmap(QPixmap::fromImage(result.image));
}

void PicturePane::showPlaceholder()
{
    // Read once; when even the placeholder cannot be read, no picture at all.
    if (m_placeholder.isNull()) {
        SafeFile::Read file =
            SafeFile::readRegular(Platform::programDir() + QStringLiteral("/NoImage.png"), SafeFile::SnapshotLimit);
        m_placeholder = QPixmap::fromImage(PictureDecoder::decode(file.bytes, QStringLiteral("NoImage.png")).image);
    }
    if (m_placeholder.isNull())
        m_picture->clear();
    else
        m_picture->setPixmap(m_placeholder);
}
