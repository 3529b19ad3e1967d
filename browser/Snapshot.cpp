#include "app/AppState.h"
#include "app/Module1.h"
#include "app/Platform.h"
#include "browser/Games.h"
#include "settings/Config.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

void Games::ShowSnapshot()
{
    // The snapshot folder is the box as it stands, saved or not.
    const QString folder = Config::instance()->txtDir[2]->text();
    const GameTable &table = AppState::GameTable;
    const QString name = AppState::CatalogueIsCurrent ? table.gameName(AppState::SelectedIndex)
                                                      : table.at(AppState::SelectedIndex).Name.text().trimmed();
    Text1->setText(folder + u'/' + name + QStringLiteral(".png"));
    // Today's emulator saves its snapshots as <name>/0000.png.
    if (AppState::CatalogueIsCurrent && !Module1::FileExists(Text1->text())
        && Module1::FileExists(folder + u'/' + name + QStringLiteral("/0000.png")))
        Text1->setText(folder + u'/' + name + QStringLiteral("/0000.png"));

    const QString path = Text1->text();
    const bool wanted = chmPics->isChecked();
    const bool exists = Module1::FileExists(path);
    if (exists && wanted && Module1::ShowPreview(path))
        return;
    if (!chmPics->isChecked())
        return; // PNGView keeps its picture

    // No snapshot, or one that cannot be decoded: the placeholder, and when even
    // that fails, no picture at all.
    if (!Module1::ShowPreview(Platform::programDir() + QStringLiteral("/NoImage.png")))
        PNGView->clear();
}
