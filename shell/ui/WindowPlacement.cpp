/*
 * Stores and restores a window's rectangle and a grid's column layout through Settings. restore
 * and save work on the window's geometry. keep attaches a filter object that runs restore on the
 * first Show and save on each later Hide. restoreGrid and saveGrid record each column's width,
 * visual position and hidden flag under one grid key; restoreGrid applies them only when the
 * column count matches. fitOnScreen shrinks a window and moves it into its screen's free area.
 */
#include "WindowPlacement.h"

#include "Settings.h"

#include <QEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

void restore(QWidget* window, Settings& settings, const QString& windowClass)
{
    const std::optional<QRect> saved = settings.readWindowGeometry(windowClass);
    // A missing entry, or one narrower or shorter than 50 pixels, is ignored and the window keeps
    // its default geometry.
    if (!saved || saved->width() < 50 || saved->height() < 50)
        return;
    // A window saved on a screen that is gone keeps its size but not its place.
    bool onScreen = false;
    // Any overlap with any screen's free area counts as on screen, even a sliver.
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(*saved);
    window->resize(saved->size());
    if (onScreen)
        window->move(saved->topLeft());
}

void save(const QWidget* window, Settings& settings, const QString& windowClass)
{
    // The frame's top-left is paired with the client size, matching restore: move() places the
    // frame of a top-level window, while resize() sizes its client area.
    const QRect frame = window->frameGeometry();
    settings.writeWindowGeometry(windowClass, QRect(frame.topLeft(), window->size()));
    settings.sync();
}

namespace {
// The window is this filter's QObject parent, so the filter is deleted with it; the Settings it
// refers to must outlive the window.
class Keeper final : public QObject
{
public:
    Keeper(QWidget* window, Settings& settings, QString windowClass)
        : QObject(window), m_settings(settings), m_class(std::move(windowClass))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        // The m_restored flag limits the restore to the first Show. A Hide before any Show saves
        // nothing, so a window that was never shown cannot overwrite the stored geometry.
        if (event->type() == QEvent::Show && !m_restored) {
            m_restored = true;
            restore(window, m_settings, m_class);
        } else if (event->type() == QEvent::Hide && m_restored) {
            save(window, m_settings, m_class);
        }
        // Returning false lets the window handle Show and Hide as usual.
        return false;
    }

private:
    Settings& m_settings;
    QString m_class;
    bool m_restored = false;
};
} // namespace

void keep(QWidget* window, Settings& settings, const QString& windowClass)
{
    // Ownership passes to the window through the QObject parent.
    new Keeper(window, settings, windowClass);
}

void restoreGrid(QHeaderView* header, Settings& settings, const QString& window, const QString& grid)
{
    const QString key = Settings::gridKey(window, grid);
    // Gives -1 when nothing is stored, which never equals a header's count, so a grid with no
    // saved layout is left as it is.
    const int count = settings.readInt(key, QStringLiteral("Column Count"), -1);
    // A layout saved for another set of columns is not applied.
    if (count != header->count())
        return;
    for (int i = 0; i < count; ++i) {
        const int width = settings.readInt(key, QStringLiteral("Column %1 Width").arg(i), -1);
        // Hidden columns have no stored width (saveGrid skips it); they read -1 and keep their
        // current width.
        if (width > 0)
            header->resizeSection(i, width);
        // A column is hidden only when the stored value is exactly 1; a missing entry reads 0 and
        // the column is shown.
        header->setSectionHidden(i, settings.readInt(key, QStringLiteral("Column %1 Hidden").arg(i), 0) == 1);
    }
    // Visual positions are filled from left to right, so earlier positions are final before later
    // ones are placed. Example with saved positions col0→2, col1→0, col2→1: order [0,1,2] becomes
    // [1,0,2], then [1,2,0]. Placing col0 at 2 then changes nothing.
    for (int position = 0; position < count; ++position) {
        for (int i = 0; i < count; ++i) {
            if (settings.readInt(key, QStringLiteral("Column %1 Position").arg(i), -1) == position) {
                header->moveSection(header->visualIndex(i), position);
                break;
            }
        }
    }
}

void saveGrid(const QHeaderView* header, Settings& settings, const QString& window, const QString& grid)
{
    const QString key = Settings::gridKey(window, grid);
    // Clearing the whole key first drops entries left from an earlier save. Otherwise a Hidden
    // flag for a column that is now shown would survive, because only hidden columns write one.
    settings.removeKey(key);
    settings.writeInt(key, QStringLiteral("Column Count"), header->count());
    for (int i = 0; i < header->count(); ++i) {
        // A column put away has no width to keep; it comes back at its default width.
        const bool hidden = header->isSectionHidden(i);
        if (!hidden)
            settings.writeInt(key, QStringLiteral("Column %1 Width").arg(i), header->sectionSize(i));
        // The visual index saved here is the target position that restoreGrid looks for.
        settings.writeInt(key, QStringLiteral("Column %1 Position").arg(i), header->visualIndex(i));
        if (hidden)
            settings.writeInt(key, QStringLiteral("Column %1 Hidden").arg(i), 1);
    }
    settings.sync();
}

void fitOnScreen(QWidget* window)
{
    // Falls back to the primary screen for a window not yet on one; with no screen at all nothing
    // changes.
    const QScreen* shown = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect free = shown->availableGeometry();
    // The frame is not known before the window manager has drawn it: a title bar's and borders' worth.
    const QSize frame(16, 40);
    // room is what the client area may take once the frame allowance is removed; if nothing is
    // left, the window is not touched.
    const QSize room = free.size() - frame;
    if (room.isEmpty())
        return;
    const QSize fitted = window->size().boundedTo(room);
    if (fitted != window->size())
        window->resize(fitted);
    // Keeps the frame's right edge inside the free area, and the left edge wins for a window wider
    // than that area. Example: free area 0 to 1919, width 1000, frame 16 gives a largest x of 904,
    // so x 1500 becomes 904 and x -20 becomes 0.
    const int x = std::max(free.left(), std::min(window->x(), free.right() + 1 - window->width() - frame.width()));
    const int y = std::max(free.top(), std::min(window->y(), free.bottom() + 1 - window->height() - frame.height()));
    if (QPoint(x, y) != window->pos())
        window->move(x, y);
}

} // namespace WindowPlacement
