#pragma once

#include <QString>

// Every key the Games window keeps in view.ini, in one place. The filter
// keys keep the names earlier versions wrote, so a saved view still reads.
namespace ViewKeys {

inline QString lastGame() { return QStringLiteral("list/lastGame"); }
inline QString sortColumn() { return QStringLiteral("list/sortColumn"); }
inline QString sortOrder() { return QStringLiteral("list/sortOrder"); }
inline QString categoryColumn() { return QStringLiteral("list/categoryColumn"); }
inline QString groupClones() { return QStringLiteral("list/groupClones"); }
// Earlier versions' catver.ini category, read as catver.ini's Category folder.
inline QString category() { return QStringLiteral("filters/category"); }
// The chosen folder's path, its names joined by line breaks (which no name holds).
inline QString folder() { return QStringLiteral("filters/folder"); }
inline QString hideMature() { return QStringLiteral("filters/hideMature"); }
inline QString availableOnly() { return QStringLiteral("filters/mnuAvailable"); }
inline QString hideClones() { return QStringLiteral("filters/mnuHideClones"); }
inline QString workingOnly() { return QStringLiteral("filters/mnuWorking"); }
inline QString hideBios() { return QStringLiteral("filters/mnuHideBios"); }
inline QString arcadeOnly() { return QStringLiteral("filters/arcadeOnly"); }
inline QString favouritesOnly() { return QStringLiteral("filters/mnuFavouritesOnly"); }
inline QString withSoftware() { return QStringLiteral("filters/mnuWithSoftware"); }
inline QString machineTab() { return QStringLiteral("machine/tab"); }
inline QString pictureKind() { return QStringLiteral("machine/pictureKind"); }
inline QString windowSize() { return QStringLiteral("window/size"); }
// The main window was left maximised; its size is then the one it had before.
inline QString windowMaximised() { return QStringLiteral("window/maximised"); }

} // namespace ViewKeys
