#include "gui/Layout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QResource>

#include <algorithm>
#include <cmath>
#include <vector>
#include <QPalette>
#include <QWidget>

namespace Layout {

void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(rect(left, top, width, height));
}

namespace {

struct Substitutes {
    QString family;
    QStringList standIns;
};

// The classic faces and what stands in for each, best first.
const std::vector<Substitutes> &substitutes()
{
    static const std::vector<Substitutes> table = {
        {QStringLiteral("MS Sans Serif"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Narkisim"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("C059"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("Tempus Sans ITC"), {QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Lucida Handwriting"),
         {QStringLiteral("Z003"), QStringLiteral("URW Chancery L"), QStringLiteral("DejaVu Serif")}},
    };
    return table;
}

// The installed family that a classic face comes out as. Asking for a face
// that is not installed has the font matcher sort every installed font once
// per style before it tries the substitutes, so each is resolved once here.
QString installedFamily(const QString &family)
{
    static const QHash<QString, QString> resolved = [] {
        QHash<QString, QString> map;
        QStringList installed;
        for (const QString &name : QFontDatabase::families()) // "Nimbus Sans [urw]": family [foundry]
            installed.append(name.section(QStringLiteral(" ["), 0, 0));
        for (const Substitutes &entry : substitutes()) {
            if (installed.contains(entry.family, Qt::CaseInsensitive))
                continue;
            for (const QString &candidate : entry.standIns) {
                if (installed.contains(candidate, Qt::CaseInsensitive)) {
                    map.insert(entry.family, candidate);
                    break;
                }
            }
        }
        return map;
    }();
    return resolved.value(family, family);
}

// Debian's URW Gothic draws '[' and ']' round, as '(' and ')', so a title's
// "[TTL]" read "(TTL)". Our own font holds only square brackets of the same
// design, with URW Gothic's line metrics; asked for first, it gives the
// brackets, and the stand-in every other character and the row height
// (tools/make-bracket-font.py).
QString mendingFamily(const QString &installed)
{
    if (installed.compare(QStringLiteral("URW Gothic"), Qt::CaseInsensitive) != 0)
        return {};
    static const QString loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/QuarnelBrackets-Bold.otf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return loaded;
}

} // namespace

QFont font(const QString &family, qreal points, int style, int weight)
{
    const QString installed = installedFamily(family);
    QFont f(installed);
    if (const QString mending = mendingFamily(installed); !mending.isEmpty())
        f.setFamilies({mending, installed});
    f.setPointSizeF(points);
    if (weight > 0)
        f.setWeight(static_cast<QFont::Weight>(weight));
    else
        f.setBold(style & Bold);
    f.setItalic(style & Italic);
    f.setUnderline(style & Underline);
    return f;
}

void registerFontSubstitutes()
{
    for (const Substitutes &entry : substitutes())
        QFont::insertSubstitutions(entry.family, entry.standIns);
}

namespace {

// A picture the build stored raw under :/prescaled/ (resources/prescale.cpp):
// rows padded to 4 bytes, uncompressed, so the image points into the program
// itself. Null when there is none of that name and size.
QImage storedPicture(const QString &name, QSize size, QImage::Format format)
{
    const QResource stored(QStringLiteral(":/prescaled/%1-%2x%3.%4")
                               .arg(name)
                               .arg(size.width())
                               .arg(size.height())
                               .arg(format == QImage::Format_ARGB32 ? QStringLiteral("argb") : QStringLiteral("rgb")));
    const qsizetype row = qsizetype(size.width()) * (format == QImage::Format_ARGB32 ? 4 : 3);
    const qsizetype stride = (row + 3) & ~qsizetype(3);
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression
        || stored.size() != stride * size.height() || reinterpret_cast<quintptr>(stored.data()) % 4 != 0)
        return QImage();
    return QImage(stored.data(), size.width(), size.height(), stride, format);
}

// The stored copy where there is one, else the file decoded; both give the
// same pixmap.
QPixmap picture(const QString &name, QSize size, QImage::Format format)
{
    const QImage stored = storedPicture(name, size, format);
    if (!stored.isNull())
        return QPixmap::fromImage(stored);
    const QString file = format == QImage::Format_ARGB32 ? QStringLiteral(":/%1.png") : QStringLiteral(":/%1.jpg");
    return QPixmap(file.arg(name));
}

} // namespace

QPixmap listBackground()
{
    static const QPixmap shared = picture(QStringLiteral("listback"), QSize(100, 100), QImage::Format_RGB888);
    return shared;
}

QIcon icon()
{
    static const QIcon shared(picture(QStringLiteral("quarnel"), QSize(32, 32), QImage::Format_ARGB32));
    return shared;
}

void fitCaption(QWidget *control, const QString &caption, int margin)
{
    // Every point size is a new font engine to load, so the size is worked out
    // from one measurement instead of tried step by step.
    QFont f = control->font();
    const QFontMetricsF metrics(f);
    const qreal scale = std::min((control->width() - margin) / metrics.horizontalAdvance(caption),
                                 control->height() / metrics.height());
    if (scale >= 1)
        return;
    f.setPointSizeF(std::max(6.0, std::floor(f.pointSizeF() * scale * 2) / 2));
    control->setFont(f);
}

void setButtonFace(QWidget *button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor(192, 192, 192));
    button->setPalette(palette);
}

} // namespace Layout
